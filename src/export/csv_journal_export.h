#pragma once
// The journal lines as comma-separated text: a header line with the column
// names of the flat journal-line table (without "companyName"), then one line
// per journal line, every value in double quotes, CR LF line ends. With the
// split on, numbered part files of at most a given number of lines each.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvex::database {
class FormatRegistry;
}

namespace sorvex::flat {

// The most lines a part may hold (a spreadsheet's rows below its header).
inline constexpr std::int64_t kMaxRowsPerPart = 1048575;
// A split limit brought into 1..kMaxRowsPerPart.
std::int64_t ClampedSplitLimit(std::int64_t limit);

// Part `part` of `output`: the name without its first `extension` (letter
// case ignored), "_", the number with at least three digits, `extension` in
// capitals. "export.csv", 2, ".CSV" gives "export_002.CSV".
std::filesystem::path PartFileName(const std::filesystem::path& output, std::int64_t part,
                                   std::string_view extension);

// The header line, without its line end.
std::string CsvHeaderLine();
// A value as one quoted field: quotes inside are doubled; separators and line
// breaks stay, inside the quotes.
void AppendCsvField(std::string& line, std::string_view value);

struct CsvOptions {
  bool split = false;           // part files instead of one file
  std::int64_t rowsPerPart = 1000000;
};

// Writes the working database `database` to `output` (or its part files).
// True when every file was written; a failure adds its block to the error
// report and leaves no half-written file.
bool WriteCsvJournal(const std::filesystem::path& database, const std::filesystem::path& output,
                     const CsvOptions& options);

// The options of the settings: "CSVsplit" and the split limit.
CsvOptions CsvOptionsFromSettings();

// Puts the writer under the code "97".
void RegisterCsvJournalWriter(database::FormatRegistry& registry);

}  // namespace sorvex::flat
