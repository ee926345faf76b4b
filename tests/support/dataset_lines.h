#pragma once
// A result table's rows as lines of cells joined by "|", for comparing whole
// rows in tests.
#include <algorithm>
#include <string>
#include <vector>

#include "core/dataset.h"

namespace sorvex::test {

inline std::vector<std::string> Lines(const Dataset& ds) {
  std::vector<std::string> out;
  for (std::int64_t r = 1; r <= ds.rowcount; ++r) {
    std::string line;
    for (std::int64_t c = 1; c <= ds.colcount; ++c) line += (c > 1 ? "|" : "") + ds.GetCell(r, c);
    out.push_back(line);
  }
  return out;
}

// The sum of a column's cells read as numbers (empty as 0).
inline double ColumnSum(const Dataset& ds, const std::string& head) {
  std::int64_t col = 0;
  for (std::int64_t c = 1; c <= ds.colcount; ++c)
    if (ds.GetHead(c) == head) col = c;
  double total = 0;
  for (std::int64_t r = 1; col && r <= ds.rowcount; ++r) {
    const std::string cell = ds.GetCell(r, col);
    total += cell.empty() ? 0.0 : std::stod(cell);
  }
  return total;
}

// The first line of a one-value query result as a number ("~", NULL, as 0).
inline double FirstNumber(const std::vector<std::string>& lines) {
  return lines.empty() || lines[0] == "~" ? 0.0 : std::stod(lines[0]);
}

inline std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace sorvex::test
