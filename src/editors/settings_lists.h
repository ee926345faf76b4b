#pragma once
// The user's own lists in main.sqlite that the editors change: the fraud
// search-term groups with their terms, and the mapping groups with their
// mappings. Each change is one transaction; one that touches two tables
// never leaves half of it behind.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::editors {

// What a change did: `changed` when main.sqlite now holds it; `message` is
// what the user is told ("" for nothing).
struct EditOutcome {
  bool changed = false;
  std::string message;
};

// ---- search terms ----

struct SearchGroup {
  std::string name;
  bool on = false;  // GroepAanUit is "aan", case ignored
};

// "StandaardNL" and "StandaardEN", case ignored: never renamed, deleted or
// edited here.
bool IsStandardSearchGroup(std::string_view name);

// nullopt when the list cannot be read; `message` then says why.
std::optional<std::vector<SearchGroup>> SearchGroups(std::string& message);
std::optional<std::vector<std::string>> SearchTerms(const std::string& group, std::string& message);

EditOutcome SwitchSearchGroup(const std::string& group, bool on);
EditOutcome AddSearchGroup(const std::string& name);
EditOutcome DeleteSearchGroup(const std::string& name);
EditOutcome RenameSearchGroup(const std::string& from, const std::string& to);
EditOutcome AddSearchTerm(const std::string& group, const std::string& term);
EditOutcome DeleteSearchTerm(const std::string& group, const std::string& term);
EditOutcome RenameSearchTerm(const std::string& group, const std::string& from, const std::string& to);

// ---- mappings ----

struct Mapping {
  std::string number, kind, description, level;
};

// "CasewareWP", case ignored: never removed here.
bool IsStandardMappingGroup(std::string_view name);

std::optional<std::vector<std::string>> MappingGroups(std::string& message);
std::optional<std::vector<Mapping>> Mappings(const std::string& group, std::string& message);

EditOutcome AddMappingGroup(const std::string& name);
EditOutcome RemoveMappingGroup(const std::string& name);
// Reads the file first; only a complete read replaces the standard group,
// in one transaction. A missing or bad file leaves the group as it was.
EditOutcome ReloadStandardMappingGroup(const std::filesystem::path& mappingFile);
// A mapping with its level worked out as the standard group's load does; a
// "|" in the number or description is refused.
EditOutcome AddMapping(const std::string& group, const std::string& number, const std::string& kind,
                       const std::string& description);
EditOutcome RemoveMapping(const std::string& group, const std::string& number);

}  // namespace sorvex::editors
