// The secrets the privacy checks key their stored hashes with, kept in the
// encrypted settings database, and the letter form those hashes take.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvex::tools {

// Bytes as letters 'a'-'p', one per half byte: a stored hash holds no digit
// that a search for numbers could trip over.
std::string HalfByteLetters(std::string_view bytes);
// `bytes` random bytes as letters; `who` opens the message of a failure.
std::string RandomLetters(std::size_t bytes, std::string_view who);
// The first 16 bytes of HMAC-SHA256 of `input` under `key`, as letters.
std::string KeyedLetters(const std::string& key, const std::string& input, std::string_view who);

// A secret and its tag; the tag travels with a salt so that hashes made
// under another key are known as such.
struct CheckKey {
  std::string key, tag;
};

// The secret stored under `setting` (made on first use), read again when
// the settings file itself changed (another database under the same name).
// While the settings database cannot be read (its key file lost), the
// secret derived from the checks' own key file, once the user started one;
// none before.
CheckKey SettingsCheckKey(const std::string& setting, std::string_view who);

// The secret under `setting` whose tag is `tag`: the settings database's
// or the one of the checks' own key file; none when neither has it.
CheckKey CheckKeyWithTag(const std::string& setting, std::string_view who, const std::string& tag);

// Where the checks' own key file lies (beside the settings key, never in
// the data folder); set at start. Empty: there is none.
void SetOwnCheckKeyFile(const std::filesystem::path& file);
std::filesystem::path OwnCheckKeyFile();
// Whether the settings database can be read now.
bool SettingsReadable();
// Whether the checks' own key file holds a key.
bool HasOwnCheckKey();
// Makes the checks' own key file (0600, its folder 0700) with a new random
// secret; "" or why it could not be made (Dutch).
std::string StartOwnCheckKey();

}  // namespace sorvex::tools
