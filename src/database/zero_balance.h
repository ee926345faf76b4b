#pragma once
// Removal of ledger accounts whose lines add up to exactly zero within a
// company and fiscal year, and of ledger accounts without any line.
#include <filesystem>

#include "database/task_control.h"

namespace sorvex::database {

// All: the accounts' Grootboek rows and all their lines go. Opening balance
// only: their lines in journal "*BB*" go, and the Grootboek row only of an
// account that has no lines left. One transaction: a failure or a cancel
// changes nothing. count is the number of accounts that qualified.
TaskOutcome DeleteZeroBalanceAccounts(const std::filesystem::path& file, bool openingBalanceOnly,
                                      TaskControl& control);

}  // namespace sorvex::database

namespace DeclaratiesADF {

// On data.sqlite in the data folder.
sorvex::database::TaskOutcome FunctieDELETEaccID(bool bAlleenBeginbalans, sorvex::database::TaskControl& control);

}  // namespace DeclaratiesADF
