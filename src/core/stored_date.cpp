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

std::string IsoDateText(const CalendarDate& date) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.year, date.month, date.day);
  return buf;
}

}  // namespace sorvex
