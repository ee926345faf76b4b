#pragma once
// A ZIP archive the program writes (OpenDocument packages, GDPdU archives):
// entries land in the order they are added, each stored or deflated as
// asked. The archive is built under a temporary name beside the target and
// renamed over it only by Commit(), so a failure never costs the user the
// file that was there; an archive dropped before Commit() leaves nothing.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

struct zip;

namespace sorvex::archive {

// Creating, filling or completing the archive (or a file that goes into it)
// failed; errorNumber is the system's error number where there is one.
class Error : public std::runtime_error {
 public:
  Error(int errorNumber, const std::string& message) : std::runtime_error(message), errorNumber_(errorNumber) {}
  int errorNumber() const { return errorNumber_; }

 private:
  int errorNumber_;
};

enum class Storage { Stored, Deflated };

class ZipWriter {
 public:
  // Throws Error when the temporary archive cannot be created.
  explicit ZipWriter(std::filesystem::path target);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // The bytes must stay alive until Commit().
  void AddText(const std::string& name, std::string_view bytes, Storage storage);
  void AddFolder(const std::string& name);
  // The file is read while the archive is completed.
  void AddFile(const std::string& name, const std::filesystem::path& file, Storage storage);
  // Completes the archive and puts it in place of the target.
  void Commit();

 private:
  [[noreturn]] void fail(const std::string& what);
  void setStorage(long long index, Storage storage, const std::string& name);
  std::filesystem::path target_;
  std::filesystem::path staging_;
  struct zip* z_ = nullptr;
};

}  // namespace sorvex::archive
