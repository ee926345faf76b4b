#pragma once
// Citizen service numbers (BSN) out of a payroll working database: every
// SofiNr column of every table is emptied, and every other cell that holds
// one of those numbers (a card or detail text built from it) loses it.
#include <cstdint>
#include <set>
#include <string>

#include "core/db.h"

namespace sorvex::app {

// Empties the numbers inside the caller's transaction; returns the numbers
// that were found, for CountCitizenNumbers afterwards.
std::set<std::string> RemoveCitizenNumbers(db::Connection& c);

// Cells that still hold a number: a SofiNr that is not empty, or a cell of
// any column in which one of `numbers` stands. 0 after a sound removal.
std::int64_t CountCitizenNumbers(db::Connection& c, const std::set<std::string>& numbers);

}  // namespace sorvex::app
