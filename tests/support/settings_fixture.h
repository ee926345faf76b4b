#pragma once
// Points the settings store at a fresh main.sqlite in a temporary folder and
// puts the previous settings file and key back afterwards. The user's
// config folder (where a start keeps the installation's key) is a folder of
// the fixture meanwhile, so no test writes into the real home.
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace sorvex::test {

class SettingsFixture {
 public:
  // Creates main.sqlite with its tables unless create is false.
  explicit SettingsFixture(bool create = true, std::string key = "TestKey0123456789A");
  ~SettingsFixture();
  SettingsFixture(const SettingsFixture&) = delete;
  SettingsFixture& operator=(const SettingsFixture&) = delete;

  const std::filesystem::path& folder() const { return dir_.path(); }
  std::filesystem::path file() const { return dir_ / "main.sqlite"; }
  const std::string& key() const { return key_; }

 private:
  TempDir dir_;
  std::string key_;
  std::filesystem::path oldFile_;
  std::string oldKey_;
  std::optional<std::string> oldConfigHome_;
};

}  // namespace sorvex::test
