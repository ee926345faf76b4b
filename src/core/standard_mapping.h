#pragma once
// The standard mapping group "CasewareWP", loaded into main.sqlite from the
// resource file mappingCW.csv when the group is not there.
#include <filesystem>

namespace DECLenFUNCTIES {

inline constexpr const char* kStandardMappingGroup = "CasewareWP";

// Loads the group when main.sqlite has none of that name; an existing group
// is left as it is. Throws (std::runtime_error with a message) on failure.
void ImportCasewareWPMappingIfNeeded();
// The same with the mapping file given.
void ImportCasewareWPMappingIfNeeded(const std::filesystem::path& mappingFile);

}  // namespace DECLenFUNCTIES
