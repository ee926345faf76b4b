#include "jobs/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/file_error_text.h"

namespace sorvex::jobs {

std::filesystem::path DataFolderLockFile(const std::filesystem::path& dataFolder) {
  return dataFolder / ".sorvex-job.lock";
}

std::filesystem::path DataFolderOf(const std::filesystem::path& dataFile) {
  return dataFile.parent_path().empty() ? std::filesystem::path(".") : dataFile.parent_path();
}

DataFolderLock::DataFolderLock(const std::filesystem::path& dataFolder) {
  if (dataFolder.empty()) {
    problem_ = "Er is geen gegevensmap voor de werkdatabase ingesteld.";
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(dataFolder, ec);
  const auto file = DataFolderLockFile(dataFolder);
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    problem_ = "De gegevensmap " + dataFolder.string() + " kan niet vergrendeld worden: " + FileErrorText(errno);
    return;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int e = errno;
    ::close(fd);
    problem_ = e == EWOULDBLOCK
                   ? "Er loopt al een andere import of conversie met de gegevensmap " + dataFolder.string() +
                         ". Wacht tot die klaar is en probeer het dan opnieuw."
                   : "De gegevensmap " + dataFolder.string() + " kan niet vergrendeld worden: " + FileErrorText(e);
    return;
  }
  fd_ = fd;
}

DataFolderLock::~DataFolderLock() {
  // Closing the file releases the lock; the file itself stays, so that a
  // job starting meanwhile never locks a file that is being removed.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace sorvex::jobs
