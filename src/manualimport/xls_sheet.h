#pragma once
// The first sheet of an Excel 97-2003 workbook (.xls), read with freexl.
#include <filesystem>
#include <string>

#include "manualimport/sheet_cells.h"

namespace sorvex::manualimport {

// Empty on success; otherwise why the workbook could not be read (Dutch),
// and `out` is left empty.
std::string ReadXlsFirstSheet(const std::filesystem::path& file, SheetCells& out);

}  // namespace sorvex::manualimport
