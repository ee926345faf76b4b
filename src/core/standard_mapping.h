#pragma once
// The standard mapping group "CasewareWP", loaded into main.sqlite from the
// resource file mappingCW.csv when the group is not there.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::db {
class Connection;
}

namespace DECLenFUNCTIES {

inline constexpr const char* kStandardMappingGroup = "CasewareWP";

// Loads the group when main.sqlite has none of that name; an existing group
// is left as it is. Throws (std::runtime_error with a message) on failure.
void ImportCasewareWPMappingIfNeeded();
// The same with the mapping file given.
void ImportCasewareWPMappingIfNeeded(const std::filesystem::path& mappingFile);

// One mapping of the standard group's file.
struct StandardMapping {
  std::string number, kind, description, level;
};
// The level of a mapping number: its pieces between ".", at least 1.
std::string MappingLevel(std::string_view number);
// The mappings of the file (the first line is its header); throws
// std::runtime_error with the message for the user when the file is missing
// or cannot be read.
std::vector<StandardMapping> ReadStandardMappingFile(const std::filesystem::path& mappingFile);
// Inserts the standard group's row and its mappings on the connection, in
// the caller's transaction.
void InsertStandardMappingGroup(sorvex::db::Connection& con, const std::vector<StandardMapping>& mappings);

}  // namespace DECLenFUNCTIES
