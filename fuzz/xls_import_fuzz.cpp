// An arbitrary Excel 97-2003 workbook (compound file with a BIFF8 Workbook
// stream) through the spreadsheet reader of the manual import, with small
// limits so a damaged size field cannot make the run slow. Checked: a read
// either fails with its reason or gives whole rows in valid UTF-8, and never
// more cells than the limit allows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/encoding.h"
#include "manualimport/xls_sheet.h"
#include "line_read_fuzz.h"
#include "xml_import_fuzz.h"

namespace {

using namespace sorvex;
using fuzzinput::Finding;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = [] {
    auto f = fuzzinput::InputFile("xls");
    f += ".xls";
    return f;
  }();
  if (!fuzzinput::WriteFile(file, data, size)) return 0;

  // The reader itself, with limits a mutant can reach.
  manualimport::SheetLimits limits;
  limits.cells = 20'000;
  limits.cellBytes = 4096;
  limits.sharedStrings = 20'000;
  limits.sharedBytes = 1 << 20;
  limits.memoryBytes = 32 << 20;
  limits.unpackedBytes = 16 << 20;
  manualimport::SheetCells sheet;
  const std::string why = manualimport::ReadXlsFirstSheet(file, sheet, limits);
  if (!why.empty()) {
    if (!sheet.empty()) Finding("a failed read that kept cells");
  } else {
    if (sheet.size() > limits.cells) Finding("more cells than the limit");
    if (!IsValidUtf8(sheet.sheetName)) Finding("a sheet name that is not valid UTF-8");
    for (std::size_t i = 0; i < sheet.size(); ++i) {
      if (!IsValidUtf8(sheet.texts[i])) Finding("a cell that is not valid UTF-8");
      if (sheet.texts[i].size() > limits.cellBytes) Finding("a cell longer than the limit");
    }
  }

  // And through the line reader, as the import window reads it.
  database::TaskControl control;
  manualimport::LineReadOptions options;
  options.limits = limits;
  const manualimport::LinePassResult pass = manualimport::ReadLineFiles({file}, false, control, options);
  fuzzinput::CheckLinePass(pass);
  return 0;
}
