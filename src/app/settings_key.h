#pragma once
// The key of the settings database main.sqlite. It is a setting like any
// other: a built-in default that an installation can replace through the
// environment or a configuration file. Never print or log it.
#include <filesystem>
#include <string>

namespace sorvex::app {

inline constexpr const char* kSettingsKeyEnvironment = "SORVEX_SETTINGS_KEY";
inline constexpr const char* kSettingsKeyConfigName = "settings_key";

// $XDG_CONFIG_HOME/Sorvex/sorvex.conf (or ~/.config/Sorvex/sorvex.conf):
// lines "name = value", "#" starts a comment line.
std::filesystem::path SettingsConfigFile();

// The environment variable when it is set and not blank; otherwise the
// "settings_key" line of the configuration file; otherwise the default.
std::string SettingsKey();

// Same rule with the sources given (environment value may be null).
std::string SettingsKeyFrom(const char* environmentValue, const std::filesystem::path& configFile);

}  // namespace sorvex::app
