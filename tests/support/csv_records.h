#pragma once
// Records of a CSV text as a reader that honours quotes sees them: fields
// separated by commas, records ended by CR LF, quoted fields may hold commas,
// line breaks and doubled quotes.
#include <string>
#include <vector>

namespace sorvex::test {

using CsvRecord = std::vector<std::string>;
// Adds a test failure when text follows the last CR LF.
std::vector<CsvRecord> ParseCsv(const std::string& text);

}  // namespace sorvex::test
