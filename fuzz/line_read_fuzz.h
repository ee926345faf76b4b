#pragma once
// What the spreadsheet fuzz targets share: a finding ends the run with its
// reason, and a pass of the line reader either fails with its reason or
// gives a table of whole rows in valid UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/encoding.h"
#include "manualimport/line_readers.h"

namespace fuzzinput {

[[noreturn]] inline void Finding(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

inline void CheckLinePass(const sorvex::manualimport::LinePassResult& pass) {
  using sorvex::database::TaskEnd;
  if (pass.end == TaskEnd::Failed) {
    if (pass.error.empty()) Finding("a failed read without its reason");
    return;
  }
  if (pass.end != TaskEnd::Completed) Finding("a read neither completed nor failed");
  const Dataset& table = pass.table;
  if (static_cast<std::int64_t>(table.sData.size()) != table.rowcount * table.colcount) Finding("rows of unequal length");
  for (std::int64_t r = 1; r <= table.rowcount; ++r)
    for (std::int64_t c = 1; c <= table.colcount; ++c)
      if (!sorvex::IsValidUtf8(table.Cell(r, c))) Finding("a cell is not valid UTF-8");
}

}  // namespace fuzzinput
