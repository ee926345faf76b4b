#include "core/working_db_copy.h"

#include <gtest/gtest.h>

#include "core/module_state.h"
#include "core/settings_store.h"
#include "support/notifier_scope.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

using sorvex::test::ReadFile;
using sorvex::test::TempDir;
using sorvex::test::WriteFile;
using Outcome = sorvex::DbCopyResult::Outcome;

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

  // A destination that cannot be replaced (here: a folder with content).
  std::filesystem::create_directories(dir / "bezet.ADB" / "x");
  WriteFile(dir / "bezet.ADB" / "x" / "f", "keep");
  auto r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dir / "bezet.ADB");
  EXPECT_EQ(r.outcome, Outcome::CannotReplace);
  EXPECT_EQ(r.message, "Kan het bestand niet overschrijven. Is deze wellicht geopend in een ander programma?");
  EXPECT_EQ(ReadFile(dir / "bezet.ADB" / "x" / "f"), "keep");

  // A folder that does not exist.
  r = sorvex::CopyWorkingDatabase(dir / "data.sqlite", dir / "nergens" / "a.ADB");
  EXPECT_EQ(r.outcome, Outcome::CopyFailed);
  EXPECT_EQ(r.message.rfind("Het kopiëren van de database is mislukt: ", 0), 0u);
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
  EXPECT_EQ(messages.back(), "Kan het bestand niet overschrijven. Is deze wellicht geopend in een ander programma?");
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
