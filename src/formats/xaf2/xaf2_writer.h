#pragma once
// The XAF 2.0 writer: the financial administration of the working database
// as one CLAIR 2.00 audit file, streamed from queries straight to the file.
// The file appears under its name only when it is complete; every failure
// ends the write with a block in the error report.
#include <filesystem>

namespace sorvex::database {
class FormatRegistry;
}

namespace sorvex::xaf2 {

// Writes `database` to `output` as XAF 2.0. True when the file was written
// (DeclaratiesADF::bADFklaar is set then); false after a reported failure or
// a stop request of the running job.
bool WriteXAF2(const std::filesystem::path& database, const std::filesystem::path& output);

// Puts the writer under the code "20".
void RegisterXaf2Writer(database::FormatRegistry& registry);

}  // namespace sorvex::xaf2
