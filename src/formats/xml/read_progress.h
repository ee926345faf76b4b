#pragma once
// The import's progress in the module state: rows read (iADFcurrent) against
// the number the file declares for its section (iADFtotal).
#include <atomic>
#include <cstdint>

#include "core/module_state.h"

namespace sorvex::xmlimport {

// A section starts over; `total` is what the file declares (0: nothing).
// The count goes first, so the window never pairs an old count with a
// smaller new total.
inline void StartReadCount(std::int64_t total) {
  DeclaratiesADF::iADFcurrent.store(0, std::memory_order_relaxed);
  DeclaratiesADF::iADFtotal.store(total, std::memory_order_release);
}

// The count set to `n` rows (or units) read, on the reading thread (the only
// one that counts). A file that declares fewer than it holds has its total
// raised with the count (before the count, for the window reading the count
// first), so the count never stands past the total.
inline void SetReadCount(std::int64_t n) {
  const std::int64_t total = DeclaratiesADF::iADFtotal.load(std::memory_order_relaxed);
  if (total > 0 && n > total) DeclaratiesADF::iADFtotal.store(n, std::memory_order_relaxed);
  DeclaratiesADF::iADFcurrent.store(n, std::memory_order_release);
}

// One more row read.
inline void CountReadRow() { SetReadCount(DeclaratiesADF::iADFcurrent.load(std::memory_order_relaxed) + 1); }

}  // namespace sorvex::xmlimport
