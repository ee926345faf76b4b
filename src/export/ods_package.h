#pragma once
// The OpenDocument spreadsheet package: a ZIP archive holding "mimetype"
// (first, stored), the folder META-INF with manifest.xml, meta.xml,
// styles.xml and content.xml (deflated), in that order. The archive is built
// under a temporary name beside the target and put in its place only when
// complete, so a failure never costs the user the file that was there.
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "export/zip_archive.h"

namespace sorvex::ods {

// Creating, writing or completing the package (or its content file) failed.
using PackageError = archive::Error;

// The fixed parts. Lines end in CR LF, the last line of each has no line end.
std::string MimetypeText();
std::string ManifestText();
std::string StylesText();
// `now` in UTC gives the creation time written twice.
std::string MetaText(std::time_t now);

// Writes the package to `target`. The content document is either a text or
// a complete file on disk (read, not removed).
using Content = std::variant<std::string_view, std::filesystem::path>;
void WritePackage(const std::filesystem::path& target, const Content& content);

// A private file for a content document too large to keep in memory: a
// temporary name of ours in `folder` (the target's, so no client data lands
// elsewhere), readable by its owner only, written through a buffer, and
// removed when the object goes, whatever happened.
class ScratchFile {
 public:
  explicit ScratchFile(const std::filesystem::path& folder);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  void Write(std::string_view bytes);
  // Writes out what is buffered and closes; throws PackageError.
  void Close();
  const std::filesystem::path& path() const { return path_; }

 private:
  void flush();
  std::filesystem::path path_;
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace sorvex::ods
