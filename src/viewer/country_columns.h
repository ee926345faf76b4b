#pragma once
// The country of each row's relation, the name of each row's country code,
// and the corruption-perception score of each row's country for a year,
// added to a shown result. Each opens the widened copy in a new result
// viewer under the shown viewer's name and a suffix.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/dataset.h"

namespace sorvex::viewer {

// Where the table does not say which administration a row is of and the
// administrations the main filter selects give its relation different
// countries, the cell says so and lists them.
inline constexpr std::string_view kCountryNotOneAdministration = "meerdere administraties:";

// The widened table; nullopt when the source database cannot be read (the
// user has been told). position outside 1 to colcount adds no column.
std::optional<Dataset> CountryColumn(const Dataset& shown, std::int64_t position, const std::filesystem::path& workingDb);
std::optional<Dataset> CountryNameColumn(const Dataset& shown, std::int64_t position,
                                         const std::filesystem::path& countryDb);
// A country without a score for the year gets an empty cell.
std::optional<Dataset> CpiIndexColumn(const Dataset& shown, std::int64_t year, std::int64_t position,
                                      const std::filesystem::path& cpiDb);

// The same on the program's databases, each opening a new result viewer
// named title + " MET COUNTRY", " MET COUNTRYNAME" or " MET CPI-INDEX".
void ADDcountry(const Dataset& shown, std::int64_t position, const std::string& title);
void ADDcountryname(const Dataset& shown, std::int64_t position, const std::string& title);
void ADDcpiindex(const Dataset& shown, const std::string& year, std::int64_t position, const std::string& title);

}  // namespace sorvex::viewer
