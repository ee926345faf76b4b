#pragma once
// The roles a column of a manual-import file can get, per kind of pass: the
// groups and captions of the role menu, the role name each caption stands
// for, the roles a pass needs before it may write, and the caption of the
// mapping window per kind.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::manualimport {

struct RoleItem {
  std::string_view caption;  // "-" for a separator
  std::string_view role;     // empty for a separator
};

struct RoleGroup {
  std::string_view caption;
  std::span<const RoleItem> items;
};

// The menu of the kind ("MUT", "GRB", "REL", "KOB", any case); empty for
// any other kind.
std::vector<RoleGroup> RoleMenu(std::string_view kind);

// The role name of a caption of any menu (case ignored), or nothing.
std::optional<std::string> RoleOfCaption(std::string_view caption);

// The text at the top of the mapping window; "Mutaties" for an unknown kind.
std::string_view KindCaption(std::string_view kind);

// True when every role the kind needs is among the given roles.
bool bCheckVerplichteKolommen(std::string_view kind, const std::vector<std::string>& roles);

// The message when a needed role is missing.
std::string MissingRolesMessage(std::string_view kind);

}  // namespace sorvex::manualimport
