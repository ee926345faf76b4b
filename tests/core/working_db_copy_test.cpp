/*
 * Copies the working SQLite database to a file the user chose and checks both the outcome code and
 * what is left on disk. MakeDatabase builds a source, Content reads a database back as one text,
 * and fileCount shows whether a temporary file stayed behind. The rule behind the failure cases is
 * that an existing destination keeps its old content unless a whole copy is ready. The export test
 * adds the layer above: messages to the user and the remembered folder.
 */
#include "core/working_db_copy.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/db.h"
#include "core/file_error_text.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "support/file_size_limit.h"
#include "support/notifier_scope.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

using sorvex::test::ReadFile;
using sorvex::test::TempDir;
using sorvex::test::WriteFile;
using sorvex::DbCopyResult;
using Outcome = DbCopyResult::Outcome;

namespace {

// A real database of a few pages: the copy is taken through SQLite.
void MakeDatabase(const std::filesystem::path& file, const std::string& text) {
  // The connection closes when the function returns, so the tests copy or cut a file that nobody
  // here holds open.
  sorvex::db::Connection c(file);
  c.exec("CREATE TABLE t (n INTEGER, x TEXT)");
  // Writes 2000 rows, the text followed by the row number: 1 with "regel1", 2 with "regel2" and so
  // on.
  c.execute("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2000) "
            "INSERT INTO t SELECT i, ? || i FROM k",
            text);
}

// Its rows as one text, and whether SQLite finds the file whole.
std::string Content(const std::filesystem::path& file) {
  sorvex::db::Connection c(file, sorvex::db::OpenMode::ReadOnly);
  // Two damaged files would both give this word and compare as equal, which is why the copy test
  // also looks at the source's own text.
  if (c.queryText("PRAGMA integrity_check") != "ok") return "beschadigd";
  return c.queryText("SELECT group_concat(n || ':' || x, ',') FROM (SELECT n, x FROM t ORDER BY n)").value_or("");
}

size_t fileCount(const std::filesystem::path& dir) {
  size_t n = 0;
  // Counts in subfolders too, but only regular files: folders, pipes and a link to a device add
  // nothing.
  for (auto& e : std::filesystem::recursive_directory_iterator(dir)) n += e.is_regular_file();
  return n;
}

}  // namespace

TEST(WorkingDbCopy, CopiesEveryRowAndReplacesAnExistingFile) {
  TempDir dir;
  MakeDatabase(dir / "data.sqlite", "regel");
  WriteFile(dir / "Export database.ADB", "older copy");

  auto r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dir / "Export database.ADB");
  EXPECT_EQ(r.outcome, Outcome::Copied);
  EXPECT_TRUE(r.message.empty());
  EXPECT_EQ(Content(dir / "Export database.ADB"), Content(dir / "data.sqlite"));
  // The first 16 characters: "1:regel1", a comma and "2:regel". This proves that the comparison
  // above was between real rows.
  EXPECT_EQ(Content(dir / "data.sqlite").substr(0, 16), "1:regel1,2:regel");
  EXPECT_EQ(fileCount(dir.path()), 2u);  // no temporary file left behind
}

// A working database that SQLite finds damaged is not copied: the old copy
// stays and no temporary file is left.
TEST(WorkingDbCopy, ADamagedDatabaseIsNotCopied) {
  TempDir dir;
  MakeDatabase(dir / "data.sqlite", "regel");
  {
    // Cut off in the middle of its pages.
    const auto size = std::filesystem::file_size(dir / "data.sqlite");
    // The header at the start remains, so SQLite still recognises the file as a database and the
    // damage shows only further on.
    std::filesystem::resize_file(dir / "data.sqlite", size / 2);
  }
  WriteFile(dir / "kopie.ADB", "older copy");
  auto r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dir / "kopie.ADB");
  EXPECT_EQ(r.outcome, Outcome::CopyFailed);
  EXPECT_EQ(r.message.rfind("Het kopiëren van de database is mislukt: ", 0), 0u) << r.message;
  // That word comes from SQLite's own English error text, which must not reach the user.
  EXPECT_EQ(r.message.find("malformed"), std::string::npos) << r.message;
  EXPECT_EQ(ReadFile(dir / "kopie.ADB"), "older copy");
  EXPECT_EQ(fileCount(dir.path()), 2u);

  // Without a valid header the file is no database at all, and the message says so in full.
  WriteFile(dir / "data.sqlite", std::string(8192, 'x'));
  r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dir / "kopie.ADB");
  EXPECT_EQ(r.message,
            "Het kopiëren van de database is mislukt: het databasebestand is beschadigd of is geen database.");
  EXPECT_EQ(ReadFile(dir / "kopie.ADB"), "older copy");
  EXPECT_EQ(fileCount(dir.path()), 2u);
}

TEST(WorkingDbCopy, RefusalsAndFailuresLeaveEverythingAsItWas) {
  TempDir dir;
  // Plain text instead of a database: the refusals below must come before the content of the
  // source matters.
  WriteFile(dir / "data.sqlite", "werkdatabase");

  // The working database itself, also spelled another way.
  for (auto dest : {dir / "data.sqlite", dir.path() / "." / "data.sqlite"}) {
    auto r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dest);
    EXPECT_EQ(r.outcome, Outcome::SameFile) << dest;
    EXPECT_FALSE(r.message.empty());
  }
  EXPECT_EQ(ReadFile(dir / "data.sqlite"), "werkdatabase");

  // Destinations that are no file to replace: refused, and the message says
  // what is there instead of blaming another program.
  std::filesystem::create_directories(dir / "bezet.ADB" / "x");
  WriteFile(dir / "bezet.ADB" / "x" / "f", "keep");
  std::filesystem::create_directory(dir / "leeg.ADB");
  // Opening a pipe for writing waits for a reader, so a copy that tried it could hang.
  ASSERT_EQ(::mkfifo((dir / "pijp.ADB").c_str(), 0600), 0);
  // The link is judged by what it points to, a device, and must itself still be there afterwards.
  std::filesystem::create_symlink("/dev/null", dir / "apparaat.ADB");
  struct Refused {
    const char* name;
    const char* message;
  };
  const Refused refused[] = {
      {"bezet.ADB", "Het uitvoerbestand is een map: "},
      {"leeg.ADB", "Het uitvoerbestand is een map: "},
      {"pijp.ADB", "Het uitvoerbestand is geen gewoon bestand (apparaat, pipe of socket): "},
      {"apparaat.ADB", "Het uitvoerbestand is geen gewoon bestand (apparaat, pipe of socket): "},
  };
  DbCopyResult r;
  for (const Refused& c : refused) {
    r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dir / c.name);
    EXPECT_EQ(r.outcome, Outcome::CannotReplace) << c.name;
    EXPECT_EQ(r.message, c.message + (dir / c.name).string()) << c.name;
  }
  EXPECT_EQ(ReadFile(dir / "bezet.ADB" / "x" / "f"), "keep");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "leeg.ADB"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pijp.ADB"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "apparaat.ADB"));

  // A folder that does not exist.
  r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dir / "nergens" / "a.ADB");
  EXPECT_EQ(r.outcome, Outcome::CopyFailed);
  EXPECT_EQ(r.message, "Het kopiëren van de database is mislukt: De map voor het uitvoerbestand bestaat niet: " +
                           (dir / "nergens").string());
  // The source and the file "f" in the occupied folder; the refused copies added none.
  EXPECT_EQ(fileCount(dir.path()), 2u);

  // No working database: nothing happens.
  r = sorvex::CopyWorkingDatabase(dir / "geen.sqlite", dir / "b.ADB");
  EXPECT_EQ(r.outcome, Outcome::NoSource);
  EXPECT_FALSE(std::filesystem::exists(dir / "b.ADB"));
}

TEST(WorkingDbCopy, ExportRemembersTheFolderOnlyOnceACopyIsThere) {
  sorvex::test::SettingsFixture settings;
  TempDir data, out;
  sorvex::test::NotifierRecorder notes;
  const auto& messages = notes.messages();
  // The export looks for data.sqlite in this folder. It is module state and is cleared at the end,
  // because the temporary folder disappears with the test.
  DECLenFUNCTIES::fappDATA = data.path();

  // No working database: quiet, folder not stored, fADFdb still set.
  auto r = DECLenFUNCTIES::ExportDBTo(out / "a.ADB");
  EXPECT_EQ(r.outcome, Outcome::NoSource);
  // Set before the copy is tried, so it also points at a file that does not exist yet.
  EXPECT_EQ(DeclaratiesADF::fADFdb.get(), data / "data.sqlite");
  EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("SaveFolder"), "");
  EXPECT_TRUE(messages.empty());

  MakeDatabase(data / "data.sqlite", "db");
  r = DECLenFUNCTIES::ExportDBTo(data / "data.sqlite");
  EXPECT_EQ(r.outcome, Outcome::SameFile);
  // A refusal is told to the user once, unlike the missing source above.
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("SaveFolder"), "");

  std::filesystem::create_directories(out / "bezet.ADB" / "x");
  r = DECLenFUNCTIES::ExportDBTo(out / "bezet.ADB");
  EXPECT_EQ(r.outcome, Outcome::CannotReplace);
  EXPECT_EQ(messages.back(), "Het uitvoerbestand is een map: " + (out / "bezet.ADB").string());
  EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("SaveFolder"), "");

  // The folder "sub" does not exist yet. Once it is created, the same call succeeds, so the
  // earlier failure left nothing in the way.
  r = DECLenFUNCTIES::ExportDBTo(out / "sub" / "b.ADB");
  EXPECT_EQ(r.outcome, Outcome::CopyFailed);
  EXPECT_EQ(messages.back().rfind("Het kopiëren van de database is mislukt: ", 0), 0u);
  EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("SaveFolder"), "");
  std::filesystem::create_directory(out / "sub");
  r = DECLenFUNCTIES::ExportDBTo(out / "sub" / "b.ADB");
  EXPECT_EQ(r.outcome, Outcome::Copied);
  EXPECT_EQ(Content(out / "sub" / "b.ADB"), Content(data / "data.sqlite"));
  // The folder of the file is stored, not the file itself.
  EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("SaveFolder"), (out / "sub").string());
  // Said once the copy is there.
  EXPECT_EQ(messages.back(), "Succesvol database geëxporteerd naar " + (out / "sub" / "b.ADB").string());

  DECLenFUNCTIES::fappDATA.clear();
}

TEST(WorkingDbCopy, RemovesTheTemporaryFileOfAKilledCopy) {
  TempDir dir;
  MakeDatabase(dir / "data.sqlite", "werkdatabase");
  // Yields a process number that belonged to a real process and no longer does.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit leaves at once, without running the exit handlers or the remaining tests a second time
  // in the child.
  if (child == 0) ::_exit(0);
  // Until it is waited for, an ended child still holds its process number and would look alive.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  // The name carries the process number padded to ten digits: 4321 gives
  // ".sorvex-0000004321-000000.tmp".
  const auto stale = dir / (".sorvex-" + std::string(10 - std::to_string(child).size(), '0') + std::to_string(child) + "-000000.tmp");
  // The parent of the test is still running, so a file with its number may belong to a copy in
  // progress and has to stay.
  const auto live = dir / (".sorvex-" + std::string(10 - std::to_string(::getppid()).size(), '0') + std::to_string(::getppid()) + "-000000.tmp");
  WriteFile(stale, "half");
  // The journal of the killed copy's backup goes with it.
  auto staleJournal = stale;
  staleJournal += "-journal";
  WriteFile(staleJournal, "half");
  WriteFile(live, "busy");

  auto r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dir / "kopie.ADB");
  EXPECT_EQ(r.outcome, Outcome::Copied);
  EXPECT_EQ(Content(dir / "kopie.ADB"), Content(dir / "data.sqlite"));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_FALSE(std::filesystem::exists(staleJournal));
  EXPECT_EQ(ReadFile(live), "busy");
}

// A copy asked to stop, at whatever point, leaves no file of its own and
// the destination as it was; a copy that runs to its end reports its stages.
TEST(WorkingDbCopy, ACancelledCopyLeavesNoFileAndTheDestinationAsItWas) {
  TempDir dir;
  MakeDatabase(dir / "data.sqlite", "regel");
  WriteFile(dir / "kopie.ADB", "older copy");

  sorvex::CopyControl stopped;
  // Requested before the copy starts, and the same control then stops the two calls further down
  // as well: the request stays in force.
  stopped.RequestCancel();
  auto r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dir / "kopie.ADB", &stopped);
  EXPECT_EQ(r.outcome, Outcome::Cancelled);
  // Stopping was the user's own choice, so there is nothing to explain.
  EXPECT_TRUE(r.message.empty());
  EXPECT_EQ(ReadFile(dir / "kopie.ADB"), "older copy");
  EXPECT_EQ(fileCount(dir.path()), 2u);

  // These two functions return a text: empty when all went well, otherwise the reason, with
  // kCopyCancelled as the one for a stop.
  EXPECT_EQ(sorvex::CopyFileContents(dir / "data.sqlite", dir / "los.sqlite", &stopped), sorvex::kCopyCancelled);
  EXPECT_FALSE(std::filesystem::exists(dir / "los.sqlite"));
  EXPECT_EQ(sorvex::CheckDatabaseWhole(dir / "data.sqlite", &stopped), sorvex::kCopyCancelled);

  // A fresh control, as the other one still holds its request to stop.
  sorvex::CopyControl control;
  r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dir / "kopie.ADB", &control);
  EXPECT_EQ(r.outcome, Outcome::Copied);
  EXPECT_EQ(control.stage.load(), sorvex::CopyControl::Stage::Finishing);
  EXPECT_EQ(Content(dir / "kopie.ADB"), Content(dir / "data.sqlite"));
  EXPECT_EQ(sorvex::CopyFileContents(dir / "kopie.ADB", dir / "los.sqlite", &control), "");
  EXPECT_EQ(control.permille.load(), 1000);
  EXPECT_EQ(sorvex::CheckDatabaseWhole(dir / "los.sqlite", &control), "");
  EXPECT_EQ(Content(dir / "los.sqlite"), Content(dir / "data.sqlite"));
}

// The copy names the cause of a write the system refused: past the
// file-size limit, that limit; the half copy goes.
TEST(WorkingDbCopy, AWriteRefusedByTheFileSizeLimitIsNamedAndLeavesNoFile) {
  TempDir dir;
  MakeDatabase(dir / "data.sqlite", "regel");
  DbCopyResult r;
  {
    // The rows alone hold some 16,900 bytes of text, so the copy must run into this limit of 8192.
    // The block ends the limit before the checks, so that it holds for the copy only.
    const sorvex::test::FileSizeLimit limit(8192);
    r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dir / "kopie.ADB");
  }
  EXPECT_EQ(r.outcome, Outcome::CopyFailed);
  EXPECT_EQ(r.message, "Het kopiëren van de database is mislukt: " + sorvex::FileErrorText(EFBIG) + ".");
  // Only the source is left.
  EXPECT_EQ(fileCount(dir.path()), 1u);
}
