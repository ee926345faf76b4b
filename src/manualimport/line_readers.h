#pragma once
// The line readers of the manual import: the files of one pass become the
// row table, each file read by the reader of its own kind (".csv", ".xls",
// ".xlsx", letter case ignored). A file that cannot be read stops the pass
// with a message naming the file and why, and no row of the pass is kept.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/dataset.h"
#include "database/task_control.h"
#include "manualimport/line_table.h"
#include "manualimport/sheet_cells.h"

namespace sorvex::manualimport {

enum class LineFileKind { Csv, Xls, Xlsx, Other };

// The kind by the ending of the file's name.
LineFileKind KindOfLineFile(const std::filesystem::path& file);

struct LinePassResult {
  database::TaskEnd end = database::TaskEnd::Completed;
  std::string error;  // Failed: the file and why (Dutch)
  Dataset table;      // Completed: the row table; otherwise only the head "X"
  RowSources sources; // Completed: the file and line of each row
};

struct LineReadOptions {
  SheetLimits limits;  // of each workbook; memoryBytes also bounds the row table of a CSV file
  // Test hook: told the bytes unpacked or read so far whenever the reader
  // polls the cancel request of a workbook.
  std::function<void(std::uint64_t)> onPoll;
};

// Reads the files in order; with skipFirstRow the second and later files
// lose their first row. Shows its progress in DeclaratiesADF (sSHARE "2 / 3",
// iADFcurrent, iADFtotal; sADFstatus "MUT" once a file is open) and stops at
// a cancel request of the control, also in the middle of unpacking a
// workbook.
LinePassResult ReadLineFiles(const std::vector<std::filesystem::path>& files, bool skipFirstRow,
                             const database::TaskControl& control, const LineReadOptions& options = {});

// The bodies of tasks 80 (Excel) and 81 (CSV): ReadLineFiles over
// ModuleManualImport::fManualFiles into ModuleManualImport::DSdata.
database::TaskOutcome ImportEXCELdata(database::TaskControl& control);
database::TaskOutcome ImportCSVdata(database::TaskControl& control);

}  // namespace sorvex::manualimport
