#pragma once
// Which administrations (company and year) a report under the main filter
// covers and in which currency their headers book, so a report that adds
// rows of several of them can keep amounts of different currencies apart.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/dataset.h"
#include "core/db.h"

namespace sorvex::analysis {

struct CoveredAdministration {
  std::optional<std::string> company, year;
  std::string currency;  // upper case, "" when the header names none
};

// The administrations whose lines the main filter keeps, ordered by company
// and year (or year and company with `byYear`).
std::vector<CoveredAdministration> AdministrationsUnderFilter(db::Connection& c, bool byYear = false);

// The distinct currencies named, sorted; administrations without one are
// left out (nothing says they differ).
std::vector<std::string> CurrenciesOf(const std::vector<CoveredAdministration>& administrations);
// "EUR, NOK".
std::string CurrencyList(const std::vector<std::string>& currencies);

// The codes of `key` ("accID", "jrnID" or "custSupID"; an empty journal code
// as "") whose lines under the main filter belong to administrations of
// more than one currency, with those currencies.
struct MixedCodes {
  std::set<std::string> codes;
  std::vector<std::string> currencies;
};
MixedCodes CodesAcrossCurrencies(db::Connection& c, std::string_view key);

// Empties the amount cells of every row whose first cell is one of the
// codes (the journal overview shows an empty code as "[LEEG]"); with
// `onlyHead` set, only that column. The other cells stay as they were.
// `reason` is kept with the table (Dataset::emptied) for each emptied cell.
Dataset WithoutMixedAmounts(const Dataset& ds, const std::set<std::string>& codes, std::string_view onlyHead = {},
                            std::string_view reason = {});

// The banner that says so.
std::string MixedCurrenciesNote(std::string_view key, const std::vector<std::string>& currencies, bool totalOnly);
// What an emptied cell says of itself.
std::string MixedCurrenciesCellReason(std::string_view key, const std::vector<std::string>& currencies);

}  // namespace sorvex::analysis
