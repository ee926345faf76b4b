#include "formats/xml/record_reader.h"

#include "core/module_state.h"

namespace sorvex::xmlimport {

std::string RecordReader::takePending() {
  std::string pending = std::move(sXMLtag);
  sXMLtag.clear();
  if (!pending.empty()) finishText();
  return pending;
}

void RecordReader::readRoot(std::string_view name, const char** attributes) {
  rootRead_ = true;
  const char* ns = AttributeValue(attributes, "xmlns");
  if (!ns) {
    const auto colon = name.find(':');
    if (colon != std::string_view::npos) ns = AttributeValue(attributes, "xmlns:" + std::string(name.substr(0, colon)));
  }
  sHulp = ns ? ns : "";
  bEndTag = false;
}

bool RecordReader::setField(Record& row, const RecordTable& table, int column, std::string_view field,
                            std::string_view text) {
  if (column < 0) return false;
  if (table.isNumber(column))
    setAmount(row, column, field, text);
  else if (table.isDate(column))
    setDate(row, column, field, text);
  else
    row.set(column, text);
  return true;
}

bool IsDateColumnName(std::string_view name) {
  const auto ends = [&](std::string_view tail) {
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
  };
  const auto starts = [&](std::string_view head) { return name.rfind(head, 0) == 0; };
  return ends("Date") || ends("DateTime") || ends("DatePeriod") || starts("date") || starts("Dat") ||
         starts("Aandat") || starts("Ingdat") || starts("Enddat");
}

void RecordReader::section(const char* status, bool resetCount) {
  DeclaratiesADF::sADFstatus = std::string(status);
  if (resetCount) DeclaratiesADF::iADFcurrent.store(0, std::memory_order_relaxed);
}

void RecordReader::countRow() { DeclaratiesADF::iADFcurrent.fetch_add(1, std::memory_order_relaxed); }

std::string RecordReader::MissingRoot(std::string_view format, std::string_view roots) const {
  if (rootRead_) return {};
  const std::string kind = std::string(format) + "-auditfile";
  if (rootName_.empty()) return "Het bestand bevat geen enkel XML-element; het is geen " + kind + ".";
  return "Het bestand bevat geen element " + std::string(roots) + "; het is geen " + kind + ".";
}

}  // namespace sorvex::xmlimport
