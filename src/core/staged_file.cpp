#include "core/staged_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/output_target.h"

namespace sorvex {

namespace {

std::string StagingPrefix(const std::filesystem::path& target) { return "." + target.filename().string() + "."; }
constexpr std::string_view kStagingSuffix = ".tmp";

// A process id that may still own its file: running, or not ours to signal.
bool ProcessMayRun(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::filesystem::path StagingPathFor(const std::filesystem::path& target) {
  return target.parent_path() / (StagingPrefix(target) + std::to_string(::getpid()) + std::string(kStagingSuffix));
}

void RemoveStaleStagingFiles(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  const std::string prefix = StagingPrefix(target);
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + kStagingSuffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        !name.ends_with(kStagingSuffix))
      continue;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - kStagingSuffix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid <= 0 || pid == ::getpid() || ProcessMayRun(pid)) continue;
    std::error_code statusError;
    if (!fs::is_regular_file(it->symlink_status(statusError)) || statusError) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

StagedFile::StagedFile(std::filesystem::path target, std::size_t bufferSize)
    : StagedFile(std::move(target), {}, bufferSize) {}

StagedFile::StagedFile(std::filesystem::path target, const std::vector<std::filesystem::path>& inputs,
                       std::size_t bufferSize)
    : target_(std::move(target)),
      staging_(StagingPathFor(target_)),
      inputs_(inputs),
      capacity_(bufferSize ? bufferSize : 1) {
  fd_ = ::open(staging_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int e = errno;
    throw StagedFileError(e, std::strerror(e));
  }
  RefuseUnfitTarget();
  RemoveStaleStagingFiles(target_);
  buffer_.resize(capacity_);
}

void StagedFile::RefuseUnfitTarget() {
  const std::string problem = OutputTargetProblem(target_, inputs_);
  if (problem.empty()) return;
  std::error_code ec;
  Fail(std::filesystem::is_directory(target_, ec) ? EISDIR : EEXIST, problem);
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
  // The target may have changed while the file was written.
  RefuseUnfitTarget();
  if (::rename(staging_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    Fail(e, std::strerror(e));
  }
  staging_.clear();
}

}  // namespace sorvex
