#include "jobs/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

#include "core/file_error_text.h"
#include "core/private_files.h"

namespace sorvex::jobs {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWindowKind = "venster";
constexpr const char* kJobKind = "taak";

// One flock per folder per process: flock conflicts between two open files
// of one process too, so the jobs of a window that holds its folder share
// the window's lock instead of taking a second one. The folder itself is
// locked as well: a lock file deleted or replaced under its holder must not
// let a second process in, and a holder checks before each job that the
// file at the path is still the one it locked.
struct Entry {
  int fd = -1;     // the lock file
  int dirFd = -1;  // the data folder; -1 where its file system has no such locks
  dev_t dev = 0;   // the lock file as it was locked
  ino_t ino = 0;
  int holds = 0;     // windows of this process
  bool job = false;  // a job of this process runs
  // The folder a linked working database lies in: no file of ours stays
  // there once the last claim is gone.
  bool removeFile = false;
};

// How a try to take the lock ended.
struct Taking {
  int fd = -1, dirFd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  int error = 0;            // errno of the failure
  bool notRegular = false;  // the lock path is a folder, a link, a pipe or a device
  bool folderBusy = false;  // another process has the folder itself locked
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

// A data folder made here is for the user alone; one that is there (the
// folder a linked working database lies in, say) is the user's to keep as
// it is.
void MakeMissingFolder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(folder, ec))) MakePrivateFolder(folder);
}

int FlockNow(int fd) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

// Opens the lock file and locks it without waiting. Only a regular file at
// the path is taken, and only when, once locked, it is still the file at
// the path (a holder may delete or replace it in between).
Taking TakeLockFile(const fs::path& folder) {
  Taking t;
  const fs::path file = DataFolderLockFile(folder);
  for (int tries = 0; tries < 8; ++tries) {
    struct stat at {};
    if (::lstat(file.c_str(), &at) == 0 && !S_ISREG(at.st_mode)) {
      t.notRegular = true;
      return t;
    }
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
      t.error = errno;
      t.notRegular = t.error == ELOOP || t.error == EISDIR;
      return t;
    }
    if (const int e = FlockNow(fd); e != 0) {
      ::close(fd);
      t.error = e;
      return t;
    }
    struct stat held {}, now {};
    if (::fstat(fd, &held) == 0 && ::lstat(file.c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
        held.st_dev == now.st_dev && held.st_ino == now.st_ino) {
      t.fd = fd;
      t.dev = held.st_dev;
      t.ino = held.st_ino;
      return t;
    }
    ::close(fd);
  }
  t.error = EBUSY;
  return t;
}

// The folder's lock first, then the file's; the folder is created when it
// is missing. keepFolder: when the file cannot be taken for any reason but
// another holder, the folder's lock is kept (dirFd) all the same.
Taking TakeLock(const fs::path& folder, bool keepFolder) {
  MakeMissingFolder(folder);
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    if (const int e = FlockNow(dirFd); e != 0) {
      ::close(dirFd);
      dirFd = -1;
      if (e == EWOULDBLOCK) {
        Taking t;
        t.error = e;
        t.folderBusy = true;
        return t;
      }
      // A file system without locks on folders: the file's lock alone.
    }
  }
  Taking t = TakeLockFile(folder);
  if (t.fd < 0 && dirFd >= 0 && !(keepFolder && t.error != EWOULDBLOCK && t.error != EBUSY))
    ::close(dirFd);
  else
    t.dirFd = dirFd;
  return t;
}

std::string LockProblem(const fs::path& folder, int error) {
  return "De gegevensmap " + folder.string() + " kan niet vergrendeld worden: " + FileErrorText(error);
}

std::string NotRegularProblem(const fs::path& folder) {
  return "De gegevensmap " + folder.string() + " kan niet vergrendeld worden: het vergrendelbestand " +
         DataFolderLockFile(folder).string() +
         " is geen gewoon bestand (een map, een koppeling of een apparaat). Zolang het er zo staat, wordt de "
         "werkdatabase niet gewijzigd; verwijder het en probeer het dan opnieuw.";
}

// The message for a try that did not get the lock.
std::string RefusalOf(const fs::path& folder, const Taking& t, bool job) {
  if (t.notRegular) return NotRegularProblem(folder);
  if (t.error != EWOULDBLOCK) return LockProblem(folder, t.error);
  // The holder's lock file gone, emptied or replaced: who holds the folder
  // is not known, only that it is held.
  if (t.folderBusy && ReadHolder(folder).kind.empty())
    return "De werkdatabase in de gegevensmap " + folder.string() +
           " is in gebruik door een ander Sorvex-programma. " +
           (job ? std::string("Deze opdracht zou die database vervangen of wijzigen en is niet uitgevoerd; er is "
                              "niets gewijzigd. Probeer het opnieuw als dat programma gesloten is.")
                : std::string("Twee programma's op één werkdatabase zouden elkaars gegevens vervangen; dit "
                              "venster wordt gesloten."));
  return job ? JobRefused(folder) : WindowRefused(folder);
}

std::string LostProblem(const fs::path& folder) {
  return "De vergrendeling van de gegevensmap " + folder.string() + " is verloren gegaan: het vergrendelbestand " +
         DataFolderLockFile(folder).string() +
         " is verwijderd of vervangen, zodat een ander programma de werkdatabase kan hebben gewijzigd. Deze "
         "opdracht is niet uitgevoerd; er is niets gewijzigd. Sluit Sorvex en start het opnieuw.";
}

// The folder of the file that `folder`/data.sqlite really is, when that is
// another folder (the working database is a link); empty otherwise.
fs::path LinkedDatabaseFolder(const fs::path& folder) {
  std::error_code ec;
  const fs::path real = fs::canonical(folder / "data.sqlite", ec);
  if (ec) return {};
  const fs::path own = fs::canonical(folder, ec);
  if (ec || real.parent_path() == own) return {};
  return real.parent_path();
}

// Checks that the lock file at the path is still the one this process
// locked; when it was deleted or replaced, takes the one now there if it is
// free. Empty when the entry holds the folder again; the registry mutex is
// held.
std::string Recheck(const fs::path& folder, Entry& e, bool& taken, const char* kind) {
  const fs::path file = DataFolderLockFile(folder);
  struct stat now {};
  // The folder moved away and another made under its name: the lock held is
  // on a folder that is no longer there.
  if (struct stat held {}; e.dirFd >= 0 && ::fstat(e.dirFd, &held) == 0 &&
                           (::stat(folder.c_str(), &now) != 0 || now.st_dev != held.st_dev ||
                            now.st_ino != held.st_ino))
    return "De gegevensmap " + folder.string() +
           " is verplaatst of vervangen terwijl dit programma haar vasthield, zodat een ander programma de "
           "werkdatabase kan hebben gewijzigd. Deze opdracht is niet uitgevoerd; er is niets gewijzigd. Sluit "
           "Sorvex en start het opnieuw.";
  if (::lstat(file.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == e.dev && now.st_ino == e.ino)
    return {};
  // Without the folder's own lock, a lock file deleted or replaced let
  // others in meanwhile: what this process shows may have been changed.
  if (e.dirFd < 0) return LostProblem(folder);
  const Taking t = TakeLockFile(folder);
  if (t.fd < 0) {
    taken = !t.notRegular && t.error == EWOULDBLOCK;
    return RefusalOf(folder, t, true);
  }
  if (e.fd >= 0) ::close(e.fd);
  e.fd = t.fd;
  e.dev = t.dev;
  e.ino = t.ino;
  WriteHolder(e.fd, kind);
  return {};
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
  // job starting meanwhile never locks a file that is being removed. In the
  // folder of a linked working database it goes, while the folder's own
  // lock still keeps every other process out, and only when it is the file
  // this process locked.
  if (e.removeFile && e.fd >= 0 && e.dirFd >= 0) {
    const fs::path file = DataFolderLockFile(key);
    struct stat now {};
    if (::lstat(file.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == e.dev && now.st_ino == e.ino)
      ::unlink(file.c_str());
  }
  if (e.fd >= 0) ::close(e.fd);
  if (e.dirFd >= 0) ::close(e.dirFd);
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

// The claim on the folder a linked working database really lies in; it
// does not follow a link further.
class DataFolderClaim::Linked : public DataFolderClaim {
 public:
  Linked(const fs::path& folder, Kind kind) : DataFolderClaim(folder, kind, false) {
    if (key_.empty()) return;
    std::lock_guard guard(RegistryMutex());
    if (const auto it = Registry().find(key_); it != Registry().end()) it->second.removeFile = true;
  }
};

DataFolderClaim::DataFolderClaim(const fs::path& dataFolder, Kind kind) : DataFolderClaim(dataFolder, kind, true) {}

DataFolderClaim::DataFolderClaim(const fs::path& dataFolder, Kind kind, bool followLink) : kind_(kind) {
  Take(dataFolder);
  if (!followLink || (!held_ && !folderOnly_)) return;
  // A working database that is a link to a file in another folder is held
  // in that folder too: a program on that folder would change it.
  const fs::path linked = LinkedDatabaseFolder(dataFolder);
  if (linked.empty() || KeyOf(linked) == key_) return;
  linked_ = std::make_unique<Linked>(linked, kind);
  if (linked_->held_) return;
  // A folder nobody can write (read-only samples): nothing there can change
  // the file, and this claim stands as it is.
  if (linked_->unwritable_) {
    linked_.reset();
    return;
  }
  if (linked_->folderOnly_) {
    // Kept, but no change while that folder's lock file cannot be taken.
    if (held_) problem_ = linked_->problem_;
    held_ = false;
    folderOnly_ = true;
    return;
  }
  problem_ = linked_->problem_;
  taken_ = linked_->taken_;
  unwritable_ = linked_->unwritable_;
  linked_.reset();
  Release();
  held_ = folderOnly_ = false;
}

void DataFolderClaim::Take(const fs::path& dataFolder) {
  if (dataFolder.empty()) {
    problem_ = "Er is geen gegevensmap voor de werkdatabase ingesteld.";
    return;
  }
  MakeMissingFolder(dataFolder);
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
    // Held only while the lock file at the path is the one locked.
    if (std::string problem = Recheck(dataFolder, e, taken_, e.holds > 0 ? holdKind : kJobKind);
        !problem.empty()) {
      problem_ = std::move(problem);
      return;
    }
    if (job) {
      e.job = true;
    } else {
      if (e.holds == 0) WriteHolder(e.fd, holdKind);
      ++e.holds;
    }
  } else {
    const Taking t = TakeLock(dataFolder, !job);
    if (t.fd < 0) {
      taken_ = !t.notRegular && (t.error == EWOULDBLOCK || t.error == EBUSY);
      unwritable_ = !t.notRegular && !taken_ && ::access(dataFolder.c_str(), W_OK) != 0;
      problem_ = RefusalOf(dataFolder, t, job);
      if (t.dirFd >= 0) {
        // A window keeps the folder while its lock file cannot be taken:
        // nobody else gets in, and its next job takes the file once it can.
        reg[key] = Entry{-1, t.dirFd, 0, 0, 1, false};
        key_ = key;
        folderOnly_ = true;
      }
      return;
    }
    WriteHolder(t.fd, job ? kJobKind : holdKind);
    Entry e{t.fd, t.dirFd, t.dev, t.ino, job ? 0 : 1, job};
    reg[key] = e;
  }
  key_ = key;
  held_ = true;
}

void DataFolderClaim::Release() {
  if (key_.empty()) return;
  std::lock_guard guard(RegistryMutex());
  if (const auto it = Registry().find(key_); it != Registry().end()) {
    Entry& e = it->second;
    if (kind_ == Kind::Job)
      e.job = false;
    else if (--e.holds == 0 && e.job && e.fd >= 0)
      WriteHolder(e.fd, kJobKind);
  }
  Settle(key_);
  key_.clear();
}

DataFolderClaim::~DataFolderClaim() {
  Release();
  linked_.reset();
}

bool DataFolderJobRunning(const fs::path& dataFolder) {
  if (dataFolder.empty()) return false;
  const std::string key = KeyOf(dataFolder);
  std::lock_guard guard(RegistryMutex());
  const auto it = Registry().find(key);
  return it != Registry().end() && it->second.job;
}

}  // namespace sorvex::jobs
