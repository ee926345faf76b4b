#pragma once
// Fills the tax-registration country of the relations from the country of
// their street or postal address, in one transaction.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvex::viewer {

struct CountryUpdateOutcome {
  bool ok = false;
  std::string error;                    // why nothing was written (Dutch, with the database's message)
  std::int64_t written = 0;             // relations written
  std::vector<std::string> unknown;     // address countries that are no country code, left out
};

// kindIndex 0 tries the street address first, any other the postal address
// first; overwrite visits every relation, else only those without a country.
// An address country of more than two letters is turned into its code
// through the country lists; one that stays unknown is left out and listed.
CountryUpdateOutcome FillTaxRegistrationCountry(const std::filesystem::path& workingDb, std::int64_t kindIndex,
                                                bool overwrite);

// The text the window shows after a run.
std::string CountryUpdateReport(const CountryUpdateOutcome& outcome);

}  // namespace sorvex::viewer
