#pragma once
// The right-click entries that add a column to the shown result, take one
// away, or test its amounts against Benford's law. Each leaves the shown
// result as it is and opens what it builds in a new result viewer through
// the drill windows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/dataset.h"

namespace sorvex::viewer {

// What the entries read of the viewer they were picked in.
struct ShownResult {
  std::shared_ptr<Dataset> table;  // every row, also those the list has not loaded
  std::string title;               // the name the viewer was opened with
  bool rowTags = false;            // the viewer's own row-tag flag
};

// Carries out the entry (its text, any case) on the shown result; column is
// the last clicked list column, counted from 0. False when the entry is not
// one of these, true when it was carried out, whether or not something
// opened (a failed lookup has told the user why).
bool RunColumnEntry(std::string_view entry, const ShownResult& shown, std::int64_t column);

// The entries that read the working database for every row of the list (a
// lookup of names, a field of the lines, the risk columns): their work,
// which takes seconds on a large list and touches no window, so the viewer
// runs it on its task thread with progress; the viewer shows its table
// under the shown one's title (nothing: a failure that has been told).
// Empty for every other entry.
std::function<std::shared_ptr<Dataset>()> ColumnEntryWork(std::string_view entry, const ShownResult& shown,
                                                          std::int64_t column);

// The amounts of the Benford test, one per row in the shown order, as the
// one column "Data": the "Saldo" cell as stored, else debit minus credit
// with two decimals. No rows when the result has none of those columns.
Dataset BenfordInput(const Dataset& shown);

}  // namespace sorvex::viewer
