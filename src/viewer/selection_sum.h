#pragma once
// The sum of the selected cells of the last clicked amount or whole-number
// column, shown as the tooltip of those cells ("Som : 1.234,00"). Each
// counted column keeps its tooltips until it is counted again.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::viewer {

class SelectionSum {
 public:
  // Recounts column `col` (from 0) over the selected rows, each cell read
  // back as the number it shows. Answers false, changing nothing, when the
  // column lies outside `types` or holds neither amounts nor whole numbers.
  bool Recount(std::int64_t col, const std::vector<std::int64_t>& types, std::vector<std::int64_t> selectedRows,
               const std::function<std::string_view(std::int64_t row)>& storedCell);

  // The tooltip the sums give a cell: the sum text on a selected cell of a
  // counted column, "" on its other cells, nothing on columns never counted.
  std::optional<std::string> TooltipFor(std::int64_t row, std::int64_t col) const;

  // "Som : " followed by the total with two decimals.
  static std::string SumText(double total);

 private:
  struct Counted {
    std::string text;
    std::vector<std::int64_t> rows;  // sorted
  };
  std::map<std::int64_t, Counted> columns_;
};

}  // namespace sorvex::viewer
