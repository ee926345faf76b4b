/*
 * Adds up the selected cells of one column and keeps the text per column, with the rows it covers,
 * for the tooltips.
 */
#include "viewer/selection_sum.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "viewer/list_display.h"

namespace sorvex::viewer {

bool SelectionSum::Recount(std::int64_t col, const std::vector<std::int64_t>& types,
                           std::vector<std::int64_t> selectedRows,
                           const std::function<std::string_view(std::int64_t row)>& storedCell) {
  if (col < 0 || col >= static_cast<std::int64_t>(types.size())) return false;
  const std::int64_t type = types[static_cast<std::size_t>(col)];
  if (!IsNumericType(type)) return false;
  // Sorted for the binary search in TooltipFor, and without duplicates so that a row handed in
  // twice counts once: 5, 3, 5 becomes 3, 5.
  std::sort(selectedRows.begin(), selectedRows.end());
  selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
  ExactSum sum;
  for (auto r : selectedRows) sum.Add(ShownValue(type, storedCell(r)));
  columns_[col] = Counted{SumText(sum.Value()), std::move(selectedRows)};
  return true;
}

std::optional<std::string> SelectionSum::TooltipFor(std::int64_t row, std::int64_t col) const {
  auto it = columns_.find(col);
  if (it == columns_.end()) return std::nullopt;
  const auto& rows = it->second.rows;
  return std::binary_search(rows.begin(), rows.end(), row) ? it->second.text : std::string();
}

std::string SelectionSum::SumText(double total) {
  // A total that is infinite or not a number gets the fixed text instead of digits.
  return "Som : " + (std::isfinite(total) ? FormatDutch(total, 2) : std::string(kTotalTooLarge));
}

}  // namespace sorvex::viewer
