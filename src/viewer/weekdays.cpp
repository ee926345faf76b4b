#include "viewer/weekdays.h"

#include <array>
#include <chrono>

namespace sorvex::viewer {

namespace {

constexpr std::array<const char*, 7> kNames = {"Zondag",    "Maandag", "Dinsdag", "Woensdag",
                                               "Donderdag", "Vrijdag", "Zaterdag"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int Digits(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

bool HasIsoDateForm(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!IsDigit(t[i])) return false;
  return true;
}

std::optional<CalendarDate> ParseIsoDate(std::string_view t) {
  if (!HasIsoDateForm(t)) return std::nullopt;
  const CalendarDate d{Digits(t.substr(0, 4)), static_cast<unsigned>(Digits(t.substr(5, 2))),
                       static_cast<unsigned>(Digits(t.substr(8, 2)))};
  const std::chrono::year_month_day ymd{std::chrono::year{d.year}, std::chrono::month{d.month},
                                        std::chrono::day{d.day}};
  if (!ymd.ok()) return std::nullopt;
  return d;
}

unsigned WeekdayNumber(const CalendarDate& d) {
  const std::chrono::sys_days days{std::chrono::year{d.year} / std::chrono::month{d.month} / std::chrono::day{d.day}};
  return std::chrono::weekday{days}.c_encoding();
}

std::string WeekdayName(long long number) {
  if (number < 0 || number > 6) return {};
  return kNames[static_cast<std::size_t>(number)];
}

}  // namespace sorvex::viewer

namespace DeclaratiesADF {

std::string sDagVanDeWeekFromIso(std::string_view text) {
  using namespace sorvex::viewer;
  if (!HasIsoDateForm(text)) return {};
  const auto date = ParseIsoDate(text);
  if (!date) return "Ongeldige datum";
  return WeekdayName(WeekdayNumber(*date));
}

}  // namespace DeclaratiesADF
