#pragma once
// The key of the settings database main.sqlite. It is a setting like any
// other: an installation's own random key, kept outside the data folder,
// that the environment or the configuration file can replace. The key that
// used to be built into the program only opens a settings file made before
// installations had a key of their own; such a file is then re-keyed.
// Never print or log a key.
#include <filesystem>
#include <string>

namespace sorvex::app {

inline constexpr const char* kSettingsKeyEnvironment = "SORVEX_SETTINGS_KEY";
inline constexpr const char* kSettingsKeyConfigName = "settings_key";

// $XDG_CONFIG_HOME/Sorvex/sorvex.conf (or ~/.config/Sorvex/sorvex.conf):
// lines "name = value", "#" starts a comment line.
std::filesystem::path SettingsConfigFile();
// The installation's key, beside the configuration file: the user's config
// folder, never the data folder, so that a copy of the data folder does not
// carry it. Empty when neither XDG_CONFIG_HOME nor HOME is set.
std::filesystem::path SettingsKeyFile();

// The environment variable when it is set and not blank; otherwise the
// "settings_key" line of the configuration file; otherwise the key built
// into earlier versions (the one an old settings file was made with).
std::string SettingsKeyFrom(const char* environmentValue, const std::filesystem::path& configFile);
std::string BuiltInSettingsKey();

struct SettingsKeyChoice {
  std::string key;  // empty when none could be had: `problem` says why (Dutch)
  // The installation's own key (not one set by hand): a settings file that
  // does not open with it may still have the built-in one.
  bool installationKey = false;
  std::string problem;
};

// The environment, the configuration file, else the installation's key
// file (opened with SettingsKeyInUse); that file (mode 0600, in a folder 0700) is made with a new random
// key of 18 letters and digits when it is missing.
SettingsKeyChoice ChooseSettingsKey(const char* environmentValue, const std::filesystem::path& configFile,
                                    const std::filesystem::path& keyFile);
SettingsKeyChoice ChooseSettingsKey();
// What opens the settings: a key set by hand as it is; an installation's
// random key is hashed, not stretched (earlier versions stretched it, and
// a settings file they made is re-keyed at start).
std::string SettingsKeyInUse(const SettingsKeyChoice& choice);
// For a tool that only reads: the same key without making a key file; where
// there is none, the built-in key (no settings file of this user can have
// been made with an installation key then). Given the settings file, the
// form of the installation's key that opens it.
std::string ExistingSettingsKey(const std::filesystem::path& settingsFile = {});

// 18 letters and digits from the system's random source; empty when it
// gives none.
std::string NewSettingsKey();

}  // namespace sorvex::app
