/*
 * Checks which paths a writer may replace. OutputTargetProblem answers with an empty string for an
 * acceptable target and with a Dutch message otherwise. The inputs it protects come from three
 * places: a list passed in, the files recorded in the loaded working database, and a GuardedInputs
 * object while it lives. PartFileProblem and PartsNotWritten cover the numbered parts of a split
 * export. Several tests point global paths at a temporary folder, so they save the old values
 * first and must put them back for later tests.
 */
#include "core/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/db.h"
#include "core/module_state.h"
#include "support/temp_dir.h"

using namespace sorvex;
namespace fs = std::filesystem;

TEST(OutputTarget, RefusesWhatARenameWouldDestroyOrCannotReach) {
  test::TempDir dir;
  test::WriteFile(dir / "in.xaf", "input");
  test::WriteFile(dir / "old.xaf", "old");
  test::WriteFile(dir / "locked.xaf", "read-only");
  // Renaming over a file needs write permission on its folder, not on the file, so without this
  // refusal a read-only file would simply be replaced.
  fs::permissions(dir / "locked.xaf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(dir / "folder");
  // The pipe must only be looked at: opening one for writing would block until somebody reads from
  // it.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink(dir / "in.xaf", dir / "link.xaf");

  struct Case {
    fs::path target;
    bool ok;
    const char* part;
  };
  // Targets are compared by the file they reach, not by spelling, so a link and a detour through
  // ".." to the input are both refused. 255 bytes is the usual limit for one name on Linux, hence
  // the pair of 255 and 256. The 5000-byte name breaks the name limit as well as the path limit,
  // and the expected message requires the path to be reported.
  const Case cases[] = {
      {dir / "new.xaf", true, ""},
      {dir / "old.xaf", true, ""},
      {dir / "missing" / "out.xaf", false, "bestaat niet"},
      {dir / "old.xaf" / "out.xaf", false, "niet in een map"},
      {dir / "folder", false, "is een map"},
      {dir / "pipe", false, "geen gewoon bestand"},
      {"/dev/null", false, "geen gewoon bestand"},
      {dir / "in.xaf", false, "ook een invoerbestand"},
      {dir / "link.xaf", false, "ook een invoerbestand"},
      {dir / "folder" / ".." / "in.xaf", false, "ook een invoerbestand"},
      {dir / "locked.xaf", false, "alleen-lezen en wordt niet overschreven"},
      {dir / (std::string(255, 'n')), true, ""},
      {dir / (std::string(256, 'n')), false, "naam van het uitvoerbestand is te lang: 256 bytes"},
      {dir / std::string(256, 'm') / "out.xaf", false, "naam van een map is te lang: 256 bytes"},
      {dir / fs::path(std::string(5000, 'p')), false, "pad van het uitvoerbestand is te lang"},
  };
  for (const Case& c : cases) {
    const std::string problem = OutputTargetProblem(c.target, {dir / "in.xaf"});
    EXPECT_EQ(problem.empty(), c.ok) << c.target << ": " << problem;
    // Acceptable rows have an empty part, which is found in any string, so for those only the
    // check on emptiness says something.
    EXPECT_NE(problem.find(c.part), std::string::npos) << c.target << ": " << problem;
  }
  EXPECT_EQ(test::ReadFile(dir / "in.xaf"), "input");
}

// The files the loaded administrations were read from are inputs too, as the
// working database's summary records them.
TEST(OutputTarget, NeverAFileTheLoadedAdministrationsWereReadFrom) {
  test::TempDir dir;
  test::WriteFile(dir / "loaded.xaf", "loaded");
  test::WriteFile(dir / "second.xaf", "loaded too");
  test::WriteFile(dir / "other.xaf", "free");
  const fs::path working = dir / "data.sqlite";
  {
    // The block closes the connection before the summary is read back, so the rows are on disk by
    // then. The linescount row checks that other entries of the summary are not taken for source
    // files.
    db::Connection conn(working);
    conn.exec("CREATE TABLE Generiek (veld TEXT, info TEXT)");
    conn.execute("INSERT INTO Generiek (veld, info) VALUES ('filecount', '2'), ('sourcefile01', ?), "
                 "('sourcefile02', ?), ('linescount', '7')",
                 (dir / "loaded.xaf").string(), (dir / "second.xaf").string());
  }
  const fs::path saved = DeclaratiesADF::fADFdb.get();
  // No inputs are passed below, so the refusals can only come from this global path to the working
  // database. With the old path back, the same file is accepted again.
  DeclaratiesADF::fADFdb = working;
  EXPECT_EQ(LoadedInputFiles(working), (std::vector<fs::path>{dir / "loaded.xaf", dir / "second.xaf"}));
  EXPECT_NE(OutputTargetProblem(dir / "loaded.xaf").find("ook een invoerbestand"), std::string::npos);
  EXPECT_NE(OutputTargetProblem(dir / "second.xaf").find("ook een invoerbestand"), std::string::npos);
  EXPECT_EQ(OutputTargetProblem(dir / "other.xaf"), "");
  DeclaratiesADF::fADFdb = saved;
  EXPECT_EQ(OutputTargetProblem(dir / "loaded.xaf"), "");
}

TEST(OutputTarget, RefusesAFolderThatCannotBeWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  test::TempDir dir;
  fs::create_directory(dir / "ro");
  // Read and execute without write lets the folder be entered and listed, so the refusal has to
  // come from the missing write permission. The test is skipped for root, for whom these bits do
  // not apply.
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_NE(OutputTargetProblem(dir / "ro" / "out.xaf").find("niet geschreven"), std::string::npos);
  fs::permissions(dir / "ro", fs::perms::owner_all);
}

// Every target a writer of a conversion might be pointed at, with the files of
// the data folder and the inputs of the job in place.
TEST(OutputTarget, NeverTheProgramsDatabasesAnInputOrAnInputsPartFile) {
  test::TempDir dir;
  const fs::path saved = DECLenFUNCTIES::fappDATA;
  const fs::path savedSettings = DECLenFUNCTIES::DBfolderALG;
  const fs::path data = dir / "data";
  fs::create_directory(data);
  DECLenFUNCTIES::fappDATA = data;
  DECLenFUNCTIES::DBfolderALG = data / "main.sqlite";
  // These contents are not those of a real SQLite file, so the refusals below rest on where the
  // files are and not on their first bytes.
  test::WriteFile(data / "main.sqlite", "settings");
  test::WriteFile(data / "data.sqlite", "working");
  test::WriteFile(dir / "rep_001.CSV", "an input");
  test::WriteFile(dir / "in.xaf", "an input");
  fs::create_symlink(data / "main.sqlite", dir / "settings-link");

  struct Case {
    fs::path target;
    const char* problem;  // "" when the target may be written
  };
  // The -wal and -journal names do not exist here and are still refused, because SQLite keeps its
  // own side files under such names next to a database. The same file name in another folder is
  // free, and so is an ordinary export inside the data folder.
  const Case cases[] = {
      {data / "main.sqlite", "database van het programma"},
      {data / "data.sqlite", "database van het programma"},
      {data / "data.sqlite-wal", "database van het programma"},
      {data / "main.sqlite-journal", "database van het programma"},
      {data / "sub" / ".." / "data.sqlite", "database van het programma"},
      {dir / "settings-link", "database van het programma"},
      {dir / "in.xaf", "ook een invoerbestand"},
      {dir / "rep_001.CSV", "ook een invoerbestand"},
      {dir / "main.sqlite", ""},  // another folder's file of that name
      {data / "export.csv", ""},
      {dir / std::string(250, 'x'), ""},
  };
  // The folder has to exist before the checks run, or the path through "sub" and ".." would lead
  // nowhere. The table above only holds the path as text.
  fs::create_directory(data / "sub");
  {
    // The guard protects these inputs for the length of this block, so OutputTargetProblem needs
    // no list of its own.
    const GuardedInputs inputs({dir / "in.xaf", dir / "rep_001.CSV"});
    for (const Case& c : cases) {
      const std::string problem = OutputTargetProblem(c.target);
      EXPECT_EQ(problem.empty(), c.problem[0] == '\0') << c.target << ": " << problem;
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.target << ": " << problem;
    }
  }
  // Outside the job's scope its inputs are ordinary files again.
  EXPECT_EQ(OutputTargetProblem(dir / "in.xaf"), "");

  // The parts a split export of rep.csv would write cover the input.
  EXPECT_NE(PartFileProblem(dir / "rep.csv", ".CSV", {dir / "rep_001.CSV", dir / "in.xaf"}).find("rep_001.CSV"),
            std::string::npos);
  // Parts take their name from the output's stem and extension: other.csv leads to other_ names
  // and rep.xlsx to .XLSX files, so neither meets rep_001.CSV.
  EXPECT_EQ(PartFileProblem(dir / "other.csv", ".CSV", {dir / "rep_001.CSV"}), "");
  EXPECT_EQ(PartFileProblem(dir / "rep.xlsx", ".XLSX", {dir / "rep_001.CSV"}), "");
  EXPECT_EQ(test::ReadFile(data / "main.sqlite"), "settings");
  // A failed EXPECT does not end the test, so these lines still run after one. An ASSERT placed
  // above them would return early and leave later tests with this test's paths.
  DECLenFUNCTIES::fappDATA = saved;
  DECLenFUNCTIES::DBfolderALG = savedSettings;
}

// Files named as further parts of an output are found whatever put them
// there, gaps and links included, and none is touched.
TEST(OutputTarget, PartsThisRunDidNotWriteAreFoundAndLeftAlone) {
  test::TempDir dir;
  // Each file holds its own name, so any overwriting shows in the final loop. A part needs at
  // least three digits and exactly this stem and extension: rep_01, rep_x01, other_003 and the
  // lower-case .csv must not be found.
  for (const char* n : {"rep_001.CSV", "rep_002.CSV", "rep_003.CSV", "rep_004.CSV", "rep_008.CSV", "rep_0010.CSV",
                        "rep_001.csv", "rep_01.CSV", "rep_x01.CSV", "other_003.CSV", "rep_003.XLSX"})
    test::WriteFile(dir / n, n);
  test::WriteFile(dir / "in.csv", "an input");
  fs::create_symlink(dir / "in.csv", dir / "rep_005.CSV");
  struct Case {
    std::int64_t written;
    std::vector<std::string> found;
  };
  // The first field is how many parts the run wrote; parts with a higher number are reported.
  // Numbers are compared and ordered as numbers, so rep_0010 comes after rep_008, where plain text
  // order would put it first. The link rep_005 counts as a part too.
  const Case cases[] = {
      {2, {"rep_003.CSV", "rep_004.CSV", "rep_005.CSV", "rep_008.CSV", "rep_0010.CSV"}},
      {0, {"rep_001.CSV", "rep_002.CSV", "rep_003.CSV", "rep_004.CSV", "rep_005.CSV", "rep_008.CSV", "rep_0010.CSV"}},
      {8, {"rep_0010.CSV"}},
      {10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::vector<std::string> expected;
    for (const auto& n : c.found) expected.push_back((dir / n).string());
    EXPECT_EQ(PartsNotWritten(dir / "rep.csv", ".CSV", c.written), expected);
  }
  EXPECT_EQ(PartsNotWritten(dir / "rep.xlsx", ".XLSX", 0), std::vector<std::string>{(dir / "rep_003.XLSX").string()});
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    ++files;
    if (!fs::is_symlink(e.path())) EXPECT_EQ(test::ReadFile(e.path()), e.path().filename() == "in.csv" ? "an input" : e.path().filename().string());
  }
  // Eleven written files, the input and the link: nothing was removed or added.
  EXPECT_EQ(files, 13u);
}

// A parked copy of the working database and any SQLite database, by its
// first bytes whatever its name, are never a target; a file that only
// looks like one by name or begins like one in text is.
TEST(OutputTarget, NeverAParkedCopyOrAnyDatabaseFile) {
  test::TempDir dir;
  const fs::path savedData = DECLenFUNCTIES::fappDATA;
  const fs::path savedSwap = DeclaratiesADF::fSWAPfolder;
  const fs::path data = dir / "data";
  fs::create_directories(data / "sub");
  DECLenFUNCTIES::fappDATA = data;
  DeclaratiesADF::fSWAPfolder = data;
  {
    // A real database is made here so that the copies carry genuine first bytes. The connection
    // closes at the end of the block, before the file is copied.
    db::Connection c(dir / "mine.db");
    c.exec("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)");
  }
  fs::copy_file(dir / "mine.db", data / "TEST01.swap");
  fs::copy_file(dir / "mine.db", dir / "report.csv");
  test::WriteFile(data / "notes.swap.txt", "text");
  test::WriteFile(dir / "other.swap", "not in the data folder");
  // This text matches a database header for fifteen bytes, but has a space where the header has a
  // zero byte.
  test::WriteFile(dir / "text.csv", "SQLite format 3 is a file format");
  // The explicit length keeps the zero byte inside the string; cutting it to ten bytes then leaves
  // a file too short to hold the whole header.
  test::WriteFile(dir / "short.csv", std::string("SQLite format 3\0", 16).substr(0, 10));
  test::WriteFile(dir / "hot-journal", std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + "rest");
  test::WriteFile(dir / "log-wal", std::string("\x37\x7f\x06\x82", 4) + "rest");
  fs::create_symlink(data / "TEST01.swap", dir / "parked-link.csv");
  fs::create_directory_symlink(data, dir / "data-link");

  struct Case {
    fs::path target;
    bool refused;
  };
  // A name ending in .swap is refused in any mix of case, whether or not the file exists, but only
  // inside the data folder. Links, ".." and doubled slashes are resolved before that is decided.
  // In notes.swap.txt the ending is .txt, so it stays free.
  const Case cases[] = {
      {data / "TEST01.swap", true},            // a parked copy
      {data / "GENE01.swap", true},            // a parked copy's name, not there yet
      {data / "gene02.SWAP", true},
      {data / "sub" / ".." / "TEST01.swap", true},
      {data / "TEST01.swap-journal", true},
      {dir / "parked-link.csv", true},         // a parked copy through a link
      {dir / "data-link" / "NEW.swap", true},  // the data folder through a link
      {fs::path(data.string() + "//./Gene03.Swap"), true},
      {dir / "mine.db", true},                 // any database by its bytes
      {dir / "report.csv", true},
      {dir / "hot-journal", true},
      {dir / "log-wal", true},
      {data / "notes.swap.txt", false},
      {dir / "other.swap", false},
      {dir / "text.csv", false},
      {dir / "short.csv", false},
      {dir / "new.csv", false},
  };
  for (const Case& c : cases) {
    const std::string problem = OutputTargetProblem(c.target);
    EXPECT_EQ(!problem.empty(), c.refused) << c.target << ": " << problem;
    // Comparing the full message shows that the refusal has the right reason, and that it names
    // the path as it was asked for, not the file it resolves to.
    if (c.refused)
      EXPECT_EQ(problem, "Het uitvoerbestand is een database van het programma zelf en wordt niet overschreven: " +
                             c.target.string());
  }
  // Whatever was asked, nothing was touched.
  EXPECT_EQ(test::ReadFile(data / "TEST01.swap"), test::ReadFile(dir / "mine.db"));
  EXPECT_FALSE(fs::exists(data / "GENE01.swap"));
  DECLenFUNCTIES::fappDATA = savedData;
  DeclaratiesADF::fSWAPfolder = savedSwap;
  // Outside a data folder a name ending in .swap is an ordinary file.
  EXPECT_EQ(OutputTargetProblem(data / "GENE01.swap"), "");
}
