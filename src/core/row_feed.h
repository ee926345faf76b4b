#pragma once
// Source of the cells of a result table whose rows are read as they are
// asked for: the table holds only its row count until then.
#include <cstdint>

#include "core/cell_store.h"

namespace sorvex {

class RowFeed {
 public:
  virtual ~RowFeed() = default;
  // Appends the cells of `count` rows from row `first` (counted from 0) to
  // `cells` (empty on the call), every row with its full width. A row that no longer exists gives empty
  // cells, so the rows after it keep their place; answers how many did.
  // Throws when the source cannot be read at all.
  virtual std::int64_t Read(std::int64_t first, std::int64_t count, CellStore& cells) const = 0;
};

}  // namespace sorvex
