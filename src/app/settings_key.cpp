#include "app/settings_key.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "core/db.h"
#include "core/file_error_text.h"
#include "core/text.h"

namespace sorvex::app {

namespace fs = std::filesystem;

namespace {

// Kept only to open a settings file made before installations had a key
// of their own: every copy of those versions had this one.
constexpr const char kBuiltInSettingsKey[] = "Q7vKm2XpR9tLw4NzB6";
constexpr std::size_t kKeyLength = 18;

std::string valueFromConfig(const fs::path& file) {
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

fs::path ConfigFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return fs::path(xdg) / "Sorvex";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "Sorvex";
  return {};
}

std::string Unsaved(const fs::path& file, const std::string& why) {
  return "De sleutel van de instellingen kon niet worden gelezen of bewaard (" + file.string() + "): " + why +
         ". Sorvex gebruikt nu de standaardinstellingen en bewaart geen instellingen.";
}

// The key in the file: a regular file of this user, made private when it
// was not. Empty key and no problem when there is no file.
SettingsKeyChoice ReadKeyFile(const fs::path& file) {
  SettingsKeyChoice out;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) out.problem = Unsaved(file, errno == ELOOP ? "het is een koppeling" : FileErrorText(errno));
    return out;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    out.problem = Unsaved(file, "het is geen gewoon bestand");
    return out;
  }
  if ((st.st_mode & 077) != 0) (void)::fchmod(fd, 0600);
  char buffer[256];
  ssize_t got;
  do {
    got = ::read(fd, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  const int readError = errno;
  ::close(fd);
  if (got < 0) {
    out.problem = Unsaved(file, FileErrorText(readError));
    return out;
  }
  const std::string text(buffer, static_cast<std::size_t>(got));
  out.key = Trim(text.substr(0, text.find('\n')));
  out.installationKey = true;
  if (out.key.empty()) out.problem = Unsaved(file, "het bestand bevat geen sleutel");
  return out;
}

// The folder for the user alone; made when missing, tightened when not.
int PrivateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), st.st_mode & 0700) != 0) return errno;
  return 0;
}

// Writes a new key under a temporary name and links it in place: a start
// running at the same time either makes the file or reads the one that the
// other made, never half of one.
SettingsKeyChoice MakeKeyFile(const fs::path& file) {
  SettingsKeyChoice out;
  if (const int e = PrivateFolder(file.parent_path()); e != 0) {
    out.problem = Unsaved(file, FileErrorText(e));
    return out;
  }
  const std::string key = NewSettingsKey();
  if (key.empty()) {
    out.problem = Unsaved(file, "het systeem gaf geen willekeurige waarde");
    return out;
  }
  fs::path temp = file;
  temp += "." + std::to_string(::getpid()) + ".new";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    out.problem = Unsaved(file, FileErrorText(errno));
    return out;
  }
  const std::string line = key + "\n";
  int error = 0;
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    error = errno ? errno : EIO;
  else if (::fsync(fd) != 0)
    error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::link(temp.c_str(), file.c_str()) != 0) {
    error = errno;
    // A file system without hard links: a rename, when the name is still free.
    if ((error == EPERM || error == ENOTSUP || error == EOPNOTSUPP) && !fs::exists(fs::symlink_status(file))) {
      error = ::rename(temp.c_str(), file.c_str()) == 0 ? 0 : errno;
    }
  }
  ::unlink(temp.c_str());
  if (error != 0 && error != EEXIST) {
    out.problem = Unsaved(file, FileErrorText(error));
    return out;
  }
  if (const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  // Ours, or the one another start made first.
  return ReadKeyFile(file);
}

}  // namespace

fs::path SettingsConfigFile() {
  const fs::path folder = ConfigFolder();
  return folder.empty() ? fs::path() : folder / "sorvex.conf";
}

fs::path SettingsKeyFile() {
  const fs::path folder = ConfigFolder();
  return folder.empty() ? fs::path() : folder / "instellingen.sleutel";
}

std::string BuiltInSettingsKey() { return kBuiltInSettingsKey; }

std::string SettingsKeyFrom(const char* environmentValue, const fs::path& configFile) {
  if (environmentValue) {
    std::string v = Trim(environmentValue);
    if (!v.empty()) return v;
  }
  if (!configFile.empty()) {
    std::string v = valueFromConfig(configFile);
    if (!v.empty()) return v;
  }
  return kBuiltInSettingsKey;
}

std::string NewSettingsKey() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr unsigned kCount = sizeof kLetters - 1;  // 62
  // Bytes of 248 and above are dropped, so that every letter is as likely.
  constexpr unsigned kLimit = 256 - 256 % kCount;
  std::string key;
  unsigned char bytes[64];
  for (int rounds = 0; key.size() < kKeyLength && rounds < 8; ++rounds) {
    const ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      return {};
    }
    for (ssize_t i = 0; i < got && key.size() < kKeyLength; ++i)
      if (bytes[i] < kLimit) key += kLetters[bytes[i] % kCount];
  }
  return key.size() == kKeyLength ? key : std::string();
}

SettingsKeyChoice ChooseSettingsKey(const char* environmentValue, const fs::path& configFile,
                                    const fs::path& keyFile) {
  SettingsKeyChoice out;
  if (environmentValue) out.key = Trim(environmentValue);
  if (out.key.empty() && !configFile.empty()) out.key = valueFromConfig(configFile);
  if (!out.key.empty()) return out;
  if (keyFile.empty()) {
    out.problem = "De sleutel van de instellingen kan nergens worden bewaard: er is geen persoonlijke map (HOME of "
                  "XDG_CONFIG_HOME). Sorvex gebruikt nu de standaardinstellingen en bewaart geen instellingen.";
    return out;
  }
  SettingsKeyChoice found = ReadKeyFile(keyFile);
  if (!found.key.empty() || !found.problem.empty()) return found;
  return MakeKeyFile(keyFile);
}

std::string SettingsKeyInUse(const SettingsKeyChoice& choice) {
  return choice.installationKey && !choice.key.empty() ? db::UnstretchedKey(choice.key) : choice.key;
}

SettingsKeyChoice ChooseSettingsKey() {
  return ChooseSettingsKey(std::getenv(kSettingsKeyEnvironment), SettingsConfigFile(), SettingsKeyFile());
}

std::string ExistingSettingsKey(const fs::path& settingsFile) {
  const char* environment = std::getenv(kSettingsKeyEnvironment);
  const fs::path config = SettingsConfigFile();
  const std::string chosen = SettingsKeyFrom(environment, config);
  if (chosen != kBuiltInSettingsKey) return chosen;
  const fs::path file = SettingsKeyFile();
  if (!file.empty()) {
    SettingsKeyChoice found = ReadKeyFile(file);
    if (!found.key.empty()) {
      const std::string key = db::UnstretchedKey(found.key);
      // A settings file no start of this version has opened yet keeps the
      // earlier form until the next start re-keys it.
      std::error_code ec;
      if (!settingsFile.empty() && fs::is_regular_file(settingsFile, ec)) {
        try {
          db::Connection::openEncrypted(settingsFile, key, db::OpenMode::ReadOnly);
        } catch (const db::Error&) {
          return found.key;
        }
      }
      return key;
    }
  }
  return chosen;
}

}  // namespace sorvex::app
