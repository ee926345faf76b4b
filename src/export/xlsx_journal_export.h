#pragma once
// The journal lines as an XLSX workbook: the sheet "Mutaties" with the flat
// journal-line table (a bold header row, number, date and text cells) and the
// sheet "Auditfile info" with the header data of every loaded company and
// year. More lines than the split limit go into numbered part files, each
// with both sheets.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/db.h"

namespace sorvex::database {
class FormatRegistry;
}

namespace sorvex::flat {

class CompanyNames;

// The rows of the sheet "Auditfile info" below its header row: four cells
// each (company, year, label, value); `blank` marks the empty row after a
// company, `short` a row whose first two cells stay empty.
struct InfoRow {
  std::string cells[4];
  bool blank = false;
  bool shortRow = false;
};
// Reads the header rows, own addresses and import totals of the working
// database (under a main filter those of the filtered administrations), and
// fills `names` with each company's name.
std::vector<InfoRow> ReadInfoRows(db::Connection& conn, CompanyNames& names);

// Writes the working database `database` to `output`, or to part files of at
// most `splitLimit` lines (clamped to what a sheet holds). True when every
// file was written; a failure adds its block to the error report and leaves
// no half-written file.
bool WriteXlsxJournal(const std::filesystem::path& database, const std::filesystem::path& output,
                      std::int64_t splitLimit);

// Puts the writer under the spreadsheet code (when "ODS" is off).
void RegisterXlsxJournalWriter(database::FormatRegistry& registry);

}  // namespace sorvex::flat
