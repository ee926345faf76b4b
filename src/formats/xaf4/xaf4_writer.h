#pragma once
// The XAF 4.0 writer: the financial administration of the working database
// as one audit file with RGS codes on the ledger accounts, written in one
// forward pass of queries whose rows go straight to the file. The file
// appears under its name only when it is complete; every failure ends the
// write with a block in the error report.
#include <filesystem>
#include <string_view>

namespace sorvex::database {
class FormatRegistry;
}

namespace sorvex::xaf4 {

// Writes `database` to `output` as XAF 4.0 (code "40"). True when the file
// was written; it sets DeclaratiesADF::bADFklaar then. False after a failure
// (reported) or a stop request of the running job.
bool WriteXAF4(const std::filesystem::path& database, const std::filesystem::path& output, std::string_view code);

// Puts the writer under the code "40".
void RegisterXaf4Writer(database::FormatRegistry& registry);

}  // namespace sorvex::xaf4
