#pragma once
// Free words of audit files and spreadsheets (kinds of accounts, relations
// and journals, country names, wage components) to the codes stored in the
// working database. Pure functions; an input that matches nothing gives the
// function's fallback.
#include <string>
#include <string_view>

namespace DeclaratiesADF {

// Ledger-account kind to "B", "P" or "M"; otherwise the input unchanged.
std::string sGrootboeksoort(std::string_view kind);
// Relation kind to "C" or "S"; anything else "B".
std::string sRelatiesoort(std::string_view kind);
// Country name to its ISO 3166 two-letter code; otherwise the input unchanged.
std::string sLand(std::string_view country);
// Journal kind to one letter; "Z" when nothing matches.
std::string sDagboektype(std::string_view kind);
// Wage-component code to its short label; "" when unknown.
std::string sXASlooncomponent(std::string_view code);

}  // namespace DeclaratiesADF
