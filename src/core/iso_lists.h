#pragma once
// Country and currency codes with their names, loaded once at start-up from
// the reference databases countryiso.db and curiso.db.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ISOloader {

// Parallel lists: entry i of a name list belongs to entry i of its code list.
inline std::vector<std::string> sLANDISONAME;
inline std::vector<std::string> sLANDISOCODE;
inline std::vector<std::string> sCURISONAME;
inline std::vector<std::string> sCURISOCODE;

// Append the rows of the reference database in the resources folder; a
// missing or unreadable file leaves the lists as they are. A failing query
// throws sorvex::db::Error.
void OpenISOcountryList();
void OpenISOcurrencyList();

// The name for a code (letter case ignored), or "" when the code is unknown.
std::string sISOcountryNAME(std::string_view code);
std::string sISOcurNAME(std::string_view code);

// The loaders on an explicit file, for the start-up variants and tests.
void LoadCountryList(const std::filesystem::path& file);
void LoadCurrencyList(const std::filesystem::path& file);

}  // namespace ISOloader
