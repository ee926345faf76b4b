/*
 * Finds the home and documents folders from the environment and the XDG user-dirs file, returning
 * a folder only if it exists at that moment. DocumentsFolder needs HomeFolder first, both to
 * locate the file and to expand $HOME in it, and falls back to ~/Documents when the file gives no
 * usable folder.
 */
#include "core/user_folders.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "core/text.h"

namespace sorvex::platform {

namespace {

bool isFolder(const std::filesystem::path& p) {
  // With the error code overload a failed lookup gives false instead of an exception.
  std::error_code ec;
  return !p.empty() && std::filesystem::is_directory(p, ec);
}

// XDG_DOCUMENTS_DIR="$HOME/Documenten" from user-dirs.dirs.
std::optional<std::filesystem::path> documentsFromUserDirs(const std::filesystem::path& home) {
  std::filesystem::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    config = xdg;
  else
    config = home / ".config";
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = TrimView(line);
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
    if (l.substr(0, key.size()) != key) continue;
    std::string value(l.substr(key.size()));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // With home /home/x, "$HOME/Documenten" becomes /home/x/Documenten; 5 is the length of
    // "$HOME".
    if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
    // The first line with the key decides: a value that is not absolute gives none, and later
    // lines are not read.
    if (value.empty() || value.front() != '/') return std::nullopt;
    return std::filesystem::path(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> HomeFolder() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::nullopt;
  std::filesystem::path p(home);
  if (!isFolder(p)) return std::nullopt;
  return p;
}

std::optional<std::filesystem::path> DocumentsFolder() {
  auto home = HomeFolder();
  if (!home) return std::nullopt;
  if (auto d = documentsFromUserDirs(*home); d && isFolder(*d)) return d;
  if (auto d = *home / "Documents"; isFolder(d)) return d;
  return std::nullopt;
}

}  // namespace sorvex::platform
