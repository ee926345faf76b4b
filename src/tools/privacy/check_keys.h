// The secrets the privacy checks key their stored hashes with, kept in the
// encrypted settings database, and the letter form those hashes take.
#pragma once

#include <cstddef>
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
CheckKey SettingsCheckKey(const std::string& setting, std::string_view who);

}  // namespace sorvex::tools
