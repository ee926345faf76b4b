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
#include <utility>
#include <vector>

#include "core/dataset.h"
#include "database/task_control.h"

namespace sorvex::ods {

class ScratchFile;

// The sheet (and ODS table) beside the data that says what the window said
// of the result, and what the file had to write otherwise than as a number.
inline constexpr std::string_view kNotesSheet = "Toelichting";

// What a save wrote, for the user to be told.
struct SaveReport {
  std::vector<std::filesystem::path> files;
  // Cells written as their exact text because a number cell keeps fewer
  // digits: "Mutaties!F12" (or "Blad1!F12") and the value.
  std::vector<std::pair<std::string, std::string>> numbersAsText;
  // Amount cells left empty on purpose, each with its reason as a note.
  std::int64_t emptiedCells = 0;
};

// What the user is told after a save to `chosen`: the files when they are
// not the chosen one, the cells written as text; empty when there is
// nothing to say.
std::string SaveMessage(const SaveReport& report, const std::filesystem::path& chosen);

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
  // The result's notes as its window showed them, one per line; written on
  // the sheet "Toelichting" with what the writer has to say itself.
  std::string notes;
  // Filled with what was written, when set.
  SaveReport* report = nullptr;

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
// `notes`: the result's notes as shown (one per line); `report`, when set,
// receives what was written.
std::string WriteDatasetFile(const Dataset& table, const std::filesystem::path& output, bool ods,
                             const database::TaskControl* control = nullptr, std::string_view notes = {},
                             SaveReport* report = nullptr);

// The task window's export: DeclaratiesADF::Dshare to DeclaratiesADF::Fshare,
// ODS or XLSX by the "ODS" setting, with the notes of DeclaratiesADF::sNotesShare.
// Failed carries the message; a completed save carries in `error` what the
// user is told of it (SaveMessage), if anything.
database::TaskOutcome ExportSharedDataset(database::TaskControl& control);

}  // namespace sorvex::ods
