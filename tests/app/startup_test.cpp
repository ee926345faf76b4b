/*
 * Checks the program's start: choosing the data folder, opening or re-keying the encrypted
 * settings file, loading its values into the global options and narrowing file permissions. Most
 * tests point XDG_DATA_HOME at a temporary folder, choose the settings key through the environment
 * or a key file, and run PrepareProgram. They then compare the returned flags, the recorded
 * messages, the globals and the files on disk. The options and the data folder are shared by the
 * whole process, so tests restore the ones they moved before they end.
 */
#include "app/startup.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/settings_database.h"
#include "app/settings_key.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

namespace {

using sorvex::RecordingNotifier;
using sorvex::test::TempDir;

// Sets an environment variable for the scope and afterwards restores the earlier state, including
// not being set at all. Scopes for the same name must end in reverse order, as local variables do.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    // Copied into a string before setenv, which may overwrite or free the text that getenv points
    // to. The optional keeps an unset variable apart from one set to an empty value.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Startup, DataFolderFromLokatieIniOrTheUsersDataFolder) {
  TempDir dir;
  EnvVar xdg("XDG_DATA_HOME", (dir / "xdg").string());
  RecordingNotifier n;
  // Without a lokatie.ini in the program folder, the data folder is Sorvex under XDG_DATA_HOME.
  EXPECT_EQ(sorvex::app::FindDataFolder(dir.path(), n), dir / "xdg" / "Sorvex");

  // The line ends in a carriage return and a newline, neither of which may end up in the path.
  sorvex::test::WriteFile(dir / "lokatie.ini", (dir / "elders").string() + "\r\n");
  EXPECT_EQ(sorvex::app::FindDataFolder(dir.path(), n), dir / "elders");
  EXPECT_TRUE(n.messages.empty());

  // A relative path is refused: the start falls back to the user's data folder and says so once,
  // quoting the path it found.
  sorvex::test::WriteFile(dir / "lokatie.ini", "relatief/pad\n");
  EXPECT_EQ(sorvex::app::FindDataFolder(dir.path(), n), dir / "xdg" / "Sorvex");
  ASSERT_EQ(n.messages.size(), 1u);
  EXPECT_NE(n.messages[0].find("relatief/pad"), std::string::npos);
}

TEST(Startup, SettingsDefaultsAndStoredValues) {
  namespace ADF = DeclaratiesADF;
  sorvex::test::SettingsFixture settings;
  // Set first, so the check on the split size below does not depend on what an earlier test left
  // in the global.
  ADF::ISplitSET = 1000000;
  auto s = sorvex::app::ApplySettings();
  EXPECT_TRUE(ADF::bCheckRelaties.load());
  EXPECT_FALSE(ADF::bUniekeCompanyID.load());
  EXPECT_TRUE(ADF::bPeriode.load());
  EXPECT_TRUE(ADF::bOBonlyFirstxaf.load());
  EXPECT_FALSE(ADF::bODS.load());
  EXPECT_EQ(ADF::ISplitSET.load(), 1000000);
  EXPECT_TRUE(DECLenFUNCTIES::bComprimeren.load());
  EXPECT_FALSE(DECLenFUNCTIES::bSortADFfiles.load());
  EXPECT_FALSE(s.csvSplit);
  EXPECT_EQ(s.lastExport, "");

  // Each true/false value is the opposite of its default, so a setting that is not read shows up.
  // The spellings vary on purpose: TRUE, False, ja and nee all have to be understood, and 500000.9
  // loses its fraction and becomes 500000.
  for (auto [k, v] : {std::pair{"CheckRelations", "false"}, {"UniekeCompanyID", "TRUE"}, {"PrefixPeriode", "False"},
                      {"OnlyFirstOB", "nee"}, {"ODS", "ja"}, {"EXCELSPLIT", "500000.9"}, {"DBcompress", "false"},
                      {"SortADFfiles", "true"}, {"CSVsplit", "true"}, {"LASTEXPORT", "40"}})
    DECLenFUNCTIES::SetALGEMEEN(k, v);
  s = sorvex::app::ApplySettings();
  EXPECT_FALSE(ADF::bCheckRelaties.load());
  EXPECT_TRUE(ADF::bUniekeCompanyID.load());
  EXPECT_FALSE(ADF::bPeriode.load());
  EXPECT_FALSE(ADF::bOBonlyFirstxaf.load());
  EXPECT_TRUE(ADF::bODS.load());
  EXPECT_EQ(ADF::ISplitSET.load(), 500000);
  EXPECT_FALSE(DECLenFUNCTIES::bComprimeren.load());
  EXPECT_TRUE(DECLenFUNCTIES::bSortADFfiles.load());
  EXPECT_TRUE(s.csvSplit);
  EXPECT_EQ(s.lastExport, "40");

  // A stored size no writer could use is clamped.
  DECLenFUNCTIES::SetALGEMEEN("EXCELSPLIT", "geen getal");
  sorvex::app::ApplySettings();
  // Text without a number does not leave the previous 500000 standing; the size becomes 100000.
  EXPECT_EQ(ADF::ISplitSET.load(), 100000);

  // Back to the defaults for the tests that follow.
  for (auto k : {"CheckRelations", "UniekeCompanyID", "PrefixPeriode", "OnlyFirstOB", "ODS", "DBcompress",
                 "SortADFfiles"})
    DECLenFUNCTIES::SetALGEMEEN(k, "");
  // Stored values reach the globals only through ApplySettings, hence this second step. EXCELSPLIT
  // is not in the list above, so the split size is put back by hand.
  sorvex::app::ApplySettings();
  ADF::ISplitSET = 1000000;
}

TEST(Startup, PrepareProgramCreatesTheDataFolderAndStoresTheVersion) {
  TempDir dir;
  EnvVar xdg("XDG_DATA_HOME", (dir / "xdg").string());
  sorvex::test::SettingsFixture restore(false);  // puts the settings file and key back afterwards
  // PrepareProgram overwrites this global. Left as it is, later tests would work in this test's
  // temporary folder.
  const auto oldData = DECLenFUNCTIES::fappDATA;
  RecordingNotifier n;
  // The folder bin is never made here, so there is no lokatie.ini and the data folder comes from
  // XDG_DATA_HOME.
  const auto s = sorvex::app::PrepareProgram(dir / "bin", n);
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(DECLenFUNCTIES::fappDATA, dir / "xdg" / "Sorvex");
  EXPECT_TRUE(std::filesystem::exists(dir / "xdg" / "Sorvex" / "main.sqlite"));
  EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("Progversion"), "2.15a");
  EXPECT_EQ(DECLenFUNCTIES::sProgname, "Sorvex");
  DECLenFUNCTIES::fappDATA = oldData;
}

TEST(Startup, UnusableSettingsFileGivesDefaultsAWordAndStaysAsItWas) {
  namespace fs = std::filesystem;
  TempDir dir;
  EnvVar xdg("XDG_DATA_HOME", (dir / "xdg").string());
  sorvex::test::SettingsFixture restore(false);
  const auto oldData = DECLenFUNCTIES::fappDATA;
  const auto file = dir / "xdg" / "Sorvex" / "main.sqlite";
  // The bytes of a good settings file, written back before each case so that damage from one case
  // does not reach the next.
  std::string stored;
  {
    // The inner scope ends this variable before the cases set their own key.
    EnvVar key("SORVEX_SETTINGS_KEY", "TheRightKey0123456789");
    RecordingNotifier n;
    ASSERT_TRUE(sorvex::app::PrepareProgram(dir / "bin", n).ok);
    DECLenFUNCTIES::SetALGEMEEN("ODS", "true");
    stored = sorvex::test::ReadFile(file);
    // The damage below reaches up to byte 16384 (4 * 4096), so the file must be larger than that
    // for each case to do what its name says.
    ASSERT_GT(stored.size(), 4 * 4096u);
  }
  // The key the start is given, and what is done to the freshly restored file beforehand.
  struct Case {
    std::string name, key;
    std::function<void()> damage;
  };
  const std::vector<Case> cases = {
      {"wrong key", "AnotherKey0123456789", [] {}},
      {"truncated to a few pages", "TheRightKey0123456789",
       [&] { fs::resize_file(file, 3 * 4096); }},
      {"truncated inside the first page", "TheRightKey0123456789", [&] { fs::resize_file(file, 100); }},
      {"a page overwritten", "TheRightKey0123456789",
       [&] {
         std::string bytes = sorvex::test::ReadFile(file);
         // Zeroes bytes 12288 to 16383, the fourth block of 4096. The length and the first page
         // stay right, so the damage cannot be seen from the size or the start of the file.
         std::fill(bytes.begin() + 3 * 4096, bytes.begin() + 4 * 4096, '\0');
         sorvex::test::WriteFile(file, bytes);
       }},
      {"a folder in its place", "TheRightKey0123456789",
       [&] {
         fs::remove(file);
         fs::create_directory(file);
         sorvex::test::WriteFile(file / "inside.txt", "kept");
       }},
  };
  for (const auto& c : cases) {
    fs::remove_all(file);
    sorvex::test::WriteFile(file, stored);
    c.damage();
    // Read after the damage, because the start must leave the damaged file exactly as it found it.
    // A folder has no bytes to compare, so it is checked through the file inside it.
    const auto before = fs::is_directory(file) ? std::string("folder") : sorvex::test::ReadFile(file);
    EnvVar key("SORVEX_SETTINGS_KEY", c.key);
    // Set to the opposite of the default, so the check below proves that the start resets it.
    DeclaratiesADF::bODS = true;
    RecordingNotifier n;
    const auto s = sorvex::app::PrepareProgram(dir / "bin", n);
    EXPECT_TRUE(s.ok) << c.name;
    EXPECT_TRUE(s.settingsDefaulted) << c.name;
    // Exactly one message per start, naming the file.
    EXPECT_EQ(n.messages, std::vector<std::string>{sorvex::app::SettingsUnavailableMessage(file)}) << c.name;
    EXPECT_FALSE(DeclaratiesADF::bODS.load()) << c.name;  // the default, not the stored "true"
    // Nothing the run does reaches the file.
    DECLenFUNCTIES::SetALGEMEEN("ODS", "false");
    DECLenFUNCTIES::SetALGEMEEN("OpenFolder", "/tmp");
    // While the settings are unavailable a stored value is dropped altogether: it cannot be read
    // back within the same run either.
    EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("OpenFolder"), "") << c.name;
    EXPECT_EQ(fs::is_directory(file) ? std::string("folder") : sorvex::test::ReadFile(file), before) << c.name;
    if (fs::is_directory(file)) EXPECT_EQ(sorvex::test::ReadFile(file / "inside.txt"), "kept");
  }
  // rfind with position 0 matches only at the start of the text, so this tests the prefix.
  EXPECT_EQ(sorvex::app::SettingsUnavailableMessage(file).rfind("De instellingen konden niet worden geopend (", 0),
            0u);

  // The sound file again: its settings are used and it can be written.
  fs::remove_all(file);
  sorvex::test::WriteFile(file, stored);
  EnvVar key("SORVEX_SETTINGS_KEY", "TheRightKey0123456789");
  RecordingNotifier n;
  // The same process has just been through failed starts, so this one must also lift the state in
  // which settings are neither read nor written.
  const auto s = sorvex::app::PrepareProgram(dir / "bin", n);
  EXPECT_FALSE(s.settingsDefaulted);
  EXPECT_TRUE(n.messages.empty());
  // The "true" stored before the cases, not the "false" that each failed start tried to write.
  EXPECT_TRUE(DeclaratiesADF::bODS.load());
  DECLenFUNCTIES::SetALGEMEEN("OpenFolder", "/tmp");
  EXPECT_EQ(DECLenFUNCTIES::sGetALGEMEEN("OpenFolder"), "/tmp");
  DeclaratiesADF::bODS = false;
  DECLenFUNCTIES::fappDATA = oldData;
}

// A variable taken out of the environment for the scope.
class StartupUnsetVar {
 public:
  explicit StartupUnsetVar(const char* name) : name_(name) {
    // Copied before unsetenv, after which the pointer from getenv may no longer be valid.
    if (const char* old = std::getenv(name)) old_ = old;
    unsetenv(name);
  }
  ~StartupUnsetVar() {
    // If the variable was not set before, there is nothing to put back.
    if (old_) setenv(name_, old_->c_str(), 1);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The permission bits with the set-id and sticky bits, taken without following a symbolic link. A
// path that cannot be examined gives 0, which no expected mode equals, so a missing file fails the
// check.
unsigned StartupMode(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

// The rows of the settings tables, read the test's own way.
std::vector<std::string> StartupSettingsRows(const std::filesystem::path& file, const std::string& key) {
  // Opened read-only, so looking at the rows cannot itself change the file that is being compared.
  auto c = sorvex::db::Connection::openEncrypted(file, key, sorvex::db::OpenMode::ReadOnly);
  std::vector<std::string> rows;
  // Progversion is left out because the start writes it itself. Joining text to NULL gives NULL in
  // SQL, so ifnull turns a NULL into an empty text. Each query is sorted, which makes two readings
  // comparable as plain lists.
  for (const char* sql : {"SELECT Tag || '=' || ifnull(Info, '') FROM Algemeen WHERE Tag <> 'Progversion' ORDER BY 1",
                          "SELECT Key || '/' || Form || '=' || Value FROM Formdata ORDER BY 1",
                          "SELECT Code || '/' || Naam FROM Swap ORDER BY 1"}) {
    auto st = c.prepare(sql);
    while (st.step()) rows.push_back(st.getText(0));
  }
  return rows;
}

// Tells whether the key fits. The connection is closed again at once, and only a database error
// counts as a refusal; other exceptions fail the test.
bool StartupOpens(const std::filesystem::path& file, const std::string& key) {
  try {
    sorvex::db::Connection::openEncrypted(file, key, sorvex::db::OpenMode::ReadOnly);
    return true;
  } catch (const sorvex::db::Error&) {
    return false;
  }
}

// A settings file of an earlier version, made with the key that was built
// into every copy, is encrypted anew at the first start with the key this
// installation made for itself, keeping every row; from then on the old key
// opens nothing. The data folder and what is in it become the user's alone.
TEST(Startup, AnOldSettingsFileIsReKeyedWithTheInstallationsKey) {
  namespace fs = std::filesystem;
  TempDir dir;
  EnvVar xdg("XDG_DATA_HOME", (dir / "xdg").string());
  // A key in the environment would be used instead of the installation's own, and the key file
  // would never come into play.
  StartupUnsetVar noKey(sorvex::app::kSettingsKeyEnvironment);
  sorvex::test::SettingsFixture restore(false);  // the config folder is the fixture's too
  const auto oldData = DECLenFUNCTIES::fappDATA;
  const fs::path folder = dir / "xdg" / "Sorvex";
  const fs::path file = folder / "main.sqlite";
  // The folder, the settings file and a loose note get wider rights first (0755, 0644 and 0664),
  // so the narrowing checked below is a real change. chmod sets them exactly, whereas rights at
  // creation depend on the umask.
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  const std::string oldKey = sorvex::app::BuiltInSettingsKey();
  {
    RecordingNotifier quiet;
    // Called directly with the old key, this makes the file and its tables as they would stand
    // before the first start.
    ASSERT_TRUE(sorvex::app::PrepareSettingsDatabase(file, oldKey, quiet).opened);
    auto c = sorvex::db::Connection::openEncrypted(file, oldKey, sorvex::db::OpenMode::ReadWrite);
    // The doubled quote is SQL for a single one, so the stored value is /home/a'b. The row with
    // NULL reads back as "Leeg=".
    c.exec("INSERT INTO Algemeen VALUES ('ODS', 'true'), ('OpenFolder', '/home/a''b'), ('Leeg', NULL)");
    c.exec("INSERT INTO Formdata VALUES ('CSV', 'ADFF01', 'false')");
    c.exec("INSERT INTO Swap (Code, Naam) VALUES ('KLANT01', 'Klant BV')");
  }
  ::chmod(file.c_str(), 0644);
  sorvex::test::WriteFile(folder / "notities.txt", "x");
  ::chmod((folder / "notities.txt").c_str(), 0664);
  const auto before = StartupSettingsRows(file, oldKey);
  // Three rows in Algemeen, one in Formdata and one in Swap. Without this check two empty lists
  // would also compare as equal later on.
  ASSERT_EQ(before.size(), 5u);

  RecordingNotifier n;
  const auto s = sorvex::app::PrepareProgram(dir / "bin", n);
  EXPECT_TRUE(s.ok);
  EXPECT_FALSE(s.settingsDefaulted);
  EXPECT_TRUE(n.messages.empty()) << (n.messages.empty() ? "" : n.messages[0]);
  // The key file is made by the start under the fixture's config folder, not in the data folder
  // beside the database it opens.
  const fs::path keyFile = restore.folder() / "config" / "Sorvex" / "instellingen.sleutel";
  ASSERT_TRUE(fs::is_regular_file(keyFile));
  // The key is the first 18 characters of the file; what follows is not part of it. The database
  // is opened with the form UnstretchedKey makes of it, not with the bare text.
  const std::string key = sorvex::db::UnstretchedKey(sorvex::test::ReadFile(keyFile).substr(0, 18));
  EXPECT_EQ(DECLenFUNCTIES::sALGkey, key);
  EXPECT_FALSE(StartupOpens(file, oldKey));
  EXPECT_EQ(StartupSettingsRows(file, key), before);
  EXPECT_TRUE(DeclaratiesADF::bODS.load());
  // The note is narrowed too: in the program's own data folder everything counts as the user's
  // alone, unlike in a folder named by lokatie.ini.
  for (const auto& p : {keyFile, file, folder / "notities.txt"}) EXPECT_EQ(StartupMode(p), 0600u) << p;
  for (const auto& p : {keyFile.parent_path(), folder}) EXPECT_EQ(StartupMode(p), 0700u) << p;

  // The next start finds the file under its own key and changes nothing.
  RecordingNotifier again;
  // By now the key file exists, so this start has to read it; a newly made key would not open the
  // file and would give the defaults.
  EXPECT_FALSE(sorvex::app::PrepareProgram(dir / "bin", again).settingsDefaulted);
  EXPECT_TRUE(again.messages.empty());
  EXPECT_EQ(StartupSettingsRows(file, key), before);
  DeclaratiesADF::bODS = false;
  DECLenFUNCTIES::fappDATA = oldData;
}

// A settings file made by the previous version under the installation's
// key, which that version stretched, opens at the first start of this one
// and is encrypted anew under the key's hashed form, every row kept.
TEST(Startup, ASettingsFileUnderTheStretchedInstallationKeyIsReKeyed) {
  namespace fs = std::filesystem;
  TempDir dir;
  EnvVar xdg("XDG_DATA_HOME", (dir / "xdg").string());
  StartupUnsetVar noKey(sorvex::app::kSettingsKeyEnvironment);
  sorvex::test::SettingsFixture restore(false);
  const auto oldData = DECLenFUNCTIES::fappDATA;
  const fs::path folder = dir / "xdg" / "Sorvex";
  const fs::path file = folder / "main.sqlite";
  fs::create_directories(folder);
  // Eighteen characters, the length the start takes from a key file.
  const std::string plain = "Abcdefghij01234567";
  const fs::path keyFile = restore.folder() / "config" / "Sorvex" / "instellingen.sleutel";
  fs::create_directories(keyFile.parent_path());
  ::chmod(keyFile.parent_path().c_str(), 0700);
  // Written before the start, so the key is found and not made. The newline must not become part
  // of it.
  sorvex::test::WriteFile(keyFile, plain + "\n");
  ::chmod(keyFile.c_str(), 0600);
  {
    RecordingNotifier quiet;
    // The bare key is passed here, so the file begins under the stretched form that the start has
    // to replace.
    ASSERT_TRUE(sorvex::app::PrepareSettingsDatabase(file, plain, quiet).opened);
    auto c = sorvex::db::Connection::openEncrypted(file, plain, sorvex::db::OpenMode::ReadWrite);
    c.exec("INSERT INTO Algemeen VALUES ('ODS', 'true'), ('Leeg', NULL)");
    c.exec("INSERT INTO Swap (Code, Naam) VALUES ('KLANT01', 'Klant BV')");
  }
  const auto before = StartupSettingsRows(file, plain);
  // Two rows from Algemeen and one from Swap, so the comparison after re-keying has something to
  // compare.
  ASSERT_EQ(before.size(), 3u);

  RecordingNotifier n;
  const auto s = sorvex::app::PrepareProgram(dir / "bin", n);
  EXPECT_TRUE(s.ok);
  EXPECT_FALSE(s.settingsDefaulted);
  EXPECT_TRUE(n.messages.empty()) << (n.messages.empty() ? "" : n.messages[0]);
  const std::string hashed = sorvex::db::UnstretchedKey(plain);
  EXPECT_EQ(DECLenFUNCTIES::sALGkey, hashed);
  // The bare key no longer opens the file; only the hashed form does.
  EXPECT_FALSE(StartupOpens(file, plain));
  EXPECT_EQ(StartupSettingsRows(file, hashed), before);
  EXPECT_EQ(sorvex::test::ReadFile(keyFile), plain + "\n") << "the key file is the user's and stays as it was";
  // A tool that only reads finds the same form.
  EXPECT_EQ(sorvex::app::ExistingSettingsKey(file), hashed);
  DeclaratiesADF::bODS = false;
  DECLenFUNCTIES::fappDATA = oldData;
}

// Where the installation's key can be neither read nor made (a file stands
// where its folder should be), the start says so and runs on the defaults;
// no settings file is made under a key that others could know.
TEST(Startup, WithoutAnInstallationKeyNoSettingsFileIsMade) {
  namespace fs = std::filesystem;
  TempDir dir;
  EnvVar xdg("XDG_DATA_HOME", (dir / "xdg").string());
  StartupUnsetVar noKey(sorvex::app::kSettingsKeyEnvironment);
  sorvex::test::SettingsFixture restore(false);
  const auto oldData = DECLenFUNCTIES::fappDATA;
  // Only the parent is made. The name Sorvex inside it is taken by a plain file, so the key's
  // folder cannot be created.
  fs::create_directories(restore.folder() / "config");
  sorvex::test::WriteFile(restore.folder() / "config" / "Sorvex", "in de weg");
  RecordingNotifier n;
  const auto s = sorvex::app::PrepareProgram(dir / "bin", n);
  // Missing settings do not stop the program: ok stays true and settingsDefaulted tells the
  // difference.
  EXPECT_TRUE(s.ok);
  EXPECT_TRUE(s.settingsDefaulted);
  ASSERT_EQ(n.messages.size(), 1u);
  // The message names the key file, so the user can see which path is in the way.
  EXPECT_NE(n.messages[0].find((restore.folder() / "config" / "Sorvex" / "instellingen.sleutel").string()),
            std::string::npos)
      << n.messages[0];
  EXPECT_FALSE(fs::exists(dir / "xdg" / "Sorvex" / "main.sqlite"));
  // Storing a setting is a second chance for the file to be made, so its absence is checked again
  // afterwards.
  DECLenFUNCTIES::SetALGEMEEN("ODS", "true");
  EXPECT_FALSE(fs::exists(dir / "xdg" / "Sorvex" / "main.sqlite"));
  // The file in the way is the user's and may be neither removed nor overwritten to make room for
  // the key.
  EXPECT_EQ(sorvex::test::ReadFile(restore.folder() / "config" / "Sorvex"), "in de weg");
  // The tests that follow have their settings again.
  DECLenFUNCTIES::bSettingsUnavailable = false;
  DECLenFUNCTIES::fappDATA = oldData;
}

}  // namespace

// A folder named in lokatie.ini may be one the user keeps other files in:
// the program tightens the files it makes there (the databases, their
// journals, the lock, parked copies), never the user's own files nor the
// folder; a folder it makes itself is the user's alone.
TEST(Startup, InAFolderLokatieIniNamesOnlyTheProgramsOwnFilesAreTightened) {
  namespace fs = std::filesystem;
  TempDir dir;
  EnvVar xdg("XDG_DATA_HOME", (dir / "xdg").string());
  StartupUnsetVar noKey(sorvex::app::kSettingsKeyEnvironment);
  sorvex::test::SettingsFixture restore(false);
  const auto oldData = DECLenFUNCTIES::fappDATA;
  const fs::path shared = dir / "gedeeld";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 0755);
  // The rights a file is given before the start and those it must have after it; equal values mean
  // the program keeps off the file.
  struct File {
    const char* name;
    unsigned before, after;
  };
  const File files[] = {{"notities.txt", 0664, 0664},   {"begroting.ods", 0644, 0644}, {"data.sqlite", 0644, 0600},
                        {"data.sqlite-journal", 0644, 0600}, {"KLANT01.swap", 0644, 0600}, {"data.sqlite.bak", 0644, 0644}};
  for (const File& f : files) {
    // data.sqlite has to be empty, since SQLite takes an empty file for a new database but would
    // reject one holding "x".
    sorvex::test::WriteFile(shared / f.name, f.name == std::string("data.sqlite") ? "" : "x");
    ::chmod((shared / f.name).c_str(), f.before);
  }
  fs::remove(shared / "data.sqlite-journal");  // an empty journal would be played back: made after the start
  fs::create_directories(dir / "bin");
  // The program looks for lokatie.ini in its own folder, here bin, and the line names the shared
  // folder.
  sorvex::test::WriteFile(dir / "bin" / "lokatie.ini", shared.string() + "\n");
  RecordingNotifier n;
  ASSERT_TRUE(sorvex::app::PrepareProgram(dir / "bin", n).ok);
  EXPECT_EQ(DECLenFUNCTIES::fappDATA, shared);
  // The journal was removed above and need not exist now, so a listed file is checked only if it
  // is there.
  for (const File& f : files)
    if (fs::exists(shared / f.name)) EXPECT_EQ(StartupMode(shared / f.name), f.after) << f.name;
  // Not in the table because the start makes this file itself, and it must be private from the
  // beginning.
  EXPECT_EQ(StartupMode(shared / "main.sqlite"), 0600u);
  // The folder keeps 0755, where the default data folder would have been narrowed to 0700.
  EXPECT_EQ(StartupMode(shared), 0755u);
  // The decision rests on the name alone, as these files need not exist. Side files of the
  // databases count along with the databases themselves.
  for (const char* name : {"data.sqlite-wal", "main.sqlite-journal", "KLANT01.swap", ".sorvex-job.lock"})
    EXPECT_TRUE(sorvex::app::IsProgramFile(name)) << name;
  // Near misses: a suffix after .sqlite, a database with another name, and "swap" without a dot.
  // Matching loosely on any of these would change the rights of a user's file.
  for (const char* name : {"notities.txt", "data.sqlite.bak", "mijn.sqlite", "swap"})
    EXPECT_FALSE(sorvex::app::IsProgramFile(name)) << name;

  // A folder the program makes is for the user alone.
  const fs::path made = dir / "nieuw" / "data";
  sorvex::test::WriteFile(dir / "bin" / "lokatie.ini", made.string() + "\n");
  RecordingNotifier again;
  // The second start must follow the changed lokatie.ini and not hold on to the folder of the
  // first.
  ASSERT_TRUE(sorvex::app::PrepareProgram(dir / "bin", again).ok);
  EXPECT_EQ(StartupMode(made), 0700u);
  EXPECT_EQ(StartupMode(made / "main.sqlite"), 0600u);
  DECLenFUNCTIES::fappDATA = oldData;
}
