// The working database and the data folder when conversions fail, collide
// or aim at an unusable output: run as the program itself, so that a second
// process and the real readers take part.
#include <gtest/gtest.h>

#include <map>

#include "jobs/data_folder_lock.h"
#include "support/file_checksum.h"
#include "support/program_run.h"
#include "support/small_audit_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using sorvex::test::ReadFile;
using sorvex::test::TempDir;
using sorvex::test::WriteFile;

class WorkingDatabaseSafety : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path data = dir / "xdg" / "Sorvex";

  void SetUp() override {
    fs::create_directories(data);
    WriteFile(dir / "good.xaf", sorvex::test::SmallXaf32("Oud BV"));
    ASSERT_EQ(Run("good.xaf -e DBASE -o loaded.sqlite"), 0) << Err();
    loaded = ReadFile(data / "data.sqlite");
    ASSERT_NE(loaded.find("Oud BV"), std::string::npos);
  }

  int Run(const std::string& args) { return sorvex::test::RunProgram(dir.path(), args); }
  std::string Err() { return ReadFile(dir / "err.txt"); }
  // Every file of the data folder with the checksum of its bytes (the lock
  // file aside).
  std::map<std::string, std::string> DataFolder() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(data))
      if (e.path() != sorvex::jobs::DataFolderLockFile(data))
        files[e.path().filename().string()] =
            fs::is_regular_file(e.path()) ? sorvex::test::FileChecksum(e.path()) : "<folder>";
    return files;
  }
  std::map<std::string, std::string> before;
  std::string loaded;
};

TEST_F(WorkingDatabaseSafety, BrokenFileLeavesTheLoadedAdministrationByteForByte) {
  before = DataFolder();
  std::string broken = sorvex::test::SmallXaf32("Nieuw BV");
  const auto at = broken.find("</trLine>");
  broken.replace(at, 9, "</trLien>");
  WriteFile(dir / "broken.xaf", broken);
  EXPECT_EQ(Run("broken.xaf -e DBASE -o new.sqlite"), 1);
  EXPECT_FALSE(Err().empty());
  EXPECT_EQ(DataFolder(), before);  // data.sqlite unchanged, nothing left beside it
  EXPECT_FALSE(fs::exists(dir / "new.sqlite"));

  // The loaded administration still converts.
  EXPECT_EQ(Run("good.xaf -e XAF32 -o again.xaf"), 0) << Err();
}

TEST_F(WorkingDatabaseSafety, UnusableOutputIsRefusedBeforeAnythingIsRead) {
  WriteFile(dir / "other.xaf", sorvex::test::SmallXaf32("Nieuw BV"));
  fs::create_directories(dir / "map");
  WriteFile(dir / "locked.xaf", "read-only");
  fs::permissions(dir / "locked.xaf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string longName = std::string(252, 'n') + ".xaf";
  before = DataFolder();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"other.xaf -e XAF32 -o missing/out.xaf", "De map voor het uitvoerbestand bestaat niet"},
      {"other.xaf -e XAF32 -o map", "Het uitvoerbestand is een map"},
      {"other.xaf -e DBASE -m other.xaf", "ook een invoerbestand"},
      // The file the loaded administration was read from.
      {"other.xaf -e XAF32 -o good.xaf", "Het uitvoerbestand is ook een invoerbestand"},
      {"other.xaf -e XAF32 -o locked.xaf", "Het uitvoerbestand is alleen-lezen en wordt niet overschreven"},
      {"other.xaf -e XAF32 -o " + longName,
       "De naam van het uitvoerbestand is te lang: 256 bytes, het bestandssysteem staat er ten hoogste 255 toe"},
  };
  for (const auto& [args, message] : cases) {
    EXPECT_EQ(Run(args), 1) << args;
    EXPECT_NE(Err().find(message), std::string::npos) << args << ": " << Err();
    EXPECT_EQ(DataFolder(), before) << args;
  }
  EXPECT_EQ(ReadFile(dir / "other.xaf"), sorvex::test::SmallXaf32("Nieuw BV"));
  EXPECT_EQ(ReadFile(dir / "good.xaf"), sorvex::test::SmallXaf32("Oud BV"));
  EXPECT_EQ(ReadFile(dir / "locked.xaf"), "read-only");
  EXPECT_EQ(fs::status(dir / "locked.xaf").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// A write that fails after the input was read (an amount too wide for the
// flat file's field) ends with status 1 and leaves the working database as
// it was.
TEST_F(WorkingDatabaseSafety, FailedWriteAfterReadingLeavesTheWorkingDatabase) {
  std::string big = sorvex::test::SmallXaf32("Groot BV");
  for (auto at = big.find("12.50"); at != std::string::npos; at = big.find("12.50", at))
    big.replace(at, 5, "10000000000000.00");
  WriteFile(dir / "big.xaf", big);
  before = DataFolder();
  EXPECT_EQ(Run("big.xaf -e ADF10 -o big.adf"), 1);
  EXPECT_NE(Err().find("breder dan het veld"), std::string::npos) << Err();
  EXPECT_EQ(DataFolder(), before);
  EXPECT_FALSE(fs::exists(dir / "big.adf"));
  // The same file into a format that holds it: written, and now loaded.
  EXPECT_EQ(Run("big.xaf -e XAF32 -o big.xml"), 0) << Err();
  EXPECT_NE(ReadFile(data / "data.sqlite").find("Groot BV"), std::string::npos);
}

TEST_F(WorkingDatabaseSafety, SecondConversionOnTheDataFolderStopsWithAMessage) {
  WriteFile(dir / "other.xaf", sorvex::test::SmallXaf32("Nieuw BV"));
  before = DataFolder();
  {
    const sorvex::jobs::DataFolderLock running(data);  // this process is the first job
    ASSERT_TRUE(running.held());
    EXPECT_EQ(Run("other.xaf -e XAF32 -o second.xaf"), 1);
    EXPECT_NE(Err().find("Er loopt al een andere import of conversie met de gegevensmap"), std::string::npos)
        << Err();
    EXPECT_EQ(DataFolder(), before);
    EXPECT_FALSE(fs::exists(dir / "second.xaf"));
  }
  // Once the first job has ended the next one runs.
  EXPECT_EQ(Run("other.xaf -e XAF32 -o second.xaf"), 0) << Err();
  EXPECT_NE(ReadFile(data / "data.sqlite").find("Nieuw BV"), std::string::npos);
}

}  // namespace
