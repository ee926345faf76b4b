#pragma once
// Whether the relations of the working database carry any country at all.
#include <filesystem>

namespace DECLenFUNCTIES {

// True when no relation in data.sqlite (data folder) has a country in
// taxRegistrationCountry. False when one has, and false after a failure,
// which is told to the user through the notifier.
bool IsTaxRegistrationCountryEmpty();
bool IsTaxRegistrationCountryEmpty(const std::filesystem::path& workingDb);

}  // namespace DECLenFUNCTIES
