#pragma once
// The first sheet of an Office Open XML workbook (.xlsx), read with libzip
// and expat: shared and inline strings, numbers (date-formatted ones as
// dates, 1900 and 1904 counts), booleans and errors (kept as empty text).
#include <filesystem>
#include <string>

#include "manualimport/sheet_cells.h"

namespace sorvex::manualimport {

// Empty on success; otherwise why the workbook could not be read (Dutch),
// and `out` is left empty; kSheetReadStopped when progress returned false.
// A number cell whose value is no finite number ("NaN", "INF") keeps its
// text. A formula cell without a value its writer calculated (none, an
// empty one, or any formula of a workbook that asks to be calculated on
// opening) is kept empty and goes to `out.unvalued`.
std::string ReadXlsxFirstSheet(const std::filesystem::path& file, SheetCells& out, const SheetLimits& limits = {},
                               const SheetProgress& progress = {});

}  // namespace sorvex::manualimport
