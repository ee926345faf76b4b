/*
 * Checks the key and value rows that the summary writers of RAVavide leave in the table Generiek
 * once a file has been read. A test usually makes a database in a temporary folder, inserts lines,
 * sets the job state through JobState, runs a writer and reads the table back. The file list,
 * import count and program version are globals, so a JobState must be alive while a writer runs.
 * The later tests cover the index build that follows the summary and the functions that read and
 * write single keys through the data folder.
 */
#include "database/import_summary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "analysis/index_build.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "support/temp_dir.h"

using namespace sorvex;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Keeps rowid order and duplicates, so a comparison with a Rows literal also checks the order of
// writing and shows a key written twice, which a map would hide.
Rows Generiek(const std::filesystem::path& file) {
  db::Connection c(file, db::OpenMode::ReadOnly);
  auto st = c.prepare("SELECT veld, info FROM Generiek ORDER BY rowid");
  Rows out;
  while (st.step()) out.emplace_back(st.getText(0), st.getText(1));
  return out;
}

// Sets the job state the summary reads and restores it afterwards.
class JobState {
 public:
  JobState(std::vector<std::filesystem::path> files, std::int64_t importCount) {
    DeclaratiesADF::fADFfile.set(std::move(files));
    DeclaratiesADF::iImportFileCount.store(importCount);
    DECLenFUNCTIES::sProgvers = "2.15a";
  }
  // Sets fixed empty values, not the ones found on construction, so two JobState objects must not
  // overlap in one test.
  ~JobState() {
    DeclaratiesADF::fADFfile.set({});
    DeclaratiesADF::iImportFileCount.store(0);
    DECLenFUNCTIES::sProgvers.clear();
  }
};

// The path has to be set before the call, which is given the kind alone and takes the file from
// the object.
void Prepare(RAVavide& e, const test::TempDir& dir, const char* kind) {
  e.fDatabase = dir / "data.sqlite";
  EXPECT_TRUE(e.CreateTableSetFor(kind));
}

}  // namespace

TEST(ImportSummary, FinancialSingleFile) {
  test::TempDir dir;
  RAVavide e;
  Prepare(e, dir, "FIN");
  {
    db::Connection c(e.fDatabase);
    // Debit adds up to 1000.25 + 250.00 - 50.00 = 1200.25, shown as 1.200,25. Six lines go in and
    // linescount is 5: the line with the null amount drops out, while the one with the small c
    // counts as a line.
    c.execute("INSERT INTO Transactieregels (amnt, amntTp) VALUES (?, ?)", 1000.25, "D");
    c.execute("INSERT INTO Transactieregels (amnt, amntTp) VALUES (?, ?)", 250.0, "D");
    c.execute("INSERT INTO Transactieregels (amnt, amntTp) VALUES (?, ?)", -50.0, "D");  // lowers the debit
    c.execute("INSERT INTO Transactieregels (amnt, amntTp) VALUES (?, ?)", 1200.25, "C");
    c.execute("INSERT INTO Transactieregels (amnt, amntTp) VALUES (?, ?)", 7.0, "c");  // neither total
    c.execute("INSERT INTO Transactieregels (amnt, amntTp) VALUES (?, ?)", db::null, "D");  // not counted
  }
  JobState job({"/in/a.xaf"}, 0);
  EXPECT_TRUE(e.AddGenerikData());
  EXPECT_EQ(Generiek(e.fDatabase), (Rows{{"filecount", "1"},
                                         {"sourcefile01", "/in/a.xaf"},
                                         {"linescount", "5"},
                                         {"totaldebit", "1.200,25"},
                                         {"totalcredit", "1.200,25"},
                                         {"Type", "A"},
                                         {"Progversion", "2.15a"}}));
}

TEST(ImportSummary, SeparateAdministrationsAndEmptyLines) {
  test::TempDir dir;
  RAVavide e;
  Prepare(e, dir, "FIN");
  // An import count of 3 brings the row Multiple, which the single-file test with a count of 0
  // does not expect. No lines are inserted, so the totals must come out as 0,00 and not as empty
  // text.
  JobState job({"/a", "/b", "/c"}, 3);
  EXPECT_TRUE(e.AddGenerikData());
  EXPECT_TRUE(e.AddGenerikData());  // written twice: still one row per key
  EXPECT_EQ(Generiek(e.fDatabase), (Rows{{"filecount", "3"},
                                         {"sourcefile01", "/a"},
                                         {"sourcefile02", "/b"},
                                         {"sourcefile03", "/c"},
                                         {"linescount", "0"},
                                         {"totaldebit", "0,00"},
                                         {"totalcredit", "0,00"},
                                         {"Multiple", "true"},
                                         {"Type", "A"},
                                         {"Progversion", "2.15a"}}));
}

TEST(ImportSummary, OtherKindsAndHundredsOfFiles) {
  test::TempDir dir;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i <= 100; ++i) files.push_back("/f" + std::to_string(i));
  JobState job(files, 0);
  {
    RAVavide e;
  Prepare(e, dir, "SAL");
    db::Connection c(e.fDatabase);
    c.execute("INSERT INTO werknemer (Persnr) VALUES (?)", "1");
    c.execute("INSERT INTO werknemer (Persnr) VALUES (?)", "2");
    c.execute("INSERT INTO werknemer (Persnr) VALUES (?)", db::null);
    // Closed by hand because the connection shares its scope with the writer's object and would
    // otherwise stay open on the file during the summary.
    c.close();
    EXPECT_TRUE(e.AddGenerikDataXAS());
    const auto rows = Generiek(e.fDatabase);
    // Stops the test here on a wrong size, since the fixed indexes below would run past the end.
    // The 104 rows are filecount, 100 files, werknemers, Type and Progversion.
    ASSERT_EQ(rows.size(), 1u + 100u + 3u);
    EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"sourcefile01", "/f1"}));
    // The file number is padded to two digits and simply grows beyond that: 1 gives sourcefile01,
    // 100 gives sourcefile100.
    EXPECT_EQ(rows[100], (std::pair<std::string, std::string>{"sourcefile100", "/f100"}));
    EXPECT_EQ(rows[101], (std::pair<std::string, std::string>{"werknemers", "2"}));
    EXPECT_EQ(rows[102], (std::pair<std::string, std::string>{"Type", "S"}));
  }
  for (auto [kind, letter] : {std::pair{"POS", "P"}, std::pair{"RIT", "R"}}) {
    test::TempDir d;
    RAVavide e;
  Prepare(e, d, kind);
    EXPECT_TRUE(e.AddSummaryFor(kind));
    db::Connection c(e.fDatabase);
    EXPECT_EQ(database::GetGeneriek(c, "Type"), letter);
    // A key that is not in the table reads as empty text, so this shows that these kinds write no
    // line count.
    EXPECT_EQ(database::GetGeneriek(c, "linescount"), "");
  }
}

TEST(ImportSummary, MissingCountTableWritesNothingAndIsReported) {
  test::TempDir dir;
  RAVavide e;
  e.fDatabase = dir / "data.sqlite";
  {
    db::Connection c(e.fDatabase);
    // Neither writer finds the table it counts. The file keys need no such table, yet they must
    // not be left behind as half a summary.
    c.exec("CREATE TABLE Generiek (veld TEXT, info TEXT)");
  }
  JobState job({"/a"}, 0);
  ErrorModule::ResetERROR();
  EXPECT_FALSE(e.AddGenerikDataXAS());
  EXPECT_FALSE(e.AddGenerikData());
  EXPECT_TRUE(Generiek(e.fDatabase).empty());
  EXPECT_TRUE(ErrorModule::bIsError.load());
  ErrorModule::ResetERROR();
}

// The query index is not built before the data is shown: the summary stands
// alone, and the index build after it names what it cannot make.
TEST(ImportSummary, QueryIndexIsLeftToTheIndexBuildWhichNamesWhatItCannotMake) {
  test::TempDir dir;
  RAVavide e;
  e.fDatabase = dir / "data.sqlite";
  {
    // The lines lack the line number the index needs.
    db::Connection c(e.fDatabase);
    c.exec("CREATE TABLE Generiek (veld TEXT, info TEXT)");
    c.exec("CREATE TABLE Transactieregels (jrnID TEXT, Trnr TEXT, trDt TEXT, effDate TEXT, periodNumber TEXT, amnt REAL, "
           "amntTp TEXT)");
    c.execute("INSERT INTO Transactieregels (amnt, amntTp) VALUES (?, ?)", 5.0, "D");
  }
  JobState job({"/in/a.xaf"}, 0);
  ErrorModule::ResetERROR();
  EXPECT_TRUE(e.AddGenerikData());
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  db::Connection c(e.fDatabase);
  EXPECT_EQ(database::GetGeneriek(c, "linescount"), "1");
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'index'"), 0);
  std::vector<std::string> failures;
  // The callback fills a local vector from the build, so the wait must come before failures is
  // read or leaves scope.
  analysis::StartIndexBuild(e.fDatabase, [&failures](const std::vector<std::string>& f) { failures = f; });
  analysis::WaitForIndexBuild();
  // Looks for one message among possibly more, as this database holds just two tables.
  EXPECT_THAT(failures, ::testing::Contains("svx_Transactieregels_journal_part: no such column: nr"));
  ErrorModule::ResetERROR();
}

TEST(ImportSummary, KeysInTheDataFolder) {
  test::TempDir dir;
  DECLenFUNCTIES::fappDATA = dir.path();
  EXPECT_EQ(DeclaratiesADF::sGetADFalgemeen("Type"), "");  // no database: empty, nothing created
  EXPECT_FALSE(std::filesystem::exists(dir / "data.sqlite"));
  DeclaratiesADF::SetADFalgemeen("Type", "A");
  EXPECT_FALSE(std::filesystem::exists(dir / "data.sqlite"));
  {
    db::Connection c(dir / "data.sqlite");
    // Declared without a unique key, which lets the test insert a second Type row further down.
    c.exec("CREATE TABLE Generiek (veld TEXT, info TEXT)");
  }
  DeclaratiesADF::SetADFalgemeen("Type", "A");
  DeclaratiesADF::SetADFalgemeen("Type", "S");
  EXPECT_EQ(DeclaratiesADF::sGetADFalgemeen("Type"), "S");
  EXPECT_EQ(DeclaratiesADF::sGetADFalgemeen("type"), "");  // keys are exact
  {
    db::Connection c(dir / "data.sqlite");
    // Inserted directly, because SetADFalgemeen replaces the value of an existing key and could
    // not produce the duplicate.
    c.execute("INSERT INTO Generiek (veld, info) VALUES (?, ?)", "Type", "P");
  }
  EXPECT_EQ(DeclaratiesADF::sGetADFalgemeen("Type"), "");  // held twice: unreadable
  DECLenFUNCTIES::fappDATA.clear();
}

TEST(ImportSummary, TotalsAreGroupedWithDutchSeparatorsAndKeepTheSign) {
  test::TempDir dir;
  RAVavide e;
  Prepare(e, dir, "FIN");
  {
    db::Connection c(e.fDatabase);
    // The half cent is rounded away from zero, ,505 to ,51. Ten times 0.1 added in binary floating
    // point can end just below 1, and must still read 1,00.
    c.execute("INSERT INTO Transactieregels (amnt, amntTp) VALUES (?, ?)", -1234567.505, "D");
    for (int i = 0; i < 10; ++i) c.execute("INSERT INTO Transactieregels (amnt, amntTp) VALUES (?, ?)", 0.1, "C");
  }
  JobState job({"/a"}, 0);
  ASSERT_TRUE(e.AddGenerikData());
  db::Connection c(e.fDatabase);
  EXPECT_EQ(database::GetGeneriek(c, "totaldebit"), "-1.234.567,51");
  EXPECT_EQ(database::GetGeneriek(c, "totalcredit"), "1,00");
}
