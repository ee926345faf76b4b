#pragma once
// The header row (Algemeen) and the company's own street address (Adressen,
// "****") of a manual import, from the company data typed in the wizard.
#include <string>

namespace sorvex::db {
class Connection;
}

namespace sorvex::manualimport {

// Writes both rows with the company properties of ModuleManualImport and
// today's date (yyyy-mm-dd, local time). Throws db::Error when a statement
// fails; the caller's transaction then keeps neither row.
void MISchrijfBedrijfsgegevens(db::Connection& conn);

// Today's local date as yyyy-mm-dd.
std::string TodayText();

}  // namespace sorvex::manualimport
