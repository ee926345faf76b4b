#include "tools/privacy/check_keys.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "core/module_state.h"
#include "core/settings_store.h"

namespace sorvex::tools {

std::string HalfByteLetters(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    out += static_cast<char>('a' + (b >> 4));
    out += static_cast<char>('a' + (b & 15));
  }
  return out;
}

std::string RandomLetters(std::size_t bytes, std::string_view who) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1)
    throw std::runtime_error(std::string(who) + ": geen willekeurige waarde beschikbaar");
  return HalfByteLetters(raw);
}

std::string KeyedLetters(const std::string& key, const std::string& input, std::string_view who) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(input.data()),
            input.size(), md.data(), &size))
    throw std::runtime_error(std::string(who) + ": hashfunctie niet beschikbaar");
  return HalfByteLetters(std::string_view(reinterpret_cast<const char*>(md.data()), 16));
}

CheckKey SettingsCheckKey(const std::string& setting, std::string_view who) {
  static std::mutex mutex;
  // Per setting: the settings file's stamp it was read under, and the key.
  static std::map<std::string, std::pair<std::string, CheckKey>> cached;
  const std::lock_guard<std::mutex> hold(mutex);
  const std::string source = DECLenFUNCTIES::SettingsFileStamp();
  auto& entry = cached[setting];
  if (!entry.second.key.empty() && source == entry.first) return entry.second;
  std::string key = DECLenFUNCTIES::sGetALGEMEEN(setting);
  if (key.empty()) {
    DECLenFUNCTIES::SetALGEMEEN(setting, RandomLetters(32, who));
    key = DECLenFUNCTIES::sGetALGEMEEN(setting);
  }
  CheckKey found;
  if (!key.empty()) found = CheckKey{key, KeyedLetters(key, "sleutel", who).substr(0, 12)};
  // Taken again after a key was made: that write moved the file's time.
  entry = {DECLenFUNCTIES::SettingsFileStamp(), found};
  return found;
}

}  // namespace sorvex::tools
