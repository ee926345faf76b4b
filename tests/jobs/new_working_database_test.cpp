/*
 * Checks that a freshly written database takes the place of data.sqlite only after a successful
 * Commit, and that nothing stays behind under its temporary name either way. The first test writes
 * files at the path the object hands out and beside it, calls Commit and, once the object is gone,
 * inspects the folder. Commit answers with an empty string for success and a text for refusal. The
 * second test never calls it, so the destructor alone has to clean up.
 */
#include "jobs/new_working_database.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using sorvex::jobs::NewWorkingDatabase;
using sorvex::test::ReadFile;
using sorvex::test::WriteFile;

const std::string kHotJournal("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7 pages", 14);

TEST(NewWorkingDatabase, TakesThePlaceOfTheWorkingOneOnlyWhenComplete) {
  struct Case {
    std::string name;
    bool created;
    std::string journal, wal;  // beside the new database; "-" for none
    bool commits;
  };
  const std::vector<Case> cases = {
      {"complete", true, "-", "-", true},
      {"emptied journal", true, "", "-", true},
      {"zeroed journal", true, std::string(28, '\0'), "", true},
      {"hot journal", true, kHotJournal, "-", false},
      {"write-ahead log with content", true, "-", "frames", false},
      {"never created", false, "-", "-", false},
  };
  for (const auto& c : cases) {
    sorvex::test::TempDir dir;
    const auto target = dir / "data.sqlite";
    WriteFile(target, "loaded");
    std::string problem;
    {
      // The inner block ends the object's life before the checks, so its cleanup counts in them
      // too.
      NewWorkingDatabase fresh(target);
      EXPECT_EQ(fresh.path().parent_path(), dir.path()) << c.name;
      if (c.created) WriteFile(fresh.path(), "read");
      // An empty string still creates an empty file, so an emptied journal is a different case
      // from none.
      if (c.journal != "-") WriteFile(fresh.path().string() + "-journal", c.journal);
      if (c.wal != "-") WriteFile(fresh.path().string() + "-wal", c.wal);
      problem = fresh.Commit();
    }
    EXPECT_EQ(problem.empty(), c.commits) << c.name << ": " << problem;
    EXPECT_EQ(ReadFile(target), c.commits ? "read" : "loaded") << c.name;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"data.sqlite"}) << c.name;
  }
}

TEST(NewWorkingDatabase, DroppedUnlessCommitted) {
  sorvex::test::TempDir dir;
  WriteFile(dir / "data.sqlite", "loaded");
  fs::path path;
  {
    NewWorkingDatabase fresh(dir / "data.sqlite");
    path = fresh.path();
    WriteFile(path, "half read");
    WriteFile(path.string() + "-journal", kHotJournal);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path.string() + "-journal"));
  EXPECT_EQ(ReadFile(dir / "data.sqlite"), "loaded");
}

}  // namespace
