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
  // Creates main.sqlite with its tables unless create is false. Without a
  // key, one in the form an installation's own key takes (not stretched, so
  // a test process does not spend a fifth of a second deriving it).
  explicit SettingsFixture(bool create = true, std::string key = {});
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
