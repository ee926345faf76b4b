/*
 * Checks what reading the current audit file's database gives back and what it leaves in module
 * state. Tests build a small SQLite file in a temporary folder, call app::ReadCurrentFile on it,
 * and compare the returned panel lines and the ADF and DF globals with expected values. Since
 * those globals outlive a test, the fixture seeds them with recognisable old values first and
 * resets them afterwards. One further test needs no database: it checks which export choices and
 * which refresh migration belong to a main kind.
 */
#include "app/current_file.h"

#include <gtest/gtest.h>

#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/temp_dir.h"

using namespace sorvex;
namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;

namespace {

// Module state the refresh writes, put back after each test.
class CurrentFileTest : public ::testing::Test {
 protected:
  // The old values occur in no test's data, so a field the read left alone can be told from one it
  // emptied or filled.
  void SetUp() override {
    ADF::sADFmainType = std::string("FIN");
    ADF::sADFyear = "old-year";
    ADF::sADFcompID = "old-id";
    DF::sFILTERoptionsYEAR = {"old"};
    DF::sFILTERoptionsENTITY = {"old"};
  }
  void TearDown() override {
    ADF::sADFmainType = std::string("FIN");
    ADF::sADFyear.clear();
    ADF::sADFcompID.clear();
    DF::sFILTERoptionsYEAR.clear();
    DF::sFILTERoptionsENTITY.clear();
  }
  // Creates the tables of the given kind, adds the rows and returns the path. The connection is
  // local, so it is closed before the caller reads the file. The check is an EXPECT because a
  // gtest ASSERT cannot be used in a function that returns a value.
  std::filesystem::path Make(database::TableSetKind kind, const std::string& sql) {
    const auto file = dir_ / "data.sqlite";
    EXPECT_EQ(database::CreateTableSet(file, kind), database::CreateOutcome::Complete);
    db::Connection c(file);
    c.exec(sql);
    return file;
  }
  test::TempDir dir_;
};

}  // namespace

// A missing file still yields a text for the file line, while the kind line stays unset and the
// seeded globals keep their values.
TEST_F(CurrentFileTest, NoDatabaseSaysSoAndChangesNothingElse) {
  const auto r = app::ReadCurrentFile(dir_ / "data.sqlite");
  EXPECT_FALSE(r.databaseExists);
  EXPECT_FALSE(r.completed);
  EXPECT_EQ(r.fileLine, "geen auditfile geopend");
  EXPECT_FALSE(r.kindLine);
  EXPECT_EQ(ADF::sADFmainType.get(), "FIN");
  EXPECT_EQ(DF::sFILTERoptionsYEAR, std::vector<std::string>{"old"});
}

TEST_F(CurrentFileTest, PanelTextsByKind) {
  using K = database::TableSetKind;
  struct Case {
    const char* what;
    K kind;
    std::string sql;
    std::string mainType;
    // An unset optional means the read gave no line at all, which differs from an empty text.
    std::optional<std::string> kindLine, fileLine;
    // Main type in force before the read. Only the last case overrides it, because with "FIN"
    // before and after, a kept value would look the same as a default.
    std::string kindBefore = "FIN";
  };
  // The expected texts fix small details. Kind letters count in either case ('a', 's'). An
  // identifier puts two spaces before the year, no identifier one, and a NULL year leaves the two
  // spaces at the end. Payroll joins both name parts without a space: 'Loon' and 'bedrijf BV' give
  // "Loonbedrijf BV". Several rows under Multiple are counted and listed in insertion order, but a
  // single row under Multiple still reads "Ingelezen:".
  const std::vector<Case> cases = {
      {"financial, one file, with identifier", K::Financial,
       "INSERT INTO Generiek VALUES ('Type','A');"
       "INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES ('2023','12345','Bakkerij Jansen');",
       "FIN", "Financiele auditfile :", "Ingelezen: Bakkerij Jansen (12345)  2023"},
      {"financial, several files", K::Financial,
       "INSERT INTO Generiek VALUES ('Type','a'); INSERT INTO Generiek VALUES ('Multiple','TRUE');"
       "INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES ('2023','B','Beta');"
       "INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES ('2022','A','Alfa');",
       "FIN", "Financiele auditfile :", "2 administraties: Beta (B) 2023; Alfa (A) 2022"},
      {"financial without name and identifier", K::Financial,
       "INSERT INTO Generiek VALUES ('Type','A'); INSERT INTO Algemeen (fiscalYear) VALUES ('2021');", "FIN",
       "Financiele auditfile :", "Ingelezen: Onbekend 2021"},
      {"financial, NULL year", K::Financial,
       "INSERT INTO Generiek VALUES ('Type','A');"
       "INSERT INTO Algemeen (companyIdent, companyName) VALUES ('9','Negen');",
       "FIN", "Financiele auditfile :", "Ingelezen: Negen (9)  "},
      {"payroll", K::Payroll,
       "INSERT INTO Generiek VALUES ('Type','s'); INSERT INTO Algemeen (Bljr) VALUES ('2024');"
       "INSERT INTO Inhoudingsplichtige (Nm, TwDlNm) VALUES ('Loon','bedrijf BV');",
       "SAL", "Salaris auditfile :", "Ingelezen: Loonbedrijf BV 2024"},
      {"payroll with empty employer name", K::Payroll,
       "INSERT INTO Generiek VALUES ('Type','S'); INSERT INTO Algemeen (Bljr) VALUES ('2024');"
       "INSERT INTO Inhoudingsplichtige (Nm) VALUES ('');",
       "SAL", "Salaris auditfile :", "Ingelezen:  2024"},
      {"point of sale, several files", K::PointOfSale,
       "INSERT INTO Generiek VALUES ('Type','P'); INSERT INTO Generiek VALUES ('Multiple','true');"
       "INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES ('2020','K1','Kassa');",
       "POS", "Auditfile Afrekensystemen :", "Ingelezen: Kassa (K1)  2020"},
      {"trips ignore Multiple", K::Trips,
       "INSERT INTO Generiek VALUES ('Type','R'); INSERT INTO Generiek VALUES ('Multiple','true');"
       "INSERT INTO Algemeen (reportingStartDateTime, employerName, registrationNr) "
       "VALUES ('2023-01-01T00:00:00','Rijders','R-7');",
       "RIT", "Auditfile Ritregistratiesystemen :", "Ingelezen: Rijders (R-7)  2023-01-01T00:00:00"},
      {"no kind letter", K::Financial, "INSERT INTO Algemeen (fiscalYear) VALUES ('2019');", "FIN", std::nullopt,
       std::nullopt},
      {"unknown kind letter keeps the kind", K::Financial, "INSERT INTO Generiek VALUES ('Type','X');", "POS",
       std::nullopt, std::nullopt, "POS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one path, so the previous case's file has to go, or its tables and rows
    // would still be there for the next kind.
    std::filesystem::remove(dir_ / "data.sqlite");
    // Set anew for each case, as the read before it may have left another kind behind.
    ADF::sADFmainType = c.kindBefore;
    const auto r = app::ReadCurrentFile(Make(c.kind, c.sql));
    EXPECT_TRUE(r.databaseExists);
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(ADF::sADFmainType.get(), c.mainType);
    EXPECT_EQ(r.kindLine, c.kindLine);
    EXPECT_EQ(r.fileLine, c.fileLine);
  }
}

// Four rows with a repeated year, a repeated identifier and NULLs show how the state is derived
// from Algemeen.
TEST_F(CurrentFileTest, FinancialDataFillsFilterOptionsAndFirstRow) {
  using K = database::TableSetKind;
  Make(K::Financial,
       "INSERT INTO Generiek VALUES ('Type','A');"
       "INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES ('2023','B','Beta');"
       "INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES ('2022','A','Alfa');"
       "INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES ('2023','A','Alfa BV');"
       "INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES (NULL,NULL,'Zonder');");
  app::ReadCurrentFile(dir_ / "data.sqlite");
  // Year and identifier come from the row inserted first, not from the lowest value: 2022 and A
  // exist but are not taken.
  EXPECT_EQ(ADF::sADFyear, "2023");
  EXPECT_EQ(ADF::sADFcompID, "B");
  // Options are "1|" plus the year, sorted and without duplicates: 2023, 2022, 2023 and NULL give
  // three entries, the NULL one being just "1|".
  EXPECT_EQ(DF::sFILTERoptionsYEAR, (std::vector<std::string>{"1|", "1|2022", "1|2023"}));
  // Here identifier and name together make an entry, so A appears twice, once for each of its
  // names. A NULL identifier leaves its place empty, as in "1||Zonder".
  EXPECT_EQ(DF::sFILTERoptionsENTITY,
            (std::vector<std::string>{"1||Zonder", "1|A|Alfa", "1|A|Alfa BV", "1|B|Beta"}));
}

// The row has neither year nor identifier, and both globals keep their earlier values instead of
// becoming empty.
TEST_F(CurrentFileTest, NullYearKeepsEarlierYear) {
  Make(database::TableSetKind::Financial,
       "INSERT INTO Generiek VALUES ('Type','A'); INSERT INTO Algemeen (companyName) VALUES ('X');");
  app::ReadCurrentFile(dir_ / "data.sqlite");
  EXPECT_EQ(ADF::sADFyear, "old-year");
  EXPECT_EQ(ADF::sADFcompID, "old-id");
}

TEST_F(CurrentFileTest, OtherKindsLeaveFinancialStateAlone) {
  Make(database::TableSetKind::PointOfSale,
       "INSERT INTO Generiek VALUES ('Type','P');"
       "INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES ('2020','K1','Kassa');");
  app::ReadCurrentFile(dir_ / "data.sqlite");
  EXPECT_EQ(ADF::sADFyear, "old-year");
  EXPECT_EQ(ADF::sADFcompID, "old-id");
  EXPECT_EQ(DF::sFILTERoptionsYEAR, std::vector<std::string>{"old"});
  EXPECT_EQ(DF::sFILTERoptionsENTITY, std::vector<std::string>{"old"});
}

// The tables are made by hand because the employer table Inhoudingsplichtige has to be absent. The
// read then stops halfway: main type and kind line are already set, the file line is not, and
// completed is false.
TEST_F(CurrentFileTest, PayrollWithoutEmployerTableEndsAfterTheKindLine) {
  const auto file = dir_ / "data.sqlite";
  {
    // The inner block closes this connection before the read opens the file.
    db::Connection c(file);
    c.exec("CREATE TABLE Generiek (veld TEXT, info TEXT); INSERT INTO Generiek VALUES ('Type','S');"
           "CREATE TABLE Algemeen (Bljr TEXT);");
  }
  const auto r = app::ReadCurrentFile(file);
  EXPECT_FALSE(r.completed);
  EXPECT_EQ(r.kindLine, "Salaris auditfile :");
  EXPECT_FALSE(r.fileLine);
  EXPECT_EQ(ADF::sADFmainType.get(), "SAL");
}

// Starting from "RIT" proves that the read itself sets "FIN". This differs from an unknown kind
// letter, which keeps the kind that was there.
TEST_F(CurrentFileTest, DatabaseWithoutTablesCountsAsFinancial) {
  const auto file = dir_ / "data.sqlite";
  { db::Connection c(file); }
  ADF::sADFmainType = std::string("RIT");
  const auto r = app::ReadCurrentFile(file);
  EXPECT_TRUE(r.completed);
  EXPECT_EQ(ADF::sADFmainType.get(), "FIN");
  EXPECT_FALSE(r.kindLine);
  EXPECT_FALSE(r.fileLine);
}

TEST(ExportChoices, ByMainKind) {
  struct Case {
    const char* kind;
    bool known, selectDatabase, enable;
  };
  // Kinds match in either case. Only the financial kind enables the kind-bound items, the other
  // known kinds ask for the database to be selected instead, and an unknown or empty kind gets
  // nothing.
  for (const Case& c : std::vector<Case>{{"FIN", true, false, true},
                                        {"fin", true, false, true},
                                        {"SAL", true, true, false},
                                        {"pos", true, true, false},
                                        {"RIT", true, true, false},
                                        {"", false, false, false},
                                        {"XYZ", false, false, false}}) {
    SCOPED_TRACE(c.kind);
    const auto e = app::ExportChoicesFor(c.kind);
    EXPECT_EQ(e.known, c.known);
    EXPECT_EQ(e.refreshMenu, c.known);
    EXPECT_EQ(e.selectDatabase, c.selectDatabase);
    EXPECT_EQ(e.enableKindBound, c.enable);
  }
  EXPECT_TRUE(app::MigratesOnRefresh("sal"));
  EXPECT_TRUE(app::MigratesOnRefresh("FIN"));
  // Every kind is brought up to date: the earlier versions left point-of-sale
  // and trip databases too.
  EXPECT_TRUE(app::MigratesOnRefresh("POS"));
  EXPECT_TRUE(app::MigratesOnRefresh("rit"));
  EXPECT_FALSE(app::MigratesOnRefresh(""));
}

// Many administrations: the panel names how many there are, as many of
// them as fit on its line, how many more and where they are all listed;
// its tooltip lists every one.
TEST_F(CurrentFileTest, ThePanelCountsTheAdministrationsLoaded) {
  std::string sql = "INSERT INTO Generiek VALUES ('Type','A'); INSERT INTO Generiek VALUES ('Multiple','true');";
  const std::vector<std::string> names = {"Appel BV", "Bakker BV", "Citrus Import BV", "Dakwerken Oost BV",
                                          "Eikenhout BV", "Fietsen West BV"};
  for (std::size_t i = 0; i < names.size(); ++i)
    sql += "INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES ('2024','K" + std::to_string(i) +
           "','" + names[i] + "');";
  // A part's own header row of the first administration: no second one.
  sql += "INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES ('2024','K0','Appel BV');";
  const auto r = app::ReadCurrentFile(Make(database::TableSetKind::Financial, sql));
  ASSERT_TRUE(r.fileLine);
  const std::string line = *r.fileLine;
  // A prefix test: rfind from position 0 can only match at the start. Seven rows were inserted,
  // yet the count is 6 because the last repeats K0 with the same name and year.
  EXPECT_EQ(line.rfind("6 administraties: Appel BV (K0) 2024", 0), 0u) << line;
  std::size_t named = 0;
  // The comparison is evaluated before the addition, so each name found on the line adds one.
  for (const auto& n : names) named += line.find(n) != std::string::npos;
  // The expected ending follows from what was counted: with two names on the line it must say " en
  // nog 4".
  const std::string more = " en nog " + std::to_string(names.size() - named) + " in \"Auditfile Info\"";
  // Without this check a line shorter than the ending would make the unsigned subtraction below
  // wrap around.
  ASSERT_GE(line.size(), more.size());
  EXPECT_EQ(line.substr(line.size() - more.size()), more) << line;
  // As many as fit on the panel's line; the first however long.
  EXPECT_TRUE(line.size() <= 88u || named == 1) << line;
  EXPECT_GE(named, 1u);
  std::size_t listed = 0;
  // Starts at one and adds one for each line break, so six entries need exactly five breaks; a
  // break after the last entry would count as a seventh.
  for (std::size_t at = 0; at != std::string::npos; at = r.fileList.find('\n', at + 1)) ++listed;
  EXPECT_EQ(listed, names.size()) << r.fileList;
  for (const auto& n : names) EXPECT_NE(r.fileList.find(n), std::string::npos) << n;
}
