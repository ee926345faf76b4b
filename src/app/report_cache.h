#pragma once
// The cached standard reports ("PSB", "DGB", "REL", "RGSFS", "ZOEKT"): an
// entry is served only while everything the report was made from is as it
// was: the working database's content, the program version, the main
// filter (a filtered result is never kept), and what the report reads
// besides the data: the active search terms, the RGS version.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/dataset.h"

namespace sorvex::app {

// The text of what `report` reads besides the working database, as it is
// now; two texts are equal exactly when the report would read the same.
std::string ReportCacheInputs(std::string_view report);

// The stored result of `report`, when no main filter is set and it is still
// current for `database` and `inputs` (ReportCacheInputs, taken before the
// report runs, so a result is kept under what it was made from). Puts the
// banner text it was kept with into sExtraInfo.
std::optional<Dataset> CurrentReportResult(const std::filesystem::path& database, std::string_view report,
                                           const std::string& inputs);

// Keeps a fresh result of `report`, made from `inputs`, when no main filter
// is set, with the banner text the run left in sExtraInfo.
void KeepReportResult(const std::filesystem::path& database, std::string_view report, const std::string& inputs,
                      const Dataset& result);

// The names above, in that order.
inline constexpr std::string_view kCachedReports[] = {"PSB", "DGB", "REL", "RGSFS", "ZOEKT"};

// Runs `report` as its menu command does, without a window: the stored result
// while it is current, else computed and kept. `fromCache` tells which. No
// result for a name that is not a cached report or a run that failed.
std::optional<Dataset> RunCachedReport(const std::filesystem::path& database, std::string_view report,
                                       bool* fromCache = nullptr);

}  // namespace sorvex::app
