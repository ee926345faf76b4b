/*
 * Runs app::PrepareSettingsDatabase on files in a temporary folder and then looks at the result
 * through connections of its own. A test puts the file in some state (absent, incomplete, made
 * with another key), calls the function and compares the returned flags and version, the
 * notifier's messages and the tables found. Connections that set up a file sit in an inner block,
 * so they are closed before the function opens the same file. The last test is about the key
 * itself and goes to SQLCipher directly, so that the program's key code is not checked against
 * itself.
 */
#include "app/settings_database.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sqlite3.h>

#include "core/db.h"
#include "support/temp_dir.h"

using namespace sorvex;

namespace {

const std::string kKey = "TestKey0123456789A";

// Rowid order in sqlite_master follows the order in which the tables were made, so comparing the
// result also checks the order of creation.
std::vector<std::string> tablesInOrder(const std::filesystem::path& file) {
  auto c = db::Connection::openEncrypted(file, kKey);
  std::vector<std::string> out;
  auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
  while (st.step()) out.push_back(st.getText(0));
  return out;
}

// The order counts, since whole vectors are compared. A file that already has some of these tables
// keeps them in front and gets the missing ones after them in this order: with Swap present the
// result starts Swap, Algemeen, Filters.
const std::vector<std::string> kAllTables = {"Algemeen",     "Swap",     "Filters", "Zoektermen", "Zoekgroep",
                                             "Mappinggroep", "Mappings", "Formdata"};

}  // namespace

TEST(SettingsDatabase, NewFileGetsAllTablesEncrypted) {
  test::TempDir dir;
  RecordingNotifier n;
  auto r = app::PrepareSettingsDatabase(dir / "main.sqlite", kKey, n);
  EXPECT_FALSE(r.creationFailed);
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(r.storedVersion, "");
  EXPECT_TRUE(n.messages.empty());
  EXPECT_EQ(tablesInOrder(dir / "main.sqlite"), kAllTables);
  auto c = db::Connection::openEncrypted(dir / "main.sqlite", kKey);
  EXPECT_TRUE(c.columnExists("Swap", "Soort"));
  // SQLite keeps the text of the CREATE statement, so this comparison holds down to the absent
  // space after the comma.
  EXPECT_EQ(c.queryText("SELECT sql FROM sqlite_master WHERE name = 'Algemeen'").value_or(""),
            "CREATE TABLE Algemeen (Tag TEXT,Info TEXT)");
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Algemeen"), 0);
  // An unencrypted SQLite file starts with these 15 characters and a zero byte, so finding them
  // would mean the file was written in plain form.
  EXPECT_NE(test::ReadFile(dir / "main.sqlite").substr(0, 15), "SQLite format 3");
}

TEST(SettingsDatabase, CompletesAndRepairsExistingFiles) {
  struct Case {
    const char* what;
    std::string setup;  // run on a fresh encrypted file
    std::vector<std::string> tables;
    std::string check;  // a query answering 1 when the data was kept right
  };
  // In the second case SWAP and algemeen keep their spelling and count as present, so six tables
  // are added after Eigen. In the third the missing column is added to Swap and both old rows get
  // 'ONB' in it, which is why the check expects 2.
  const std::vector<Case> cases = {
      {"all present, rows kept",
       "CREATE TABLE Algemeen (Tag TEXT,Info TEXT); CREATE TABLE Swap (Code TEXT, Naam TEXT, Jaar TEXT, Datum "
       "TEXT, Soort TEXT); CREATE TABLE Filters (a); CREATE TABLE Zoektermen (a); CREATE TABLE Zoekgroep (a); "
       "CREATE TABLE Mappinggroep (a); CREATE TABLE Mappings (a); CREATE TABLE Formdata (a); "
       "INSERT INTO Filters VALUES ('x');",
       kAllTables, "SELECT count(*) = 1 FROM Filters"},
      {"names match without case, extra table kept",
       "CREATE TABLE SWAP (Code TEXT, Soort TEXT); CREATE TABLE algemeen (Tag TEXT, Info TEXT); "
       "CREATE TABLE Eigen (x); INSERT INTO Eigen VALUES (1);",
       {"SWAP", "algemeen", "Eigen", "Filters", "Zoektermen", "Zoekgroep", "Mappinggroep", "Mappings", "Formdata"},
       "SELECT count(*) = 1 FROM Eigen"},
      {"old Swap without Soort",
       "CREATE TABLE Swap (Code TEXT, Naam TEXT, Jaar TEXT, Datum TEXT); "
       "INSERT INTO Swap VALUES ('S1','a','2023','2024-01-01'), ('S2','b','2024','2024-02-01');",
       {"Swap", "Algemeen", "Filters", "Zoektermen", "Zoekgroep", "Mappinggroep", "Mappings", "Formdata"},
       "SELECT count(*) = 2 FROM Swap WHERE Soort = 'ONB'"},
  };
  for (const auto& k : cases) {
    test::TempDir dir;
    const auto file = dir / "main.sqlite";
    {
      auto c = db::Connection::openEncrypted(file, kKey);
      c.exec(k.setup);
    }
    RecordingNotifier n;
    auto r = app::PrepareSettingsDatabase(file, kKey, n);
    EXPECT_TRUE(r.opened) << k.what;
    EXPECT_EQ(tablesInOrder(file), k.tables) << k.what;
    auto c = db::Connection::openEncrypted(file, kKey);
    EXPECT_EQ(c.queryInt(k.check), 1) << k.what;
  }
}

TEST(SettingsDatabase, DroppedTableComesBackEmpty) {
  test::TempDir dir;
  const auto file = dir / "main.sqlite";
  RecordingNotifier n;
  app::PrepareSettingsDatabase(file, kKey, n);
  {
    auto c = db::Connection::openEncrypted(file, kKey);
    // The row marks Zoektermen as the original table: after the second call it must still be there
    // once, while Filters, made anew, has none.
    c.exec("INSERT INTO Zoektermen VALUES ('fraude', 'StandaardNL'); DROP TABLE Filters;");
  }
  app::PrepareSettingsDatabase(file, kKey, n);
  auto c = db::Connection::openEncrypted(file, kKey);
  EXPECT_TRUE(c.tableExists("Filters"));
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Filters"), 0);
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Zoektermen"), 1);
}

TEST(SettingsDatabase, HandsOnTheStoredVersion) {
  test::TempDir dir;
  const auto file = dir / "main.sqlite";
  {
    auto c = db::Connection::openEncrypted(file, kKey);
    // Both tags name the version when case is ignored, and the later row is the one expected.
    // Picking the greatest text would give 2.9, since '9' sorts after '1'.
    c.exec("CREATE TABLE Algemeen (Tag TEXT,Info TEXT);"
           "INSERT INTO Algemeen VALUES ('ODS','true'), ('Progversion','2.9'), ('PROGVERSION','2.14');");
  }
  RecordingNotifier n;
  EXPECT_EQ(app::PrepareSettingsDatabase(file, kKey, n).storedVersion, "2.14");
}

TEST(SettingsDatabase, WrongKeyTouchesNothing) {
  test::TempDir dir;
  const auto file = dir / "main.sqlite";
  {
    auto c = db::Connection::openEncrypted(file, kKey);
    // With the right key this file would be completed, as it lacks seven tables and the Soort
    // column. Unchanged bytes therefore show that no such work was started.
    c.exec("CREATE TABLE Swap (Code TEXT)");
  }
  const std::string bytes = test::ReadFile(file);
  RecordingNotifier n;
  auto r = app::PrepareSettingsDatabase(file, "OtherKey0123456789", n);
  // An existing file that does not open is told apart from one that could not be made: both flags
  // are false here, and the notifier stays silent.
  EXPECT_FALSE(r.creationFailed);
  EXPECT_FALSE(r.opened);
  EXPECT_TRUE(n.messages.empty());
  EXPECT_EQ(test::ReadFile(file), bytes);
}

TEST(SettingsDatabase, CreationFailureIsReported) {
  test::TempDir dir;
  RecordingNotifier n;
  // SQLite makes a missing file but not a missing folder, so creation has to fail here.
  auto r = app::PrepareSettingsDatabase(dir / "no such folder" / "main.sqlite", kKey, n);
  EXPECT_TRUE(r.creationFailed);
  EXPECT_FALSE(r.opened);
  ASSERT_EQ(n.messages.size(), 1u);
  EXPECT_EQ(n.messages[0].rfind("Fout met aanmaken database. Fout : ", 0), 0u) << n.messages[0];
  // The fixed opening is 35 characters long, so a longer message also gives the cause.
  EXPECT_GT(n.messages[0].size(), 35u);
}

// The hashed form of an installation's key is stored files' contract: the
// settings file opens with SQLCipher's raw key made of SHA-256 over the
// label and the key, computed here without the program's code, and with no
// stretched passphrase.
TEST(SettingsDatabase, AnUnstretchedKeyIsTheHashOfItsMaterialAsARawKey) {
  test::TempDir dir;
  const std::string material = "Abcdefghij01234567";
  RecordingNotifier n;
  ASSERT_TRUE(app::PrepareSettingsDatabase(dir / "main.sqlite", db::UnstretchedKey(material), n).opened);

  const std::string label = "Sorvex installation settings key\n" + material;
  unsigned char digest[32];
  unsigned int length = 0;
  ASSERT_EQ(EVP_Digest(label.data(), label.size(), digest, &length, EVP_sha256(), nullptr), 1);
  // SQLCipher takes a key written as x'...' with 64 hex digits as the 32 key bytes themselves.
  // Each digest byte gives two digits, high half first: 0xA7 becomes "A7".
  std::string raw = "x'";
  for (unsigned char b : digest) {
    static const char* hex = "0123456789ABCDEF";
    raw += hex[b >> 4];
    raw += hex[b & 15];
  }
  raw += "'";
  const auto opensWith = [&](const std::string& key) {
    sqlite3* h = nullptr;
    // sqlite3_key succeeds with a wrong key too, as it reads nothing from the file. The query on
    // sqlite_master is the first read that has to decrypt a page, and so the real test of the key.
    bool ok = sqlite3_open_v2((dir / "main.sqlite").c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_key(h, key.data(), static_cast<int>(key.size())) == SQLITE_OK &&
              sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
  };
  EXPECT_TRUE(opensWith(raw));
  EXPECT_FALSE(opensWith(material));
  EXPECT_FALSE(opensWith("x'" + std::string(64, '0') + "'"));
  // A passphrase a user sets is stretched as before: its file does not open
  // with the hash of it.
  ASSERT_TRUE(app::PrepareSettingsDatabase(dir / "hand.sqlite", material, n).opened);
  EXPECT_THROW(db::Connection::openEncrypted(dir / "hand.sqlite", db::UnstretchedKey(material), db::OpenMode::ReadOnly),
               db::Error);
  EXPECT_NO_THROW(db::Connection::openEncrypted(dir / "hand.sqlite", material, db::OpenMode::ReadOnly));
}
