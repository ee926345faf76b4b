/*
 * Builds the small fixed parts of a spreadsheet package as text and puts them into a ZIP archive
 * together with the content document, which may be a text in memory or a file on disk. For content
 * on disk, ScratchFile collects the bytes in a buffer and writes them to a temporary file that
 * lives as long as the object. A caller writes the content, calls Close, hands the path to
 * WritePackage, and lets the object go only after that. Failures in the scratch file surface as
 * PackageError with the path and the system's error text.
 */
#include "export/ods_package.h"

#include "core/file_error_text.h"
#include "core/staged_file.h"
#include "export/ods_content.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>


namespace sorvex::ods {

namespace fs = std::filesystem;

namespace {

// The root entry in ManifestText spells out this same media type, so the two must change together.
constexpr std::string_view kMime = "application/vnd.oasis.opendocument.spreadsheet";
// 262144 bytes: both the space reserved up front and the fill level that forces a write to disk.
constexpr std::size_t kScratchBuffer = 1 << 18;

// Puts CR LF between the items and none after the last, so each item of a list is one output line.
// Adjacent literals without a comma between them are one item; a comma added there would break the
// line inside a tag.
std::string joinLines(std::initializer_list<std::string> lines) {
  std::string out;
  bool first = true;
  for (const auto& l : lines) {
    if (!first) out += "\r\n";
    out += l;
    first = false;
  }
  return out;
}

}  // namespace

std::string MimetypeText() { return std::string(kMime); }

// The paths listed here must match the entry names WritePackage gives the archive; a part added
// there needs its line here too.
std::string ManifestText() {
  return joinLines({
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)",
      R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)",
      R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>)",
      R"(<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>)",
      R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)",
      R"(<manifest:file-entry manifest:full-path="meta.xml" manifest:media-type="text/xml"/>)",
      R"(<manifest:file-entry manifest:full-path="mimetype" manifest:media-type="text/plain"/>)",
      R"(<manifest:file-entry manifest:full-path="META-INF/manifest.xml" manifest:media-type="text/xml"/>)",
      "</manifest:manifest>",
  });
}

// Styles refer to each other by name: Default uses the number style N0, and the master page mp1
// uses the page layout pm1. Renaming one means renaming its reference.
std::string StylesText() {
  return joinLines({
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)",
      "<office:document-styles " + std::string(kDocumentNamespaces) + ">",
      "<office:font-face-decls>",
      R"(<style:font-face style:name="Calibri" svg:font-family="Calibri"/>)",
      "</office:font-face-decls>",
      "<office:styles>",
      R"(<number:number-style style:name="N0">)",
      R"(<number:number number:min-integer-digits="1"/>)",
      "</number:number-style>",
      R"(<style:style style:name="Default" style:family="table-cell" style:data-style-name="N0">)",
      R"(<style:table-cell-properties style:vertical-align="automatic" fo:background-color="transparent"/>)",
      R"(<style:text-properties fo:color="#000000" style:font-name="Calibri" style:font-name-asian="Calibri" )"
      R"(style:font-name-complex="Calibri" fo:font-size="11pt" style:font-size-asian="11pt" )"
      R"(style:font-size-complex="11pt"/>)",
      "</style:style>",
      "</office:styles>",
      "<office:automatic-styles>",
      R"(<style:page-layout style:name="pm1">)",
      R"(<style:page-layout-properties fo:margin-top="0.3in" fo:margin-bottom="0.3in" fo:margin-left="0.7in" )"
      R"(fo:margin-right="0.7in" style:table-centering="none" style:print="objects charts drawings"/>)",
      "<style:header-style>",
      R"(<style:header-footer-properties fo:min-height="0.45in" fo:margin-left="0.7in" fo:margin-right="0.7in" )"
      R"(fo:margin-bottom="0in"/>)",
      "</style:header-style>",
      "<style:footer-style>",
      R"(<style:header-footer-properties fo:min-height="0.45in" fo:margin-left="0.7in" fo:margin-right="0.7in" )"
      R"(fo:margin-top="0in"/>)",
      "</style:footer-style>",
      "</style:page-layout>",
      "</office:automatic-styles>",
      "<office:master-styles>",
      R"(<style:master-page style:name="mp1" style:page-layout-name="pm1">)",
      "<style:header/>",
      R"(<style:header-left style:display="false"/>)",
      "<style:footer/>",
      R"(<style:footer-left style:display="false"/>)",
      "</style:master-page>",
      "</office:master-styles>",
      "</office:document-styles>",
  });
}

// tm_year counts from 1900 and tm_mon from 0, hence the additions: a `now` of 0 gives
// 1970-01-01T00:00:00Z.
std::string MetaText(std::time_t now) {
  std::tm t{};
  gmtime_r(&now, &t);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  const std::string created = std::string("<meta:creation-date>") + stamp + "</meta:creation-date>";
  const std::string date = std::string("<dc:date>") + stamp + "</dc:date>";
  return joinLines({
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)",
      R"(<office:document-meta xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
      R"(xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" )"
      R"(xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.1">)",
      "<office:meta>",
      "<meta:generator>Sorvex</meta:generator>",
      "<meta:initial-creator>Sorvex</meta:initial-creator>",
      "<dc:creator>Sorvex</dc:creator>",
      created,
      date,
      "</office:meta>",
      "</office:document-meta>",
  });
}

void WritePackage(const fs::path& target, const Content& content) {
  using archive::Storage;
  archive::ZipWriter zip(target);
  const std::string mime = MimetypeText(), manifest = ManifestText(), meta = MetaText(std::time(nullptr)),
                    styles = StylesText();
  // First and uncompressed, so that a reader can recognise the file type from the plain bytes at
  // the start of the archive.
  zip.AddText("mimetype", mime, Storage::Stored);
  zip.AddFolder("META-INF");
  zip.AddText("META-INF/manifest.xml", manifest, Storage::Deflated);
  zip.AddText("meta.xml", meta, Storage::Deflated);
  zip.AddText("styles.xml", styles, Storage::Deflated);
  // Content has just two alternatives, so when this is not a text the std::get below is sure to
  // find a path. A file from ScratchFile must be closed by now, or its last buffered bytes would
  // be missing from the package.
  if (const auto* text = std::get_if<std::string_view>(&content))
    zip.AddText("content.xml", *text, Storage::Deflated);
  else
    zip.AddFile("content.xml", std::get<fs::path>(content), Storage::Deflated);
  zip.Commit();
}

ScratchFile::ScratchFile(const fs::path& folder) {
  // A temporary name that carries the process id: what a killed export
  // leaves is removed by the next write into the folder or the next start.
  fs::path name = StagingPathFor(folder / "content.xml");
  // O_EXCL makes the open fail on a name that already exists instead of writing into another
  // export's file.
  fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // Only a name already taken is worth another try, at most 100 times; any other error, such as a
  // missing folder, goes straight to the throw.
  for (int tries = 0; fd_ < 0 && errno == EEXIST && tries < 100; ++tries) {
    name = StagingPathFor(folder / "content.xml");
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd_ < 0) {
    // Kept at once, because building the message may change errno.
    const int e = errno;
    throw PackageError(e, name.string() + ": " + FileErrorText(e));
  }
  path_ = name;
  buffer_.reserve(kScratchBuffer);
}

// Closes the descriptor only if Close has not done so, and drops what is still buffered. The
// error_code form of remove keeps a failed removal from throwing out of a destructor.
ScratchFile::~ScratchFile() {
  if (fd_ >= 0) ::close(fd_);
  std::error_code ec;
  if (!path_.empty()) fs::remove(path_, ec);
}

void ScratchFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw PackageError(EBADF, path_.string() + ": gesloten");
  // With 200000 bytes waiting and 100000 arriving, the sum passes 262144, so the waiting bytes go
  // out first and the new ones start an empty buffer. This also means the assign below, for a
  // block larger than the whole buffer, replaces nothing unwritten.
  if (buffer_.size() + bytes.size() > kScratchBuffer) flush();
  if (bytes.size() > kScratchBuffer) {
    buffer_.assign(bytes);
    flush();
  } else {
    buffer_.append(bytes);
  }
}

// One write call may take only part of the bytes, so `done` moves on by what was accepted until
// all are out. A call interrupted by a signal is repeated; an empty buffer makes no call at all.
void ScratchFile::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      throw PackageError(e, path_.string() + ": " + FileErrorText(e));
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void ScratchFile::Close() {
  flush();
  const int fd = fd_;
  // Cleared before the close, so that the destructor does not close the same number again even if
  // the close fails. The path stays set, for reading the file and for its removal later.
  fd_ = -1;
  if (::close(fd) != 0) {
    const int e = errno;
    throw PackageError(e, path_.string() + ": " + FileErrorText(e));
  }
}

}  // namespace sorvex::ods
