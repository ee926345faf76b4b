#pragma once
// The journal lines as an OpenDocument spreadsheet: the flat journal-line
// table without its RGS and company-name columns (53 columns) in the sheet
// Blad1, streamed through a private content file into the package.
#include <cstdint>
#include <filesystem>

namespace sorvex::database {
class FormatRegistry;
}

namespace sorvex::flat {

// Data rows per table; a larger export goes on in Blad2, Blad3, ... so the
// repeated empty rows after the data stay a valid count.
inline constexpr std::int64_t kOdsJournalRowsPerTable = 1048574;

// Writes the working database `database` to `output`. True when the package
// is complete; a failure adds its block to the error report and leaves no
// file under the output's name (an existing one stays as it was).
// `rowsPerTable` is smaller only in tests.
bool WriteOdsJournal(const std::filesystem::path& database, const std::filesystem::path& output,
                     std::int64_t rowsPerTable = kOdsJournalRowsPerTable);

// Puts the writer under the spreadsheet code (when "ODS" is on).
void RegisterOdsJournalWriter(database::FormatRegistry& registry);

}  // namespace sorvex::flat
