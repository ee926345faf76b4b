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

inline std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace sorvex::test
