#include "jobs/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

#include "core/file_error_text.h"

namespace sorvex::jobs {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWindowKind = "venster";
constexpr const char* kJobKind = "taak";

// One flock per folder per process: flock conflicts between two open files
// of one process too, so the jobs of a window that holds its folder share
// the window's lock instead of taking a second one.
struct Entry {
  int fd = -1;
  int holds = 0;     // windows of this process
  bool job = false;  // a job of this process runs
};

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, Entry>& Registry() {
  static std::map<std::string, Entry> r;
  return r;
}

std::string& HolderName() {
  static std::string name = "een ander Sorvex-programma";
  return name;
}

bool& HolderIsWindow() {
  static bool window = false;
  return window;
}

std::string KeyOf(const fs::path& folder) {
  std::error_code ec;
  fs::path p = fs::absolute(folder, ec);
  if (ec) p = folder;
  const fs::path canonical = fs::weakly_canonical(p, ec);
  std::string key = (ec ? p : canonical).lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

std::string BusyMessage(const fs::path& folder) {
  return "Er loopt al een andere import of conversie met de gegevensmap " + folder.string() +
         ". Wacht tot die klaar is en probeer het dan opnieuw.";
}

// The kind of hold and who holds it, as the holder wrote them; empty when
// the file says nothing (written by a program that does not say).
struct Holder {
  std::string kind, name;
};

Holder ReadHolder(const fs::path& folder) {
  Holder h;
  const int fd = ::open(DataFolderLockFile(folder).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return h;
  char buf[1024];
  ssize_t n;
  do {
    n = ::read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return h;
  const std::string text(buf, static_cast<std::size_t>(n));
  const auto first = text.find('\n');
  if (first == std::string::npos) return h;
  const auto second = text.find('\n', first + 1);
  if (second == std::string::npos) return h;
  h.kind = text.substr(0, first);
  h.name = text.substr(first + 1, second - first - 1);
  return h;
}

void WriteHolder(int fd, const char* kind) {
  const std::string text =
      std::string(kind) + "\n" + HolderName() + " (proces " + std::to_string(::getpid()) + ")\n";
  // Only a help for the message of a refused process: a failure here
  // leaves the lock itself as good.
  if (::ftruncate(fd, 0) != 0) return;
  [[maybe_unused]] const ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
}

// The message for a job refused because another process holds the folder.
std::string JobRefused(const fs::path& folder) {
  const Holder h = ReadHolder(folder);
  if (h.kind == kWindowKind)
    return "De werkdatabase in de gegevensmap " + folder.string() + " is in gebruik door " + h.name +
           ". Deze opdracht zou die database vervangen of wijzigen en is niet uitgevoerd; er is niets gewijzigd. "
           "Sluit dat venster en probeer het dan opnieuw.";
  if (h.kind == kJobKind)
    return "Er loopt al een andere import of conversie met de gegevensmap " + folder.string() + " (" + h.name +
           "). Wacht tot die klaar is en probeer het dan opnieuw.";
  return BusyMessage(folder);
}

std::string WindowRefused(const fs::path& folder) {
  const Holder h = ReadHolder(folder);
  const std::string who = h.name.empty() ? std::string("een ander Sorvex-programma") : h.name;
  if (h.kind == kJobKind)
    return "De gegevensmap " + folder.string() + " is in gebruik door " + who +
           ", die de werkdatabase vervangt of wijzigt. Dit venster wordt gesloten; start Sorvex opnieuw als dat "
           "klaar is.";
  return "De gegevensmap " + folder.string() + " is al in gebruik door " + who +
         ". Twee programma's op één werkdatabase zouden elkaars gegevens vervangen; dit venster wordt gesloten.";
}

// Opens the lock file and takes the lock without waiting: the descriptor,
// or -1 with errno's value in error.
int TakeLock(const fs::path& folder, int& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const int fd = ::open(DataFolderLockFile(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    error = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string LockProblem(const fs::path& folder, int error) {
  return "De gegevensmap " + folder.string() + " kan niet vergrendeld worden: " + FileErrorText(error);
}

// Drops what this process no longer needs of the entry; the registry mutex
// is held.
void Settle(const std::string& key) {
  auto& reg = Registry();
  const auto it = reg.find(key);
  if (it == reg.end()) return;
  Entry& e = it->second;
  if (e.holds > 0 || e.job) return;
  // Closing the file releases the lock; the file itself stays, so that a
  // job starting meanwhile never locks a file that is being removed.
  if (e.fd >= 0) ::close(e.fd);
  reg.erase(it);
}

}  // namespace

void SetDataFolderHolderName(const std::string& name, bool window) {
  std::lock_guard lock(RegistryMutex());
  HolderName() = name;
  HolderIsWindow() = window;
}

fs::path DataFolderLockFile(const fs::path& dataFolder) { return dataFolder / ".sorvex-job.lock"; }

fs::path DataFolderOf(const fs::path& dataFile) {
  return dataFile.parent_path().empty() ? fs::path(".") : dataFile.parent_path();
}

DataFolderClaim::DataFolderClaim(const fs::path& dataFolder, Kind kind) : kind_(kind) {
  if (dataFolder.empty()) {
    problem_ = "Er is geen gegevensmap voor de werkdatabase ingesteld.";
    return;
  }
  std::error_code ec;
  fs::create_directories(dataFolder, ec);
  const std::string key = KeyOf(dataFolder);
  const bool job = kind_ == Kind::Job;
  std::lock_guard guard(RegistryMutex());
  // A window's hold names the process as it was set up: a window, or a tool
  // that runs a while.
  const char* holdKind = HolderIsWindow() ? kWindowKind : kJobKind;
  auto& reg = Registry();
  if (const auto it = reg.find(key); it != reg.end()) {
    // This process has the lock already: a window's hold lets one job in.
    Entry& e = it->second;
    if (job && e.job) {
      problem_ = BusyMessage(dataFolder);
      taken_ = true;
      return;
    }
    if (job) {
      e.job = true;
    } else {
      if (e.holds == 0) WriteHolder(e.fd, holdKind);
      ++e.holds;
    }
  } else {
    int error = 0;
    const int fd = TakeLock(dataFolder, error);
    if (fd < 0) {
      taken_ = error == EWOULDBLOCK;
      if (!taken_)
        problem_ = LockProblem(dataFolder, error);
      else
        problem_ = job ? JobRefused(dataFolder) : WindowRefused(dataFolder);
      return;
    }
    WriteHolder(fd, job ? kJobKind : holdKind);
    reg[key] = job ? Entry{fd, 0, true} : Entry{fd, 1, false};
  }
  key_ = key;
  held_ = true;
}

DataFolderClaim::~DataFolderClaim() {
  if (!held_) return;
  std::lock_guard guard(RegistryMutex());
  if (const auto it = Registry().find(key_); it != Registry().end()) {
    Entry& e = it->second;
    if (kind_ == Kind::Job)
      e.job = false;
    else if (--e.holds == 0 && e.job)
      WriteHolder(e.fd, kJobKind);
  }
  Settle(key_);
}

bool DataFolderJobRunning(const fs::path& dataFolder) {
  if (dataFolder.empty()) return false;
  const std::string key = KeyOf(dataFolder);
  std::lock_guard guard(RegistryMutex());
  const auto it = Registry().find(key);
  return it != Registry().end() && it->second.job;
}

}  // namespace sorvex::jobs
