/*
 * Checks how a database file becomes a list of four text columns (company, year, field, value),
 * how that list splits into folders, how single fields and company identifiers are changed, and
 * how rows become clipboard text. The database tests create a table set in a temporary directory,
 * insert rows through their own connection and then pass the same path to the viewer functions.
 * Lists are turned into plain string tables, so content and row order are compared together.
 * Successful edits are confirmed by querying the database again, not only by the returned outcome.
 */
#include <gtest/gtest.h>

#include "core/db.h"
#include "database/table_sets.h"
#include "support/temp_dir.h"
#include "viewer/file_information.h"

using namespace sorvex;
using namespace sorvex::viewer;

namespace {

using Table = std::vector<std::vector<std::string>>;

// Dataset rows and columns count from 1, so the loop includes rowcount itself. The four columns
// are fixed here, which matches the heads of the file information list.
Table Rows(const Dataset& d) {
  Table out;
  for (std::int64_t r = 1; r <= d.rowcount; ++r) out.push_back({d.GetCell(r, 1), d.GetCell(r, 2), d.GetCell(r, 3), d.GetCell(r, 4)});
  return out;
}

// Builds the financial database shared by two tests and returns its path. The outcome is checked
// with EXPECT because gtest's ASSERT macros need a function that returns void.
std::filesystem::path Financial(const test::TempDir& dir) {
  const auto file = dir / "data.sqlite";
  EXPECT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  db::Connection c(file);
  // Company A has two years with different gaps, and B has only its key. Together they separate
  // fields that are listed even when NULL from fields that are left out.
  c.exec(
      "INSERT INTO Algemeen (companyIdent, fiscalYear, companyName, startDate, curCode, softwareDesc, RGSVersion, "
      "taxRegIdent, sourceFileName) VALUES ('A', '2023', 'Alfa BV', '2023-01-01', 'EUR', 'Boekhoud', '3.7', NULL, "
      "'a23.xaf'), ('A', '2024', 'Alfa BV', '2024-01-01', 'EUR', NULL, NULL, 'NL1', NULL), "
      "('B', '2024', NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
  // Only the lines under '****' belong to the company itself; the address of relation R1 must stay
  // out of the list. Sort 'S' gives the prefix STREET and the lower-case 'p' gives POSTAL, so case
  // must not matter. Empty and NULL parts both give no row.
  c.exec(
      "INSERT INTO Adressen (custSupID, companyIdent, fiscalYear, ADRESsoort, streetname, city, region) VALUES "
      "('****', 'A', '2023', 'S', 'Dorpsstraat', 'Utrecht', ''), ('****', 'A', '2024', 'p', NULL, 'Zeist', NULL), "
      "('R1', 'A', '2024', 'S', 'Elders', 'Gouda', NULL)");
  // The key totalcredit occurs twice with different values. The expected list then shows
  // TotalCredit with an empty value instead of picking x or y.
  c.exec(
      "INSERT INTO Generiek (veld, info) VALUES ('linescount', '12'), ('totaldebit', '1.234,50'), "
      "('filecount', '2'), ('sourcefile01', 'a23.xaf'), ('sourcefile02', 'a24.xaf'), ('totalcredit', 'x'), "
      "('totalcredit', 'y')");
  return file;
}

}  // namespace

TEST(FileInformation, FinancialGroupsAndSummary) {
  test::TempDir dir;
  const auto file = Financial(dir);
  // The kind is given in lower case here and in capitals further down; both must select the
  // financial layout.
  const Dataset d = LoadFileInformation(file, "fin");
  EXPECT_EQ(d.sHead, (std::vector<std::string>{"companyID", "year", "veld", "omschr"}));
  // companyName, Commercenr and taxRegIdent appear for each company year, empty if need be, while
  // fields such as curCode or softwareDesc appear only with a value. That is why B has exactly
  // three rows. Groups follow company and year, and the '****' summary comes last.
  const Table expected = {
      {"A", "2023", "companyName", "Alfa BV"},
      {"A", "2023", "Commercenr", ""},
      {"A", "2023", "startDate", "2023-01-01"},
      {"A", "2023", "curCode", "EUR"},
      {"A", "2023", "softwareDesc", "Boekhoud"},
      {"A", "2023", "RGSVersion", "3.7"},
      {"A", "2023", "taxRegIdent", ""},
      {"A", "2023", "STREETstreetname", "Dorpsstraat"},
      {"A", "2023", "STREETcity", "Utrecht"},
      {"A", "2023", "sourceFileName", "a23.xaf"},
      {"A", "2024", "companyName", "Alfa BV"},
      {"A", "2024", "Commercenr", ""},
      {"A", "2024", "startDate", "2024-01-01"},
      {"A", "2024", "curCode", "EUR"},
      {"A", "2024", "taxRegIdent", "NL1"},
      {"A", "2024", "POSTALcity", "Zeist"},
      {"B", "2024", "companyName", ""},
      {"B", "2024", "Commercenr", ""},
      {"B", "2024", "taxRegIdent", ""},
      {"****", "****", "GENERIEK", "-----------"},
      {"****", "****", "TotalLines", "12"},
      {"****", "****", "TotalDebit", "1.234,50"},
      {"****", "****", "TotalCredit", ""},
      {"****", "****", "Filescount", "2"},
      {"****", "****", "SourceFile01", "a23.xaf"},
      {"****", "****", "SourceFile02", "a24.xaf"},
  };
  EXPECT_EQ(Rows(d), expected);
  // A folder starts at the first row of each company and year pair. The groups hold 10, 6, 3 and 7
  // rows, so they start at rows 1, 11, 17 and 20.
  EXPECT_EQ(FolderRows(d), (std::vector<std::int64_t>{1, 11, 17, 20}));
  // The company is matched without regard to case. Row 11 is the folder row itself, so the details
  // of A 2024 are rows 12 to 16.
  EXPECT_EQ(DetailRows(d, "a", "2024"), (std::vector<std::int64_t>{12, 13, 14, 15, 16}));
  EXPECT_EQ(DetailRows(d, "****", "****"), (std::vector<std::int64_t>{21, 22, 23, 24, 25, 26}));

  // Point of sale: no Commercenr and no RGSVersion rows; other kinds: the summary only.
  const Table pos = Rows(LoadFileInformation(file, "POS"));
  for (const auto& r : pos) EXPECT_TRUE(r[2] != "Commercenr" && r[2] != "RGSVersion");
  const Table trips = Rows(LoadFileInformation(file, "RIT"));
  EXPECT_EQ(trips, (Table{{"****", "****", "GENERIEK", "-----------"},
                          {"****", "****", "Filescount", "2"},
                          {"****", "****", "SourceFile01", "a23.xaf"},
                          {"****", "****", "SourceFile02", "a24.xaf"}}));
  // A database that does not open: the heads only.
  const Dataset none = LoadFileInformation(dir / "geen.sqlite", "FIN");
  EXPECT_EQ(none.colcount, 4);
  EXPECT_EQ(none.rowcount, 0);
}

TEST(FileInformation, PayrollGroup) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Payroll), database::CreateOutcome::Complete);
  db::Connection c(file);
  // The empty TwDlNm must not leave a trailing space behind the name: the list shows "Bakkerij".
  c.exec("INSERT INTO Inhoudingsplichtige (Lhnr, Nm, TwDlNm, streetname, number, RelNr) VALUES "
         "('LH1', 'Bakkerij', '', 'Kerkstraat', '5', 'R9')");
  // The bare code 02 is listed with its description behind it. TotAantInkVrhVast is not filled, so
  // the expected list has no "Aantal werknemers" row.
  c.exec("INSERT INTO Algemeen (Bljr, AandatAud, AudfileBstmdVCd, TotLnLbPh) VALUES ('2024', '2025-01-10', '02', 1234.5)");
  c.exec("INSERT INTO Generiek (veld, info) VALUES ('werknemers', '7'), ('filecount', '0'), ('sourcefile', 'l.xas')");
  // Bljr supplies the year column and Lhnr the company column, although the two come from
  // different tables. The source file key without a number becomes "SourceFile" without a number.
  EXPECT_EQ(Rows(LoadFileInformation(file, "SAL")), (Table{
                                                        {"LH1", "2024", "companyName", "Bakkerij"},
                                                        {"LH1", "2024", "Aanmaakdatum", "2025-01-10"},
                                                        {"LH1", "2024", "AudfileBstmdVCd", "02 tbv controlepraktijk"},
                                                        {"LH1", "2024", "Totaal Loon LB/PH", "1234.5"},
                                                        {"LH1", "2024", "streetname", "Kerkstraat"},
                                                        {"LH1", "2024", "Huisnr", "5"},
                                                        {"LH1", "2024", "Lhnr", "LH1"},
                                                        {"LH1", "2024", "RelNr softwarelev.", "R9"},
                                                        {"****", "****", "GENERIEK", "-----------"},
                                                        {"****", "****", "Aant. werknemers", "7"},
                                                        {"****", "****", "Filescount", "0"},
                                                        {"****", "****", "SourceFile", "l.xas"},
                                                    }));
  // Payroll data has no company name to change: said, not shown as saved.
  const EditOutcome name = UpdateHeaderField(file, "companyname", "LH1", "2024", "Nieuw");
  EXPECT_FALSE(name.ok);
  EXPECT_FALSE(name.message.empty());
}

// Two payroll files read side by side: each employer with its own year and
// header details, never the other's.
TEST(FileInformation, PayrollGroupPerFileRead) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Payroll), database::CreateOutcome::Complete);
  db::Connection c(file);
  // The second employer has a TwDlNm, which is joined to the name with one space: "Slagerij Zn".
  c.exec("INSERT INTO Inhoudingsplichtige (Lhnr, Nm, TwDlNm, streetname) VALUES "
         "('LH1', 'Bakkerij', '', 'Kerkstraat'), ('LH2', 'Slagerij', 'Zn', 'Markt')");
  // These rows name no employer, so the pairing rests on the order of insertion: the first goes
  // with LH1, the second with LH2. The years run downwards on purpose of the check: sorting by
  // year would give LH1 the year 2023.
  c.exec("INSERT INTO Algemeen (Bljr, AandatAud, TotAantInkVrhVast) VALUES ('2024', '2025-01-10', 3), "
         "('2023', '2024-01-12', 8)");
  const Table rows = Rows(LoadFileInformation(file, "SAL"));
  // Two employers with five rows each make ten rows, so the row at index 10 must open the summary.
  const Table groups(rows.begin(), rows.begin() + 10);
  EXPECT_EQ(groups, (Table{
                        {"LH1", "2024", "companyName", "Bakkerij"},
                        {"LH1", "2024", "Aanmaakdatum", "2025-01-10"},
                        {"LH1", "2024", "Aantal werknemers", "3.0"},
                        {"LH1", "2024", "streetname", "Kerkstraat"},
                        {"LH1", "2024", "Lhnr", "LH1"},
                        {"LH2", "2023", "companyName", "Slagerij Zn"},
                        {"LH2", "2023", "Aanmaakdatum", "2024-01-12"},
                        {"LH2", "2023", "Aantal werknemers", "8.0"},
                        {"LH2", "2023", "streetname", "Markt"},
                        {"LH2", "2023", "Lhnr", "LH2"},
                    }));
  EXPECT_EQ(rows[10][2], "GENERIEK");
}

TEST(FileInformation, FieldEditsAndRename) {
  test::TempDir dir;
  const auto file = Financial(dir);
  // The field name is matched without regard to case. The next two calls must report failure:
  // curCode cannot be changed this way, and for 1999 there is no row to change.
  EXPECT_TRUE(UpdateHeaderField(file, "TAXREGIDENT", "A", "2023", "NL9").ok);
  EXPECT_FALSE(UpdateHeaderField(file, "curCode", "A", "2023", "USD").ok);
  EXPECT_FALSE(UpdateHeaderField(file, "taxRegIdent", "A", "1999", "X").ok) << "no such year";
  {
    // The block ends this connection before the rename works on the same file. The queries show
    // that only the 2023 row changed: 2024 keeps NL1 and the refused currency is still EUR.
    db::Connection c(file);
    EXPECT_EQ(c.queryText("SELECT taxRegIdent FROM Algemeen WHERE companyIdent = 'A' AND fiscalYear = '2023'"), "NL9");
    EXPECT_EQ(c.queryText("SELECT taxRegIdent FROM Algemeen WHERE companyIdent = 'A' AND fiscalYear = '2024'"), "NL1");
    EXPECT_EQ(c.queryText("SELECT curCode FROM Algemeen WHERE companyIdent = 'A' AND fiscalYear = '2023'"), "EUR");
  }
  // Counts the rows of a company over both tables, through a new connection so that it sees what
  // was stored. A table name cannot be a bound parameter and is joined into the text; the
  // identifier is bound, so a quote in it does no harm. For A this gives 2 headers and 3
  // addresses, 5 in all.
  const auto count = [&](const std::string& ident) {
    db::Connection c(file);
    std::int64_t n = 0;
    for (const char* t : {"Algemeen", "Adressen"})
      n += c.queryInt(std::string("SELECT COUNT(*) FROM ") + t + " WHERE companyIdent = ?", ident);
    return n;
  };
  // Onto a loaded identifier: refused, nothing changes.
  const EditOutcome clash = RenameCompany(file, "A", "B");
  EXPECT_FALSE(clash.ok);
  EXPECT_NE(clash.message.find("al in gebruik"), std::string::npos);
  EXPECT_EQ(count("A"), 5);
  // The quote in the new identifier must be stored as data. All 5 rows have to move together,
  // leaving none under A in either table.
  const EditOutcome renamed = RenameCompany(file, "A", "A'2");
  EXPECT_TRUE(renamed.ok) << renamed.message;
  EXPECT_EQ(count("A"), 0);
  EXPECT_EQ(count("A'2"), 5);
  EXPECT_TRUE(RenamableCompany("A"));
  // '****' marks the summary group, not a company, so it cannot be renamed; neither can an empty
  // identifier.
  EXPECT_FALSE(RenamableCompany("****"));
  EXPECT_FALSE(RenamableCompany(""));
  // Shading ignores case as well. Commercenr is not shaded, yet EditableField accepts it and
  // returns the spelling used in the list.
  EXPECT_TRUE(ShadedField("COMPANYNAME"));
  EXPECT_FALSE(ShadedField("Commercenr"));
  EXPECT_EQ(EditableField("commercenr"), "Commercenr");
}

TEST(FileInformation, ClipboardTexts) {
  // An empty list gives empty text, without even the heading line. Otherwise the lines, heading
  // included, end in CR LF, and UTF-8 bytes pass through unchanged.
  EXPECT_EQ(ListToClipboard({}), "");
  EXPECT_EQ(ListToClipboard({{"A", "2024", "companyName", "Caf\xc3\xa9"}}),
            "companyID\tyear\tVeld\tOmschrijving\r\nA\t2024\tcompanyName\tCaf\xc3\xa9\r\n");
  // A tab or line break inside a value would shift the pasted cells, so each such character
  // becomes one space; CR LF therefore leaves two. A single row has a tab after each cell, the
  // last included, and no line end.
  EXPECT_EQ(RowToClipboard({"", "", "street", "Hoofd\tstraat\r\n1 \xe2\x82\xac"}), "\t\tstreet\tHoofd straat  1 \xe2\x82\xac\t");
  EXPECT_EQ(RowToClipboard({"", "", "city", "Zeist"}), "\t\tcity\tZeist\t");
}
