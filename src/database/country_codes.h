#pragma once
// Country names of addresses turned into two-letter ISO codes through the
// reference database countryalias.sqlite, which lists written forms of
// countries under a normalised key.
#include <filesystem>
#include <string>
#include <string_view>

#include "database/task_control.h"

namespace sorvex::database {

// The reference database in the resources folder.
std::filesystem::path CountryAliasFile();

// Replaces the country of every address whose country is not two characters
// long (after trimming spaces) by the code the reference lists for its key.
// count is the number of addresses changed. A missing or unreadable
// reference fails with a Dutch message in error, before the working database
// is touched; a database failure rolls every change back.
TaskOutcome UpdateCountriesToIso2(const std::filesystem::path& file, const std::filesystem::path& aliasFile,
                                  TaskControl& control);

}  // namespace sorvex::database

namespace DeclaratiesADF {

// The lookup key of a written country: characters outside ASCII become
// spaces, lower case, apostrophes and question marks removed, ".", "," and
// "-" become spaces, runs of spaces shrink to one, trimmed.
std::string sNormalizeCountryKey(std::string_view text);

// On data.sqlite in the data folder with the reference in the resources folder.
sorvex::database::TaskOutcome iUpdateAdressenCountryToISO2(sorvex::database::TaskControl& control);

}  // namespace DeclaratiesADF
