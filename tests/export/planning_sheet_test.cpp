/*
 * Writes the planning sheet from small working databases and reads the workbook back cell by cell.
 * The first Algemeen row sets company and year; the accounts of that pair are totalled from their
 * transaction lines and placed in a balance part and a profit and loss part, each closed by a
 * total row. The tests fix the row layout, the signs, the sheet without accounts, and what happens
 * to an existing target on success and on failure. Connections are scoped so that they close
 * before the writer opens the database.
 */
#include "export/planning_sheet.h"

#include <gtest/gtest.h>

#include "core/db.h"
#include "core/module_state.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"
#include "support/xlsx_cells.h"

namespace {

using sorvex::test::TempDir;

// Creates the three tables without rows, so that a test can also leave out the accounts or even
// the company row.
void makeTables(sorvex::db::Connection& c) {
  c.exec(R"(
    CREATE TABLE Algemeen (fiscalYear TEXT, companyIdent TEXT, companyName TEXT);
    CREATE TABLE Grootboek (accID TEXT, accDesc TEXT, accTp TEXT, companyIdent TEXT, fiscalYear TEXT);
    CREATE TABLE Transactieregels (accID TEXT, amnt REAL, amntTp TEXT, companyIdent TEXT, fiscalYear TEXT);)");
}

// Company "K1" year 2023 is the first loaded; "K2" and year 2022 are loaded too.
void makeFixture(const std::filesystem::path& db) {
  sorvex::db::Connection c(db);
  makeTables(c);
  // Several rows are there to be left out: account 1000 of another year and another company, 9999
  // with type X, 5555 with a line but no account, and 1100, which nets to 10.004 - 10 = 0.004.
  // Accounts 10, 100, 0100 and A1 tell text order from numeric order.
  c.exec(R"(
    INSERT INTO Algemeen VALUES ('2023','K1','Bakkerij De Korst'), ('2022','K1','Bakkerij De Korst'),
                                ('2023','K2','Andere BV');
    INSERT INTO Grootboek VALUES
      ('1000','Kas','B','K1','2023'), ('10','Gebouwen','B','K1','2023'), ('100','Inventaris','B','K1','2023'),
      ('0100','Goodwill','B','K1','2023'), ('2000','Crediteuren','B','K1','2023'), ('A1','Letters','B','K1','2023'),
      ('1100','Bijna nul','B','K1','2023'), ('8000','Omzet','P','K1','2023'), ('4000','Lonen','P','K1','2023'),
      ('9999','Onbekend soort','X','K1','2023'),
      ('1000','Kas vorig jaar','B','K1','2022'), ('1000','Kas K2','B','K2','2023');
    INSERT INTO Transactieregels VALUES
      ('1000', 100, 'D','K1','2023'), ('1000', 30.5, 'C','K1','2023'),
      ('10', 5, 'D','K1','2023'), ('100', 7, 'D','K1','2023'), ('0100', 1, 'D','K1','2023'),
      ('2000', 60, 'd','K1','2023'),
      ('A1', 2, 'D','K1','2023'),
      ('1100', 10.004, 'D','K1','2023'), ('1100', 10, 'C','K1','2023'),
      ('8000', 250, 'C','K1','2023'),
      ('4000', 1234.56, 'D','K1','2023'),
      ('9999', 99, 'D','K1','2023'),
      ('5555', 11, 'D','K1','2023'),
      ('1000', 500, 'D','K1','2022'), ('1000', 700, 'D','K2','2023');)");
}

}  // namespace

TEST(PlanningSheet, RowsSignsAndTotals) {
  TempDir dir;
  makeFixture(dir / "data.sqlite");
  auto out = dir / "sjabloon.xlsx";
  ASSERT_EQ(DECLenFUNCTIES::WriteVisionPlannerSheet(dir / "data.sqlite", out), std::nullopt);
  auto x = sorvex::test::ReadXlsx(out);
  ASSERT_EQ(x.sheetNames, std::vector<std::string>{"Mutaties"});
  auto& c = x.sheets[0];
  // Gives a marker for a cell that is absent, which an empty value could not show. It also looks
  // up without brackets, since those would add the missing cell to the map.
  auto v = [&](const std::string& ref) { return c.count(ref) ? c.at(ref).value : std::string("<none>"); };

  // Fixed cells.
  EXPECT_EQ(v("A1"), "Visionplanner");
  EXPECT_TRUE(c["A1"].bold);
  EXPECT_EQ(v("E1"), "Importsheet financiële cijfers");
  EXPECT_EQ(v("B2"), "K1");
  EXPECT_FALSE(c["B2"].bold);
  EXPECT_EQ(v("E2"), "! Let op: creditwaarden moeten negatief ingevuld worden!");
  EXPECT_EQ(v("B3"), "Bakkerij De Korst");
  EXPECT_EQ(v("E4"), "2023");
  EXPECT_TRUE(c["E4"].isNumber);
  // Built-in number format 1 shows a whole number without a thousands separator, so the year reads
  // 2023. The amounts below use format 4, which has a separator and two decimals.
  EXPECT_EQ(c["E4"].numFmt, 1);
  EXPECT_TRUE(c["E4"].bold);
  EXPECT_EQ(v("A5"), "Grootboekrekeningnr");
  EXPECT_EQ(v("B5"), "Omschrijving");
  EXPECT_EQ(v("C5"), "Kostenplaats");
  EXPECT_EQ(v("D5"), "Omschrijving");
  EXPECT_EQ(v("E5"), "Totaal");
  // F to Q are the twelve periods. The tests expect an account's whole balance in Q, the last one,
  // with no cell in F or P.
  EXPECT_EQ(v("F5"), "1");
  EXPECT_EQ(v("Q5"), "12");
  EXPECT_EQ(v("B6"), "BALANS");

  // Balance-sheet rows in text order; 1100 (0.004) is left out; only K1/2023
  // lines count, and a lower-case "d" counts as credit.
  const std::vector<std::tuple<std::string, std::string, std::string>> bRows = {
      {"0100", "Goodwill", "1"}, {"10", "Gebouwen", "5"}, {"100", "Inventaris", "7"},
      {"1000", "Kas", "69.5"},   {"2000", "Crediteuren", "-60"}, {"A1", "Letters", "2"}};
  // Row 6 holds the heading, so the accounts start at row 7 and the six of them end at row 12.
  int row = 7;
  for (const auto& [acc, desc, bal] : bRows) {
    const std::string r = std::to_string(row++);
    EXPECT_EQ(v("A" + r), acc) << r;
    EXPECT_EQ(v("B" + r), desc) << r;
    EXPECT_EQ(v("E" + r), bal) << r;
    EXPECT_EQ(v("Q" + r), bal) << r;
    EXPECT_EQ(c["E" + r].numFmt, 4);
    EXPECT_EQ(v("F" + r), "<none>");
    EXPECT_EQ(v("P" + r), "<none>");
  }
  EXPECT_EQ(v("B13"), "Balanscontrole");
  // 1 + 5 + 7 + 69.5 - 60 + 2 = 24.5. The 0.004 of account 1100 is not in the total either.
  EXPECT_EQ(v("E13"), "24.5");
  EXPECT_EQ(v("F13"), "0");
  EXPECT_EQ(v("P13"), "0");
  EXPECT_EQ(v("Q13"), "24.5");
  // Row 14 is a blank row between the two parts.
  EXPECT_EQ(v("A14"), "<none>");
  EXPECT_EQ(v("B14"), "<none>");
  EXPECT_EQ(v("B15"), "WINST & VERLIES");
  EXPECT_EQ(v("A16"), "4000");
  EXPECT_EQ(v("E16"), "1234.56");
  EXPECT_EQ(v("A17"), "8000");
  EXPECT_EQ(v("E17"), "-250");
  EXPECT_EQ(v("Q17"), "-250");
  EXPECT_EQ(v("B18"), "Totaal Winst & Verlies");
  // 1234.56 - 250 is compared with a tolerance, because these decimals have no exact binary form.
  EXPECT_NEAR(std::stod(v("E18")), 984.56, 1e-9);
  EXPECT_NEAR(std::stod(v("Q18")), 984.56, 1e-9);
  // Nothing follows the total, so 9999 and 5555 have not ended up below it.
  EXPECT_EQ(v("A19"), "<none>");
  EXPECT_NE(x.sheetXml[0].find("<col min=\"2\" max=\"53\" width=\"14.7109375\""), std::string::npos);
}

TEST(PlanningSheet, NoAccountsGivesOnlyFixedCellsAndZeroTotals) {
  TempDir dir;
  {
    sorvex::db::Connection c(dir / "data.sqlite");
    makeTables(c);
    c.exec("INSERT INTO Algemeen VALUES ('2024','001','Leeg')");
  }
  auto out = dir / "leeg.xlsx";
  ASSERT_EQ(DECLenFUNCTIES::WriteVisionPlannerSheet(dir / "data.sqlite", out), std::nullopt);
  // Copied, because the workbook that ReadXlsx returns is gone at the end of this statement.
  auto c = sorvex::test::ReadXlsx(out).sheets[0];
  EXPECT_EQ(c["B7"].value, "Balanscontrole");
  // Without accounts the parts close up: heading in row 6, total in 7, blank row 8, heading in 9,
  // total in 10. The totals are written as 0, not left out.
  for (const char* ref : {"E7", "F7", "P7", "Q7", "E10", "F10", "Q10"}) EXPECT_EQ(c[ref].value, "0") << ref;
  EXPECT_EQ(c.count("B8"), 0u);
  EXPECT_EQ(c["B9"].value, "WINST & VERLIES");
  EXPECT_EQ(c["B10"].value, "Totaal Winst & Verlies");
}

TEST(PlanningSheet, FailuresAreReportedAndLeaveTheTargetAlone) {
  TempDir dir;
  auto out = dir / "sjabloon.xlsx";
  sorvex::test::WriteFile(out, "old");
  {
    // A working database of another kind: no Grootboek.
    sorvex::db::Connection c(dir / "data.sqlite");
    c.exec("CREATE TABLE Algemeen (fiscalYear TEXT, companyIdent TEXT, companyName TEXT);"
           "INSERT INTO Algemeen VALUES ('2024','1','X')");
  }
  auto failure = DECLenFUNCTIES::WriteVisionPlannerSheet(dir / "data.sqlite", out);
  ASSERT_TRUE(failure);
  // The database's own message is passed on, so the missing table can be recognised from the text.
  EXPECT_NE(failure->find("Databasefout: no such table"), std::string::npos) << *failure;
  EXPECT_EQ(sorvex::test::ReadFile(out), "old");

  // No working database at all, through the notifier.
  {
    sorvex::test::NotifierRecorder rec;
    // The folder is never created, so there is no working database to find. This setting is global
    // and is cleared at the end of the test.
    DECLenFUNCTIES::fappDATA = dir / "leeg";
    EXPECT_FALSE(DECLenFUNCTIES::WriteVisionPlanner(out));
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].rfind("Het Visionplanner sjabloon is niet gemaakt: ", 0), 0u);
    EXPECT_EQ(sorvex::test::ReadFile(out), "old");
  }

  // An empty header table.
  {
    sorvex::db::Connection c(dir / "data2.sqlite");
    makeTables(c);
  }
  // With no row in Algemeen there is no company or year to report on, which counts as a failure
  // and does not give an empty sheet.
  EXPECT_TRUE(DECLenFUNCTIES::WriteVisionPlannerSheet(dir / "data2.sqlite", out));
  DECLenFUNCTIES::fappDATA.clear();
}

TEST(PlanningSheet, ReplacesAnExistingFile) {
  TempDir dir;
  makeFixture(dir / "data.sqlite");
  auto out = dir / "sjabloon.xlsx";
  sorvex::test::WriteFile(out, "old");
  ASSERT_EQ(DECLenFUNCTIES::WriteVisionPlannerSheet(dir / "data.sqlite", out), std::nullopt);
  EXPECT_EQ(sorvex::test::ReadXlsx(out).sheets[0]["A7"].value, "0100");
  // No scratch file is left beside it.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  // The two files are the database and the finished workbook.
  EXPECT_EQ(files, 2);
}
