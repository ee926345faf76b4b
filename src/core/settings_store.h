#pragma once
// Settings and remembered form values, one text row each in main.sqlite.
// Every call opens and closes its own connection: nothing is cached, so a
// read always returns what was last written.
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/db.h"

namespace DECLenFUNCTIES {

// Set for the run when main.sqlite could not be opened at start-up (wrong
// key, damaged file): the program goes on with default settings and never
// opens, and so never changes, that file.
inline std::atomic<bool> bSettingsUnavailable{false};

// A connection to main.sqlite (DBfolderALG with sALGkey), never creating the
// file. Throws sorvex::db::Error when there is no file, no key or a wrong key,
// or when the settings are unavailable for this run.
sorvex::db::Connection OpenSettingsDatabase();

// The value under the tag, or "" (missing, duplicate rows, or no database).
std::string sGetALGEMEEN(const std::string& tag);
// Stores the value under the tag; without a settings database it does nothing.
void SetALGEMEEN(const std::string& tag, const std::string& info);
std::string sGetFORM(const std::string& key, const std::string& form);
void SetFORM(const std::string& key, const std::string& form, const std::string& value);

// What a value kept from the settings database was read from: the path, the
// key and the file itself (device, inode, size, time), so another settings
// database put under the same name gives another text.
std::string SettingsFileStamp();

// Walks the version chain from the start version (changes no data).
void Updatebegeleider(const std::string& startVersion);
// The versions the walk moves to, in order, from start towards running.
std::vector<std::string> VersionWalk(const std::string& startVersion, const std::string& runningVersion);

// An existing folder to start the open and save dialogs in.
std::filesystem::path fSpecialFolder();

}  // namespace DECLenFUNCTIES
