#pragma once
// Any result table (Dataset) written as a spreadsheet: an OpenDocument
// package (maakODSbestand) or an XLSX workbook (XLSXcreate), each cell typed
// by its column: text and code as text, amounts with two decimals, whole
// numbers, dates, yes/no as the stored text, and per-cell typed values by
// their first letter ("S" text, "R" amount, "I" whole number).
//
// For the windows and tasks that save a shown result, WriteDatasetFile is the
// one entry point; ExportSharedDataset is the same for the task window's
// export (the table and file handed over in Dshare and Fshare).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/dataset.h"
#include "database/task_control.h"

namespace sorvex::ods {

class ScratchFile;

// Data rows per table of a content document; more go into Blad2, Blad3, ...
inline constexpr std::int64_t kDatasetRowsPerTable = 999999;
// Above this many cells the content document goes through a file on disk
// instead of memory.
inline constexpr std::int64_t kInMemoryCells = 500001;

class ODSwrite {
 public:
  const Dataset* datasetIN = nullptr;
  std::filesystem::path fODSfileOUT;
  // The content document already lies, complete, in fContentFile.
  bool CONTENTinFILE = false;
  std::filesystem::path fContentFile;
  // Data rows of the latest content build.
  std::int64_t iRowCount = 0;
  // Where the private content file of a large table goes (the output's
  // folder when empty).
  std::filesystem::path scratchFolder;
  // Data rows per table (a smaller number only in tests).
  std::int64_t rowsPerTable = kDatasetRowsPerTable;
  // Polled every few thousand rows; a cancel throws database::TaskCancelled.
  const database::TaskControl* control = nullptr;

  // Writes the package to fODSfileOUT. Throws PackageError (ods_package.h)
  // when the file or its content cannot be written; the target then keeps
  // what it held.
  void maakODSbestand();
  // The content document of datasetIN in memory.
  std::string ODSmaakContent();
  // The content document of datasetIN streamed into `file`.
  void ODSmaakContentfile(ScratchFile& file);
  // datasetIN as an XLSX workbook at fODSfileOUT, or in numbered part files
  // of at most `rowsPerPart` data rows (0 or less: as many as a sheet holds).
  // Throws xlsx::Error.
  void XLSXcreate(std::int64_t rowsPerPart);

  static std::string ODSmaakMinetype();
  static std::string ODSmaakMetaXML();
  static std::string ODSmaakStyles();
  static std::string ODSmaakManifest();
  static std::string escapeXMLdata(std::string_view text);
  static std::string MakeValidUTF8(std::string_view text);
};

// Writes `table` to `output`, as ODS when `ods` is set, else as XLSX split by
// the split setting. Empty on success, otherwise a Dutch message saying what
// failed (nothing is then left under the output's name). With a control, a
// cancel request ends it with database::TaskCancelled.
std::string WriteDatasetFile(const Dataset& table, const std::filesystem::path& output, bool ods,
                             const database::TaskControl* control = nullptr);

// The task window's export: DeclaratiesADF::Dshare to DeclaratiesADF::Fshare,
// ODS or XLSX by the "ODS" setting. Failed carries the message.
database::TaskOutcome ExportSharedDataset(database::TaskControl& control);

}  // namespace sorvex::ods
