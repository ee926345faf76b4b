#pragma once
// Period numbers of transaction lines computed again from a date of the line,
// per calendar month or per week.
#include <filesystem>
#include <string_view>

#include "database/task_control.h"

namespace sorvex::database {

// choice: "EM", "EW", "TM" or "TW" (any case): effective date (E) or
// transaction date (T), month (M) or week (W). A line whose date cannot be
// read gets "00"; another choice only turns missing period numbers into "00".
// One transaction: a failure or a cancel changes nothing.
TaskOutcome UpdatePeriods(const std::filesystem::path& file, std::string_view choice, TaskControl& control);

}  // namespace sorvex::database

namespace DeclaratiesADF {

// On data.sqlite in the data folder with the choice in sSHARE.
sorvex::database::TaskOutcome FunctiePERIODENupdate(sorvex::database::TaskControl& control);

}  // namespace DeclaratiesADF
