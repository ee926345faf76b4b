#pragma once
// Source of the cells of a result table whose rows are read as they are
// asked for: the table holds only its row count until then.
#include <cstdint>

#include "core/cell_store.h"

namespace sorvex {

class RowFeed {
 public:
  virtual ~RowFeed() = default;
  // Answered by Read when the rows are there but cannot be read now (a
  // writer holds the source): the cells are empty, and the rows are asked
  // for again later rather than kept empty.
  static constexpr std::int64_t kNotNow = -1;

  // Appends the cells of `count` rows from row `first` (counted from 0) to
  // `cells` (empty on the call), every row with its full width. A row that no longer exists gives empty
  // cells, so the rows after it keep their place; answers how many did, or
  // kNotNow. Throws when the source cannot be read at all.
  virtual std::int64_t Read(std::int64_t first, std::int64_t count, CellStore& cells) const = 0;
  // Whether a read found the source changed since the list's rows were
  // chosen, so pages read before and after may show two moments.
  virtual bool Changed() const { return false; }
};

}  // namespace sorvex
