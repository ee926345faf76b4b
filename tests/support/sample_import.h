#pragma once
// Reads a public sample into a new working database as "Open auditfile"
// does (one administration), for the window tests that need real data.
#include <filesystem>

namespace sorvex::test {

// True when the read completed.
bool ReadSampleInto(const std::filesystem::path& sample, const std::filesystem::path& workingDb);

}  // namespace sorvex::test
