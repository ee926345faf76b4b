// A parked copy of the working database, or any other SQLite database, named
// as the output of a conversion or of the probe: refused before anything is
// read, the file left byte for byte as it was.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "analysis/analysis_indexes.h"
#include "core/db.h"
#include "support/file_checksum.h"
#include "support/program_run.h"
#include "support/small_audit_file.h"
#include "support/temp_dir.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRefusal = "Het uitvoerbestand is een database van het programma zelf en wordt niet overschreven: ";

class DatabaseAsOutput : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path data = dir / "xdg" / "Sorvex";

  void SetUp() override {
    WriteFile(dir / "good.xaf", SmallXaf32("Oud BV"));
    WriteFile(dir / "other.xaf", SmallXaf32("Nieuw BV"));
    ASSERT_EQ(Run("good.xaf -e XAF32 -o first.xaf"), 0) << Err();
    // Parked as the window parks it: a copy of the working database.
    fs::copy_file(data / "data.sqlite", data / "TEST01.swap");
    fs::copy_file(data / "data.sqlite", dir / "kept.sqlite");
    fs::copy_file(data / "data.sqlite", dir / "kept.csv");
  }
  int Run(const std::string& args) { return RunProgram(dir.path(), args); }
  int Probe(const std::string& args) {
    const std::string cmd = std::string("'") + SORVEX_PROBE + "' --db '" + (data / "data.sqlite").string() + "' " +
                            args + " >'" + (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Err() { return ReadFile(dir / "err.txt"); }
};

TEST_F(DatabaseAsOutput, RefusedOnTheCommandLineAndInTheProbeWithNothingWritten) {
  const std::string working = FileChecksum(data / "data.sqlite");
  const std::string parked = FileChecksum(data / "TEST01.swap");
  struct Case {
    fs::path target;
    std::string checksum;  // "<missing>": not there before
  };
  const Case cases[] = {
      {data / "TEST01.swap", parked},
      {data / "GENE01.swap", "<missing>"},
      {dir / "kept.sqlite", FileChecksum(dir / "kept.sqlite")},
      {dir / "kept.csv", FileChecksum(dir / "kept.csv")},
  };
  // Twice over, with another file to read the second time.
  for (const char* input : {"other.xaf", "good.xaf"}) {
    const bool first = std::string(input) == "other.xaf";
    for (const Case& c : cases) {
      for (const char* type : {"CSV00", "XAF32", "DBASE"}) {
        if (!first && std::string(type) != "CSV00") continue;
        const std::string args = std::string(input) + " -e " + type + " -o '" + c.target.string() + "'";
        EXPECT_EQ(Run(args), 1) << args;
        EXPECT_NE(Err().find(kRefusal + c.target.string()), std::string::npos) << args << ": " << Err();
        EXPECT_EQ(FileChecksum(c.target), c.checksum) << args;
      }
      for (const char* type : {"CSV", "XAF32", "DBASE"}) {
        if (!first && std::string(type) != "CSV") continue;
        const std::string args = std::string("write ") + type + " '" + c.target.string() + "'";
        EXPECT_EQ(Probe(args), 1) << args;
        EXPECT_NE(Err().find(kRefusal), std::string::npos) << args << ": " << Err();
        EXPECT_EQ(FileChecksum(c.target), c.checksum) << args;
      }
    }
    // Refused before anything was read: the loaded administration stays.
    EXPECT_EQ(FileChecksum(data / "data.sqlite"), working) << input;
  }
  // Another data folder (another user's, or a window's on another folder):
  // its encrypted settings database has no header to tell it by, its
  // working database and parked copy are the program's all the same.
  const fs::path other = dir / "xdg2" / "Sorvex";
  ASSERT_EQ(RunProgram(dir.path(), "good.xaf -e CSV00 -o second.csv", "XDG_DATA_HOME=" + ShellQuote(dir / "xdg2")),
            0)
      << Err();
  ASSERT_TRUE(fs::is_regular_file(other / "main.sqlite"));
  ASSERT_NE(ReadFile(other / "main.sqlite").rfind("SQLite format 3", 0), 0u) << "the settings are encrypted";
  fs::copy_file(other / "data.sqlite", other / "ANDR01.swap");
  for (const fs::path& target : {other / "main.sqlite", other / "data.sqlite", other / "ANDR01.swap",
                                 other / "data.sqlite-journal", other / "NIEUW01.swap"}) {
    const std::string before = FileChecksum(target);
    const std::string args = "other.xaf -e CSV00 -o '" + target.string() + "'";
    EXPECT_EQ(Run(args), 1) << args;
    EXPECT_NE(Err().find(kRefusal + target.string()), std::string::npos) << args << ": " << Err();
    EXPECT_EQ(FileChecksum(target), before) << args;
    EXPECT_EQ(Probe("write CSV '" + target.string() + "'"), 1) << target;
    EXPECT_NE(Err().find(kRefusal), std::string::npos) << target << ": " << Err();
    EXPECT_EQ(FileChecksum(target), before) << target;
  }
  // An ordinary file in such a folder is no database.
  EXPECT_EQ(Run("good.xaf -e CSV00 -o '" + (other / "lines.csv").string() + "'"), 0) << Err();

  // The same conversion to an ordinary file runs and replaces what was loaded.
  EXPECT_EQ(Run("other.xaf -e XAF32 -o out.xaf"), 0) << Err();
  EXPECT_NE(ReadFile(data / "data.sqlite").find("Nieuw BV"), std::string::npos);
  EXPECT_EQ(FileChecksum(data / "TEST01.swap"), parked);
}

// The copy of a conversion ("-e DBASE") goes without the indexes that only
// speed up later work: it is whole, and the writers and analyses that use it
// make what they need.
TEST(DatabaseCopyIndexes, TheCopyIsWholeAndTheIndexesAreMadeWhereTheyAreUsed) {
  TempDir dir;
  WriteFile(dir / "good.xaf", SmallXaf32("Kopie BV"));
  ASSERT_EQ(RunProgram(dir.path(), "good.xaf -e DBASE -o copy.sqlite"), 0) << ReadFile(dir / "err.txt");
  const fs::path copy = dir / "copy.sqlite";
  const auto journalIndex = [&copy] {
    db::Connection c(copy, db::OpenMode::ReadOnly);
    return c.queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'svx_Transactieregels_journal_part'");
  };
  {
    db::Connection c(copy, db::OpenMode::ReadOnly);
    EXPECT_EQ(c.queryText("PRAGMA integrity_check"), "ok");
    // Every line of the file, as the working database holds them.
    db::Connection working(dir / "xdg" / "Sorvex" / "data.sqlite", db::OpenMode::ReadOnly);
    const std::string lines = "SELECT group_concat(Trnr || '|' || nr || '|' || accID || '|' || amnt || '|' || amntTp, "
                              "';') FROM (SELECT * FROM Transactieregels ORDER BY rowid)";
    EXPECT_EQ(c.queryText(lines), working.queryText(lines));
    EXPECT_GT(c.queryInt("SELECT count(*) FROM Transactieregels"), 0);
    EXPECT_TRUE(analysis::AnalysisIndexesMissing(c));
  }
  EXPECT_EQ(journalIndex(), 0);
  // A writer on the copy makes its journal index.
  ASSERT_EQ(RunProbe(dir.path(), "--db " + ShellQuote(copy) + " write XAF32 " + ShellQuote(dir / "out.xaf"),
                     ">/dev/null 2>" + ShellQuote(dir / "probe.txt")),
            0)
      << ReadFile(dir / "probe.txt");
  EXPECT_EQ(journalIndex(), 1);
  // The analyses make theirs.
  db::Connection c(copy, db::OpenMode::ReadWrite);
  EXPECT_TRUE(analysis::EnsureAnalysisIndexes(c));
  EXPECT_FALSE(analysis::AnalysisIndexesMissing(c));
}

}  // namespace
}  // namespace sorvex::test
