/*
 * Writes a result set to a text file that can be compared line by line, replacing an earlier dump
 * of the same name.
 */
#include "support/result_dump.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sorvex::bench {

void DumpResult(const std::string& name, const Dataset& ds, const std::string* extra) {
  const char* dir = std::getenv("SORVEX_BENCH_DUMP");
  if (!dir) return;
  std::filesystem::create_directories(dir);
  std::ofstream out(std::filesystem::path(dir) / (name + ".tsv"), std::ios::binary);
  for (std::int64_t c = 0; c < ds.colcount; ++c) out << ds.sHead[c] << ':' << ds.stype[c] << '\t';
  out << '\n';
  for (std::int64_t r = 0; r < ds.rowcount; ++r) {
    if (ds.bRowtag) out << ds.sRowtag[r] << '|';
    // Heads and row tags count from 0 but Cell counts from 1, hence r + 1 here.
    for (std::int64_t c = 1; c <= ds.colcount; ++c) out << ds.Cell(r + 1, c) << '\t';
    out << '\n';
  }
  if (extra) out << *extra << '\n';
}

}  // namespace sorvex::bench
