#include "app/settings_key.h"

#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "app/settings_database.h"
#include "core/db.h"
#include "core/user_notifier.h"
#include "support/program_run.h"
#include "support/small_audit_file.h"
#include "support/temp_dir.h"

using namespace sorvex;

TEST(SettingsKey, EnvironmentThenConfigurationThenDefault) {
  test::TempDir dir;
  const auto conf = dir / "sorvex.conf";
  const std::string fallback = app::SettingsKeyFrom(nullptr, {});
  EXPECT_EQ(fallback.size(), 18u);
  for (char c : fallback) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));

  struct Case { const char* env; const char* config; std::string want; };
  const std::vector<Case> cases = {
      {"EnvKey", "settings_key = FileKey\n", "EnvKey"},
      {"  ", "settings_key = FileKey\n", "FileKey"},
      {nullptr, "# comment\nother = x\n  settings_key=FileKey2  \n", "FileKey2"},
      {nullptr, "settings_key =\n", fallback},
      {nullptr, "nothing here", fallback},
      {nullptr, nullptr, fallback},
  };
  for (const auto& k : cases) {
    std::filesystem::remove(conf);
    if (k.config) test::WriteFile(conf, k.config);
    EXPECT_EQ(app::SettingsKeyFrom(k.env, conf), k.want) << (k.config ? k.config : "(no file)");
  }
}

TEST(SettingsKey, ConfigurationFileFollowsXdg) {
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "/tmp/xdg-conf", 1);
  EXPECT_EQ(app::SettingsConfigFile(), std::filesystem::path("/tmp/xdg-conf/Sorvex/sorvex.conf"));
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/tmp/somebody", 1);
  EXPECT_EQ(app::SettingsConfigFile(), std::filesystem::path("/tmp/somebody/.config/Sorvex/sorvex.conf"));
  setenv("HOME", oldHome.c_str(), 1);
}

namespace {

unsigned KeyStoreMode(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

bool KeyStoreOpens(const std::filesystem::path& file, const std::string& key) {
  try {
    sorvex::db::Connection::openEncrypted(file, key, sorvex::db::OpenMode::ReadOnly);
    return true;
  } catch (const sorvex::db::Error&) {
    return false;
  }
}

}  // namespace

// Each installation makes a random key of its own at its first start, keeps
// it for itself alone and finds the same one at every later start; a
// settings file made with one key opens with no other, nor with the key
// that used to be built in.
TEST(SettingsKey, EachInstallationHasItsOwnKey) {
  test::TempDir dir;
  const auto fileA = dir / "a" / "Sorvex" / "instellingen.sleutel";
  const auto fileB = dir / "b" / "Sorvex" / "instellingen.sleutel";
  const app::SettingsKeyChoice a = app::ChooseSettingsKey(nullptr, {}, fileA);
  const app::SettingsKeyChoice b = app::ChooseSettingsKey(nullptr, {}, fileB);
  for (const auto* k : {&a, &b}) {
    EXPECT_TRUE(k->problem.empty()) << k->problem;
    EXPECT_TRUE(k->installationKey);
    ASSERT_EQ(k->key.size(), 18u);
    for (char c : k->key) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
    EXPECT_NE(k->key, app::BuiltInSettingsKey());
  }
  EXPECT_NE(a.key, b.key);
  EXPECT_EQ(KeyStoreMode(fileA), 0600u);
  EXPECT_EQ(KeyStoreMode(fileA.parent_path()), 0700u);
  EXPECT_EQ(test::ReadFile(fileA), a.key + "\n");
  // A later start reads it, and makes a file opened by others private again.
  ::chmod(fileA.c_str(), 0644);
  EXPECT_EQ(app::ChooseSettingsKey(nullptr, {}, fileA).key, a.key);
  EXPECT_EQ(KeyStoreMode(fileA), 0600u);

  const auto settings = dir / "main.sqlite";
  RecordingNotifier quiet;
  ASSERT_TRUE(app::PrepareSettingsDatabase(settings, a.key, quiet).opened);
  EXPECT_TRUE(KeyStoreOpens(settings, a.key));
  EXPECT_FALSE(KeyStoreOpens(settings, b.key));
  EXPECT_FALSE(KeyStoreOpens(settings, app::BuiltInSettingsKey()));

  // A key set by hand is used as it is, and no key file is made for it.
  const auto fileC = dir / "c" / "Sorvex" / "instellingen.sleutel";
  EXPECT_EQ(app::ChooseSettingsKey("HandKey0123456789A", {}, fileC).key, "HandKey0123456789A");
  EXPECT_FALSE(app::ChooseSettingsKey("HandKey0123456789A", {}, fileC).installationKey);
  EXPECT_FALSE(std::filesystem::exists(fileC.parent_path()));
}

// What stands in the way of a key file is named, never replaced by a key
// that others know: an empty file, a folder, a link.
TEST(SettingsKey, AnUnusableKeyFileIsNamed) {
  test::TempDir dir;
  const auto file = dir / "Sorvex" / "instellingen.sleutel";
  struct KeyFileCase {
    const char* name;
    std::function<void()> make;
  };
  const std::vector<KeyFileCase> cases = {
      {"empty", [&] { test::WriteFile(file, "\n"); }},
      {"folder", [&] { std::filesystem::create_directories(file); }},
      {"link", [&] {
         test::WriteFile(dir / "elders", "Sleutel0123456789A\n");
         std::filesystem::create_symlink(dir / "elders", file);
       }},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir / "Sorvex");
    std::filesystem::create_directories(dir / "Sorvex");
    c.make();
    const app::SettingsKeyChoice k = app::ChooseSettingsKey(nullptr, {}, file);
    EXPECT_TRUE(k.key.empty()) << c.name;
    EXPECT_NE(k.problem.find(file.string()), std::string::npos) << c.name << ": " << k.problem;
  }
}

// Two installations, each started as a user starts the program (its own
// home and config folder): each made a key of its own, and the settings
// file of the one opens neither with the other's key nor with the key that
// used to be built in.
TEST(SettingsKey, TwoInstallationsStartedAsUsersHaveKeysOfTheirOwn) {
  test::TempDir dir;
  std::vector<std::string> keys;
  for (const char* home : {"een", "twee"}) {
    const auto at = dir / home;
    std::filesystem::create_directories(at);
    test::WriteFile(at / "in.xaf", test::SmallXaf32("Proef BV"));
    ASSERT_EQ(test::RunProgram(at, "in.xaf -e CSV00 -o uit.csv"), 0) << test::ReadFile(at / "err.txt");
    const auto keyFile = at / "config" / "Sorvex" / "instellingen.sleutel";
    EXPECT_EQ(KeyStoreMode(keyFile), 0600u);
    keys.push_back(sorvex::db::UnstretchedKey(test::ReadFile(keyFile).substr(0, 18)));
  }
  EXPECT_NE(keys[0], keys[1]);
  const auto first = dir / "een" / "xdg" / "Sorvex" / "main.sqlite";
  EXPECT_TRUE(KeyStoreOpens(first, keys[0]));
  EXPECT_FALSE(KeyStoreOpens(first, keys[1]));
  EXPECT_FALSE(KeyStoreOpens(first, app::BuiltInSettingsKey()));
}
