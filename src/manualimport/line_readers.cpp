/*
 * Reads a list of CSV and Excel files into one row table, along with a record of where each row
 * came from. ReadLineFiles picks a reader by extension, and both readers append to the same
 * builder and the same RowSources, so a row has to be added to the two in step. The table is
 * finished only after the last file, and a failure or cancel in one file gives up the rows of all.
 * Progress goes out through the DeclaratiesADF globals, and the task entry points leave the
 * outcome in ModuleManualImport.
 */
#include "manualimport/line_readers.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/module_state.h"
#include "core/text.h"
#include "database/format_recognition.h"
#include "manualimport/csv_lines.h"
#include "manualimport/line_table.h"
#include "manualimport/manual_import_state.h"
#include "manualimport/xls_sheet.h"
#include "manualimport/xlsx_sheet.h"

namespace sorvex::manualimport {

namespace {

namespace ADF = DeclaratiesADF;
using database::TaskEnd;

// Most cells the row table of one sheet may hold (blank ones included).
constexpr std::int64_t kMaxSheetCells = 50'000'000;

// How the reading of one file ended; the defaults mean success, so `return {}` reports a completed
// read. `why` is a clause that ReadLineFiles sets inside a sentence, hence no full stop at its
// end.
struct FileRead {
  TaskEnd end = TaskEnd::Completed;
  std::string why;
  bool utf16 = false;
};

// What the row table of a CSV file will take once it is whole: its cells
// while they are collected and again in the table (8 bytes a reference
// each, blank ones up to the widest row included), and the line of each row.
std::uint64_t CsvTableBytes(std::uint64_t rows, std::uint64_t cells, std::uint64_t width, std::uint64_t textBytes) {
  // 1,000 rows of 10 cells with 50,000 bytes of text give 100,000 + 80,000 + 88,000 + 48,000 =
  // 316,000. A single row of 100 fields among them raises the width for every row and adds about
  // 720,000.
  return 2 * textBytes + 8 * cells + 8 * rows * (width + 1) + 48 * rows;
}

// Records go straight into the shared builder, so the rows of a file that fails halfway are
// already in it; that does no harm as long as the caller does not finish the builder after a
// failure.
FileRead ReadCsvFile(const std::filesystem::path& file, bool skipFirst, const database::TaskControl& control,
                     const LineReadOptions& options, LineTableBuilder& rows, RowSources& sources) {
  std::uint64_t count = 0, cells = 0, width = 0, textBytes = 0;
  const std::uint64_t bound = options.limits.memoryBytes;
  std::error_code ec;
  ADF::iADFtotal = static_cast<std::int64_t>(std::filesystem::file_size(file, ec));
  ADF::sADFstatus = std::string("MUT");
  const CsvFileRead read = ReadCsvFileRecords(
      file,
      [&](std::vector<std::string>&& fields, std::int64_t line) -> std::string {
        // The count rises for the skipped record too, so only the first can be dropped. Blank
        // lines give no record, which makes this the first non-empty line. An empty answer tells
        // the reader to go on.
        if (count++ == 0 && skipFirst) return {};
        rows.BeginRow(0);
        for (const std::string& field : fields) rows.AddCell(field), textBytes += field.size();
        cells += fields.size();
        width = std::max<std::uint64_t>(width, fields.size());
        sources.AddRow(line);
        // Refused while there is memory left, never after it ran out.
        if ((count & 1023) == 0 && CsvTableBytes(count, cells, width, textBytes) > bound)
          return "het bestand vraagt meer dan " + SizeText(bound) + " werkgeheugen (bij regel " + std::to_string(line) +
                 "); zo'n bestand wordt niet ingelezen";
        return {};
      },
      [&](std::uint64_t at) {
        // The position spans both passes over the file: for 1,000 bytes it reaches 500 at the end
        // of the first pass and 1,000 at the end of the second.
        ADF::iADFcurrent = static_cast<std::int64_t>(at);
        if (options.onPoll) options.onPoll(at);
        return !control.CancelRequested();
      });
  if (read.utf16) return {TaskEnd::Failed, {}, true};
  if (read.cancelled || control.CancelRequested()) return {TaskEnd::Cancelled, {}};
  if (!read.problem.empty()) return {TaskEnd::Failed, read.problem};
  // The check in the callback runs once per 1,024 records, so a shorter file, or the tail after
  // the last such check, is weighed only here.
  if (CsvTableBytes(count, cells, width, textBytes) > bound)
    return {TaskEnd::Failed, "het bestand vraagt meer dan " + SizeText(bound) + " werkgeheugen; zo'n bestand wordt niet ingelezen"};
  ADF::iADFcurrent = static_cast<std::int64_t>(read.bytes);
  return {};
}

// Loads the first sheet whole, then lays its cells out as a filled rectangle between the outermost
// used rows and columns, with blanks where the sheet has no cell.
FileRead ReadSheetFile(const std::filesystem::path& file, LineFileKind kind, bool skipFirst,
                       const database::TaskControl& control, const LineReadOptions& options, LineTableBuilder& rows,
                       RowSources& sources) {
  SheetCells sheet;
  const SheetLimits& limits = options.limits;
  const SheetProgress poll = [&](std::uint64_t bytes) {
    if (options.onPoll) options.onPoll(bytes);
    return !control.CancelRequested();
  };
  const std::string why = kind == LineFileKind::Xls ? ReadXlsFirstSheet(file, sheet, limits, poll)
                                                    : ReadXlsxFirstSheet(file, sheet, limits, poll);
  // Tested before the error text, so a read the user stopped counts as cancelled whatever the
  // sheet reader returned.
  if (control.CancelRequested()) return {TaskEnd::Cancelled, {}};
  if (!why.empty()) return {TaskEnd::Failed, why};
  sources.AddFile(file.filename().string(), true, sheet.sheetName);
  ADF::sADFstatus = std::string("MUT");
  // A sheet without a filled cell is said to be so: the data may stand on
  // another sheet, or the workbook holds them in a way not read here.
  if (sheet.empty())
    return {TaskEnd::Failed, "het eerste werkblad" + (sheet.sheetName.empty() ? std::string() : " (" + sheet.sheetName + ")") +
                                 " bevat geen enkele gevulde cel; alleen het eerste werkblad wordt ingelezen"};
  // Cells come in row order as a rule; only a sheet that gives them out of
  // order pays for an index to sort.
  const auto& places = sheet.places;
  // Compares positions in `places`, not the cells themselves, so that one sorted index serves both
  // `places` and `texts`.
  const auto before = [&](std::uint32_t a, std::uint32_t b) {
    return places[a].row != places[b].row ? places[a].row < places[b].row : places[a].col < places[b].col;
  };
  std::vector<std::uint32_t> order;
  // The first neighbour out of order triggers one sort of the whole index. It has to be stable:
  // cells at the same place keep their reading order, on which the rule below that the first one
  // stays depends.
  for (std::size_t i = 1; i < places.size(); ++i) {
    if (before(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i - 1))) {
      order.resize(places.size());
      for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::uint32_t>(k);
      std::stable_sort(order.begin(), order.end(), before);
      break;
    }
  }
  // Turns a rank in row order into a position in `places`; without an index the two are equal.
  const auto at = [&](std::size_t i) { return order.empty() ? i : order[i]; };
  // The order is by row first, so the outermost columns can belong to any cell and all of them are
  // looked at.
  std::int64_t firstCol = places.front().col, lastCol = places.front().col;
  for (const auto& p : places) firstCol = std::min<std::int64_t>(firstCol, p.col), lastCol = std::max<std::int64_t>(lastCol, p.col);
  // What is skipped is the first used row, not the top of the sheet: with the first cell on row 4,
  // reading starts at row 5. A sheet with a single used row then gives a row count of 0, and the
  // loop below adds nothing.
  const std::int64_t firstRow = static_cast<std::int64_t>(places[at(0)].row) + (skipFirst ? 1 : 0);
  const std::int64_t lastRow = places[at(places.size() - 1)].row;
  // Every row gets a cell in every column between the outermost used ones:
  // two lone cells far apart would otherwise ask for billions of cells.
  const std::int64_t rowCount = lastRow - firstRow + 1, columnCount = lastCol - firstCol + 1;
  if (rowCount > 0 && rowCount * columnCount > kMaxSheetCells)
    return {TaskEnd::Failed, "het werkblad beslaat " + std::to_string(rowCount) + " rijen en " +
                                 std::to_string(columnCount) + " kolommen, meer dan " + std::to_string(kMaxSheetCells) +
                                 " cellen"};
  // The row table holds every cell twice while it is built (8 bytes a
  // reference each) besides the cells read.
  if (rowCount > 0 && sheet.MemoryBytes() + static_cast<std::uint64_t>(rowCount * columnCount) * 16 + sheet.textBytes * 2 >
                          limits.memoryBytes)
    return {TaskEnd::Failed, OverMemoryText(limits)};
  // Progress here counts rows, where ReadCsvFile counts bytes; the loading above reports through
  // onPoll alone.
  ADF::iADFtotal = lastRow;
  std::size_t next = 0;
  while (next < places.size() && places[at(next)].row < firstRow) ++next;
  // Taken before the loop adds rows, because earlier files may have filled the builder. With 200
  // rows present and firstRow 1, sheet row 4 becomes table row 201 + 3 = 204.
  const std::int64_t firstTableRow = rows.RowCount() + 1;
  for (std::int64_t r = firstRow; r <= lastRow; ++r) {
    ADF::iADFcurrent = r;
    if ((r & 4095) == 0 && control.CancelRequested()) return {TaskEnd::Cancelled, {}};
    rows.BeginRow(firstCol);
    // Sheet rows count from 0 here, while the source record gets them from 1.
    sources.AddRow(r + 1);
    std::int64_t col = firstCol;
    // `next` walks the sorted cells once over all rows. With columns 2 to 6 in use and cells at 2
    // and 5, the row becomes cell, blank, blank, cell, blank.
    for (; next < places.size() && places[at(next)].row == r; ++next) {
      const auto& p = places[at(next)];
      if (p.col < col) continue;  // a cell given twice: the first stays
      for (; col < p.col; ++col) rows.AddCell("");
      rows.AddCell(sheet.texts[at(next)]);
      ++col;
    }
    for (; col <= lastCol; ++col) rows.AddCell("");
  }
  // The notes on cells follow the rows into the table: the row is converted to a table row, the
  // column stays that of the sheet, and notes on a skipped first row are left out.
  for (const auto& p : sheet.unvalued)
    if (p.row >= firstRow && p.row <= lastRow) sources.AddUnvalued(firstTableRow + (p.row - firstRow), p.col, sheet.calculateOnOpen);
  for (const auto& h : sheet.held)
    if (h.place.row >= firstRow && h.place.row <= lastRow)
      sources.AddHeld(firstTableRow + (h.place.row - firstRow), h.place.col,
                      h.kind == SheetCells::HeldKind::Error     ? RowSources::Held::Error
                      : h.kind == SheetCells::HeldKind::Boolean ? RowSources::Held::Boolean
                                                                : RowSources::Held::NoDate);
  for (const auto& p : sheet.numbers)
    if (p.row >= firstRow && p.row <= lastRow) sources.AddNumber(firstTableRow + (p.row - firstRow), p.col);
  sources.SortNumbers();
  // Merged ranges keep the sheet's own rows and columns, unlike the notes above.
  for (const auto& m : sheet.merged) sources.AddMerged(m.first.row, m.first.col, m.last.row, m.last.col);
  return {};
}

std::string FileName(const std::filesystem::path& file) { return file.filename().string(); }

}  // namespace

// Goes by the extension alone, in any case. The order of the tests is free, since a name ending in
// ".xlsx" does not end in ".xls".
LineFileKind KindOfLineFile(const std::filesystem::path& file) {
  const std::string name = ToLowerUtf8(file.filename().string());
  const auto endsWith = [&](std::string_view end) {
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  if (endsWith(".csv")) return LineFileKind::Csv;
  if (endsWith(".xls")) return LineFileKind::Xls;
  if (endsWith(".xlsx")) return LineFileKind::Xlsx;
  return LineFileKind::Other;
}

LinePassResult ReadLineFiles(const std::vector<std::filesystem::path>& files, bool skipFirstRow,
                             const database::TaskControl& control, const LineReadOptions& options) {
  LinePassResult result;
  // This lone column is what a failed or cancelled read returns; on success the finished table
  // replaces it.
  result.table.AddHead("X", kTypeYesNo);
  LineTableBuilder rows;
  const std::string count = std::to_string(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    ADF::sSHARE = std::to_string(i + 1) + " / " + count;
    ADF::iADFcurrent = 0;
    const std::filesystem::path& file = files[i];
    // The first file keeps its first row even when skipping is on, so three files of 10 rows give
    // 10 + 9 + 9 = 28.
    const bool skip = skipFirstRow && i > 0;
    FileRead read;
    std::error_code ec;
    const LineFileKind kind = KindOfLineFile(file);
    if (!std::filesystem::is_regular_file(file, ec)) {
      read = {TaskEnd::Failed, "het bestand bestaat niet (meer)"};
    } else if (kind == LineFileKind::Other) {
      read = {TaskEnd::Failed, "het is geen CSV-, XLS- of XLSX-bestand"};
    } else if (kind == LineFileKind::Csv) {
      // Added before the reading, as its rows are recorded on the way; ReadSheetFile adds its file
      // itself, once the sheet name is known.
      result.sources.AddFile(FileName(file), false);
      read = ReadCsvFile(file, skip, control, options, rows, result.sources);
    } else {
      read = ReadSheetFile(file, kind, skip, control, options, rows, result.sources);
    }
    // Catches a cancel that came after the reader's last own check.
    if (read.end == TaskEnd::Completed && control.CancelRequested()) read.end = TaskEnd::Cancelled;
    if (read.end != TaskEnd::Completed) {
      result.end = read.end;
      if (read.utf16)
        result.error = std::string(database::kUtf16NotRead) + " Bestand: " + FileName(file);
      else if (read.end == TaskEnd::Failed)
        result.error = "Het bestand " + FileName(file) + " kon niet worden gelezen: " + read.why + ".";
      // The sources already hold rows of this and earlier files, which the returned table lacks,
      // so they are emptied to match.
      result.sources = {};
      return result;
    }
  }
  result.table = rows.Finish();
  // A row of formulas that were never calculated looks blank, but is not
  // to be passed over: its cells are named when they are needed.
  for (const std::int64_t r : result.sources.UnvaluedRows())
    if (r >= 1 && r <= result.table.rowcount) result.table.sData.set(static_cast<std::size_t>((r - 1) * result.table.colcount), "");
  return result;
}

namespace {

// Stores table and sources whatever the end was, so a failed or cancelled read also replaces the
// data of an earlier one.
database::TaskOutcome ReadIntoRowTable(database::TaskControl& control) {
  LinePassResult read = ReadLineFiles(ModuleManualImport::fManualFiles, ModuleManualImport::bMANSkipFirstRow, control);
  auto table = std::make_shared<Dataset>(std::move(read.table));
  // Read now, because the move below leaves `table` null.
  const std::int64_t rows = table->rowcount;
  ModuleManualImport::DSdata = std::move(table);
  ModuleManualImport::DSsources = std::make_shared<const RowSources>(std::move(read.sources));
  return {read.end, read.error, rows};
}

}  // namespace

// Both entry points do the same, as the reader is chosen per file; one list may mix CSV and Excel
// files.
database::TaskOutcome ImportEXCELdata(database::TaskControl& control) { return ReadIntoRowTable(control); }
database::TaskOutcome ImportCSVdata(database::TaskControl& control) { return ReadIntoRowTable(control); }

}  // namespace sorvex::manualimport
