#pragma once
// The XAF 3.1 and 3.2 writer: the financial administration of the working
// database as one audit file, written in one forward pass of queries whose
// rows go straight to the file. The file appears under its name only when it
// is complete; every failure ends the write with a block in the error report.
#include <filesystem>
#include <string_view>

namespace sorvex::database {
class FormatRegistry;
}

namespace sorvex::xaf3 {

// Writes `database` to `output` as XAF 3.1 (code "31") or 3.2 ("32"). True
// when the file was written; it sets DeclaratiesADF::bADFklaar then. False
// after a failure (reported) or a stop request of the running job.
bool WriteXAF3(const std::filesystem::path& database, const std::filesystem::path& output, std::string_view code);

// Puts the writer under the codes "31" and "32".
void RegisterXaf3Writer(database::FormatRegistry& registry);

}  // namespace sorvex::xaf3
