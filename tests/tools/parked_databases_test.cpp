/*
 * Checks how a working database, data.sqlite, is parked as a copy named after a code, listed,
 * restored and deleted. A parked copy is two things that must stay in step: a .swap file in the
 * data folder and a row in the Swap table of the settings database. Park makes both, Restore
 * copies the file back over data.sqlite, and DeleteParked removes both. The tests also cover the
 * code generator, the filter on the list and the description of the loaded administration. They
 * often change the file or the row directly, to see what happens when the two disagree.
 */
#include "tools/parked_databases.h"

#include <gtest/gtest.h>

#include "core/db.h"
#include "core/settings_store.h"
#include "database/table_sets.h"
#include "support/db_dump.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace sorvex;
using namespace sorvex::tools;

// GoogleTest builds a new fixture object for each test, so settings_ and dir_ are not carried over
// from one test to the next.
class Parking : public ::testing::Test {
 protected:
  std::filesystem::path data() const { return dir_ / "data.sqlite"; }
  // Writes raw bytes, so the working file need not be a real database; several tests depend on
  // that.
  void Working(const std::string& bytes) { test::WriteFile(data(), bytes); }
  // With the default empty cells the filter has no WHERE part and the list holds every parked row.
  std::vector<ParkedCopy> Rows(const std::array<std::string, 5>& cells = {}) {
    auto rows = ListParked(BuildSwapFilter(cells));
    // An ASSERT macro cannot be used here, because it returns without a value and this function
    // has a result. A failed listing is therefore reported, and value_or then gives the caller an
    // empty list instead of reading an empty optional.
    EXPECT_TRUE(rows.has_value());
    return rows.value_or(std::vector<ParkedCopy>{});
  }
  test::SettingsFixture settings_;
  test::TempDir dir_;
};

TEST_F(Parking, CodesAreFourLettersOrDigitsAndANewCounter) {
  struct Case {
    std::string name, code;
  };
  // Letters and digits are kept in capitals, at most four, and a counter fills the code up to six
  // characters: "ab" gives AB plus 0001, an empty name gives 000001. Accented letters are dropped,
  // not turned into plain ones, so "Café Ü" becomes CAF001.
  const Case cases[] = {
      {"de Vries & Zn.", "DEVR01"}, {"O'Neil-Smith_BV", "ONEI01"}, {"ab", "AB0001"},
      {"(Test)", "TEST01"},         {"", "000001"},              {" .-_", "000001"},
      {"../../x", "X00001"},        {"Café Ü", "CAF001"},         {"a/b:c\\d", "ABCD01"},
  };
  for (const auto& c : cases) EXPECT_EQ(sUniekID(c.name, "Swap"), c.code) << c.name;

  {
    auto conn = DECLenFUNCTIES::OpenSettingsDatabase();
    conn.exec("INSERT INTO Swap (Code) VALUES ('DEVR01')");
    // Fills DEVR02 up to DEVR99 and leaves DEVR01 free, so that the lookup in Filters has a gap to
    // find.
    for (int n = 2; n <= 99; ++n) conn.execute("INSERT INTO Filters (Code) VALUES (?)", "DEVR" + std::string(n < 10 ? "0" : "") + std::to_string(n));
  }
  // The counter is looked up per table: Swap holds only DEVR01 and gives 02, while Filters gives
  // its free 01.
  EXPECT_EQ(sUniekID("devries", "Swap"), "DEVR02");
  EXPECT_EQ(sUniekID("DEVRIES", "Filters"), "DEVR01");
  {
    auto conn = DECLenFUNCTIES::OpenSettingsDatabase();
    conn.exec("INSERT INTO Filters (Code) VALUES ('DEVR01')");
  }
  // With 01 to 99 taken the counter grows to three digits and the code to seven characters, so six
  // is not a maximum.
  EXPECT_EQ(sUniekID("devries", "Filters"), "DEVR100");
}

TEST_F(Parking, ParkRestoreAndDeleteRoundTrip) {
  // A working database that SQLite cannot read whole is not parked: no
  // file and no row.
  Working("eerste database");
  // Park takes the kind before the date, while a ParkedCopy row holds the date before the kind;
  // both are plain text here, so a swap would still compile.
  const ParkOutcome refused = Park(dir_.path(), "Bakkerij Jansen (K1)", "2023", "FIN", "2026-12-17");
  EXPECT_EQ(refused.end, ParkEnd::CopyFailed);
  EXPECT_EQ(refused.error, "het databasebestand is beschadigd of is geen database");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "BAKK01.swap"));
  EXPECT_TRUE(Rows().empty());

  std::filesystem::remove(data());
  ASSERT_EQ(database::CreateTableSet(data(), database::TableSetKind::Financial), database::CreateOutcome::Complete);
  const ParkOutcome first = Park(dir_.path(), "Bakkerij Jansen (K1)", "2023", "FIN", "2026-12-17");
  ASSERT_EQ(first.end, ParkEnd::Parked);
  // The refused attempt above did not use up a number: the first copy that succeeds still gets 01.
  EXPECT_EQ(first.code, "BAKK01");
  EXPECT_EQ(test::Dump(dir_ / "BAKK01.swap"), test::Dump(data()));
  {
    // The extra row makes the working database differ from the first copy. The checks below can
    // then tell that the second park made a new file and left BAKK01.swap as it was.
    db::Connection c(data());
    c.exec("INSERT INTO Grootboek (accID) VALUES ('2000')");
  }
  const ParkOutcome second = Park(dir_.path(), "Bakkerij Jansen (K1)", "2023", "FIN", "2026-12-17");
  EXPECT_EQ(second.code, "BAKK02");
  EXPECT_EQ(test::Dump(dir_ / "BAKK02.swap"), test::Dump(data()));
  EXPECT_NE(test::Dump(dir_ / "BAKK01.swap"), test::Dump(data()));
  EXPECT_EQ(Rows(), (std::vector<ParkedCopy>{{"BAKK01", "Bakkerij Jansen (K1)", "2023", "2026-12-17", "FIN"},
                                            {"BAKK02", "Bakkerij Jansen (K1)", "2023", "2026-12-17", "FIN"}}));

  // A copy that does not open as a database is refused; nothing changes.
  const std::string loaded = test::ReadFile(data());
  test::WriteFile(dir_ / "BAKK01.swap", "eerste database");
  EXPECT_EQ(Restore(dir_.path(), "BAKK01").end, RestoreEnd::NotADatabase);
  EXPECT_EQ(test::ReadFile(data()), loaded);

  // Real databases: restored exactly, the copy stays parked.
  std::filesystem::remove(data());
  ASSERT_EQ(database::CreateTableSet(data(), database::TableSetKind::Financial), database::CreateOutcome::Complete);
  const ParkOutcome real = Park(dir_.path(), "Echt", "2024", "FIN", "2026-12-17");
  // The bytes of the parked file are the yardstick from here on: a restore must give back exactly
  // these, not just the same tables.
  const std::string original = test::ReadFile(dir_ / (real.code + ".swap"));
  {
    db::Connection c(data());
    c.exec("INSERT INTO Grootboek (accID) VALUES ('1000')");
  }
  // If the insert had left the file the same, the comparison after the restore would prove
  // nothing, so the test stops here in that case.
  ASSERT_NE(test::ReadFile(data()), original);
  // The second round shows that a restore does not use up the parked copy and also works when
  // data.sqlite already equals it.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Restore(dir_.path(), real.code).end, RestoreEnd::Restored);
    EXPECT_EQ(test::ReadFile(data()), original);
  }
  EXPECT_TRUE(std::filesystem::exists(dir_ / (real.code + ".swap")));
  // No file under this name may stay behind next to the database after a restore.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data.sqlite.restore"));

  // Restoring while nothing is loaded only copies.
  std::filesystem::remove(data());
  EXPECT_EQ(Restore(dir_.path(), real.code).end, RestoreEnd::Restored);
  EXPECT_EQ(test::ReadFile(data()), original);

  // Deleting removes file and row; a gone file loses its row on restore.
  EXPECT_TRUE(DeleteParked(dir_.path(), "BAKK02"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "BAKK02.swap"));
  std::filesystem::remove(dir_ / "BAKK01.swap");
  EXPECT_EQ(Restore(dir_.path(), "BAKK01").end, RestoreEnd::Missing);
  EXPECT_EQ(test::ReadFile(data()), original);
  // Three rows were parked: DeleteParked took BAKK02 and the restore of the missing file took
  // BAKK01, which leaves the last one. The size is asserted first because the next line indexes
  // the list.
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].Code, real.code);
}

TEST_F(Parking, NothingHappensWithoutAWorkingDatabaseAndNoPathLeavesTheFolder) {
  EXPECT_EQ(Park(dir_.path(), "Leeg", "", "FIN", "2026-12-17").end, ParkEnd::NoWorkingDatabase);
  EXPECT_TRUE(Rows().empty());
  // An empty code and codes with a slash or backslash give no path at all.
  for (const char* code : {"../data", "A/B", "", "A\\B"})
    EXPECT_FALSE(ParkedFile(dir_.path(), code).has_value()) << code;
  // Other punctuation is allowed, even "..": with the extension added it becomes "...swap", an
  // ordinary file name inside the folder.
  for (const char* code : {"AB0001", "(TES01", "ab01", "..", "X.swap", "A|B 'C'"})
    EXPECT_EQ(ParkedFile(dir_.path(), code), dir_ / (std::string(code) + ".swap")) << code;
  // A row with a code that is no plain name is never used as a path.
  {
    auto conn = DECLenFUNCTIES::OpenSettingsDatabase();
    // Inserted directly, because sUniekID keeps only letters and digits and would not produce such
    // a code. Joined to the folder it would point to data.swap one level up.
    conn.exec("INSERT INTO Swap (Code) VALUES ('../data')");
  }
  Working("blijft");
  EXPECT_EQ(Restore(dir_.path(), "../data").end, RestoreEnd::Missing);
  EXPECT_EQ(test::ReadFile(data()), "blijft");
}

// Rows made by another code generator hold punctuation: their files are
// found, restored and removed all the same; a file that cannot be read
// keeps its row.
TEST_F(Parking, CodesWithPunctuationFindTheirFiles) {
  {
    auto conn = DECLenFUNCTIES::OpenSettingsDatabase();
    // The three rows get three different things in place of their file: a real database, a text
    // file and a folder.
    conn.exec("INSERT INTO Swap (Code, Naam) VALUES ('(TES01', 'Test'), ('A|B 1', 'Streep'), ('MAP01', 'Map')");
  }
  ASSERT_EQ(database::CreateTableSet(dir_ / "(TES01.swap", database::TableSetKind::Financial), database::CreateOutcome::Complete);
  test::WriteFile(dir_ / "A|B 1.swap", "geen database");
  std::filesystem::create_directory(dir_ / "MAP01.swap");
  const std::string parked = test::ReadFile(dir_ / "(TES01.swap");
  Working("oud");
  EXPECT_EQ(Restore(dir_.path(), "(TES01").end, RestoreEnd::Restored);
  EXPECT_EQ(test::ReadFile(data()), parked);
  // A folder cannot be copied, so this ends as CopyFailed; the text file below can be read but is
  // refused for its contents. Neither attempt may touch data.sqlite.
  EXPECT_EQ(Restore(dir_.path(), "MAP01").end, RestoreEnd::CopyFailed);
  EXPECT_EQ(Restore(dir_.path(), "A|B 1").end, RestoreEnd::NotADatabase);
  EXPECT_EQ(test::ReadFile(data()), parked);
  // Only a missing file costs a row on restore. These files exist in some form, so their rows
  // stay, also after a failure.
  EXPECT_EQ(Rows().size(), 3u);

  EXPECT_TRUE(DeleteParked(dir_.path(), "(TES01"));
  EXPECT_TRUE(DeleteParked(dir_.path(), "A|B 1"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "(TES01.swap"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "A|B 1.swap"));
  // A folder in the file's place is not removed: its row stays in sight.
  EXPECT_FALSE(DeleteParked(dir_.path(), "MAP01"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "MAP01.swap"));
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].Code, "MAP01");
}

TEST_F(Parking, TheFilterRowNarrowsTheList) {
  {
    auto conn = DECLenFUNCTIES::OpenSettingsDatabase();
    // There is no column list, so the values follow the order of the table: Code, Naam, Jaar,
    // Datum, Soort. The filter cells use the same order.
    conn.exec("INSERT INTO Swap VALUES ('AAAA01', 'Jansen BV', '2023', '2026-01-02', 'FIN'), "
              "('BBBB01', 'De Vries', '2024', '2026-02-03', 'SAL'), ('CCCC01', 'O''Neil', '2024', '2025-03-04', 'ONB')");
  }
  struct Case {
    std::array<std::string, 5> cells;
    std::string where;
    std::vector<std::string> codes;
  };
  // Filled cells are joined with AND and match a part of the column, without regard to case: "e"
  // with "2024" drops Jansen BV, which has the letter but another year. The text is bound to a
  // placeholder, so a quote needs no escaping. A single space counts as filled, and an underscore
  // keeps its LIKE meaning of one arbitrary character.
  const Case cases[] = {
      {{}, "", {"AAAA01", "BBBB01", "CCCC01"}},
      {{"", "jansen", "", "", ""}, " WHERE Naam LIKE ?", {"AAAA01"}},
      {{"", "e", "2024", "", ""}, " WHERE Naam LIKE ? AND Jaar LIKE ?", {"BBBB01", "CCCC01"}},
      {{"", "", "", "", "ONB"}, " WHERE Soort LIKE ?", {"CCCC01"}},
      {{"", "", "", "2026", ""}, " WHERE Datum LIKE ?", {"AAAA01", "BBBB01"}},
      {{"", "'", "", "", ""}, " WHERE Naam LIKE ?", {"CCCC01"}},
      {{"", " ", "", "", ""}, " WHERE Naam LIKE ?", {"AAAA01", "BBBB01"}},
      {{"_", "", "", "", ""}, " WHERE Code LIKE ?", {"AAAA01", "BBBB01", "CCCC01"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildSwapFilter(c.cells).where, c.where);
    std::vector<std::string> codes;
    for (const auto& r : Rows(c.cells)) codes.push_back(r.Code);
    // The comparison includes the order of the rows, not just which ones are found.
    EXPECT_EQ(codes, c.codes) << c.where;
  }
}

TEST_F(Parking, TheLoadedAdministrationIsDescribedByItsKind) {
  // Starts with a space and ends after VALUES, so a case can put it behind its own statement and
  // add rows of six values: kind, companyIdent, fiscalYear, companyName, ownIdent, codeMadeUp.
  const std::string kAdministrations =
      " CREATE TABLE IF NOT EXISTS Administraties (headerRow INTEGER, kind TEXT, companyIdent TEXT, fiscalYear TEXT, "
      "companyKey TEXT, companyName TEXT, periodStart TEXT, periodEnd TEXT, fingerprint TEXT, lineRow INTEGER, "
      "ownIdent TEXT, administratie INTEGER, codeMadeUp INTEGER); INSERT INTO Administraties (kind, companyIdent, "
      "fiscalYear, companyName, ownIdent, codeMadeUp) VALUES ";
  // Without a database file the name field holds a message, and the kind stays empty although FIN
  // was passed.
  EXPECT_EQ(DescribeLoaded(data(), "FIN"), (LoadedAdministration{"geen auditfile geopend", "", ""}));
  struct Case {
    // The table set that is created and the kind that is asked for are separate, so a case can let
    // them disagree: payroll tables described as FIN give three empty fields.
    database::TableSetKind set;
    std::string insert, kind;
    LoadedAdministration want;
  };
  // The expected fields are name, years and kind. Up to three administrations are written out, and
  // four become the first plus "3 andere administraties". Equal rows count once, so the four rows
  // with Pieters twice give three names, in row order, while the years are sorted: "2016, 2020".
  // With recorded administrations, ownIdent goes between the brackets when filled (Beta shows 1,
  // not SVX002); otherwise companyIdent does, unless codeMadeUp is 1.
  const Case cases[] = {
      {database::TableSetKind::Financial,
       "INSERT INTO Algemeen (fiscalYear, companyName, companyIdent) VALUES ('2023', 'Jansen', 'K1')", "FIN",
       {"Jansen (K1)", "2023", "FIN"}},
      {database::TableSetKind::Financial, "INSERT INTO Algemeen (companyIdent) VALUES ('K1')", "fin",
       {" (K1)", "", "fin"}},
      {database::TableSetKind::Payroll,
       "INSERT INTO Algemeen (Bljr) VALUES ('2024'); INSERT INTO Inhoudingsplichtige (Nm, TwDlNm) VALUES ('Bouw', 'bedrijf')",
       "SAL", {"Bouwbedrijf", "2024", "SAL"}},
      {database::TableSetKind::Financial, "", "XYZ", {"", "", "XYZ"}},
      // Several administrations: every one, each with its year.
      {database::TableSetKind::Financial,
       "INSERT INTO Algemeen (fiscalYear, companyName, companyIdent) VALUES ('2020', 'Jansen BV', '3030'), "
       "('2016', 'Jansen B.V.', '3030'), ('2016', 'Pieters', '4040'), ('2016', 'Pieters', '4040')",
       "FIN", {"Jansen BV (3030) 2020 + Jansen B.V. (3030) 2016 + Pieters (4040) 2016", "2016, 2020", "FIN"}},
      {database::TableSetKind::Financial,
       "INSERT INTO Algemeen (fiscalYear, companyName, companyIdent) VALUES ('2016', 'A', 'K1'), ('2016', 'B', "
       "'K2'), ('2017', 'C', 'K3'), ('2018', 'D', 'K4')",
       "FIN", {"A (K1) 2016 + 3 andere administraties", "2016, 2017, 2018", "FIN"}},
      {database::TableSetKind::Payroll, "", "FIN", {"", "", ""}},
      // The recorded administrations name the copy: a code the program made
      // up is no identifier, a file's own one is, whatever it looks like;
      // two payroll years are both named.
      {database::TableSetKind::Financial,
       "INSERT INTO Algemeen (fiscalYear, companyName, companyIdent) VALUES ('2018', 'Banana.ch SA', 'ONB');" +
           kAdministrations + "('FIN', 'ONB', '2018', 'Banana.ch SA', '', 1)",
       "FIN", {"Banana.ch SA", "2018", "FIN"}},
      {database::TableSetKind::Financial,
       "INSERT INTO Algemeen (fiscalYear, companyName, companyIdent) VALUES ('2018', 'Eigen', 'ONB');" +
           kAdministrations + "('FIN', 'ONB', '2018', 'Eigen', 'ONB', 0)",
       "FIN", {"Eigen (ONB)", "2018", "FIN"}},
      {database::TableSetKind::Financial,
       "INSERT INTO Algemeen (fiscalYear, companyName, companyIdent) VALUES ('2016', 'Alfa', '1'), ('2016', "
       "'Beta', 'SVX002');" +
           kAdministrations + "('FIN', '1', '2016', 'Alfa', '1', 0), ('FIN', 'SVX002', '2016', 'Beta', '1', 1)",
       "FIN", {"Alfa (1) 2016 + Beta (1) 2016", "2016", "FIN"}},
      {database::TableSetKind::Payroll,
       "INSERT INTO Algemeen (Bljr) VALUES ('2023'), ('2024'); INSERT INTO Inhoudingsplichtige (Nm, TwDlNm) VALUES "
       "('Bouw', 'bedrijf'), ('Bouw', 'bedrijf');" +
           kAdministrations +
           "('SAL', '123456789L01', '2023', 'Bouwbedrijf', '', 0), ('SAL', '123456789L01', '2024', 'Bouwbedrijf', "
           "'', 0)",
       "SAL", {"Bouwbedrijf (123456789L01) 2023 + Bouwbedrijf (123456789L01) 2024", "2023, 2024", "SAL"}},
  };
  for (const auto& c : cases) {
    // Each case starts from a new file, since rows left by the previous one would be described as
    // further administrations.
    std::filesystem::remove(data());
    ASSERT_EQ(database::CreateTableSet(data(), c.set), database::CreateOutcome::Complete);
    if (!c.insert.empty()) {
      // The connection lives only inside this block, so it is gone before DescribeLoaded opens the
      // file.
      db::Connection conn(data());
      conn.exec(c.insert);
    }
    EXPECT_EQ(DescribeLoaded(data(), c.kind), c.want) << c.insert << " " << c.kind;
  }
}

}  // namespace
