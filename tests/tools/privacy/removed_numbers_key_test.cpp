// What the BSN removal remembers of the numbers it removed, looked at as
// someone would who has a copy of the data folder (the working database, a
// parked copy and main.sqlite) but not the installation's key, kept in the
// user's config folder: the settings do not open with the key every copy of
// older versions had, and no stored hash gives away a number tried against
// it. With the key at hand the same try does find the number, so the try
// itself is sound.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/data_corrections.h"
#include "app/settings_key.h"
#include "app/startup.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "database/table_sets.h"
#include "tools/parked_databases.h"
#include "tools/privacy/citizen_number_check.h"
#include "support/answering_notifier.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvex;

constexpr const char* kRemovedBsn = "999990007";

class RemovedKeyEnv {
 public:
  RemovedKeyEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~RemovedKeyEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string RemovedKeyLetters(const unsigned char* bytes) {
  std::string out;
  for (int i = 0; i < 16; ++i) {
    out += static_cast<char>('a' + (bytes[i] >> 4));
    out += static_cast<char>('a' + (bytes[i] & 15));
  }
  return out;
}

// The hash the number would have under the salt alone, and under a key.
std::string RemovedKeyPlain(const std::string& salt, const std::string& digits) {
  const std::string input = salt + digits;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(input.data(), input.size(), md, &size, EVP_sha256(), nullptr);
  return RemovedKeyLetters(md);
}

std::string RemovedKeyKeyed(const std::string& key, const std::string& salt, const std::string& digits) {
  const std::string input = salt + digits;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(input.data()),
       input.size(), md, &size);
  return RemovedKeyLetters(md);
}

std::vector<std::pair<std::string, std::string>> RemovedKeyHashes(const fs::path& file) {
  db::Connection c(file, db::OpenMode::ReadOnly);
  std::vector<std::pair<std::string, std::string>> out;
  auto st = c.prepare(std::string("SELECT zout, kenmerk FROM ") + tools::kRememberedCitizenNumbers);
  while (st.step()) out.emplace_back(st.getText(0), st.getText(1));
  return out;
}

TEST(RemovedNumbersKey, ACopyOfTheDataFolderAndTheSettingsGivesAwayNoRemovedNumber) {
  test::TempDir dir;
  RemovedKeyEnv data("XDG_DATA_HOME", (dir / "xdg").c_str());
  RemovedKeyEnv noKey(app::kSettingsKeyEnvironment, nullptr);
  test::SettingsFixture restore(false);  // the config folder is the fixture's
  const auto oldData = DECLenFUNCTIES::fappDATA;
  RecordingNotifier started;
  ASSERT_TRUE(app::PrepareProgram(dir / "bin", started).ok);
  ASSERT_TRUE(started.messages.empty());
  const fs::path folder = DECLenFUNCTIES::fappDATA;
  const fs::path working = folder / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(working, database::TableSetKind::Payroll), database::CreateOutcome::Complete);
  {
    db::Connection c(working, db::OpenMode::ReadWrite);
    c.exec(std::string("INSERT INTO werknemer (SofiNr, Persnr) VALUES ('") + kRemovedBsn + "', '1')");
    // A form the removal leaves: the run refuses and keeps what it looks for.
    c.exec("INSERT INTO VariabelDetailElement (Persnr, Waarde) VALUES ('1', 'BSN 999,990,007')");
  }
  {
    test::AnsweringNotifier user({true, false});
    EXPECT_EQ(app::RunDataCorrection(*app::FindDataCorrection("MIxasREMOVEbsn"), working, user),
              app::CorrectionOutcome::Failed);
  }
  // The user mends the field, and parks the cleaned database.
  {
    db::Connection c(working, db::OpenMode::ReadWrite);
    c.exec("UPDATE VariabelDetailElement SET Waarde = 'BSN'");
  }
  const auto parked = tools::Park(folder, "Bakkerij", "2024", "XAS", "2026-12-28");
  ASSERT_EQ(parked.end, tools::ParkEnd::Parked);

  // The copy: the data folder whole, without the config folder.
  const fs::path copy = dir / "kopie";
  fs::copy(folder, copy, fs::copy_options::recursive);
  std::vector<fs::path> databases = {copy / "data.sqlite", copy / (parked.code + ".swap")};
  for (const auto& e : fs::directory_iterator(copy)) {
    const std::string bytes = test::ReadFile(e.path());
    for (const char* form : {kRemovedBsn, "999,990,007"}) EXPECT_EQ(bytes.find(form), std::string::npos) << e.path();
  }
  // The settings do not open with the key of older versions, nor without one.
  const fs::path settings = copy / "main.sqlite";
  EXPECT_THROW(db::Connection::openEncrypted(settings, app::BuiltInSettingsKey(), db::OpenMode::ReadOnly),
               db::Error);
  EXPECT_THROW(db::Connection(settings, db::OpenMode::ReadOnly).queryInt("SELECT count(*) FROM sqlite_master"),
               db::Error);
  // Every number of a small set, the removed one among them, tried against
  // every stored hash under its salt alone: none matches.
  const std::vector<std::string> tried = {"123456782", kRemovedBsn, "111222333", "000000000", "999999990"};
  std::size_t hashes = 0;
  for (const auto& file : databases)
    for (const auto& [salt, hash] : RemovedKeyHashes(file)) {
      ++hashes;
      for (const auto& number : tried) EXPECT_NE(RemovedKeyPlain(salt, number), hash) << file << " " << number;
    }
  ASSERT_GE(hashes, 2u);  // the working database's and the parked copy's

  // With the installation's key the settings open, and their check key
  // finds the number among the tried ones: the hashes are only as safe as
  // that key, which the copy does not hold.
  const std::string plainKey =
      test::ReadFile(restore.folder() / "config" / "Sorvex" / "instellingen.sleutel").substr(0, 18);
  ASSERT_EQ(plainKey.size(), 18u);
  const std::string key = db::UnstretchedKey(plainKey);
  std::string checkKey;
  {
    auto c = db::Connection::openEncrypted(settings, key, db::OpenMode::ReadOnly);
    checkKey = c.queryText("SELECT Info FROM Algemeen WHERE Tag = 'BSNcontroleSleutel'").value_or("");
  }
  ASSERT_FALSE(checkKey.empty());
  for (const auto& file : databases) {
    int found = 0;
    for (const auto& [salt, hash] : RemovedKeyHashes(file))
      for (const auto& number : tried) found += RemovedKeyKeyed(checkKey, salt, number) == hash ? 1 : 0;
    EXPECT_EQ(found, 1) << file;
  }
  DECLenFUNCTIES::fappDATA = oldData;
}

}  // namespace
