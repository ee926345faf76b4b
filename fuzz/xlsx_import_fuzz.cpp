// Arbitrary parts of a workbook through the spreadsheet reader of the manual
// import. The input holds, separated by NUL bytes, the first sheet, the
// shared strings, the styles and the workbook part; they are packed with
// fixed relations into an .xlsx file, so the fuzzer works on the XML and not
// on the package's checksums. Checked: a read either fails with its reason
// or gives a table of whole rows in valid UTF-8.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "line_read_fuzz.h"
#include "xml_import_fuzz.h"

namespace {

using namespace sorvex;

constexpr std::string_view kPackageRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
constexpr std::string_view kWorkbookRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";
constexpr std::string_view kWorkbook =
    R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Blad1" sheetId="1" r:id="rId1"/></sheets></workbook>)";

bool Add(zip_t* z, const char* name, std::string_view bytes) {
  zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
  if (!s) return false;
  if (zip_file_add(z, name, s, ZIP_FL_OVERWRITE) < 0) {
    zip_source_free(s);
    return false;
  }
  return true;
}

bool WritePackage(const std::filesystem::path& file, const std::vector<std::string_view>& parts) {
  std::filesystem::remove(file);
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return false;
  const auto part = [&](std::size_t i, std::string_view fallback) { return i < parts.size() ? parts[i] : fallback; };
  const bool ok = Add(z, "_rels/.rels", kPackageRels) && Add(z, "xl/_rels/workbook.xml.rels", kWorkbookRels) &&
                  Add(z, "xl/worksheets/sheet1.xml", part(0, "")) &&
                  (parts.size() < 2 || Add(z, "xl/sharedStrings.xml", parts[1])) &&
                  (parts.size() < 3 || Add(z, "xl/styles.xml", parts[2])) && Add(z, "xl/workbook.xml", part(3, kWorkbook));
  if (!ok) {
    zip_discard(z);
    return false;
  }
  return zip_close(z) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t nul = bytes.find('\0', from);
    parts.push_back(bytes.substr(from, nul == std::string_view::npos ? std::string_view::npos : nul - from));
    if (nul == std::string_view::npos || parts.size() == 4) break;
    from = nul + 1;
  }
  static const std::filesystem::path file = [] {
    auto f = fuzzinput::InputFile("xlsx");
    f += ".xlsx";
    return f;
  }();
  if (!WritePackage(file, parts)) return 0;

  database::TaskControl control;
  const manualimport::LinePassResult pass = manualimport::ReadLineFiles({file}, false, control);
  fuzzinput::CheckLinePass(pass);
  return 0;
}
