#pragma once
// An export writes what the main filter selects. A filter that selects no
// loaded administration (an existing company with a year it does not have)
// must not fall back to writing everything: the export refuses instead.
#include <filesystem>
#include <string_view>

namespace sorvex::database {

inline constexpr std::string_view kFilterSelectsNothing =
    "Het hoofdfilter selecteert geen geladen administratie; er is niets geschreven.";

// True when the main filter is set and no header row (Algemeen) of
// `database` meets it. A database that is not there, or cannot be read, is
// left to the writer to report.
bool MainFilterSelectsNothing(const std::filesystem::path& database);

// The refusal as a failure block of the write (sets bIsError).
void ReportFilterSelectsNothing(std::string_view adfType);

}  // namespace sorvex::database
