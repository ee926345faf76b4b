/*
 * Gathers input cells row by row, turns them into one rectangular table, and translates a place in
 * that table back to the line or cell of the input. The builder keeps the cells of all rows in one
 * flat store, where a row is an offset, a first column and a count, so BeginRow has to come before
 * the AddCell calls of its row. Finish measures the column span first and pads the rows to it
 * afterwards. Table rows count from 1 and sheet columns from 0, while the heads count columns from
 * 1.
 */
#include "manualimport/line_table.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/text.h"
#include "manualimport/sheet_cells.h"

namespace sorvex::manualimport {

void LineTableBuilder::BeginRow(std::int64_t firstColumn) { rows_.push_back({cells_.size(), firstColumn, 0}); }

void LineTableBuilder::AddCell(std::string_view text) {
  cells_.push_back(text);
  ++rows_.back().count;
}

std::string RowSources::Where(std::int64_t row) const {
  if (row < 1 || static_cast<std::size_t>(row) > rows_.size()) return "rij " + std::to_string(row);
  const Row& r = rows_[static_cast<std::size_t>(row - 1)];
  const File& f = files_[r.file];
  return (f.sheet ? "rij " : "regel ") + std::to_string(r.line) + " van " + f.name;
}

std::string RowSources::WhereCell(std::int64_t row, std::int64_t column) const {
  if (column < 0) return Where(row);
  if (row < 1 || static_cast<std::size_t>(row) > rows_.size()) return Where(row) + ", kolom " + DataHead(column + 1);
  const Row& r = rows_[static_cast<std::size_t>(row - 1)];
  const File& f = files_[r.file];
  if (!f.sheet) return "regel " + std::to_string(r.line) + " van " + f.name + ", kolom " + DataHead(column + 1);
  std::string where = "cel " + ColumnLetters(column) + std::to_string(r.line);
  if (!f.sheetName.empty()) where += " van blad " + f.sheetName;
  return where + " in " + f.name;
}

std::string RowSources::MergedAt(std::int64_t row, std::int64_t column) const { return MergedRange(row, column, false); }

std::string RowSources::MergedFromAbove(std::int64_t row, std::int64_t column) const { return MergedRange(row, column, true); }

std::string RowSources::MergedRange(std::int64_t row, std::int64_t column, bool above) const {
  if (merged_.empty() || row < 1 || static_cast<std::size_t>(row) > rows_.size() || column < 0) return {};
  const Row& r = rows_[static_cast<std::size_t>(row - 1)];
  const std::int64_t sheetRow = r.line - 1;
  for (const Merged& m : merged_) {
    // For A2:A4 the cell A2 itself is passed over and A3 gives "A2:A4". For A2:C2 the cell B2
    // counts as merged, but not with above set, as its value stands in the same row.
    if (m.file != r.file || sheetRow < m.firstRow || sheetRow > m.lastRow || column < m.firstColumn ||
        column > m.lastColumn || (sheetRow == m.firstRow && (above || column == m.firstColumn)))
      continue;
    return CellName(m.firstRow, m.firstColumn) + ":" + CellName(m.lastRow, m.lastColumn);
  }
  return {};
}

std::int64_t ColumnOfHead(std::string_view head) {
  if (head.substr(0, 4) != "DATA" || head.size() == 4) return -1;
  std::int64_t n = 0;
  for (char c : head.substr(4)) {
    // The bound is tested before the multiplication, so a long run of digits cannot overflow n.
    // "DATA003" gives 2 and "DATA000" gives -1.
    if (c < '0' || c > '9' || n > 1'000'000) return -1;
    n = n * 10 + (c - '0');
  }
  return n - 1;
}

std::string DataHead(std::int64_t columnNumber) {
  std::string digits = std::to_string(columnNumber);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "DATA" + digits;
}

Dataset LineTableBuilder::Finish() const {
  Dataset table;
  table.AddHead("X", kTypeYesNo);
  std::int64_t low = std::numeric_limits<std::int64_t>::max();
  std::int64_t high = -1;
  for (const Row& r : rows_) {
    if (r.count == 0) continue;
    low = std::min(low, r.firstColumn);
    high = std::max(high, r.firstColumn + r.count - 1);
  }
  if (high < 0) {
    // Rows without any cell still count: they are blank rows.
    if (rows_.empty()) return table;
    // One empty column, DATA001, carries such rows.
    low = high = 0;
  }
  for (std::int64_t c = low; c <= high; ++c) table.AddHead(DataHead(c + 1), kTypeText);
  const std::int64_t width = high - low + 1;
  table.sData.reserve(rows_.size() * static_cast<std::size_t>(width + 1));
  for (const Row& r : rows_) {
    bool blank = true;
    // Stops at the first cell with text; a row without cells stays blank.
    for (std::int64_t i = 0; i < r.count && blank; ++i)
      blank = TrimView(cells_[r.offset + static_cast<std::size_t>(i)]).empty();
    table.sData.push_back(blank ? "1" : "");
    // With low 1 and width 4, a row of two cells from column 2 gets one empty cell before them and
    // one after. A row without cells gets its full width here.
    const std::int64_t lead = r.count == 0 ? width : r.firstColumn - low;
    for (std::int64_t c = 0; c < lead && c < width; ++c) table.sData.push_back("");
    for (std::int64_t i = 0; i < r.count; ++i) table.sData.push_back(cells_[r.offset + static_cast<std::size_t>(i)]);
    for (std::int64_t c = (r.count == 0 ? width : lead + r.count); c < width; ++c) table.sData.push_back("");
  }
  table.rowcount = static_cast<std::int64_t>(rows_.size());
  return table;
}

}  // namespace sorvex::manualimport
