#include "app/settings_key.h"

#include <cstdlib>
#include <fstream>

#include "core/text.h"

namespace sorvex::app {

namespace {

// The one place the default lives: 18 letters and digits.
constexpr const char kDefaultSettingsKey[] = "Q7vKm2XpR9tLw4NzB6";

std::string valueFromConfig(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return {};
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = TrimView(line);
    if (l.empty() || l.front() == '#') continue;
    const auto eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    if (TrimView(l.substr(0, eq)) != kSettingsKeyConfigName) continue;
    return Trim(l.substr(eq + 1));
  }
  return {};
}

}  // namespace

std::filesystem::path SettingsConfigFile() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return base / "Sorvex" / "sorvex.conf";
}

std::string SettingsKeyFrom(const char* environmentValue, const std::filesystem::path& configFile) {
  if (environmentValue) {
    std::string v = Trim(environmentValue);
    if (!v.empty()) return v;
  }
  if (!configFile.empty()) {
    std::string v = valueFromConfig(configFile);
    if (!v.empty()) return v;
  }
  return kDefaultSettingsKey;
}

std::string SettingsKey() {
  return SettingsKeyFrom(std::getenv(kSettingsKeyEnvironment), SettingsConfigFile());
}

}  // namespace sorvex::app
