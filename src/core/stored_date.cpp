#include "core/stored_date.h"

#include <cstdio>

namespace sorvex {

namespace {

bool digitsAt(std::string_view t, std::size_t at, std::size_t count, int& value) {
  if (t.size() < at + count) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    value = value * 10 + (t[i] - '0');
  }
  return true;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<CalendarDate> ReadStoredDate(std::string_view text) {
  CalendarDate d;
  if (!digitsAt(text, 0, 4, d.year) || text.size() < 10 || text[4] != '-' || !digitsAt(text, 5, 2, d.month) ||
      text[7] != '-' || !digitsAt(text, 8, 2, d.day))
    return std::nullopt;
  if (text.size() > 10 && text[10] != 'T' && text[10] != ' ') return std::nullopt;
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month))
    return std::nullopt;
  return d;
}

namespace {

bool ValidDate(const CalendarDate& d) {
  return d.year >= 1 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= daysInMonth(d.year, d.month);
}

// Whole number of one to `most` digits at text[at]; advances at.
bool NumberAt(std::string_view t, std::size_t& at, std::size_t most, int& value) {
  std::size_t n = 0;
  value = 0;
  while (at < t.size() && n < most && t[at] >= '0' && t[at] <= '9') value = value * 10 + (t[at++] - '0'), ++n;
  return n > 0 && !(at < t.size() && t[at] >= '0' && t[at] <= '9');
}

}  // namespace

std::optional<CalendarDate> ReadUserDate(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // The date ends at a blank or "T" before a time.
  std::size_t end = text.find_first_of(" T");
  const std::string_view date = text.substr(0, end);
  CalendarDate d;
  if (date.size() == 8 && date.find_first_not_of("0123456789") == std::string_view::npos) {
    digitsAt(date, 0, 4, d.year);
    digitsAt(date, 4, 2, d.month);
    digitsAt(date, 6, 2, d.day);
  } else {
    std::size_t at = 0;
    int a = 0, b = 0, c = 0;
    const std::size_t firstStart = at;
    if (!NumberAt(date, at, 4, a) || at >= date.size()) return std::nullopt;
    const std::size_t firstDigits = at - firstStart;
    const char sep = date[at];
    if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
    ++at;
    if (!NumberAt(date, at, 2, b) || at >= date.size() || date[at] != sep) return std::nullopt;
    ++at;
    const std::size_t lastStart = at;
    if (!NumberAt(date, at, 4, c) || at != date.size()) return std::nullopt;
    if (firstDigits == 4 && at - lastStart <= 2) d = {a, b, c};
    else if (firstDigits <= 2 && at - lastStart == 4) d = {c, b, a};
    else return std::nullopt;
  }
  if (!ValidDate(d)) return std::nullopt;
  return d;
}

std::string IsoDateText(const CalendarDate& date) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.year, date.month, date.day);
  return buf;
}

}  // namespace sorvex
