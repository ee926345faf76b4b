// Arbitrary parts of a workbook through the spreadsheet reader of the manual
// import. The input holds, separated by NUL bytes, the first sheet, the
// shared strings, the styles and the workbook part; they are packed with
// fixed relations into an .xlsx file, so the fuzzer works on the XML and not
// on the package's checksums. Checked: a read either fails with its reason
// or gives a table of whole rows in valid UTF-8.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding.h"
#include "manualimport/line_readers.h"
#include "xml_import_fuzz.h"

namespace {

using namespace sorvex;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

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
  if (pass.end == database::TaskEnd::Failed) {
    if (pass.error.empty()) Finding("a failed read without its reason");
    return 0;
  }
  if (pass.end != database::TaskEnd::Completed) Finding("a read neither completed nor failed");
  const Dataset& table = pass.table;
  if (static_cast<std::int64_t>(table.sData.size()) != table.rowcount * table.colcount) Finding("rows of unequal length");
  for (std::int64_t r = 1; r <= table.rowcount; ++r)
    for (std::int64_t c = 1; c <= table.colcount; ++c)
      if (!IsValidUtf8(table.Cell(r, c))) Finding("a cell is not valid UTF-8");
  return 0;
}
