#pragma once
// The first sheet of an Excel 97-2003 workbook (.xls): the Workbook stream
// of the compound file, read as BIFF8 records. Formula cells give the value
// the workbook stored with them (a number, a text, an empty text for a
// boolean or an error), as a spreadsheet program shows it.
#include <filesystem>
#include <string>
#include <vector>

#include "manualimport/sheet_cells.h"

namespace sorvex::manualimport {

// Empty on success; otherwise why the workbook could not be read (Dutch),
// and `out` is left empty. kSheetReadStopped when progress returned false.
std::string ReadXlsFirstSheet(const std::filesystem::path& file, SheetCells& out, const SheetLimits& limits = {},
                              const SheetProgress& progress = {});

// Every worksheet of the workbook, in its order (the first sheet first, as
// ReadXlsFirstSheet gives it), for a search of every cell.
std::string ReadXlsWorksheets(const std::filesystem::path& file, std::vector<SheetCells>& out,
                              const SheetLimits& limits = {});

}  // namespace sorvex::manualimport
