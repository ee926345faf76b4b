/*
 * Works out the public holidays of one year as pairs of a date text and a Dutch name, for seven
 * country codes. Feestdagen picks the list: the Dutch and Romanian lists find Easter themselves,
 * the others get the Western Easter that BerekenPaaszondag computes. Dates are counted in chrono
 * types and leave as YYYY-MM-DD text, which FromText reads back where more days are counted from
 * Easter. The functions share no changing state, so a result depends on the country and the year
 * alone.
 */
#include <chrono>
#include <cstdio>
#include <string_view>

#include "analysis/adf_analyse.h"

namespace {

using namespace std::chrono;

// The zero padding keeps the parts of a four-digit year's date at fixed places, which FromText
// relies on: 5 May 2024 gives "2024-05-05".
std::string DateText(const year_month_day& d) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return b;
}

// Nothing is checked here: chrono holds an impossible date such as 30 February as given, so
// callers must pass a real one.
year_month_day Ymd(std::int64_t y, unsigned m, unsigned d) {
  return year_month_day{year{static_cast<int>(y)}, month{m}, day{d}};
}

// Counting goes through sys_days, a plain day number, so month and year ends carry over:
// 2024-03-31 plus 39 days is 2024-05-09.
year_month_day AddDays(const year_month_day& d, int days) { return year_month_day{sys_days{d} + std::chrono::days{days}}; }

bool IsSunday(const year_month_day& d) { return weekday{sys_days{d}} == Sunday; }

// King's Day (Queen's Day up to 2013) moves to the Saturday before when its
// date is a Sunday.
year_month_day Koningsdag(std::int64_t y) {
  // The year picks the date before the Sunday test: 27 April 2025 is a Sunday, so that year gives
  // 26 April.
  const year_month_day fixed = y <= 2013 ? Ymd(y, 4, 30) : Ymd(y, 4, 27);
  return IsSunday(fixed) ? AddDays(fixed, -1) : fixed;
}

// Takes the form DateText writes, with the month at position 5 and the day at 8. Text that is too
// short or has no digits there makes substr, stoll or stoi throw.
year_month_day FromText(const std::string& t) {
  return Ymd(std::stoll(t.substr(0, 4)), static_cast<unsigned>(std::stoi(t.substr(5, 2))),
             static_cast<unsigned>(std::stoi(t.substr(8, 2))));
}

// Orthodox Easter Sunday: the Julian computus, moved into the Gregorian
// calendar (13 days from 1900 to 2099, the years the callers pass).
year_month_day OrthodoxEaster(std::int64_t y) {
  // For 2024: a = 0, b = 1, c = 10, d = 25 and e = 6, so d + e + 114 is 145. That gives month 145
  // / 31 = 4 and day 145 % 31 + 1 = 22, still a Julian date.
  const std::int64_t a = y % 4, b = y % 7, c = y % 19, d = (19 * c + 15) % 30, e = (2 * a + 4 * b - d + 34) % 7;
  const std::int64_t month = (d + e + 114) / 31, day = (d + e + 114) % 31 + 1;
  // The gap between the calendars grows by a day in century years not divisible by 400: 2024 gives
  // 20 - 5 - 2 = 13, which moves 22 April to 5 May.
  const int shift = static_cast<int>(y / 100 - y / 400 - 2);
  return AddDays(Ymd(y, static_cast<unsigned>(month), static_cast<unsigned>(day)), shift);
}

using Feestdagen = std::vector<ADFanalyse::Feestdag>;

void Fixed(Feestdagen& out, std::int64_t y, unsigned m, unsigned d, const char* name) {
  out.push_back({DateText(Ymd(y, m, d)), name});
}
void FromEaster(Feestdagen& out, const year_month_day& easter, int days, const char* name) {
  out.push_back({DateText(AddDays(easter, days)), name});
}

// Public holidays by law, nationwide (not regional ones), as each country
// publishes them.
Feestdagen Norway(std::int64_t y, const year_month_day& e) {
  Feestdagen out;
  Fixed(out, y, 1, 1, "Nieuwjaarsdag");
  FromEaster(out, e, -3, "Witte Donderdag");
  FromEaster(out, e, -2, "Goede Vrijdag");
  FromEaster(out, e, 0, "Pasen");
  FromEaster(out, e, 1, "Tweede Paasdag");
  Fixed(out, y, 5, 1, "Dag van de Arbeid");
  Fixed(out, y, 5, 17, "Grondwetsdag");
  // Two names can share a date: Easter 2008 was 23 March, so 39 days later is 1 May, and both
  // entries stay in the list.
  FromEaster(out, e, 39, "Hemelvaart");
  FromEaster(out, e, 49, "Pinksteren");
  FromEaster(out, e, 50, "Tweede Pinksterdag");
  Fixed(out, y, 12, 25, "Eerste Kerstdag");
  Fixed(out, y, 12, 26, "Tweede Kerstdag");
  return out;
}

// Easter Sunday and Whit Sunday are absent, unlike in the Norwegian list, as they are no
// nationwide holidays by law; the Mondays after them are.
Feestdagen Germany(std::int64_t y, const year_month_day& e) {
  Feestdagen out;
  Fixed(out, y, 1, 1, "Nieuwjaarsdag");
  FromEaster(out, e, -2, "Goede Vrijdag");
  FromEaster(out, e, 1, "Tweede Paasdag");
  Fixed(out, y, 5, 1, "Dag van de Arbeid");
  FromEaster(out, e, 39, "Hemelvaart");
  FromEaster(out, e, 50, "Tweede Pinksterdag");
  Fixed(out, y, 10, 3, "Dag van de Duitse Eenheid");
  Fixed(out, y, 12, 25, "Eerste Kerstdag");
  Fixed(out, y, 12, 26, "Tweede Kerstdag");
  return out;
}

Feestdagen Belgium(std::int64_t y, const year_month_day& e) {
  Feestdagen out;
  Fixed(out, y, 1, 1, "Nieuwjaarsdag");
  FromEaster(out, e, 0, "Pasen");
  FromEaster(out, e, 1, "Paasmaandag");
  Fixed(out, y, 5, 1, "Dag van de Arbeid");
  FromEaster(out, e, 39, "Hemelvaart");
  FromEaster(out, e, 49, "Pinksteren");
  FromEaster(out, e, 50, "Pinkstermaandag");
  Fixed(out, y, 7, 21, "Nationale feestdag");
  Fixed(out, y, 8, 15, "Onze-Lieve-Vrouw-Hemelvaart");
  Fixed(out, y, 11, 1, "Allerheiligen");
  Fixed(out, y, 11, 11, "Wapenstilstand");
  Fixed(out, y, 12, 25, "Kerstmis");
  return out;
}

// Good Friday is absent because in France it is a regional holiday.
Feestdagen France(std::int64_t y, const year_month_day& e) {
  Feestdagen out;
  Fixed(out, y, 1, 1, "Nieuwjaarsdag");
  FromEaster(out, e, 1, "Paasmaandag");
  Fixed(out, y, 5, 1, "Dag van de Arbeid");
  Fixed(out, y, 5, 8, "Dag van de Overwinning 1945");
  FromEaster(out, e, 39, "Hemelvaart");
  FromEaster(out, e, 50, "Pinkstermaandag");
  Fixed(out, y, 7, 14, "Nationale feestdag");
  Fixed(out, y, 8, 15, "Maria-Hemelvaart");
  Fixed(out, y, 11, 1, "Allerheiligen");
  Fixed(out, y, 11, 11, "Wapenstilstand");
  Fixed(out, y, 12, 25, "Kerstmis");
  return out;
}

Feestdagen Portugal(std::int64_t y, const year_month_day& e) {
  // Corpus Christi, 5 October, 1 November and 1 December were no public
  // holidays from 2013 to 2015.
  const bool suspended = y >= 2013 && y <= 2015;
  Feestdagen out;
  Fixed(out, y, 1, 1, "Nieuwjaarsdag");
  FromEaster(out, e, -2, "Goede Vrijdag");
  FromEaster(out, e, 0, "Pasen");
  Fixed(out, y, 4, 25, "Dag van de Vrijheid");
  Fixed(out, y, 5, 1, "Dag van de Arbeid");
  // Corpus Christi is the Thursday 60 days after Easter: 30 May in 2024.
  if (!suspended) FromEaster(out, e, 60, "Sacramentsdag");
  Fixed(out, y, 6, 10, "Dag van Portugal");
  Fixed(out, y, 8, 15, "Maria-Hemelvaart");
  if (!suspended) Fixed(out, y, 10, 5, "Dag van de Republiek");
  if (!suspended) Fixed(out, y, 11, 1, "Allerheiligen");
  if (!suspended) Fixed(out, y, 12, 1, "Dag van de Onafhankelijkheid");
  Fixed(out, y, 12, 8, "Onbevlekte Ontvangenis");
  Fixed(out, y, 12, 25, "Kerstmis");
  return out;
}

Feestdagen Romania(std::int64_t y) {
  // The church holidays here follow the Orthodox Easter, so the caller passes none; in 2024 that
  // is 5 May, against 31 March in the West.
  const year_month_day e = OrthodoxEaster(y);
  Feestdagen out;
  Fixed(out, y, 1, 1, "Nieuwjaarsdag");
  Fixed(out, y, 1, 2, "Tweede Nieuwjaarsdag");
  // The year tests keep a day out of the years before it became a holiday: 2016 gets 30 November
  // but not 24 January or 1 June.
  if (y >= 2024) Fixed(out, y, 1, 6, "Driekoningen");
  if (y >= 2024) Fixed(out, y, 1, 7, "Sint-Jan");
  if (y >= 2017) Fixed(out, y, 1, 24, "Dag van de Unie");
  if (y >= 2018) FromEaster(out, e, -2, "Goede Vrijdag (orthodox)");
  FromEaster(out, e, 0, "Pasen (orthodox)");
  FromEaster(out, e, 1, "Tweede Paasdag (orthodox)");
  Fixed(out, y, 5, 1, "Dag van de Arbeid");
  if (y >= 2017) Fixed(out, y, 6, 1, "Kinderdag");
  FromEaster(out, e, 49, "Pinksteren (orthodox)");
  FromEaster(out, e, 50, "Tweede Pinksterdag (orthodox)");
  Fixed(out, y, 8, 15, "Maria-Hemelvaart");
  if (y >= 2012) Fixed(out, y, 11, 30, "Sint-Andreas");
  Fixed(out, y, 12, 1, "Nationale feestdag");
  Fixed(out, y, 12, 25, "Eerste Kerstdag");
  Fixed(out, y, 12, 26, "Tweede Kerstdag");
  return out;
}

}  // namespace

// The match is exact, so "nl" is not known. The codes must stay equal to the branches of
// Feestdagen: one added only here would count as known yet get an empty list.
bool ADFanalyse::KentFeestdagen(std::string_view country) {
  for (const char* known : {"NL", "NO", "DE", "BE", "FR", "PT", "RO"})
    if (country == known) return true;
  return false;
}

// An unknown code gives an empty list, not the Dutch one; falling back to another calendar is up
// to the caller.
std::vector<ADFanalyse::Feestdag> ADFanalyse::Feestdagen(std::string_view country, std::int64_t y) const {
  if (country == "NL") return FeestdagenNL(y);
  if (country == "RO") return Romania(y);
  const year_month_day easter = FromText(BerekenPaaszondag(y));
  if (country == "NO") return Norway(y, easter);
  if (country == "DE") return Germany(y, easter);
  if (country == "BE") return Belgium(y, easter);
  if (country == "FR") return France(y, easter);
  if (country == "PT") return Portugal(y, easter);
  return {};
}

std::string ADFanalyse::BerekenPaaszondag(std::int64_t y) {
  // Anonymous Gregorian computus (Meeus/Jones/Butcher).
  const std::int64_t a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4, f = (b + 8) / 25,
                     g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4,
                     l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451,
                     n = h + l - 7 * m + 114;
  // For 2024, h = 4, l = 5 and m = 0 make n = 123: month 123 / 31 = 3 and day 123 % 31 + 1 = 31,
  // so "2024-03-31".
  return DateText(Ymd(y, static_cast<unsigned>(n / 31), static_cast<unsigned>(n % 31 + 1)));
}

// The feast follows the lunar calendar and moves through the solar year, so its dates come from a
// table instead of a formula.
std::map<std::int64_t, std::string> ADFanalyse::SuikerfeestDatums() {
  return {{2020, "2020-05-24"}, {2021, "2021-05-13"}, {2022, "2022-05-02"}, {2023, "2023-04-21"},
          {2024, "2024-04-10"}, {2025, "2025-03-31"}, {2026, "2026-03-20"}, {2027, "2027-03-10"}};
}

// The list is not in date order: the fixed days and Koningsdag come first, Christmas included,
// then those counted from Easter.
std::vector<ADFanalyse::Feestdag> ADFanalyse::FeestdagenNL(std::int64_t y) const {
  std::vector<Feestdag> out;
  out.push_back({DateText(Ymd(y, 1, 1)), "Nieuwjaarsdag"});
  out.push_back({DateText(Koningsdag(y)), "Koningsdag"});
  out.push_back({DateText(Ymd(y, 5, 5)), "Bevrijdingsdag"});
  out.push_back({DateText(Ymd(y, 12, 25)), "Eerste Kerstdag"});
  out.push_back({DateText(Ymd(y, 12, 26)), "Tweede Kerstdag"});
  const year_month_day pasen = FromText(BerekenPaaszondag(y));
  out.push_back({DateText(pasen), "Pasen"});
  out.push_back({DateText(AddDays(pasen, 1)), "Tweede Paasdag"});
  out.push_back({DateText(AddDays(pasen, 39)), "Hemelvaart"});
  out.push_back({DateText(AddDays(pasen, 49)), "Pinksteren"});
  out.push_back({DateText(AddDays(pasen, 50)), "Tweede Pinksterdag"});
  // The map is returned by value, so a local must hold it for the iterator to stay valid. A year
  // outside 2020 to 2027 is not found and gets no Suikerfeest.
  const auto suikerfeest = SuikerfeestDatums();
  if (const auto it = suikerfeest.find(y); it != suikerfeest.end()) out.push_back({it->second, "Suikerfeest"});
  return out;
}
