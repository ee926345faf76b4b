#pragma once
// The first sheet of an Office Open XML workbook (.xlsx), read with libzip
// and expat: shared and inline strings, numbers (date-formatted ones as
// dates, 1900 and 1904 counts), booleans and errors (kept as empty text).
#include <cstdint>
#include <filesystem>
#include <string>

#include "manualimport/sheet_cells.h"

namespace sorvex::manualimport {

// Most bytes one part of the package may unpack to, and most cells of the
// sheet: a small package must not unpack into gigabytes.
struct XlsxLimits {
  std::uint64_t partBytes = std::uint64_t{1} << 30;
  std::size_t cells = 50'000'000;
};

// Empty on success; otherwise why the workbook could not be read (Dutch),
// and `out` is left empty. A number cell whose value is no finite number
// ("NaN", "INF") keeps its text.
std::string ReadXlsxFirstSheet(const std::filesystem::path& file, SheetCells& out, const XlsxLimits& limits = {});

}  // namespace sorvex::manualimport
