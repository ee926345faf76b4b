#include "app/current_file.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <exception>
#include <system_error>

#include "core/background_writes.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/text.h"
#include "database/import_summary.h"
#include "database/main_filter_selection.h"
#include "database/migration.h"
#include "database/table_sets.h"

namespace sorvex::app {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;

namespace {

constexpr const char* kRead = "Ingelezen: ";

// Header columns of the first row, NULL kept apart from empty text.
struct HeaderRow {
  std::optional<std::string> year, name, ident;
};

int ColumnIndex(const db::Statement& st, std::string_view name) {
  for (int i = 0; i < st.columnCount(); ++i)
    if (EqualsNoCase(st.columnName(i), name)) return i;
  throw db::Error(1, "no such column: " + std::string(name));
}

// The first row of "SELECT * FROM Algemeen"; without rows every value is
// NULL, which the file line shows as empty text.
HeaderRow ReadHeader(db::Connection& conn, const char* yearCol, const char* nameCol, const char* identCol) {
  auto st = conn.prepare("SELECT * FROM Algemeen");
  const int y = ColumnIndex(st, yearCol), n = ColumnIndex(st, nameCol), id = ColumnIndex(st, identCol);
  HeaderRow row;
  if (st.step()) {
    row.year = st.getOptText(y);
    row.name = st.getOptText(n);
    row.ident = st.getOptText(id);
  }
  return row;
}

std::string FileLine(std::string_view prefix, const HeaderRow& h) {
  std::string line(prefix);
  const std::string name = h.name.value_or("");
  line += name.empty() ? "Onbekend" : name;
  const std::string ident = h.ident.value_or("");
  if (!ident.empty()) line += " (" + ident + ") ";
  line += " ";
  line += h.year.value_or("");
  return line;
}

// Every administration's own line part, in the order read: one header row
// per administration (the parts of a set each bring one, the first names it).
// A database without the column has one.
std::vector<HeaderRow> AdministrationHeaders(db::Connection& conn, const char* yearCol, const char* nameCol,
                                             const char* identCol) {
  std::vector<HeaderRow> out;
  if (!conn.columnExists("Algemeen", "administratie")) {
    out.push_back(ReadHeader(conn, yearCol, nameCol, identCol));
    return out;
  }
  auto st = conn.prepare(std::string("SELECT ") + db::quoteIdent(yearCol) + ", " + db::quoteIdent(nameCol) + ", " +
                         db::quoteIdent(identCol) +
                         " FROM Algemeen WHERE rowid IN (SELECT MIN(rowid) FROM Algemeen GROUP BY administratie) "
                         "ORDER BY rowid");
  while (st.step()) out.push_back({st.getOptText(0), st.getOptText(1), st.getOptText(2)});
  if (out.empty()) out.emplace_back();
  return out;
}

// The parts of several administrations, each as the line names one.
std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "; ") + p;
  return out;
}

// What fits on the panel's one line, in characters of its bold font.
constexpr std::size_t kPanelWidth = 88;

std::size_t Characters(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// One administration: the line as ever. Several: their number and each
// company and year, as many as fit, the rest counted and where they are
// all listed. `list` gets every one, a line each (the panel's tooltip).
// A part of the list without the line's runs of blanks.
std::string Compact(std::string_view text) {
  std::string out;
  for (const char c : TrimView(text))
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

std::string AdministrationsLine(const std::vector<std::string>& named, std::string& list) {
  list.clear();
  if (named.size() <= 1) return std::string(kRead) + (named.empty() ? std::string() : named.front());
  std::vector<std::string> parts;
  for (const auto& p : named) parts.push_back(Compact(p));
  for (const auto& p : parts) list += (list.empty() ? "" : "\n") + p;
  const std::string count = std::to_string(parts.size()) + " administraties";
  std::string line = count + ": " + Joined(parts);
  if (Characters(line) <= kPanelWidth) return line;
  std::size_t shown = 0;
  line = count;
  for (; shown < parts.size(); ++shown) {
    const std::string rest = " en nog " + std::to_string(parts.size() - shown - 1) + " in \"Auditfile Info\"";
    const std::string longer = line + (shown == 0 ? ": " : "; ") + parts[shown];
    if (Characters(longer + rest) > kPanelWidth) break;
    line = longer;
  }
  // The first always, however long.
  if (shown == 0) line = count + ": " + parts.front(), shown = 1;
  return line + " en nog " + std::to_string(parts.size() - shown) + " in \"Auditfile Info\"";
}

// Each administration of the header rows once (company and year), in the
// order read, as the line names it.
std::vector<std::string> AdministrationParts(db::Connection& conn, const char* yearCol, const char* nameCol,
                                             const char* identCol) {
  std::vector<std::string> out;
  auto st = conn.prepare(std::string("SELECT ") + db::quoteIdent(yearCol) + ", " + db::quoteIdent(nameCol) + ", " +
                         db::quoteIdent(identCol) + " FROM Algemeen WHERE rowid IN (SELECT MIN(rowid) FROM Algemeen " +
                         "GROUP BY IFNULL(" + db::quoteIdent(identCol) + ", ''), IFNULL(" + db::quoteIdent(yearCol) +
                         ", '')) ORDER BY rowid");
  while (st.step()) {
    const HeaderRow h{st.getOptText(0), st.getOptText(1), st.getOptText(2)};
    out.push_back(FileLine("", h));
  }
  return out;
}

// The boxes show the active filter: a row is ticked when the filter does
// not narrow its list, or selects it.
void FillFilterOptions(db::Connection& conn) {
  const auto years = ADF::sFILTERactiveYears.get();
  const auto codes = ADF::sFILTERactiveCodes.get();
  const auto flag = [](const std::vector<std::string>& chosen, const std::string& value) {
    return chosen.empty() || std::find(chosen.begin(), chosen.end(), value) != chosen.end() ? "1|" : "0|";
  };
  DF::sFILTERoptionsYEAR.clear();
  {
    auto st = conn.prepare("SELECT DISTINCT fiscalYear FROM Algemeen ORDER BY fiscalYear ASC");
    while (st.step()) {
      const std::string year = st.getOptText(0).value_or("");
      DF::sFILTERoptionsYEAR.push_back(flag(years, year) + year);
    }
  }
  DF::sFILTERoptionsENTITY.clear();
  auto st = conn.prepare("SELECT DISTINCT companyIdent, companyName FROM Algemeen ORDER BY companyIdent ASC");
  while (st.step()) {
    const std::string code = st.getOptText(0).value_or("");
    DF::sFILTERoptionsENTITY.push_back(flag(codes, code) + code + "|" + st.getOptText(1).value_or(""));
  }
}

void ReadPayroll(db::Connection& conn, CurrentFileRead& out) {
  ADF::sADFmainType = std::string("SAL");
  out.kindLine = "Salaris auditfile :";
  // Each employer with its year: two employers, or two years of one, are
  // both named.
  const bool kept =
      conn.columnExists("Algemeen", "administratie") && conn.columnExists("Inhoudingsplichtige", "administratie");
  auto st = conn.prepare(
      kept ? std::string("SELECT (SELECT g.Bljr FROM Algemeen g WHERE g.administratie IS i.administratie ORDER BY "
                         "g.rowid LIMIT 1), i.Nm, i.TwDlNm FROM Inhoudingsplichtige i WHERE i.rowid IN (SELECT "
                         "MIN(rowid) FROM Inhoudingsplichtige GROUP BY administratie) ORDER BY i.rowid")
           : std::string("SELECT Algemeen.Bljr, Inhoudingsplichtige.Nm, Inhoudingsplichtige.TwDlNm FROM Algemeen, "
                         "Inhoudingsplichtige LIMIT 1"));
  std::vector<std::string> parts;
  while (st.step())
    parts.push_back(st.getOptText(1).value_or("") + st.getOptText(2).value_or("") + " " +
                    st.getOptText(0).value_or(""));
  if (parts.empty()) parts.emplace_back(" ");
  out.fileLine = AdministrationsLine(parts, out.fileList);
}

void ReadFinancial(db::Connection& conn, CurrentFileRead& out) {
  ADF::sADFmainType = std::string("FIN");
  out.kindLine = "Financiele auditfile :";
  const HeaderRow h = ReadHeader(conn, "fiscalYear", "companyName", "companyIdent");
  if (h.year) ADF::sADFyear = *h.year;
  if (h.ident) ADF::sADFcompID = *h.ident;
  std::vector<std::string> parts = AdministrationParts(conn, "fiscalYear", "companyName", "companyIdent");
  if (parts.empty()) parts.push_back(FileLine("", h));
  out.fileLine = AdministrationsLine(parts, out.fileList);
  FillFilterOptions(conn);
}

void ReadPointOfSale(db::Connection& conn, CurrentFileRead& out) {
  ADF::sADFmainType = std::string("POS");
  out.kindLine = "Auditfile Afrekensystemen :";
  std::vector<std::string> parts;
  for (const HeaderRow& h : AdministrationHeaders(conn, "fiscalYear", "companyName", "companyIdent"))
    parts.push_back(FileLine("", h));
  out.fileLine = AdministrationsLine(parts, out.fileList);
}

void ReadTrips(db::Connection& conn, CurrentFileRead& out) {
  ADF::sADFmainType = std::string("RIT");
  out.kindLine = "Auditfile Ritregistratiesystemen :";
  std::vector<std::string> parts;
  for (const HeaderRow& h : AdministrationHeaders(conn, "reportingStartDateTime", "employerName", "registrationNr"))
    parts.push_back(FileLine("", h));
  out.fileLine = AdministrationsLine(parts, out.fileList);
}

}  // namespace

CurrentFileRead ReadCurrentFile(const std::filesystem::path& dataFile, bool waitForLocks) {
  CurrentFileRead out;
  std::error_code ec;
  if (!std::filesystem::exists(dataFile, ec)) {
    out.fileLine = kNoAuditfile;
    return out;
  }
  out.databaseExists = true;

  db::Connection conn;
  try {
    conn = db::Connection(dataFile, db::OpenMode::ReadOnly);
    if (!waitForLocks) db::SetBusyTimeout(conn, 0);
  } catch (const db::Error& e) {
    out.problem = db::UserCause(e);
    out.completed = true;  // the migration and the export choices still run
    return out;
  }

  try {
    // The reads below pass over their own failures; a lock held elsewhere
    // must show here.
    conn.queryInt("SELECT count(*) FROM sqlite_master");
    const std::string letter = database::GetGeneriek(conn, "Type");
    if (EqualsNoCase(letter, "S")) {
      database::ReapplyMainFilter(conn);
      ReadPayroll(conn, out);
    } else if (letter.empty()) {
      ADF::sADFmainType = std::string("FIN");
    } else if (EqualsNoCase(letter, "A")) {
      // The filter follows the administrations it names into this load.
      database::ReapplyMainFilter(conn);
      ReadFinancial(conn, out);
    } else if (EqualsNoCase(letter, "P")) {
      database::ReapplyMainFilter(conn);
      ReadPointOfSale(conn, out);
    } else if (EqualsNoCase(letter, "R")) {
      database::ReapplyMainFilter(conn);
      ReadTrips(conn, out);
    }
    out.completed = true;
  } catch (const db::Error& e) {
    // What was set before the failure stays; the refresh ends here.
    if (!waitForLocks && db::IsBusy(e))
      out.busy = true;
    else
      out.problem = db::UserCause(e);
  } catch (const std::exception& e) {
    out.problem = e.what();
  }
  return out;
}

std::string BringShownDatabaseUpToDate(const std::filesystem::path& dataFile, std::string_view mainType) {
  // The kind is decided here once; everything below takes it typed.
  const std::optional<database::TableSetKind> kind = database::TableSetForMainType(mainType);
  const auto report = database::MigrateWorkingDatabase(dataFile, kind);
  if (report.notice.empty()) return {};
  // Figures that cannot be trusted are said at every opening, whatever was
  // said before (a parked copy restored may be such a database). Other
  // notices once per text in a run, and again when an opening finds them anew.
  static std::mutex mu;
  static std::set<std::string> told;
  std::lock_guard lock(mu);
  const bool fresh = told.insert(report.notice).second;
  if (report.inseparable || report.mixedNow || fresh) return report.notice;
  return {};
}

// Every kind: a database of the previous version is brought up to date
// whatever it holds.
bool MigratesOnRefresh(std::string_view mainType) { return database::TableSetForMainType(mainType).has_value(); }

const std::vector<std::string>& KindBoundControls() {
  static const std::vector<std::string> names{"RB1adf", "RBxaf2", "RBxaf31", "RBxaf32",
                                              "RBxaf40", "RBods",  "RBcsv",   "BevelBfilter"};
  return names;
}

ExportChoices ExportChoicesFor(std::string_view mainType) {
  ExportChoices c;
  if (EqualsNoCase(mainType, "FIN")) {
    c.known = true;
    c.enableKindBound = true;
    c.refreshMenu = true;
  } else if (EqualsNoCase(mainType, "SAL") || EqualsNoCase(mainType, "POS") || EqualsNoCase(mainType, "RIT")) {
    c.known = true;
    c.selectDatabase = true;
    c.enableKindBound = false;
    c.refreshMenu = true;
  }
  return c;
}

}  // namespace sorvex::app
