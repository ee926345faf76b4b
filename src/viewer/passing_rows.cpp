/*
 * Reads cells for one pass over a table, keeping a single feed page in its own buffer. Cell picks
 * the buffer for rows the table does not hold and FromTable for the rest, so rows are best asked
 * for in order.
 */
#include "viewer/passing_rows.h"

#include <algorithm>

namespace sorvex::viewer {

std::string_view PassingRows::FromTable(std::int64_t row, std::int64_t col) const {
  const std::int64_t i = row * table_.colcount + col;
  if (i < 0 || i >= static_cast<std::int64_t>(table_.CellCount())) return {};
  return table_.CellAt(static_cast<std::size_t>(i));
}

std::string_view PassingRows::Cell(std::int64_t row, std::int64_t col) {
  if (row < 0 || col < 0 || col >= table_.colcount || row >= table_.rowcount) return {};
  const auto source = table_.FeedSource();
  if (!source || table_.RowHeld(row)) return FromTable(row, col);
  if (row < first_ || row >= first_ + count_) {
    const std::int64_t page = std::max<std::int64_t>(1, Dataset::feedPageRows);
    // With pages of 100, row 250 loads rows 200 up to 299, or fewer at the table's end.
    first_ = row - row % page;
    count_ = std::min(page, table_.rowcount - first_);
    cells_.clear();
    const std::int64_t gone = source->Read(first_, count_, cells_);
    usable_ = gone == 0 && cells_.size() == static_cast<std::size_t>(count_ * table_.colcount);
    if (!usable_) cells_.clear();
  }
  // first_ and count_ still name the failed page, so its other rows come here without another
  // read.
  if (!usable_) return FromTable(row, col);
  return cells_[static_cast<std::size_t>((row - first_) * table_.colcount + col)];
}

}  // namespace sorvex::viewer
