#pragma once
// The blocks a flat journal export adds to the error report when it fails.
// Each sets the report's error flag, then the job's end flag, and appends
// its lines.
#include <cstdint>
#include <string_view>

namespace sorvex::flat {

// Creating, writing or closing an output file failed.
void AddOutputFailure(std::int64_t errorNumber, std::string_view message);
// A statement of the export gave no result (a missing table, a broken
// database); `statement` is the one that ran last.
void AddMissingObjectFailure(std::int64_t errorNumber, std::string_view message, std::string_view statement,
                             std::int64_t lineCount);

// Where the spreadsheet export stood when it failed.
struct SheetPosition {
  std::string_view statement;
  std::int64_t row = 0, cell = 0, splitLimit = 0, part = 0;
};
void AddGeneralFailure(const SheetPosition& at);

}  // namespace sorvex::flat
