/*
 * Makes folders and files with owner-only modes and strips group and other rights from those
 * already there. Both public tightening functions run TightenIn, which opens the folder once and
 * passes the chosen names to TightenFile relative to that descriptor. Tighten checks and changes
 * the mode through one open descriptor, so both act on the same file even if its name is reused
 * meanwhile. The making functions return errno; the tightening ones skip what they cannot open and
 * report nothing.
 */
#include "core/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sorvex {

namespace fs = std::filesystem;

namespace {

// Drops the group and other bits of what `fd` is, when this user owns it.
void Tighten(int fd) {
  struct stat st {};
  // The mask keeps the owner and special bits: 0644 becomes 0600 and 0755 becomes 0700.
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) == 0) return;
  (void)::fchmod(fd, st.st_mode & 07700);
}

void TightenFile(int folderFd, const char* name, bool followLink) {
  // The type is known only after the open, so O_NONBLOCK is needed: without it a pipe with no
  // writer would block here.
  const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) Tighten(fd);
  ::close(fd);
}

}  // namespace

int MakePrivateFolder(const fs::path& folder) {
  if (folder.empty()) return ENOENT;
  std::error_code ec;
  const fs::path parent = folder.parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  // EEXIST also covers a plain file under this name; the open with O_DIRECTORY below then fails
  // and its errno is returned.
  if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return errno;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  Tighten(fd);
  ::close(fd);
  return 0;
}

int CreatePrivateFile(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kPrivateFileMode);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

namespace {

void TightenIn(const fs::path& folder, const std::function<bool(const std::string&)>* ours, const fs::path& linkedName) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  if (!ours) Tighten(dir);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The linked name passes even when `ours` rejects it.
    if (ours && !(*ours)(name) && name != linkedName.string()) continue;
    std::error_code kind;
    const bool link = it->is_symlink(kind);
    if (link && (linkedName.empty() || name != linkedName.string())) continue;
    TightenFile(dir, name.c_str(), link);
  }
  ::close(dir);
}

}  // namespace

void TightenPrivateFolder(const fs::path& folder, const fs::path& linkedName) { TightenIn(folder, nullptr, linkedName); }

void TightenOwnFiles(const fs::path& folder, const std::function<bool(const std::string&)>& ours,
                     const fs::path& linkedName) {
  TightenIn(folder, &ours, linkedName);
}

}  // namespace sorvex
