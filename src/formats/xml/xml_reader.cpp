#include "formats/xml/xml_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/amount_text.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/stored_date.h"
#include "core/text.h"
#include "formats/xml/row_queue.h"
#include "formats/xml/text_encoding.h"

namespace sorvex::xmlimport {

ImportOptions ImportOptions::FromModuleState() {
  ImportOptions o;
  o.bOPTIONmultiple = DeclaratiesADF::bOPTIONmultiple.load();
  o.bMultipleOpgedeeld = DeclaratiesADF::bMultipleOpgedeeld.load();
  o.bDeleteSpecial = DeclaratiesADF::bDeleteSpecial.load();
  o.bUniekeCompanyID = DeclaratiesADF::bUniekeCompanyID.load();
  o.bCheckRelaties = DeclaratiesADF::bCheckRelaties.load();
  o.bPeriode = DeclaratiesADF::bPeriode.load();
  return o;
}

bool RunState::firstJournal(std::string_view jrnID, std::string_view company, std::string_view year) {
  std::string key;
  key.reserve(jrnID.size() + company.size() + year.size() + 2);
  key.append(jrnID).append(1, '\x1f').append(company).append(1, '\x1f').append(year);
  return journalsWritten.insert(std::move(key)).second;
}

void RunState::store(RowInserter& table, const Record& row, std::vector<std::int64_t>* rowids) {
  if (rows) {
    rows->push(table, row, rowids);
  } else {
    const std::int64_t rowid = table.insert(row);
    if (rowids) rowids->push_back(rowid);
  }
}

bool RunState::stopRequested() const { return stop.stop_requested() || job::StopRequested(); }

void RunState::poll() {
  rowsSincePoll = 0;
  if (stopRequested()) throw ImportCancelled{};
}

void XmlAuditReader::Characters(std::string_view text) {
  if (!bData) return;
  MaskQueue& masks = file_.masks;
  // Nothing masked ahead (the usual case): no need to know where the text is.
  if (masks.empty()) {
    sDataIN.append(text);
    return;
  }
  const std::int64_t at = file_.currentByteIndex();
  if (masks.frontPosition() >= at + static_cast<std::int64_t>(text.size())) {
    sDataIN.append(text);  // the next masked byte lies further on
    return;
  }
  // Masked bytes are put back by position, which only holds for text that
  // stands as such in the file; the text of an entity is reported at the
  // position of its reference.
  if (file_.pieceIsVerbatim && !file_.pieceIsVerbatim(text)) {
    masks.dropBefore(at);
    sDataIN.append(text);
    return;
  }
  AppendRestored(sDataIN, text, at, masks, file_.encoding);
  restored_ = true;
}

XmlAuditReader::~XmlAuditReader() { ids_.report(file_.run.notes); }

void XmlAuditReader::finishText() {
  // Expat hands over valid UTF-8 only: just a text with bytes put back can
  // be invalid.
  if (restored_ && file_.encoding == SourceEncoding::Utf8 && EnsureUtf8(sDataIN)) file_.run.notes.windows1252(where());
  restored_ = false;
  if (file_.run.options.bDeleteSpecial) {
    for (char& c : sDataIN)
      if (c == '?' || c == '#' || c == '/' || c == '\\' || c == '&' || c == '*') c = ' ';
  }
}

std::int64_t LeadingWholeNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value > (INT64_MAX - 9) / 10) break;  // absurdly long: keep what fits
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::string_view LocalName(std::string_view name) {
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

const char* AttributeValue(const char** attributes, std::string_view name) {
  if (!attributes) return nullptr;
  for (const char** a = attributes; a[0] && a[1]; a += 2)
    if (name == a[0]) return a[1];
  return nullptr;
}

const char* DeclaredNamespace(std::string_view name, const char** attributes) {
  const auto colon = name.find(':');
  if (colon == std::string_view::npos) return AttributeValue(attributes, "xmlns");
  return AttributeValue(attributes, "xmlns:" + std::string(name.substr(0, colon)));
}

std::string DescribeMissingParts(std::string_view format, std::string_view rootName, bool root, bool header,
                                 bool company) {
  const std::string kind = std::string(format) + "-auditfile";
  if (rootName.empty())
    return "Het bestand bevat geen enkel XML-element; het is geen " + kind + ".";
  if (!root)
    return "Het bestand begint met het element <" + std::string(rootName) +
           "> in plaats van <auditfile>; het is geen " + kind + ".";
  // Every row of an administration stands in its company, and the header
  // says what the file is: a file without either is not whole.
  if (company && header) return {};
  const std::string missing = !header && !company ? "geen <header> en geen <company>"
                              : !header          ? "geen <header>"
                                                 : "geen <company>";
  return "Het bestand bevat " + missing + "; het is geen volledige " + std::string(format) +
         "-auditfile.";
}

void RefuseSecondPart(std::string_view element) {
  throw UnreadableContent("Het bestand bevat een tweede <" + std::string(element) +
                          ">: een auditfile bevat de gegevens van één bedrijf over één boekjaar, en de regels "
                          "erna zouden ongemerkt het bedrijf en boekjaar van die tweede <" + std::string(element) +
                          "> krijgen. Lees elke administratie uit een eigen bestand in.");
}

void RefuseUnboundPrefix(std::string_view element) {
  const std::string prefix(element.substr(0, element.find(':')));
  throw UnreadableContent("Het element <" + std::string(element) + "> gebruikt het voorvoegsel \"" + prefix +
                          "\", maar het bestand declareert dat voorvoegsel niet (xmlns:" + prefix +
                          "). Het bestand is daarom niet te lezen.");
}

}  // namespace sorvex::xmlimport

namespace sorvex::xmlimport {

void XmlAuditReader::setAmount(Record& row, int column, std::string_view field, std::string_view text) {
  const AmountReading a = readsOtherForms_   ? ReadGroupedAmount(text)
                          : readsSpaceGroups_ ? ReadSpaceGroupedAmount(text)
                                              : ReadAmount(text);
  using Kind = AmountReading::Kind;
  if (a.kind == Kind::Number || a.kind == Kind::Repaired)
    row.set(column, a.text);
  else
    row.unset(column);
  if (a.kind == Kind::Refused || a.kind == Kind::Repaired) file_.run.notes.amount(a, where(), field, text);
}

void XmlAuditReader::setDate(Record& row, int column, std::string_view field, std::string_view text) {
  if (const auto date = readDate(field, text))
    row.set(column, *date);
  else
    row.unset(column);
}

namespace {

// A date written day, month and year ("03-01-2015", "3.1.2015", "15/01/2015"):
// the stored date, or why it cannot be read. With dashes or dots it is day
// first, the Dutch order; with slashes either order, where only one of them
// is a date.
struct DayFirstDate {
  std::string date;          // yyyy-mm-dd, empty when none
  bool ambiguous = false;    // day and month could be either
  // With slashes: the order this date proves (a first or second number
  // above 12), or, when ambiguous, its readings in both orders.
  enum class Proves { Nothing, DayFirst, MonthFirst } proves = Proves::Nothing;
  std::string dayFirst, monthFirst;
};

std::optional<DayFirstDate> ReadDayFirstDate(std::string_view text) {
  text = TrimView(text);
  int part[3] = {0, 0, 0};
  std::size_t length[3] = {0, 0, 0};
  char separator = '\0';
  std::size_t p = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      part[p] = part[p] * 10 + (c - '0');
      if (++length[p] > 4) return std::nullopt;
    } else if ((c == '-' || c == '.' || c == '/') && p < 2 && length[p] > 0 && (separator == '\0' || c == separator)) {
      separator = c;
      ++p;
    } else {
      return std::nullopt;
    }
  }
  if (p != 2 || length[0] > 2 || length[1] > 2 || length[2] != 4) return std::nullopt;
  const auto exists = [&](int day, int month) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", part[2], month, day);
    return month >= 1 && month <= 12 && day >= 1 && ReadStoredDate(buf) ? std::string(buf) : std::string();
  };
  DayFirstDate d;
  const std::string dayFirst = exists(part[0], part[1]);
  const std::string monthFirst = exists(part[1], part[0]);
  if (separator != '/') {
    // Only month first makes it a date: not the order of these separators.
    d.date = dayFirst;
    d.ambiguous = dayFirst.empty() && !monthFirst.empty();
  } else if (!dayFirst.empty() && !monthFirst.empty() && dayFirst != monthFirst) {
    d.ambiguous = true;
    d.dayFirst = dayFirst;
    d.monthFirst = monthFirst;
  } else {
    d.date = dayFirst.empty() ? monthFirst : dayFirst;
    if (dayFirst.empty() != monthFirst.empty())
      d.proves = dayFirst.empty() ? DayFirstDate::Proves::MonthFirst : DayFirstDate::Proves::DayFirst;
  }
  return d;
}

}  // namespace

std::optional<std::string_view> XmlAuditReader::readDate(std::string_view field, std::string_view text) {
  if (const auto date = SchemaDateText(text)) return date;
  if (readsOtherForms_) {
    if (const auto other = ReadDayFirstDate(text)) {
      if (!other->date.empty()) {
        if (other->proves == DayFirstDate::Proves::DayFirst) ++dateOrder_.dayFirst;
        if (other->proves == DayFirstDate::Proves::MonthFirst) ++dateOrder_.monthFirst;
        otherDate_ = other->date;
        // Said in the order it was read: slashes may put the month first.
        const bool monthFirst = other->proves == DayFirstDate::Proves::MonthFirst;
        file_.run.notes.otherForm(where(), field, TrimView(text),
                                  std::string(monthFirst ? "gelezen als maand, dag en jaar: "
                                                         : "gelezen als dag, maand en jaar: ") +
                                      otherDate_);
        return std::string_view(otherDate_);
      }
      if (other->ambiguous) {
        if (!dateOrder_.columns.empty()) {
          // Stored as both readings for now: the file's other dates decide.
          ++dateOrder_.pending;
          // The readings travel with the entry, for the report.
          dateOrder_.named.add([&] {
            return ImportNotes::OtherFormEntry(where(), field, TrimView(text), "") + kPendingDate + other->dayFirst +
                   other->monthFirst;
          });
          otherDate_ = std::string(1, kPendingDate) + other->dayFirst + other->monthFirst;
          return std::string_view(otherDate_);
        }
        file_.run.notes.otherForm(where(), field, TrimView(text), kAmbiguousDate);
        return std::nullopt;
      }
    }
  }
  file_.run.notes.refusedDate(where(), field, text);
  return std::nullopt;
}

void XmlAuditReader::settleDates() {
  DateOrder& d = dateOrder_;
  if (d.pending == 0) return;
  // One order for the whole file, where its other dates prove it and none
  // prove the other.
  const bool dayFirst = d.dayFirst > 0 && d.monthFirst == 0;
  const bool monthFirst = d.monthFirst > 0 && d.dayFirst == 0;
  const std::string marker(1, kPendingDate);
  for (const DateColumn& c : d.columns) {
    const std::string column = db::quoteIdent(c.column);
    const std::string value = dayFirst     ? "substr(" + column + ", 2, 10)"
                              : monthFirst ? "substr(" + column + ", 12, 10)"
                              : c.emptyText ? std::string("''")
                                            : std::string("NULL");
    db::Statement st = file_.run.DBbf.prepare("UPDATE " + db::quoteIdent(c.table) + " SET " + column + " = " + value +
                                              " WHERE " + column + " >= ?1 AND " + column + " < ?2");
    st.bind(1, marker);
    st.bind(2, std::string(1, static_cast<char>(kPendingDate + 1)));
    st.run();
  }
  ReportListing named = d.named;
  for (std::string& e : named.first) {
    const std::size_t at = e.rfind(kPendingDate);
    const std::string readings = e.substr(at + 1);
    e.erase(at);
    e += dayFirst ? "gelezen als " + readings.substr(0, 10)
                  : monthFirst ? "gelezen als " + readings.substr(10, 10) : std::string(kAmbiguousDate);
  }
  if (!dayFirst && !monthFirst) {
    // As any date that cannot be read for sure.
    file_.run.notes.otherForms(named);
  } else {
    file_.run.notes.named(dayFirst ? "Datums met schuine strepen waarvan dag en maand allebei 12 of minder zijn, "
                                     "gelezen met de dag vooraan: andere datums van het bestand hebben vooraan een "
                                     "getal boven de 12, geen enkele in het midden."
                                   : "Datums met schuine strepen waarvan dag en maand allebei 12 of minder zijn, "
                                     "gelezen met de maand vooraan: andere datums van het bestand hebben in het "
                                     "midden een getal boven de 12, geen enkele vooraan.",
                          named);
  }
  d.pending = 0;
}

std::string XmlAuditReader::where() const {
  std::string w = "Bestand " + file_.fFileInfo.filename().string();
  if (file_.currentLine) w += ", regel " + std::to_string(file_.currentLine());
  return w;
}

}  // namespace sorvex::xmlimport
