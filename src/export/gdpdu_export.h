#pragma once
// The GDPdU export: six ";"-separated table files of the loaded
// administration (chart of accounts, customers and suppliers, their postal
// and street addresses, journals, journal lines) written into the data
// folder, then packed with their descriptions into the archive.
#include <filesystem>

namespace sorvex::database {
class FormatRegistry;
}

namespace sorvex::gdpdu {

// Writes the table files beside `database` (the data folder) and the archive
// at `output`. True when the archive is complete; a failure adds its block
// to the error report, ends the job and leaves no archive under the output's
// name.
bool WriteGdpdu(const std::filesystem::path& database, const std::filesystem::path& output);

// Puts the writer under the code "98".
void RegisterGdpduWriter(database::FormatRegistry& registry);

}  // namespace sorvex::gdpdu
