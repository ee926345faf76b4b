/*
 * Decides per administration which country's holidays apply, and words a Dutch note for the cases
 * the file itself did not settle. HolidayAdministrations reads the header rows, cleans the country
 * with CountryCode and picks a calendar that ADFanalyse knows; CalendarNote then works from those
 * choices alone.
 */
#include "analysis/holiday_countries.h"

#include <cctype>
#include <set>
#include <utility>

#include "analysis/adf_analyse.h"
#include "core/text.h"

namespace sorvex::analysis {

std::string CountryCode(std::string_view given) {
  std::string text = Trim(given);
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A three-letter code such as "NLD" fails this test and so counts as no country given.
  const bool letters = text.size() == 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
                       std::isalpha(static_cast<unsigned char>(text[1]));
  return letters ? text : std::string();
}

std::vector<HolidayAdministration> HolidayAdministrations(db::Connection& c, const std::string& filterAnd) {
  std::vector<HolidayAdministration> out;
  if (!c.tableExists("Algemeen") || !c.columnExists("Algemeen", "companyIdent")) return out;
  // A missing column becomes an empty text, so the query still prepares and the column numbers
  // read below stay the same.
  const std::string country =
      c.columnExists("Algemeen", "taxRegistrationCountry") ? "IFNULL(taxRegistrationCountry, '')" : "''";
  const std::string kind = c.columnExists("Algemeen", "ADFtype") ? "IFNULL(ADFtype, '')" : "''";
  db::Statement st = c.prepare("SELECT IFNULL(companyIdent, ''), IFNULL(fiscalYear, ''), IFNULL(companyName, ''), " +
                               country + ", " + kind + " FROM Algemeen WHERE 1" + filterAnd + " ORDER BY rowid");
  std::set<std::pair<std::string, std::string>> seen;
  while (st.step()) {
    HolidayAdministration a{st.getText(0), st.getText(1), st.getText(2), CountryCode(st.getText(3)), {}};
    // The first row of a company and year wins; a later one is dropped even if it gives another
    // country.
    if (!seen.insert({a.company, a.year}).second) continue;
    // A FEC file is the French tax administration's format.
    a.byKind = a.given.empty() && st.getText(4) == "FEC";
    // A given "BE" keeps BE and "ES" falls to NL; with no country given, a FEC file gets FR and
    // another file NL.
    a.calendar = ADFanalyse::KentFeestdagen(a.given) ? a.given : a.byKind ? "FR" : "NL";
    out.push_back(std::move(a));
  }
  return out;
}

namespace {

std::string Described(const HolidayAdministration& a) {
  std::string text = a.name.empty() ? a.company : a.name;
  if (text.empty()) text = "(zonder naam)";
  return text + " (" + (a.year.empty() ? std::string("geen boekjaar") : "boekjaar " + a.year) + ")";
}

}  // namespace

std::string CalendarNote(const std::vector<HolidayAdministration>& admins) {
  std::string unnamed, unknown, french;
  for (const auto& a : admins) {
    if (a.byKind) french += (french.empty() ? "" : ", ") + Described(a);
    // Rows past this test are on the Dutch calendar without their file saying NL. FEC rows without
    // a country stop here, as theirs is FR, so no row is named in two lists.
    if (a.calendar != "NL" || a.given == "NL") continue;
    std::string& list = a.given.empty() ? unnamed : unknown;
    list += (list.empty() ? "" : ", ") + Described(a) + (a.given.empty() ? "" : " (land " + a.given + ")");
  }
  std::string note;
  if (!unnamed.empty())
    note = "Let op: getoetst aan de Nederlandse feestdagen, want het bestand noemt geen land: " + unnamed + ".";
  if (!unknown.empty())
    note += std::string(note.empty() ? "" : "\n") +
            "Let op: getoetst aan de Nederlandse feestdagen, want Sorvex kent de feestdagen van hun land niet: " +
            unknown + ".";
  if (!french.empty())
    note += std::string(note.empty() ? "" : "\n") +
            "Let op: getoetst aan de Franse feestdagen, want het bestand is een FEC-bestand en noemt geen land: " +
            french + ".";
  return note;
}

}  // namespace sorvex::analysis
