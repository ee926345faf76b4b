#pragma once
// The flat audit file writer: a header record with the company, the line
// count and the debit and credit totals, then one fixed-width record per
// journal line with its journal, account and relation. The file appears under
// its name only when complete; every failure ends the write with a block in
// the error report. A value too wide for its field is such a failure: it is
// never cut.
#include <filesystem>

namespace sorvex::clair {

// Writes the working database `database` to `output`. True when the file was
// written (DeclaratiesADF::bADFklaar is set then).
bool WriteFlatFile(const std::filesystem::path& database, const std::filesystem::path& output);

}  // namespace sorvex::clair
