#include "app/settings_key.h"

#include <gtest/gtest.h>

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
