/*
 * Writes output through a buffer into a temporary file and moves it over the target at the end.
 * The constructor creates that file, checks the target and clears leftovers of dead processes;
 * appended bytes then pass through the buffer to WriteAll(), and Commit() flushes, syncs, closes,
 * checks again and renames. Errors after creation go through Fail(), which cleans up before it
 * throws. Two members carry the state: fd_ is -1 once closed, and staging_ is empty once there is
 * no temporary file left to remove.
 */
#include "core/staged_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/file_error_text.h"
#include "core/output_target.h"

namespace sorvex {

namespace {

// ".sorvex-" + 10 digits of the process id + "-" + 6 digits of a counter +
// ".tmp": short and of one length, so any legal target name can be staged.
constexpr std::string_view kStagingPrefix = ".sorvex-";
constexpr std::string_view kStagingSuffix = ".tmp";
constexpr std::size_t kPidDigits = 10;
constexpr std::size_t kCounterDigits = 6;
// 8 + 10 + 1 + 6 + 4 = 29 characters. StagingFileOwner() tests this exact length, so the format in
// StagingPathFor() must change together with these constants.
constexpr std::size_t kStagingNameSize =
    kStagingPrefix.size() + kPidDigits + 1 + kCounterDigits + kStagingSuffix.size();

// Atomic, so files staged at the same time in several threads get different numbers.
std::atomic<unsigned> stagingCounter{0};

bool AllDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// A process id that may still own its file: running, or not ours to signal.
bool ProcessMayRun(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

// For example, ".sorvex-0000012345-000007.tmp-wal" loses "-wal", then has the right 29 characters
// and gives 12345.
std::optional<long> StagingFileOwner(std::string_view name) {
  // A database copied under one of our names has SQLite's journal (and, in
  // WAL mode, its log and shared memory) beside it under the same name.
  for (std::string_view side : {"-journal", "-wal", "-shm"})
    if (name.size() == kStagingNameSize + side.size() && name.ends_with(side)) {
      name.remove_suffix(side.size());
      break;
    }
  if (name.size() != kStagingNameSize || !name.starts_with(kStagingPrefix) || !name.ends_with(kStagingSuffix))
    return std::nullopt;
  const std::string_view pid = name.substr(kStagingPrefix.size(), kPidDigits);
  const std::string_view counter = name.substr(kStagingPrefix.size() + kPidDigits + 1, kCounterDigits);
  if (name[kStagingPrefix.size() + kPidDigits] != '-' || !AllDigits(pid) || !AllDigits(counter)) return std::nullopt;
  return std::stol(std::string(pid));
}

std::filesystem::path StagingPathFor(const std::filesystem::path& target) {
  char name[64];
  // Zero padding keeps the length fixed, and the remainder keeps the counter at six digits: after
  // 999999 it starts again at 000000.
  std::snprintf(name, sizeof name, "%.*s%010ld-%06u%.*s", static_cast<int>(kStagingPrefix.size()),
                kStagingPrefix.data(), static_cast<long>(::getpid()), stagingCounter.fetch_add(1) % 1000000u,
                static_cast<int>(kStagingSuffix.size()), kStagingSuffix.data());
  return target.parent_path() / name;
}

void RemoveStaleStagingFiles(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  // A bare file name has an empty parent path, which cannot be listed, so the current folder
  // stands in.
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const auto owner = StagingFileOwner(it->path().filename().string());
    if (!owner) continue;
    const pid_t pid = static_cast<pid_t>(*owner);
    // kill() takes 0 and negative ids as process groups, so those are skipped before the probe.
    // Ten digits can also exceed a 32-bit pid_t: 4294967295 would become -1.
    if (pid <= 0 || pid == ::getpid() || ProcessMayRun(pid)) continue;
    std::error_code statusError;
    // Looks at the entry itself: a symbolic link is neither a folder nor a regular file here, so
    // it stays and its destination is not touched.
    const fs::file_status status = it->symlink_status(statusError);
    if (statusError) continue;
    std::error_code ignored;
    // A scratch folder of ours (the table files of an archive) goes whole.
    if (fs::is_directory(status))
      fs::remove_all(it->path(), ignored);
    else if (fs::is_regular_file(status))
      fs::remove(it->path(), ignored);
  }
}

StagedFile::StagedFile(std::filesystem::path target, std::size_t bufferSize)
    : StagedFile(std::move(target), {}, bufferSize) {}

// target_ must stay declared before staging_, which is computed from it. A buffer size of 0
// becomes 1, so that Append(char) has a free place after a flush.
StagedFile::StagedFile(std::filesystem::path target, const std::vector<std::filesystem::path>& inputs,
                       std::size_t bufferSize)
    : target_(std::move(target)),
      staging_(StagingPathFor(target_)),
      inputs_(inputs),
      capacity_(bufferSize ? bufferSize : 1) {
  // O_EXCL makes creation fail on an existing name, so another writer's file is not opened or
  // truncated.
  fd_ = ::open(staging_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // A name of an earlier process that had this one's id: take the next.
  for (int tries = 0; fd_ < 0 && errno == EEXIST && tries < 100; ++tries) {
    staging_ = StagingPathFor(target_);
    fd_ = ::open(staging_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (fd_ < 0) {
    const int e = errno;
    throw StagedFileError(e, FileErrorText(e));
  }
  // A constructor that throws gets no destructor call; the new file is removed here because Fail()
  // discards it first.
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

// Can be called repeatedly. written_ is kept, so bytesOnDisk() still tells how far a failed file
// got.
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

// Callers save errno before calling, because the clean-up in Discard() can overwrite it.
void StagedFile::Fail(int errorNumber, const std::string& what) {
  Discard();
  throw StagedFileError(errorNumber, what);
}

void StagedFile::WriteAll(const char* data, std::size_t size) {
  // Tested even for zero bytes, so a Commit() after an earlier Commit() or Discard() throws EBADF.
  if (fd_ < 0) throw StagedFileError(EBADF, FileErrorText(EBADF));
  while (size > 0) {
    // write() may take fewer bytes than offered; the loop goes on with the rest and counts what
    // was accepted.
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      Fail(e, FileErrorText(e));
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

// Reached when the bytes exceed the free space. Flushing first keeps the order: with 262000 of
// 262144 bytes used, appending 500 writes the 262000 and buffers the 500. Pieces of at least the
// whole capacity skip the buffer.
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
  // Syncing before the rename keeps the target name from pointing at data the disk does not have
  // yet. EINVAL and EROFS mean that the file cannot be synced at all, which is accepted.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    const int e = errno;
    Fail(e, FileErrorText(e));
  }
  const int fd = fd_;
  // Cleared before close(), so that Fail() does not close the same number again, which another
  // thread may have been given meanwhile.
  fd_ = -1;
  if (::close(fd) != 0) {
    const int e = errno;
    Fail(e, FileErrorText(e));
  }
  // The target may have changed while the file was written.
  RefuseUnfitTarget();
  // Both names are in one folder, so the rename replaces the target in a single step.
  if (::rename(staging_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    Fail(e, FileErrorText(e));
  }
  // Tells the destructor that there is nothing left to remove.
  staging_.clear();
}

}  // namespace sorvex
