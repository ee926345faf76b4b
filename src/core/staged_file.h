#pragma once
// An output file that appears under its name only when complete: bytes go,
// buffered, to a temporary file beside the target, and Commit() renames it
// over the target. A file dropped before Commit() (a failure, a cancel) is
// removed, so the target keeps what it held before.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

// A failure to create, write or finish the file, with the system's error
// number and text.
class StagedFileError : public std::runtime_error {
 public:
  StagedFileError(int errorNumber, const std::string& message)
      : std::runtime_error(message), errorNumber_(errorNumber) {}
  int errorNumber() const { return errorNumber_; }

 private:
  int errorNumber_;
};

// A new temporary name in the target's folder: hidden, short and of one
// length (the process id and a counter), whatever the target's name.
std::filesystem::path StagingPathFor(const std::filesystem::path& target);

// The process id in one of our temporary names (or in the journal, log or
// shared memory SQLite keeps beside one); nothing for any other name.
std::optional<long> StagingFileOwner(std::string_view fileName);

// Removes our temporary files (and scratch folders) in the target's folder
// that processes which no longer run left (a killed export); those of live
// processes, this one included, stay.
void RemoveStaleStagingFiles(const std::filesystem::path& target);

class StagedFile {
 public:
  // Creates the temporary file; throws StagedFileError when it can't, or when
  // the target is not a file that may be replaced: a folder, a device, a pipe,
  // or one of `inputs` (the files the writer reads), also through a link.
  explicit StagedFile(std::filesystem::path target, std::size_t bufferSize = 1 << 18);
  StagedFile(std::filesystem::path target, const std::vector<std::filesystem::path>& inputs,
             std::size_t bufferSize = 1 << 18);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  void Append(std::string_view bytes) {
    if (bytes.size() <= capacity_ - used_) {
      bytes.copy(buffer_.data() + used_, bytes.size());
      used_ += bytes.size();
    } else {
      AppendSlow(bytes);
    }
  }
  void Append(char c) {
    if (used_ == capacity_) Flush();
    buffer_[used_++] = c;
  }

  // Writes out, syncs and closes the file, then puts it under the target
  // name. Throws StagedFileError; the temporary file is gone either way.
  void Commit();
  // Drops the temporary file (also done by the destructor).
  void Discard();

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& stagingPath() const { return staging_; }
  std::uint64_t bytesWritten() const { return written_ + used_; }
  // Of those, the bytes the file holds (the rest still waits in the buffer);
  // after a failure, how far the file got.
  std::uint64_t bytesOnDisk() const { return written_; }

 private:
  void AppendSlow(std::string_view bytes);
  void Flush();
  void WriteAll(const char* data, std::size_t size);
  [[noreturn]] void Fail(int errorNumber, const std::string& what);
  void RefuseUnfitTarget();

  std::filesystem::path target_;
  std::filesystem::path staging_;
  std::vector<std::filesystem::path> inputs_;
  int fd_ = -1;
  std::string buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace sorvex
