#pragma once
// Bringing a working database written by an older version up to the current
// layout in place, and the operations on company identifiers and columns
// that go with it. The migration has no version number: each group of
// columns is added when one guard column of the group is missing.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "database/table_sets.h"
#include "database/task_control.h"

namespace sorvex::database {

struct MigrationReport {
  bool opened = false;
  std::vector<int> stepsRun;  // numbers of the steps whose guard column was missing
  bool cancelled = false;     // stopped on request: the steps done stay, the one under way was undone
  // Payroll, point of sale and trips read before their rows kept their
  // administration: how many the database holds, whether this run found
  // that they cannot be told apart, and while the database remembers so,
  // what the user is to be told.
  std::int64_t administrations = 0;
  bool mixedNow = false;
  // No table could be told apart: the overviews cannot be trusted.
  bool inseparable = false;
  std::string notice;
};

// Creates the missing financial tables, then runs the steps of the main kind
// ("FIN": 1 to 8, "SAL": 9, any case; payroll, point of sale and trips then
// get the number of their administration on every row, 10, or again where
// the previous version's upgrade gave every row the first, 12; trips get
// the odometer reading of the whole trip, 11). Statements that fail inside a step
// (a column that is there already) are passed over; anything else ends the
// migration quietly, keeping the steps done before. Only the table creation
// may throw (a file that is not a database). Progress: iUITVcount counts
// the steps looked at out of iUITVtotaal.
// `kind`: the main kind decided once by the caller; none for a kind the
// migration does not know (only the financial tables are created).
MigrationReport MigrateWorkingDatabase(const std::filesystem::path& file, std::optional<TableSetKind> kind,
                                       TaskControl& control);
MigrationReport MigrateWorkingDatabase(const std::filesystem::path& file, std::optional<TableSetKind> kind);
// The same with the main kind as text ("FIN", "SAL", "POS", "RIT", any case).
MigrationReport MigrateWorkingDatabase(const std::filesystem::path& file, std::string_view mainType,
                                       TaskControl& control);
MigrationReport MigrateWorkingDatabase(const std::filesystem::path& file, std::string_view mainType);

// Sets column to newValue in every row holding exactly oldValue, in every
// table of the database that has the column, in one transaction; a table
// that refuses keeps its rows. count: the rows changed. Progress: the tables.
TaskOutcome ReplaceInAllTables(const std::filesystem::path& file, std::string_view column, std::string_view oldValue,
                               std::string_view newValue, TaskControl& control);

}  // namespace sorvex::database

namespace DeclaratiesADF {

// The migration of data.sqlite in the data folder for sADFmainType.
void UPDATEadfDB();
// Whether a table of data.sqlite has the column (names ignoring case).
bool bBestaatKOLOM(const std::string& table, const std::string& column);
void UPDATEinALLtables(const std::string& column, const std::string& oldValue, const std::string& newValue);
// The company identifier for an input file that carries none.
std::string sGetcompanyIdent();

}  // namespace DeclaratiesADF

namespace sorvex::database {

// The code the rows of the file being read carry for its company: its own
// identifier, trimmed, whatever it looks like, or a made-up one where it has
// none or where another company of the same read gives the same one
// (DeclaratiesADF::bOwnIdentTaken).
std::string RowCompanyCode(std::string_view fileIdent);

// While the parts of one administration are read in one pass: the code the
// first part's rows carry (its own identifier), which every part whose
// identifier is the same after normalising, or that gives none, carries
// too. "" when no parts are being joined.
void SetCodeOfTheParts(std::string code);

// The next code of the read when every company is to get its own number
// ("Unieke CompanyID").
std::string UniqueCompanyCode();

// The codes the program made up for rows since the last call (sGetcompanyIdent,
// UniqueCompanyCode), and forgets them: the read records them as made up.
std::set<std::string> TakeMadeUpCodes();
void NoteMadeUpCode(const std::string& code);

// The identifiers the files of the read under way give their companies: a
// code made up for another file of the read never equals one of them.
void SetIdentifiersOfTheRead(std::vector<std::string> idents);
// Codes an earlier pass of the read gave its rows: no later one gets them.
void ReserveForTheRead(const std::set<std::string>& codes);
// `code`, or with a suffix where a file of the read gives it as its own.
std::string FreeOfTheRead(const std::string& code);

}  // namespace sorvex::database

namespace DeclaratiesADF {

}  // namespace DeclaratiesADF
