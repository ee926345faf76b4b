#pragma once
// Results derived in memory from the result a viewer shows: the sums of its
// numeric columns, the rows holding a search term, and the rows whose cell in
// one column equals a value. All read the stored texts of every row, also
// the rows the list has not loaded yet.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dataset.h"

namespace sorvex::viewer {

inline constexpr const char* kColumnSumsName = "Som velden";

// An empty table with the heads and types of the source.
Dataset SameHeads(const Dataset& src);
// Appends a row (from 0) of the source, and its trimmed tag when it has tags.
void TakeRow(const Dataset& src, std::int64_t row, Dataset& out);
// Sets the row count after TakeRow, and the tag flag of the source.
void Finish(const Dataset& src, Dataset& out);

// The rows of src in the given order (0-based rows; others are skipped),
// with its heads, types and row tags: a list as the viewer shows it sorted.
Dataset RowsInOrder(const Dataset& src, const std::vector<std::int64_t>& order);
// The same rows read from src as they are asked for, a page at a time (a
// save on the task thread reads them there), so the window does not copy
// every row first; src stays as it is while this lives.
Dataset RowsInOrderAsRead(std::shared_ptr<const Dataset> src, std::vector<std::int64_t> order);

// "Veld" (text) and "Som" (amount): one row per column whose entry in
// `types` is 2 or 5, with the total of all its cells in the stored form.
Dataset ColumnSums(const Dataset& shown, const std::vector<std::int64_t>& types);

// Every row with a cell that contains `term`, ignoring case.
Dataset SearchRows(const Dataset& shown, std::string_view term);
std::string SearchName(std::string_view term);

// Every row whose cell in `column` (from 0) equals `value`, both trimmed,
// ignoring case.
Dataset QuickFilterRows(const Dataset& shown, std::string_view value, std::int64_t column);
std::string QuickFilterName(std::string_view heading, std::string_view value);

}  // namespace sorvex::viewer
