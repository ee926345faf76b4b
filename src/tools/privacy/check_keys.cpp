/*
 * Supplies the secrets for keyed hashes and turns bytes into letters. SettingsCheckKey takes a
 * secret from the settings store, making one on first use, and turns to a key file of its own when
 * the settings cannot be read. That file's path must be set with SetOwnCheckKeyFile first; its
 * mutex guards the path, not the file's content. CheckKeyWithTag finds the key behind an earlier
 * hash by trying both sources.
 */
#include "tools/privacy/check_keys.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    // High half first: byte 0x4F becomes "ep" (4 is 'e', 15 is 'p'), so n bytes give 2n letters.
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

namespace {

std::mutex& OwnMutex() {
  static std::mutex m;
  return m;
}
std::filesystem::path& OwnFile() {
  static std::filesystem::path file;
  return file;
}

// The secret in the checks' own key file; empty when there is none.
std::string OwnSecret() {
  std::filesystem::path file;
  {
    const std::lock_guard<std::mutex> hold(OwnMutex());
    // Copied under the lock, so that the file is read without holding it.
    file = OwnFile();
  }
  if (file.empty()) return {};
  // O_NOFOLLOW makes the open fail on a symbolic link, which then counts as no key.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[256];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0) return {};
  std::string text(buffer, static_cast<std::size_t>(got));
  text = text.substr(0, text.find('\n'));
  // StartOwnCheckKey writes 64 letters and a newline, well within the buffer; a first line under
  // 32 characters counts as no key.
  return text.size() >= 32 ? text : std::string();
}

CheckKey OwnCheckKey(const std::string& setting, std::string_view who) {
  const std::string secret = OwnSecret();
  if (secret.empty()) return {};
  // One secret in the file, a key of its own for each check.
  const std::string key = KeyedLetters(secret, setting, who);
  // The tag is the first 12 letters (6 bytes) of a hash of a fixed word under the key: the same
  // key gives the same tag, without showing the key.
  return CheckKey{key, KeyedLetters(key, "sleutel", who).substr(0, 12)};
}

}  // namespace

void SetOwnCheckKeyFile(const std::filesystem::path& file) {
  const std::lock_guard<std::mutex> hold(OwnMutex());
  OwnFile() = file;
}

std::filesystem::path OwnCheckKeyFile() {
  const std::lock_guard<std::mutex> hold(OwnMutex());
  return OwnFile();
}

bool SettingsReadable() { return !DECLenFUNCTIES::bSettingsUnavailable.load(); }

bool HasOwnCheckKey() { return !OwnSecret().empty(); }

// The secret is written and synced under a temporary name and only then linked to its real one, so
// a reader never meets a half-written key.
std::string StartOwnCheckKey() {
  const std::filesystem::path file = OwnCheckKeyFile();
  if (file.empty()) return "Er is geen persoonlijke map om een nieuwe sleutel in te bewaren (HOME of XDG_CONFIG_HOME).";
  if (HasOwnCheckKey()) return {};
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  ::chmod(file.parent_path().c_str(), 0700);
  const std::string secret = RandomLetters(32, "Controlesleutel") + "\n";
  // Beside the target, because a hard link cannot cross file systems; the process id keeps two
  // processes apart.
  std::filesystem::path temp = file;
  temp += "." + std::to_string(::getpid()) + ".new";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return "De nieuwe sleutel kon niet worden bewaard (" + file.string() + ").";
  const bool written = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) &&
                       ::fsync(fd) == 0;
  ::close(fd);
  // Linked in place: never a second start's key over one already in use.
  const bool placed = written && (::link(temp.c_str(), file.c_str()) == 0 || errno == EEXIST);
  ::unlink(temp.c_str());
  // An existing file counts as placed, so reading it back decides whether it holds a usable key.
  if (!placed || !HasOwnCheckKey()) return "De nieuwe sleutel kon niet worden bewaard (" + file.string() + ").";
  return {};
}

CheckKey CheckKeyWithTag(const std::string& setting, std::string_view who, const std::string& tag) {
  if (const CheckKey current = SettingsCheckKey(setting, who); current.tag == tag) return current;
  // Still needed with readable settings: hashes made while they were unreadable carry this key's
  // tag.
  if (const CheckKey own = OwnCheckKey(setting, who); !own.tag.empty() && own.tag == tag) return own;
  return {};
}

CheckKey SettingsCheckKey(const std::string& setting, std::string_view who) {
  // Returns before the cache, so a key from the own file is never cached as the settings' key.
  if (!SettingsReadable()) return OwnCheckKey(setting, who);
  static std::mutex mutex;
  // Per setting: the settings file's stamp it was read under, and the key.
  static std::map<std::string, std::pair<std::string, CheckKey>> cached;
  // Held through reading and making, so two threads cannot each make a secret for one setting.
  const std::lock_guard<std::mutex> hold(mutex);
  const std::string source = DECLenFUNCTIES::SettingsFileStamp();
  auto& entry = cached[setting];
  // An empty key is never served from the cache; the next call tries again.
  if (!entry.second.key.empty() && source == entry.first) return entry.second;
  std::string key = DECLenFUNCTIES::sGetALGEMEEN(setting);
  if (key.empty()) {
    DECLenFUNCTIES::SetALGEMEEN(setting, RandomLetters(32, who));
    // Read back, so the key in use is the one the store returns; if that is empty, the caller gets
    // no key.
    key = DECLenFUNCTIES::sGetALGEMEEN(setting);
  }
  CheckKey found;
  if (!key.empty()) found = CheckKey{key, KeyedLetters(key, "sleutel", who).substr(0, 12)};
  // Taken again after a key was made: that write moved the file's time.
  entry = {DECLenFUNCTIES::SettingsFileStamp(), found};
  return found;
}

}  // namespace sorvex::tools
