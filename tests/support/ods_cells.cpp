/*
 * Turns the XML of a spreadsheet's content document into tables, rows and cells with expat
 * callbacks, and flattens those tables to plain strings. Expat calls into one Parse object in
 * document order, so the cell being filled is the last cell of the last row of the last table.
 * Repeat counts are stored as numbers and not expanded; the width and height sums and the filler
 * test work from them.
 */
#include "support/ods_cells.h"

#include <expat.h>

#include <stdexcept>

#include "support/xlsx_cells.h"

namespace sorvex::test {

namespace {

// Expat passes attributes as name, value, name, value up to a null pointer, hence the step of two;
// an absent attribute gives an empty string, just as an empty one does.
std::string attr(const char** a, const char* name) {
  for (int i = 0; a[i]; i += 2)
    if (std::string(a[i]) == name) return a[i + 1];
  return {};
}

struct Parse {
  std::vector<OdsTable> tables;
  bool inText = false;
  int paragraphs = 0;

  void start(const std::string& n, const char** a) {
    if (n == "table:table") {
      tables.push_back({attr(a, "table:name"), {}});
    } else if (n == "table:table-row") {
      OdsRow r;
      const std::string rep = attr(a, "table:number-rows-repeated");
      if (!rep.empty()) r.repeat = std::stoll(rep);
      tables.back().rows.push_back(r);
    } else if (n == "table:table-cell") {
      OdsCell c;
      c.type = attr(a, "office:value-type");
      c.value = attr(a, "office:value");
      if (c.value.empty()) c.value = attr(a, "office:date-value");
      c.style = attr(a, "table:style-name");
      const std::string rep = attr(a, "table:number-columns-repeated");
      if (!rep.empty()) c.repeat = std::stoll(rep);
      tables.back().rows.back().cells.push_back(c);
      paragraphs = 0;
    } else if (n == "text:p") {
      // The count restarts at each cell, so paragraphs a and b give a, newline, b, with no newline
      // before the first.
      if (paragraphs++ > 0) tables.back().rows.back().cells.back().text += '\n';
      inText = true;
    }
  }
  void end(const std::string& n) {
    if (n == "text:p") inText = false;
  }
  void text(const char* s, int len) {
    // Expat may deliver one run of text in several pieces, so each is appended; whitespace between
    // elements falls outside a paragraph and is dropped.
    if (inText) tables.back().rows.back().cells.back().text.append(s, static_cast<std::size_t>(len));
  }
};

std::vector<std::vector<std::string>> collect(const OdsTable& t, bool values) {
  std::vector<std::vector<std::string>> out;
  for (const auto& r : t.rows) {
    std::vector<std::string> row;
    bool any = false;
    for (const auto& c : r.cells) {
      if (c.repeat > 1 && c.type.empty()) continue;  // the filler
      const std::string& v = values && !c.value.empty() ? c.value : c.text;
      row.push_back(v);
      any = any || !c.type.empty();
    }
    // A row without typed cells still counts when it is not repeated and has a cell besides the
    // filler.
    if (any || (!r.cells.empty() && r.repeat == 1 && row.size() > 0)) out.push_back(row);
  }
  return out;
}

}  // namespace

std::int64_t OdsRow::width() const {
  std::int64_t w = 0;
  for (const auto& c : cells) w += c.repeat;
  return w;
}

std::int64_t OdsTable::height() const {
  std::int64_t h = 0;
  for (const auto& r : rows) h += r.repeat;
  return h;
}

std::vector<std::vector<std::string>> OdsTable::Texts() const { return collect(*this, false); }
std::vector<std::vector<std::string>> OdsTable::Values() const { return collect(*this, true); }

std::vector<OdsTable> ParseOdsContent(const std::string& xml) {
  Parse p;
  XML_Parser x = XML_ParserCreate("UTF-8");
  XML_SetUserData(x, &p);
  XML_SetElementHandler(
      x, [](void* u, const char* n, const char** a) { static_cast<Parse*>(u)->start(n, a); },
      [](void* u, const char* n) { static_cast<Parse*>(u)->end(n); });
  XML_SetCharacterDataHandler(x, [](void* u, const char* s, int len) { static_cast<Parse*>(u)->text(s, len); });
  const bool ok = XML_Parse(x, xml.data(), static_cast<int>(xml.size()), 1) != XML_STATUS_ERROR;
  // The error code lives in the parser, so its text is fetched before the parser is freed.
  const std::string why = ok ? "" : XML_ErrorString(XML_GetErrorCode(x));
  XML_ParserFree(x);
  if (!ok) throw std::runtime_error("content.xml: " + why);
  return p.tables;
}

std::vector<OdsTable> ReadOds(const std::filesystem::path& file) {
  return ParseOdsContent(ReadZipEntry(file, "content.xml"));
}

}  // namespace sorvex::test
