#pragma once
// The blocks a flat journal export adds to the error report when it fails.
// Each sets the report's error flag, then the job's end flag, and appends
// its lines.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace sorvex::flat {

// Creating, writing or closing an output file failed.
void AddOutputFailure(std::int64_t errorNumber, std::string_view message);
// A statement of the export gave no result (a missing table, a broken
// database); `statement` is the one that ran last.
void AddMissingObjectFailure(std::int64_t errorNumber, std::string_view message, std::string_view statement,
                             std::int64_t lineCount);

// After a successful export that wrote parts 1..`written` of `output` (0:
// the output itself): names in the report, with warnings, every file beside
// it named as a further part, which this run did not write. None is removed.
void NameEarlierParts(const std::filesystem::path& output, std::string_view partExtension, std::int64_t written);

// Where the spreadsheet export stood when it failed.
struct SheetPosition {
  std::string_view statement;
  std::int64_t row = 0, cell = 0, splitLimit = 0, part = 0;
};
void AddGeneralFailure(const SheetPosition& at);

// Where a writer stands, for its report: the statement it ran last and the
// number of lines it counted.
struct ExportPosition {
  std::string statement;
  std::int64_t lineCount = 0;
};

// Runs a writer's work and ends the job: true and the end flag after
// success; a file or archive that cannot be written gives the output block,
// a database failure the block with the last statement, a stop no block.
bool RunExportWork(ExportPosition& at, const std::function<void()>& work);

}  // namespace sorvex::flat
