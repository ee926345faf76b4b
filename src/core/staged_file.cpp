#include "core/staged_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace sorvex {

std::filesystem::path StagingPathFor(const std::filesystem::path& target) {
  return target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
}

StagedFile::StagedFile(std::filesystem::path target, std::size_t bufferSize)
    : target_(std::move(target)), staging_(StagingPathFor(target_)), capacity_(bufferSize ? bufferSize : 1) {
  fd_ = ::open(staging_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int e = errno;
    throw StagedFileError(e, std::strerror(e));
  }
  buffer_.resize(capacity_);
}

StagedFile::~StagedFile() { Discard(); }

void StagedFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!staging_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(staging_, ignored);
    staging_.clear();
  }
  used_ = 0;
}

void StagedFile::Fail(int errorNumber, const std::string& what) {
  Discard();
  throw StagedFileError(errorNumber, what);
}

void StagedFile::WriteAll(const char* data, std::size_t size) {
  if (fd_ < 0) throw StagedFileError(EBADF, std::strerror(EBADF));
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      Fail(e, std::strerror(e));
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
}

void StagedFile::Flush() {
  const std::size_t n = used_;
  used_ = 0;
  WriteAll(buffer_.data(), n);
}

void StagedFile::AppendSlow(std::string_view bytes) {
  Flush();
  if (bytes.size() >= capacity_) {
    WriteAll(bytes.data(), bytes.size());
    return;
  }
  bytes.copy(buffer_.data(), bytes.size());
  used_ = bytes.size();
}

void StagedFile::Commit() {
  Flush();
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    const int e = errno;
    Fail(e, std::strerror(e));
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int e = errno;
    Fail(e, std::strerror(e));
  }
  if (::rename(staging_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    Fail(e, std::strerror(e));
  }
  staging_.clear();
}

}  // namespace sorvex
