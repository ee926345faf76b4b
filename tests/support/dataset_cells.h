#pragma once
// A result table as texts, its heads first and then each row, for comparing
// whole tables in tests.
#include <string>
#include <vector>

#include "core/dataset.h"

namespace sorvex::test {

inline std::vector<std::vector<std::string>> DatasetCells(const Dataset& d) {
  std::vector<std::vector<std::string>> out{d.sHead};
  for (std::int64_t r = 1; r <= d.rowcount; ++r) {
    std::vector<std::string> row;
    for (std::int64_t c = 1; c <= d.colcount; ++c) row.push_back(d.GetCell(r, c));
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace sorvex::test
