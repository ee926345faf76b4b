/*
 * Describes the accepted audit file type and tests file names against it. The extension text is
 * split and normalised on each match; the list of types is built once, on first use.
 */
#include "app/file_types.h"

#include "core/text.h"

namespace AuditfileFTgroup {

namespace {

FileType MakeAuditfile() {
  FileType t;
  t.Name = "text/ADF";
  // The third entry has no dot; it names the same kind of extension.
  t.Extensions = ".xaf;.adf;xaa";
  t.UniformTypeIdentifier = "com.varnokosoftware.sorvex-textADF";
  return t;
}

}  // namespace

std::vector<std::string> FileType::ExtensionList() const {
  std::vector<std::string> out;
  std::string_view rest = Extensions;
  while (!rest.empty()) {
    const auto semi = rest.find(';');
    // On the last entry semi is npos and substr takes all that is left, so no closing semicolon is
    // needed.
    std::string_view part = sorvex::TrimView(rest.substr(0, semi));
    while (!part.empty() && part.front() == '.') part.remove_prefix(1);
    if (!part.empty()) out.push_back(sorvex::ToLowerUtf8(part));
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return out;
}

bool FileType::Matches(const std::filesystem::path& file) const {
  std::string ext = file.extension().string();
  // extension() keeps its dot, so fewer than two characters means no extension or a bare dot, as
  // in "file.".
  if (ext.size() < 2) return false;
  ext.erase(0, 1);
  for (const auto& e : ExtensionList())
    if (sorvex::EqualsNoCase(ext, e)) return true;
  return false;
}

const std::vector<FileType>& pAllFileTypes() {
  static const std::vector<FileType> all{MakeAuditfile()};
  return all;
}

const FileType& Auditfile() { return pAllFileTypes().front(); }

std::string All() {
  std::string out;
  for (const auto& t : pAllFileTypes()) {
    if (!out.empty()) out += ';';
    out += t.Text();
  }
  return out;
}

}  // namespace AuditfileFTgroup
