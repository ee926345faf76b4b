/*
 * Turns the header tables of a working database into a flat four-column table, picks the rows of a
 * two-level list from it, writes edits back and builds clipboard text. Loading opens the database
 * read-only, lets a branch for the main kind emit groups of rows through a small writer, and adds
 * the summary group last. The two edits open the database for change, turn database errors into a
 * message and drop the dataset cache once an update has gone through. The row functions see the
 * loaded table alone, so an edit shows up there after a new load.
 */
#include "viewer/file_information.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "analysis/analysis_runner.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "database/administration_identity.h"

namespace sorvex::viewer {

namespace {

constexpr std::string_view kSummary = "****";

// Group only remembers the company and year that later rows get as their first two cells; a group
// without a Row leaves no trace in the table. The dataset is held by reference and must outlive
// the writer.
class Writer {
 public:
  explicit Writer(Dataset& d) : d_(d) {}
  void Group(std::string company, std::string year) {
    company_ = std::move(company);
    year_ = std::move(year);
  }
  void Row(std::string_view field, std::string_view value) { d_.AddRow({company_, year_, std::string(field), std::string(value)}); }

 private:
  Dataset& d_;
  std::string company_, year_;
};

// Column of a row by name; nullopt for NULL.
std::optional<std::string> Column(db::Statement& st, std::string_view name) {
  // The name must match exactly, including case. A column the table lacks gives the same nullopt
  // as a NULL, which lets the callers use SELECT * on tables with differing columns.
  for (int c = 0; c < st.columnCount(); ++c)
    if (st.columnName(c) == name) return st.getOptText(c);
  return std::nullopt;
}

void CompanyGroups(db::Connection& c, Writer& w, bool financial) {
  db::Statement st = c.prepare("SELECT * FROM Algemeen");
  while (st.step()) {
    w.Group(Column(st, "companyIdent").value_or(""), Column(st, "fiscalYear").value_or(""));
    // Writes the row even without a value, so the field stays visible as a blank line. The lambda
    // below skips NULL and missing columns, but an empty text still gets its row.
    const auto always = [&](std::string_view name) { w.Row(name, Column(st, name).value_or("")); };
    const auto present = [&](std::string_view name) {
      if (auto v = Column(st, name)) w.Row(name, *v);
    };
    // Comes first, so the row FolderRows finds at the start of a new group carries companyName,
    // the field DetailRows leaves out.
    always("companyName");
    if (financial) always("Commercenr");
    for (std::string_view f : {"startDate", "endDate", "curCode", "dateCreated", "softwareDesc", "softwareVersion"})
      present(f);
    if (financial) present("RGSVersion");
    present("ADFtype");
    present("taxRegistrationCountry");
    always("taxRegIdent");
    // Of this administration: its company and year (a row without a year
    // belongs to every year of its company).
    db::Statement addresses = c.prepare(
        "SELECT * FROM Adressen WHERE custSupID = '****' AND companyIdent IS ?1 "
        "AND ifnull(fiscalYear, '') IN ('', ifnull(?2, '')) ORDER BY rowid");
    // IS in the query also matches NULL with NULL, which = would not. For the year, a header row
    // of 2023 takes addresses stored under 2023 or without a year, while a header row without a
    // year takes just those without one.
    addresses.bind(1, Column(st, "companyIdent"));
    addresses.bind(2, Column(st, "fiscalYear"));
    while (addresses.step()) {
      // Any kind other than "S", a missing one included, counts as postal. The prefix becomes part
      // of the field name: "S" with city gives "STREETcity".
      const std::string prefix = EqualsNoCase(Column(addresses, "ADRESsoort").value_or(""), "S") ? "STREET" : "POSTAL";
      for (std::string_view f :
           {"streetname", "number", "numberExtension", "property", "city", "postalCode", "region", "country"}) {
        const std::string v = Column(addresses, f).value_or("");
        if (!v.empty()) w.Row(prefix + std::string(f), v);
      }
    }
    present("sourceFileName");
  }
}

// One group per payroll file read: its header row and the employer read
// with it. Both tables hold one row per file, in the order of reading, and
// no key of the employer: they are paired by position, as the
// administrations' identities are.
void PayrollGroup(db::Connection& c, Writer& w) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  struct Employer {
    std::string ident, name;
    Fields fields;
  };
  std::vector<Employer> employers;
  {
    // Left the label shown, right the column read, so the column number appears as "Huisnr". The
    // order here is the order of the rows.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kFields = {{
        {"streetname", "streetname"}, {"postalCode", "postalCode"}, {"Huisnr", "number"},
        {"HuisToev", "numberExtension"}, {"Lhnr", "Lhnr"}, {"KlntnrLsb", "KlntnrLsb"},
        {"RelNr softwarelev.", "RelNr"}, {"ValCd", "ValCd"}, {"NmAppl", "NmAppl"}, {"VerAppl", "VerAppl"}}};
    db::Statement st = c.prepare("SELECT * FROM Inhoudingsplichtige ORDER BY rowid");
    while (st.step()) {
      // Trim removes the joining space that is left over when either part of the name is missing.
      Employer e{Column(st, "Lhnr").value_or(""),
                 Trim(Column(st, "Nm").value_or("") + " " + Column(st, "TwDlNm").value_or("")), {}};
      for (const auto& [label, column] : kFields)
        if (auto v = Column(st, column)) e.fields.emplace_back(label, *v);
      employers.push_back(std::move(e));
    }
  }
  std::vector<std::pair<std::string, Fields>> headers;  // year, fields
  {
    db::Statement st = c.prepare("SELECT * FROM Algemeen ORDER BY rowid");
    while (st.step()) {
      Fields f;
      if (auto v = Column(st, "AandatAud")) f.emplace_back("Aanmaakdatum", *v);
      if (auto v = Column(st, "AudfileBstmdVCd"))
        f.emplace_back("AudfileBstmdVCd", *v + (*v == "01" ? " tbv Belastingdient" : " tbv controlepraktijk"));
      if (auto v = Column(st, "TotLnLbPh")) f.emplace_back("Totaal Loon LB/PH", *v);
      if (auto v = Column(st, "TotAantInkVrhVast")) f.emplace_back("Aantal werknemers", *v);
      headers.emplace_back(Column(st, "Bljr").value_or(""), std::move(f));
    }
  }
  // The longer table decides, so a row without a partner still gets its group: two employers and
  // three headers give three groups, the third with a blank company. The 1 keeps one blank group
  // when both tables are empty.
  const std::size_t groups = std::max<std::size_t>({employers.size(), headers.size(), 1});
  for (std::size_t i = 0; i < groups; ++i) {
    const Employer* e = i < employers.size() ? &employers[i] : nullptr;
    const auto* h = i < headers.size() ? &headers[i] : nullptr;
    w.Group(e ? e->ident : std::string(), h ? h->first : std::string());
    w.Row("companyName", e ? e->name : std::string());
    if (h)
      for (const auto& [label, value] : h->second) w.Row(label, value);
    if (e)
      for (const auto& [label, value] : e->fields) w.Row(label, value);
  }
}

// A summary key: the value when exactly one row holds it.
std::string Summary(db::Connection& c, const std::string& key) {
  db::Statement st = c.prepare("SELECT info FROM Generiek WHERE veld = ?");
  st.bind(1, key);
  std::string value;
  // Counting stops at the second row, before its value is read. No row leaves 0, one row leaves 1
  // with its value, and two or more leave 2, which gives an empty text like a missing key.
  int rows = 0;
  while (st.step() && ++rows < 2) value = st.getText(0);
  return rows == 1 ? value : std::string();
}

// Pads to at least two digits: 7 becomes "07", 12 stays "12" and 100 stays "100". The summary keys
// of the source files are looked up in this form.
std::string TwoDigits(std::int64_t i) { return (i < 10 ? "0" : "") + std::to_string(i); }

}  // namespace

Dataset LoadFileInformation(const std::filesystem::path& workingDb, std::string_view mainType) {
  Dataset d;
  for (const char* h : {"companyID", "year", "veld", "omschr"}) d.AddHead(h, kTypeText);
  db::Connection c;
  try {
    c = db::Connection(workingDb, db::OpenMode::ReadOnly);
  } catch (const db::Error&) {
    return d;
  }
  Writer w(d);
  if (EqualsNoCase(mainType, "FIN"))
    CompanyGroups(c, w, true);
  else if (EqualsNoCase(mainType, "POS"))
    CompanyGroups(c, w, false);
  else if (EqualsNoCase(mainType, "SAL"))
    PayrollGroup(c, w);
  // Other main kinds reach this point without any group before it, so their table holds the
  // summary alone. The GENERIEK row opens the group as companyName does for a company.
  w.Group(std::string(kSummary), std::string(kSummary));
  w.Row("GENERIEK", "-----------");
  if (EqualsNoCase(mainType, "FIN")) {
    w.Row("TotalLines", Summary(c, "linescount"));
    w.Row("TotalDebit", Summary(c, "totaldebit"));
    w.Row("TotalCredit", Summary(c, "totalcredit"));
  } else if (EqualsNoCase(mainType, "SAL")) {
    w.Row("Aant. werknemers", Summary(c, "werknemers"));
  }
  const std::string files = Summary(c, "filecount");
  w.Row("Filescount", files);
  // A count of 3 reads the keys sourcefile01 to sourcefile03; a count not above zero falls back to
  // the single key without a number. A key that is not found still gives a row, with an empty
  // value.
  const auto n = static_cast<std::int64_t>(ReadNumber(files));
  if (n > 0)
    for (std::int64_t i = 1; i <= n; ++i) w.Row("SourceFile" + TwoDigits(i), Summary(c, "sourcefile" + TwoDigits(i)));
  else
    w.Row("SourceFile", Summary(c, "sourcefile"));
  return d;
}

std::vector<std::int64_t> FolderRows(const Dataset& d) {
  std::vector<std::int64_t> out;
  // A start value meant to differ from real cells, so that the first row opens a folder. Only
  // neighbouring rows are compared: companies A, A, B, A within one year give rows 1, 3 and 4.
  std::string company = "*|*", year = "*|*";
  for (std::int64_t r = 1; r <= d.rowcount; ++r) {
    if (EqualsNoCase(d.Cell(r, 1), company) && EqualsNoCase(d.Cell(r, 2), year)) continue;
    out.push_back(r);
    company = d.Cell(r, 1);
    year = d.Cell(r, 2);
  }
  return out;
}

std::vector<std::int64_t> DetailRows(const Dataset& d, std::string_view company, std::string_view year) {
  std::vector<std::int64_t> out;
  // Scans the whole table rather than the stretch after the folder row, so groups of the same
  // company and year that lie apart are listed together.
  for (std::int64_t r = 1; r <= d.rowcount; ++r)
    if (EqualsNoCase(d.Cell(r, 1), company) && EqualsNoCase(d.Cell(r, 2), year) &&
        !EqualsNoCase(d.Cell(r, 3), "companyName") && !EqualsNoCase(d.Cell(r, 3), "GENERIEK"))
      out.push_back(r);
  return out;
}

std::optional<std::string> EditableField(std::string_view field) {
  // Returns the spelling of this list, not the caller's: "COMMERCENR" comes back as "Commercenr".
  // UpdateHeaderField relies on that when it builds its statement.
  for (std::string_view f : {"companyName", "taxRegIdent", "softwareDesc", "Commercenr"})
    if (EqualsNoCase(field, f)) return std::string(f);
  return std::nullopt;
}

// Narrower than EditableField: Commercenr can be edited but is not shaded.
bool ShadedField(std::string_view field) {
  return EqualsNoCase(field, "companyName") || EqualsNoCase(field, "taxRegIdent") || EqualsNoCase(field, "softwareDesc");
}

// RenameCompany does not test this itself, so callers have to ask here first.
bool RenamableCompany(std::string_view company) { return !company.empty() && company != kSummary; }

EditOutcome UpdateHeaderField(const std::filesystem::path& workingDb, std::string_view field, const std::string& company,
                              const std::string& year, const std::string& value) {
  const auto column = EditableField(field);
  if (!column) return {false, "Dit veld kan niet worden aangepast."};
  try {
    db::Connection c = analysis::OpenWorkingDatabaseForChange(workingDb);
    if (!c.columnExists("Algemeen", *column))
      return {false, "Het veld " + *column + " bestaat niet bij deze gegevens; er is niets gewijzigd."};
    // The column is one of four names of our own, never the list's text.
    c.execute("UPDATE Algemeen SET " + db::quoteIdent(*column) + " = ? WHERE companyIdent = ? AND fiscalYear = ?",
              value, company, year);
    // An update that matches no row is no error in SQLite, so the count has to tell. Setting a
    // value equal to the old one still counts as a change.
    if (c.changes() == 0) return {false, "Geen regel gevonden voor " + company + " " + year + "; er is niets gewijzigd."};
  } catch (const db::Error& e) {
    return {false, std::string("Het veld is niet gewijzigd: ") + e.what()};
  }
  DatasetCACHE::DatasetCacheDelete();
  return {true, {}};
}

EditOutcome RenameCompany(const std::filesystem::path& workingDb, const std::string& oldIdent,
                          const std::string& newIdent) {
  try {
    db::Connection c = analysis::OpenWorkingDatabaseForChange(workingDb);
    std::vector<std::string> tables;
    {
      // The underscore is a wildcard in LIKE; escaped, it excludes SQLite's own tables without
      // hiding one named, say, "sqlitedata". The block ends this statement before the updates
      // start.
      db::Statement st = c.prepare(
          "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
      while (st.step())
        if (c.columnExists(st.getText(0), "companyIdent")) tables.push_back(st.getText(0));
    }
    // Has to precede the check below, which would find the unchanged identifier in use by the
    // company itself. Case counts here, so going from "abc" to "ABC" is a real rename.
    if (newIdent == oldIdent) return {true, {}};
    // Once two companies share an identifier their rows cannot be told apart, so all tables are
    // checked before the first one is written.
    for (const auto& t : tables)
      if (c.queryInt("SELECT COUNT(*) FROM " + db::quoteIdent(t) + " WHERE companyIdent = ?", newIdent) > 0)
        return {false, "De identificatie " + newIdent +
                           " is al in gebruik bij een geladen administratie; er is niets gewijzigd."};
    // One transaction covers the tables and the identity step, because CompanyGroups matches
    // Algemeen with Adressen on this identifier and a partial rename would separate them.
    db::Transaction tx(c);
    for (const auto& t : tables)
      c.execute("UPDATE " + db::quoteIdent(t) + " SET companyIdent = ? WHERE companyIdent = ?", newIdent, oldIdent);
    database::TakeAsOwnIdentifier(c, newIdent);
    tx.commit();
  } catch (const db::Error& e) {
    return {false, std::string("De identificatie is niet gewijzigd: ") + e.what()};
  }
  DatasetCACHE::DatasetCacheDelete();
  return {true, {}};
}

std::string ListToClipboard(const std::vector<std::vector<std::string>>& rows) {
  // An empty list gives no text at all, not even the heads.
  if (rows.empty()) return {};
  std::string out = "companyID\tyear\tVeld\tOmschrijving\r\n";
  for (const auto& row : rows) {
    // Always four cells: a row of "A" and "2023" becomes A, TAB, 2023, TAB, TAB, and cells past
    // the fourth are dropped.
    for (std::size_t i = 0; i < 4; ++i) {
      if (i) out += '\t';
      if (i < row.size()) AppendClipboardCell(out, row[i]);
    }
    out += "\r\n";
  }
  return out;
}

std::string RowToClipboard(const std::vector<std::string>& row) {
  std::string out;
  // Unlike the list, the fourth cell gets a TAB too and no line end follows; a shorter row still
  // yields four TABs.
  for (std::size_t i = 0; i < 4; ++i) {
    if (i < row.size()) AppendClipboardCell(out, row[i]);
    out += '\t';
  }
  return out;
}

}  // namespace sorvex::viewer
