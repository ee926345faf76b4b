#include "core/working_db_copy.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/module_state.h"
#include "core/settings_store.h"
#include "support/notifier_scope.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

using sorvex::test::ReadFile;
using sorvex::test::TempDir;
using sorvex::test::WriteFile;
using sorvex::DbCopyResult;
using Outcome = DbCopyResult::Outcome;

namespace {

size_t fileCount(const std::filesystem::path& dir) {
  size_t n = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(dir)) n += e.is_regular_file();
  return n;
}

}  // namespace

TEST(WorkingDbCopy, CopiesByteForByteAndReplacesAnExistingFile) {
  TempDir dir;
  std::string bytes = "SQLite format 3";
  bytes.push_back('\0');
  bytes += std::string(5000, '\x7f');
  WriteFile(dir / "data.sqlite", bytes);
  WriteFile(dir / "Export database.ADB", "older copy");

  auto r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dir / "Export database.ADB");
  EXPECT_EQ(r.outcome, Outcome::Copied);
  EXPECT_TRUE(r.message.empty());
  EXPECT_EQ(ReadFile(dir / "Export database.ADB"), bytes);
  EXPECT_EQ(fileCount(dir.path()), 2u);  // no temporary file left behind
}

TEST(WorkingDbCopy, RefusalsAndFailuresLeaveEverythingAsItWas) {
  TempDir dir;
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
  ASSERT_EQ(::mkfifo((dir / "pijp.ADB").c_str(), 0600), 0);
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
  EXPECT_EQ(fileCount(dir.path()), 2u);

  // No working database: nothing happens.
  r = sorvex::CopyWorkingDatabase(dir / "geen.sqlite", dir / "b.ADB");
  EXPECT_EQ(r.outcome, Outcome::NoSource);
  EXPECT_FALSE(std::filesystem::exists(dir / "b.ADB"));
}

TEST(WorkingDbCopy, ExportRemembersTheFolderWheneverACopyWasTried) {
  sorvex::test::SettingsFixture settings;
  TempDir data, out;
  sorvex::test::NotifierRecorder notes;
  const auto& messages = notes.messages();
  DECLenFUNCTIES::fappDATA = data.path();

  // No working database: quiet, folder not stored, fADFdb still set.
  auto r = DECLenFUNCTIES::ExportDBTo(out / "a.ADB");
  EXPECT_EQ(r.outcome, Outcome::NoSource);
  EXPECT_EQ(DeclaratiesADF::fADFdb.get(), data / "data.sqlite");
  EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("SaveFolder"), "");
  EXPECT_TRUE(messages.empty());

  WriteFile(data / "data.sqlite", "db");
  r = DECLenFUNCTIES::ExportDBTo(data / "data.sqlite");
  EXPECT_EQ(r.outcome, Outcome::SameFile);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("SaveFolder"), "");

  std::filesystem::create_directories(out / "bezet.ADB" / "x");
  r = DECLenFUNCTIES::ExportDBTo(out / "bezet.ADB");
  EXPECT_EQ(r.outcome, Outcome::CannotReplace);
  EXPECT_EQ(messages.back(), "Het uitvoerbestand is een map: " + (out / "bezet.ADB").string());
  EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("SaveFolder"), out.path().string());

  r = DECLenFUNCTIES::ExportDBTo(out / "sub" / "b.ADB");
  EXPECT_EQ(r.outcome, Outcome::CopyFailed);
  EXPECT_EQ(messages.back().rfind("Het kopiëren van de database is mislukt: ", 0), 0u);
  std::filesystem::create_directory(out / "sub");
  r = DECLenFUNCTIES::ExportDBTo(out / "sub" / "b.ADB");
  EXPECT_EQ(r.outcome, Outcome::Copied);
  EXPECT_EQ(ReadFile(out / "sub" / "b.ADB"), "db");
  EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("SaveFolder"), (out / "sub").string());

  DECLenFUNCTIES::fappDATA.clear();
}

TEST(WorkingDbCopy, RemovesTheTemporaryFileOfAKilledCopy) {
  TempDir dir;
  WriteFile(dir / "data.sqlite", "werkdatabase");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const auto stale = dir / (".sorvex-" + std::string(10 - std::to_string(child).size(), '0') + std::to_string(child) + "-000000.tmp");
  const auto live = dir / (".sorvex-" + std::string(10 - std::to_string(::getppid()).size(), '0') + std::to_string(::getppid()) + "-000000.tmp");
  WriteFile(stale, "half");
  WriteFile(live, "busy");

  auto r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dir / "kopie.ADB");
  EXPECT_EQ(r.outcome, Outcome::Copied);
  EXPECT_EQ(ReadFile(dir / "kopie.ADB"), "werkdatabase");
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_EQ(ReadFile(live), "busy");
}
