/*
 * Checks the settings store: general values by tag, and form values by key and form together, kept
 * in an encrypted SQLite file. The globals DBfolderALG and sALGkey decide which file is opened and
 * with what key, and some tests change them on purpose. Reading gives an empty string whenever
 * there is no single usable value, whatever the cause, and a write that cannot be done is dropped
 * without a message to the caller. A test therefore has to look at the file itself to see what
 * really happened.
 */
#include "core/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/db.h"
#include "core/module_state.h"
#include "support/settings_fixture.h"

using namespace DECLenFUNCTIES;
using sorvex::test::ReadFile;
using sorvex::test::SettingsFixture;

namespace {

// Goes straight to the file and past the store, since the getters would hide duplicate rows.
std::int64_t rowsOf(const SettingsFixture& f, const std::string& sql) {
  auto c = sorvex::db::Connection::openEncrypted(f.file(), f.key());
  return c.queryInt(sql);
}

}  // namespace

TEST(SettingsStore, WritesAndReadsBackValues) {
  SettingsFixture f;
  struct Case { std::string tag, info; };
  const std::vector<Case> cases = {
      {"ODS", "true"},
      {"Progversion", "2.15a"},
      {"it's \"quoted\"", "O'Neil; DROP TABLE Algemeen"},
      {"OpenFolder", "/home/gebruiker/Mijn audits/2024"},
      {"riskSetting", "a|1|b|0"},
      {"Café", "ëüé"},
      {"EXCELSPLIT", ""},
  };
  // All values are written before the first is read, so a write that disturbs another tag's row
  // shows. The tag and value with quotes and SQL in them must come back as plain data.
  for (const auto& k : cases) SetALGEMEEN(k.tag, k.info);
  for (const auto& k : cases) EXPECT_EQ(sGetALGEMEEN(k.tag), k.info) << k.tag;
  // A later write replaces the earlier one and leaves a single row.
  SetALGEMEEN("ODS", "false");
  EXPECT_EQ(sGetALGEMEEN("ODS"), "false");
  EXPECT_EQ(rowsOf(f, "SELECT count(*) FROM Algemeen WHERE Tag = 'ODS'"), 1);
  EXPECT_EQ(sGetALGEMEEN("never stored"), "");
}

// Tags, keys and forms match only in their exact case, and the same key under another form is a
// separate value: the second write to ADFF01 replaces one row and leaves ADFF02 alone.
TEST(SettingsStore, KeysAndFormsMatchWithTheirCase) {
  SettingsFixture f;
  SetALGEMEEN("ODS", "true");
  SetFORM("RBtrialbalance", "ADFF01", "false");
  SetFORM("RBtrialbalance", "ADFF02", "true");
  const std::vector<std::pair<std::string, std::string>> tags = {{"ODS", "true"}, {"ods", ""}, {"Ods", ""}};
  for (const auto& [tag, want] : tags) EXPECT_EQ(sGetALGEMEEN(tag), want) << tag;
  struct Case { std::string key, form, want; };
  for (const auto& k : std::vector<Case>{{"RBtrialbalance", "ADFF01", "false"},
                                         {"RBtrialbalance", "ADFF02", "true"},
                                         {"RBtrialbalance", "adff01", ""},
                                         {"rbtrialbalance", "ADFF01", ""},
                                         {"other", "ADFF01", ""}})
    EXPECT_EQ(sGetFORM(k.key, k.form), k.want) << k.key << "/" << k.form;
  SetFORM("RBtrialbalance", "ADFF01", "true");
  EXPECT_EQ(sGetFORM("RBtrialbalance", "ADFF01"), "true");
  EXPECT_EQ(rowsOf(f, "SELECT count(*) FROM Formdata"), 2);
}

// Two rows for one tag read as empty even when they hold the same value, and so does NULL. A write
// replaces all rows of its tag, which leaves one and makes the value readable again.
TEST(SettingsStore, DuplicateRowsReadEmptyUntilTheNextWrite) {
  SettingsFixture f;
  {
    auto c = sorvex::db::Connection::openEncrypted(f.file(), f.key());
    c.exec("INSERT INTO Algemeen VALUES ('ODS', 'true'), ('ODS', 'true'), ('Null', NULL)");
    c.exec("INSERT INTO Formdata VALUES ('k', 'F', 'a'), ('k', 'F', 'b')");
  }
  EXPECT_EQ(sGetALGEMEEN("ODS"), "");
  EXPECT_EQ(sGetALGEMEEN("Null"), "");
  EXPECT_EQ(sGetFORM("k", "F"), "");
  SetALGEMEEN("ODS", "true");
  SetFORM("k", "F", "c");
  EXPECT_EQ(sGetALGEMEEN("ODS"), "true");
  EXPECT_EQ(sGetFORM("k", "F"), "c");
  EXPECT_EQ(rowsOf(f, "SELECT count(*) FROM Algemeen WHERE Tag = 'ODS'"), 1);
  EXPECT_EQ(rowsOf(f, "SELECT count(*) FROM Formdata"), 1);
}

TEST(SettingsStore, WithoutTheFileNothingIsReadOrCreated) {
  // No file is made here, so a setter that created one on opening would leave something in the
  // folder.
  SettingsFixture f(/*create=*/false);
  SetALGEMEEN("ODS", "true");
  SetFORM("k", "ADFF01", "v");
  EXPECT_EQ(sGetALGEMEEN("ODS"), "");
  EXPECT_EQ(sGetFORM("k", "ADFF01"), "");
  EXPECT_TRUE(std::filesystem::is_empty(f.folder()));
}

TEST(SettingsStore, WithoutAKeyOrFileNameNothingIsOpened) {
  SettingsFixture f;
  SetALGEMEEN("ODS", "true");
  const auto bytes = ReadFile(f.file());
  // Without a key the write of "false" below must not reach the file; the stored "true" and the
  // unchanged bytes at the end prove it.
  sALGkey.clear();
  EXPECT_EQ(sGetALGEMEEN("ODS"), "");
  SetALGEMEEN("ODS", "false");
  sALGkey = f.key();
  DBfolderALG.clear();
  EXPECT_EQ(sGetALGEMEEN("ODS"), "");
  DBfolderALG = f.file();
  EXPECT_EQ(sGetALGEMEEN("ODS"), "true");
  EXPECT_EQ(ReadFile(f.file()), bytes);
}

TEST(SettingsStore, FileIsEncryptedAndAWrongKeyChangesNothing) {
  SettingsFixture f;
  SetALGEMEEN("ODS", "true");
  SetFORM("k", "ADFF01", "v");
  const std::string bytes = ReadFile(f.file());
  ASSERT_GE(bytes.size(), 16u);
  // An unencrypted SQLite file begins with this text, and names stored in it would be readable as
  // they are.
  EXPECT_NE(bytes.substr(0, 15), "SQLite format 3");
  EXPECT_EQ(bytes.find("ADFF01"), std::string::npos);

  sALGkey = "WrongKey0123456789";
  EXPECT_EQ(sGetALGEMEEN("ODS"), "");
  EXPECT_EQ(sGetFORM("k", "ADFF01"), "");
  SetALGEMEEN("ODS", "false");
  SetFORM("k", "ADFF01", "w");
  EXPECT_EQ(ReadFile(f.file()), bytes);
  // A journal left behind would mean that the write with the wrong key had already begun a change.
  EXPECT_FALSE(std::filesystem::exists(f.folder() / "main.sqlite-journal"));

  sALGkey = f.key();
  EXPECT_EQ(sGetALGEMEEN("ODS"), "true");
  EXPECT_EQ(sGetFORM("k", "ADFF01"), "v");
}

TEST(SettingsStore, TheSqliteToolCannotReadTheFile) {
  // Without the tool the refusal below would pass for the wrong reason; scripts/bootstrap installs it.
  ASSERT_EQ(std::system("command -v sqlite3 >/dev/null 2>&1"), 0) << "sqlite3 tool not installed";
  SettingsFixture f;
  SetALGEMEEN("ODS", "true");
  const std::string cmd = "sqlite3 '" + f.file().string() + "' 'SELECT count(*) FROM Algemeen' >/dev/null 2>&1";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  // The store can still read the file, so the tool failed because of the encryption and not
  // because the file is damaged.
  EXPECT_EQ(sGetALGEMEEN("ODS"), "true");
}

TEST(SettingsStore, MissingTableReadsEmpty) {
  SettingsFixture f;
  {
    auto c = sorvex::db::Connection::openEncrypted(f.file(), f.key());
    c.exec("DROP TABLE Algemeen");
  }
  EXPECT_EQ(sGetALGEMEEN("ODS"), "");
  // The write fails quietly and does not bring the missing table back, so the value stays empty.
  SetALGEMEEN("ODS", "true");
  EXPECT_EQ(sGetALGEMEEN("ODS"), "");
}

TEST(SettingsStore, VersionWalk) {
  struct Case { std::string start, running; std::vector<std::string> moves; };
  // The start version is not among the moves. The number after the point counts on as a number,
  // 2.9 to 2.10, and the lettered 2.15a follows the plain 2.15. Case does not matter, so "2.15A"
  // is already there. A later version, another main number or an empty start gives no moves.
  const std::vector<Case> cases = {
      {"2.9", "2.15a", {"2.10", "2.11", "2.12", "2.13", "2.14", "2.15", "2.15a"}},
      {"2.0", "2.15a", {"2.1", "2.2"}},  // "2.2" sorts after "2.15a"
      {"2.1", "2.15a", {"2.2"}},
      {"2.15", "2.15a", {"2.15a"}},
      {"2.15A", "2.15a", {}},
      {"2.15a", "2.15a", {}},
      {"1.9", "2.15a", {}},
      {"2.16", "2.15a", {}},
      {"", "2.15a", {}},
  };
  for (const auto& k : cases) EXPECT_EQ(VersionWalk(k.start, k.running), k.moves) << k.start;
}

TEST(SettingsStore, SpecialFolderFallsBackToHomeThenRoot) {
  sorvex::test::TempDir home;
  // getenv gives a null pointer for an unset variable, and a string must not be built from that.
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  // Points at a folder that does not exist yet, so the settings of whoever runs the test cannot
  // play a part.
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("HOME", home.path().c_str(), 1);
  EXPECT_EQ(fSpecialFolder(), home.path());
  std::filesystem::create_directories(home / "Documents");
  EXPECT_EQ(fSpecialFolder(), home / "Documents");
  std::filesystem::create_directories(home / "config");
  std::filesystem::create_directories(home / "Documenten");
  sorvex::test::WriteFile(home / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documenten\"\n");
  EXPECT_EQ(fSpecialFolder(), home / "Documenten");
  // With the home folder gone, the configured path under $HOME is missing too, which leaves only
  // the root.
  setenv("HOME", (home / "missing").c_str(), 1);
  EXPECT_EQ(fSpecialFolder(), std::filesystem::path("/"));
  setenv("HOME", oldHome.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
}
