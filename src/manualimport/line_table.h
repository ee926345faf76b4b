#pragma once
// Collects the rows that the line readers take from CSV files and
// spreadsheets and turns them into the row table of the manual import: the
// leave-out mark "X" (type 7) and one text column per input column, named
// DATA001, DATA002, ... after the column's own number. Cells are placed by
// their absolute column, so sheets whose used range starts further right
// keep their values under the right heads; rows are widened only once, at
// the end.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_store.h"
#include "core/dataset.h"

namespace sorvex::manualimport {

class LineTableBuilder {
 public:
  // Starts a row whose first cell stands in column firstColumn (from 0).
  void BeginRow(std::int64_t firstColumn);
  void AddCell(std::string_view text);
  std::int64_t RowCount() const { return static_cast<std::int64_t>(rows_.size()); }

  // The row table: heads from the leftmost to the rightmost column used,
  // every row one cell per head, "1" in "X" for rows of blank cells only.
  Dataset Finish() const;

 private:
  struct Row {
    std::size_t offset;
    std::int64_t firstColumn;
    std::int64_t count;
  };
  CellStore cells_;
  std::vector<Row> rows_;
};

// Where each row of the row table came from, so that a message names the
// file and the line (or sheet row) the user sees in an editor, not the row
// table's own number, which skips empty lines.
class RowSources {
 public:
  void AddFile(std::string name, bool sheet, std::string sheetName = {}) {
    files_.push_back({std::move(name), sheet, std::move(sheetName)});
  }
  // A row of the last file added.
  void AddRow(std::int64_t line) { rows_.push_back({static_cast<std::uint32_t>(files_.size() - 1), line}); }
  // A formula cell without a value its writer calculated, at row (from 1)
  // of the table and sheet column (from 0): empty in the table, but no empty
  // cell. onOpen: its workbook asks to be calculated on opening.
  void AddUnvalued(std::int64_t row, std::int64_t column, bool onOpen = false) { unvalued_[{row, column}] = onOpen; }
  bool Unvalued(std::int64_t row, std::int64_t column) const { return unvalued_.count({row, column}) != 0; }
  // The rows (from 1) that hold such a cell: no blank rows, whatever else
  // they hold.
  std::vector<std::int64_t> UnvaluedRows() const {
    std::vector<std::int64_t> rows;
    for (const auto& [place, onOpen] : unvalued_)
      if (rows.empty() || rows.back() != place.first) rows.push_back(place.first);
    return rows;
  }
  bool UnvaluedOnOpen(std::int64_t row, std::int64_t column) const {
    const auto it = unvalued_.find({row, column});
    return it != unvalued_.end() && it->second;
  }
  // A cell holding an error or a boolean (its text says which), or a date
  // the spreadsheet cannot show (its text is the serial), at row (from 1) of
  // the table and sheet column (from 0): no value of a number or a date.
  enum class Held { No, Error, Boolean, NoDate };
  void AddHeld(std::int64_t row, std::int64_t column, Held held) { held_[{row, column}] = held; }
  Held HeldAt(std::int64_t row, std::int64_t column) const {
    const auto it = held_.find({row, column});
    return it == held_.end() ? Held::No : it->second;
  }
  // A number cell of a sheet, at row (from 1) of the table and sheet column
  // (from 0): its text is the number's exact shortest form, read back as it
  // stands, never as a typed amount.
  void AddNumber(std::int64_t row, std::int64_t column) { numbers_.push_back(NumberKey(row, column)); }
  // To be called once the numbers of a file are added.
  void SortNumbers() { std::sort(numbers_.begin(), numbers_.end()); }
  bool Number(std::int64_t row, std::int64_t column) const {
    return std::binary_search(numbers_.begin(), numbers_.end(), NumberKey(row, column));
  }
  // A merged range of the last file added, in sheet rows and columns (from 0).
  void AddMerged(std::uint32_t firstRow, std::uint32_t firstColumn, std::uint32_t lastRow, std::uint32_t lastColumn) {
    merged_.push_back({static_cast<std::uint32_t>(files_.size() - 1), firstRow, firstColumn, lastRow, lastColumn});
  }
  // The merged range ("A2:A4") that holds the cell of row (from 1) of the
  // table in the sheet column (from 0) other than as its first cell; "" for
  // none.
  std::string MergedAt(std::int64_t row, std::int64_t column) const;
  // The same, only for a range whose first cell stands in a row above: the
  // value the sheet shows there belongs to another line.
  std::string MergedFromAbove(std::int64_t row, std::int64_t column) const;
  bool AnyMerged() const { return !merged_.empty(); }
  // "regel 7 van mut.csv" or "rij 7 van mut.xlsx" for row (from 1) of the
  // table; "rij N" for a row it does not know.
  std::string Where(std::int64_t row) const;
  // The cell of row (from 1) of the table in the sheet column (from 0) the
  // way the user finds it: "cel C12 van blad Blad1 in mut.xlsx", or for a
  // text file "regel 12 van mut.csv, kolom DATA003"; "rij 12, kolom
  // DATA003" for a row it does not know.
  std::string WhereCell(std::int64_t row, std::int64_t column) const;

 private:
  struct File {
    std::string name;
    bool sheet;
    std::string sheetName;
  };
  struct Row {
    std::uint32_t file;
    std::int64_t line;
  };
  struct Merged {
    std::uint32_t file, firstRow, firstColumn, lastRow, lastColumn;
  };
  std::string MergedRange(std::int64_t row, std::int64_t column, bool above) const;
  std::vector<File> files_;
  std::vector<Row> rows_;
  std::vector<Merged> merged_;
  std::map<std::pair<std::int64_t, std::int64_t>, bool> unvalued_;
  std::map<std::pair<std::int64_t, std::int64_t>, Held> held_;
  // Row and column in one key: 8 bytes a cell, as a sheet may hold millions.
  static std::uint64_t NumberKey(std::int64_t row, std::int64_t column) {
    return (static_cast<std::uint64_t>(row) << 24) | static_cast<std::uint64_t>(column);
  }
  std::vector<std::uint64_t> numbers_;
};

// The sheet column (from 0) a head "DATA003" stands for, or -1.
std::int64_t ColumnOfHead(std::string_view head);

// "DATA" and the column number (from 1) with at least three digits.
std::string DataHead(std::int64_t columnNumber);

}  // namespace sorvex::manualimport
