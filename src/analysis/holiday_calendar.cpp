#include <chrono>
#include <cstdio>

#include "analysis/adf_analyse.h"

namespace {

using namespace std::chrono;

std::string DateText(const year_month_day& d) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return b;
}

year_month_day Ymd(std::int64_t y, unsigned m, unsigned d) {
  return year_month_day{year{static_cast<int>(y)}, month{m}, day{d}};
}

year_month_day AddDays(const year_month_day& d, int days) { return year_month_day{sys_days{d} + std::chrono::days{days}}; }

bool IsSunday(const year_month_day& d) { return weekday{sys_days{d}} == Sunday; }

// King's Day (Queen's Day up to 2013) moves to the Saturday before when its
// date is a Sunday.
year_month_day Koningsdag(std::int64_t y) {
  const year_month_day fixed = y <= 2013 ? Ymd(y, 4, 30) : Ymd(y, 4, 27);
  return IsSunday(fixed) ? AddDays(fixed, -1) : fixed;
}

year_month_day FromText(const std::string& t) {
  return Ymd(std::stoll(t.substr(0, 4)), static_cast<unsigned>(std::stoi(t.substr(5, 2))),
             static_cast<unsigned>(std::stoi(t.substr(8, 2))));
}

}  // namespace

std::string ADFanalyse::BerekenPaaszondag(std::int64_t y) {
  // Anonymous Gregorian computus (Meeus/Jones/Butcher).
  const std::int64_t a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4, f = (b + 8) / 25,
                     g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4,
                     l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451,
                     n = h + l - 7 * m + 114;
  return DateText(Ymd(y, static_cast<unsigned>(n / 31), static_cast<unsigned>(n % 31 + 1)));
}

std::map<std::int64_t, std::string> ADFanalyse::SuikerfeestDatums() {
  return {{2020, "2020-05-24"}, {2021, "2021-05-13"}, {2022, "2022-05-02"}, {2023, "2023-04-21"},
          {2024, "2024-04-10"}, {2025, "2025-03-31"}, {2026, "2026-03-20"}, {2027, "2027-03-10"}};
}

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
  const auto suikerfeest = SuikerfeestDatums();
  if (const auto it = suikerfeest.find(y); it != suikerfeest.end()) out.push_back({it->second, "Suikerfeest"});
  return out;
}
