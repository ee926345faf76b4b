#pragma once
// The two search-term groups that come with the program, kept present and
// complete in main.sqlite at every start.
#include <array>
#include <string_view>
#include <vector>

namespace DECLenFUNCTIES {

inline constexpr std::string_view kBuiltInTermsVersion = "1";

struct BuiltInSearchGroup {
  std::string_view name;
  std::vector<std::string_view> terms;  // in storing order
};

// "StandaardNL" then "StandaardEN".
const std::array<BuiltInSearchGroup, 2>& BuiltInSearchGroups();

// Creates a missing built-in group (switched on), renews the terms of one
// stored with another version (keeping whether it is switched on), and puts
// back built-in terms that are missing; own groups and own terms stay.
// Failures are told through the notifier.
void SyncZoekgroepen();

}  // namespace DECLenFUNCTIES
