#pragma once
// Citizen service numbers (BSN) out of a payroll working database: every
// SofiNr (and bsn) column of every table is emptied, and every other cell
// that holds one of those numbers in any written form (123456782,
// 123.456.782, 123 456 782 with any spaces, 123/456/782, 7, 8 or 9 digits, the
// digits of any script such as full-width or Arabic-Indic) loses it; a
// personnel number equal to one gets a stable stand-in instead, so the
// employee's rows stay linked.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/db.h"

namespace sorvex::tools {

// Empties the numbers inside the caller's transaction; returns the numbers
// that were found (a BSN of 7 or 8 digits as its 9).
std::set<std::string> RemoveCitizenNumbers(db::Connection& c);

// The parked copies of the folder ("Swap database") that still hold a
// citizen service number, as "code (name)": the removal does not touch them.
std::vector<std::string> ParkedCopiesWithCitizenNumbers(const std::filesystem::path& folder);

}  // namespace sorvex::tools
