#pragma once
// Preparation of the settings database main.sqlite at every start: create
// the encrypted file when missing, add missing tables, repair old files.
#include <array>
#include <filesystem>
#include <string>

#include "core/user_notifier.h"

namespace sorvex::app {

struct SettingsTable {
  char mark;
  const char* name;
  const char* ddl;
};

// The eight tables of main.sqlite, in creation order.
const std::array<SettingsTable, 8>& SettingsTables();

struct SettingsPreparation {
  // The missing file could not be created: start-up must stop.
  bool creationFailed = false;
  // The file opened with the key and passed a quick check (false for a
  // wrong key, damage, or a folder in its place).
  bool opened = false;
  // "Progversion" as stored, "" when absent.
  std::string storedVersion;
};

// Prepares main.sqlite at file with the key; a creation failure is told
// through the notifier.
SettingsPreparation PrepareSettingsDatabase(const std::filesystem::path& file, const std::string& key,
                                            UserNotifier& notifier);
// Same for DECLenFUNCTIES::DBfolderALG and sALGkey with the process's notifier.
SettingsPreparation PrepareSettingsDatabase();

struct SettingsRekeying {
  // The file opened with `oldKey` only and now opens with the new key, its
  // content unchanged.
  bool rekeyed = false;
  // The file opens with `oldKey` only and could not be re-keyed (Dutch);
  // it is as it was, and opens with the old key still.
  std::string problem;
};

// A settings file that opens with `oldKey` and not with `key` is encrypted
// anew with `key` (no file, one that opens with `key` already, or one that
// opens with neither: nothing happens). Hold the data folder meanwhile.
SettingsRekeying RekeySettingsDatabase(const std::filesystem::path& file, const std::string& oldKey,
                                       const std::string& key);

// Whether a table of main.sqlite has the column (names compared ignoring
// case), on a connection of its own. No when the file cannot be opened with
// the key or the table does not exist; a failing read of the column list
// throws db::Error.
bool bBestaatKOLOMmain(const std::filesystem::path& file, const std::string& key, const std::string& table,
                       const std::string& column);
// Same for DECLenFUNCTIES::DBfolderALG and sALGkey.
bool bBestaatKOLOMmain(const std::string& table, const std::string& column);

}  // namespace sorvex::app
