/*
 * Reads a stored date text in two steps, first its form and then whether the calendar has that
 * day, and turns the day into a Dutch weekday name. The two steps stay apart so that the tooltip
 * function can answer a malformed text with nothing and an impossible date with a message.
 */
#include "viewer/weekdays.h"

#include <array>
#include <chrono>

#include "core/stored_date.h"

namespace sorvex::viewer {

namespace {

constexpr std::array<const char*, 7> kNames = {"Zondag",    "Maandag", "Dinsdag", "Woensdag",
                                               "Donderdag", "Vrijdag", "Zaterdag"};

// Does not check its input, so HasIsoDateForm has to accept the text first.
int Digits(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

bool HasIsoDateForm(std::string_view t) {
  // The day of a stored date with a time is that day, as every reader of
  // stored dates takes it.
  if (t.size() > 10 && t[10] != 'T' && t[10] != ' ') return false;
  return LooksLikeStoredDate(t);
}

std::optional<CalendarDate> ParseIsoDate(std::string_view t) {
  if (!HasIsoDateForm(t)) return std::nullopt;
  const CalendarDate d{Digits(t.substr(0, 4)), static_cast<unsigned>(Digits(t.substr(5, 2))),
                       static_cast<unsigned>(Digits(t.substr(8, 2)))};
  const std::chrono::year_month_day ymd{std::chrono::year{d.year}, std::chrono::month{d.month},
                                        std::chrono::day{d.day}};
  // "2023-02-29" has the right form but fails here.
  if (!ymd.ok()) return std::nullopt;
  return d;
}

// Expects a real day, as ParseIsoDate returns it; 2024-01-01 gives 1, "Maandag".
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
