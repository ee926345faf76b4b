#pragma once
// One pass over the rows of a result table (a copy of every row) that does
// not make the table keep what the list never showed: rows of a fed table
// whose page has not been read are read from its feed into a buffer of
// their own, a page at a time, and dropped once passed. Held rows, and rows
// the feed cannot give now or finds gone, come through the table itself,
// so they are read, kept and counted as the list reads them.
#include <cstdint>
#include <string_view>

#include "core/cell_store.h"
#include "core/dataset.h"

namespace sorvex::viewer {

class PassingRows {
 public:
  explicit PassingRows(const Dataset& table) : table_(table) {}
  // The stored text of a cell, row and column from 0; "" outside the table.
  std::string_view Cell(std::int64_t row, std::int64_t col);

 private:
  std::string_view FromTable(std::int64_t row, std::int64_t col) const;

  const Dataset& table_;
  std::int64_t first_ = -1;
  std::int64_t count_ = 0;
  bool usable_ = false;
  CellStore cells_;
};

}  // namespace sorvex::viewer
