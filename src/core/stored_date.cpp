/*
 * Reads, checks and writes calendar dates as text and converts them to and from day numbers. There
 * are three readers: one for the fixed stored form, one for the looser forms people type, and one
 * for XML schema dates with a time or zone. They share the digit and month-length helpers, and
 * text that does not fit gives an empty result, not an exception. The functions keep no state
 * between calls.
 */
#include "core/stored_date.h"

#include <cstdio>

namespace sorvex {

namespace {

// Checks the length itself, so callers may pass any position. On failure the value can hold a
// part: "12a4" leaves 12.
bool digitsAt(std::string_view t, std::size_t at, std::size_t count, int& value) {
  if (t.size() < at + count) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    value = value * 10 + (t[i] - '0');
  }
  return true;
}

// 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; callers test that range first.
int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<CalendarDate> ReadStoredDate(std::string_view text) {
  CalendarDate d;
  // The length test has to come before text[4] and text[7], because the first digitsAt() only
  // assures four characters.
  if (!digitsAt(text, 0, 4, d.year) || text.size() < 10 || text[4] != '-' || !digitsAt(text, 5, 2, d.month) ||
      text[7] != '-' || !digitsAt(text, 8, 2, d.day))
    return std::nullopt;
  // Only the separator is checked, not what follows: "2024-02-29Tabc" still gives 29 February
  // 2024.
  if (text.size() > 10 && text[10] != 'T' && text[10] != ' ') return std::nullopt;
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month))
    return std::nullopt;
  return d;
}

// Tells whether dropping the part after the date would lose something.
// "2024-01-31T00:00:00.000+01:00" gives false, "2024-01-31T00:00:01" gives true, and so does a
// tail that cannot be read as midnight. Text that does not begin with a stored date gives false.
bool TimeAfterStoredDate(std::string_view text) {
  if (text.size() <= 10 || !ReadStoredDate(text)) return false;
  std::string_view rest = text.substr(11);
  // Midnight: hours and minutes "00", optionally ":00" and zero fractions,
  // then nothing, "Z" or an offset.
  if (rest.substr(0, 5) != "00:00") return true;
  rest.remove_prefix(5);
  if (rest.substr(0, 3) == ":00") {
    rest.remove_prefix(3);
    if (!rest.empty() && (rest[0] == '.' || rest[0] == ',')) {
      rest.remove_prefix(1);
      // A decimal mark needs at least one zero after it. A non-zero digit further on stays in rest
      // and is caught by the sign test below.
      if (rest.empty() || rest[0] != '0') return true;
      while (!rest.empty() && rest[0] == '0') rest.remove_prefix(1);
    }
  }
  if (rest.empty() || rest == "Z") return false;
  if (rest[0] != '+' && rest[0] != '-') return true;
  rest.remove_prefix(1);
  const auto digits = [](std::string_view t) { return t.find_first_not_of("0123456789") == std::string_view::npos; };
  // Accepts offsets such as "+01:00", "-0500" and "+01". The offset does not shift the time:
  // midnight is judged as written.
  if (rest.size() == 5 && rest[2] == ':') return !(digits(rest.substr(0, 2)) && digits(rest.substr(3)));
  return !((rest.size() == 2 || rest.size() == 4) && digits(rest));
}

namespace {

// The month range is tested before daysInMonth() uses it.
bool ValidDate(const CalendarDate& d) {
  return d.year >= 1 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= daysInMonth(d.year, d.month);
}

// Whole number of one to `most` digits at text[at]; advances at.
bool NumberAt(std::string_view t, std::size_t& at, std::size_t most, int& value) {
  std::size_t n = 0;
  value = 0;
  while (at < t.size() && n < most && t[at] >= '0' && t[at] <= '9') value = value * 10 + (t[at++] - '0'), ++n;
  // Fails when one more digit follows, so "123" with a limit of two is refused and not cut to 12.
  return n > 0 && !(at < t.size() && t[at] >= '0' && t[at] <= '9');
}

// A time of day after a date: "13:45", "08:00:00", "08:00:00.250", with an
// optional "Z" or offset ("+01:00", "-0500").
bool TimeOfDay(std::string_view t) {
  std::size_t at = 0;
  int h = 0, m = 0, s = 0;
  // The hour may have one digit, as in "8:05", but minutes and seconds need two.
  if (!NumberAt(t, at, 2, h) || at >= t.size() || t[at] != ':' || !digitsAt(t, at + 1, 2, m)) return false;
  at += 3;
  if (at < t.size() && t[at] == ':') {
    if (!digitsAt(t, at + 1, 2, s)) return false;
    at += 3;
    if (at < t.size() && (t[at] == '.' || t[at] == ',')) {
      const std::size_t first = ++at;
      while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
      if (at == first) return false;
    }
  }
  // "24:00" is refused here, unlike in SchemaTimeAt().
  if (h > 23 || m > 59 || s > 59) return false;
  if (at < t.size() && t[at] == 'Z') {
    ++at;
  } else if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
    int oh = 0, om = 0;
    if (!digitsAt(t, ++at, 2, oh)) return false;
    at += 2;
    if (at < t.size() && t[at] == ':') ++at;
    if (at < t.size()) {
      if (!digitsAt(t, at, 2, om)) return false;
      at += 2;
    }
    if (oh > 23 || om > 59) return false;
  }
  // Leftover text makes the whole time invalid.
  return at == t.size();
}

}  // namespace

// Takes "20241231", "2024-12-31" and "31-12-2024", the last two also with "/" or ".", and
// one-digit days and months. A time after the date must be valid but is then dropped.
std::optional<CalendarDate> ReadUserDate(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // The date ends at a blank or "T" before a time; anything else after it
  // ("31-12-2024 tot 05-01-2025") is no date of ours to shorten.
  const std::size_t end = text.find_first_of(" T");
  const std::string_view date = text.substr(0, end);
  if (end != std::string_view::npos) {
    std::string_view time = text.substr(end + 1);
    while (text[end] == ' ' && !time.empty() && (time.front() == ' ' || time.front() == '\t')) time.remove_prefix(1);
    if (!TimeOfDay(time)) return std::nullopt;
  }
  CalendarDate d;
  if (date.size() == 8 && date.find_first_not_of("0123456789") == std::string_view::npos) {
    // The results can be ignored: all eight characters are known to be digits.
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
    // The second separator must equal the first, so "31-12/2024" is refused.
    if (!NumberAt(date, at, 2, b) || at >= date.size() || date[at] != sep) return std::nullopt;
    ++at;
    const std::size_t lastStart = at;
    if (!NumberAt(date, at, 4, c) || at != date.size()) return std::nullopt;
    // The width of the outer numbers decides the order: "2024/3/5" and "5.3.2024" are both 5 March
    // 2024. With the year last the day comes first, so "03/04/2024" is 3 April. Two-digit years,
    // as in "24-12-31", fit neither case.
    if (firstDigits == 4 && at - lastStart <= 2) d = {a, b, c};
    else if (firstDigits <= 2 && at - lastStart == 4) d = {c, b, a};
    else return std::nullopt;
  }
  if (!ValidDate(d)) return std::nullopt;
  return d;
}

namespace {

bool XmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "Z", "+hh:mm" or "-hh:mm" (at most 14 hours) and nothing after it.
bool ZoneAt(std::string_view t, std::size_t at) {
  if (at == t.size()) return true;
  if (t[at] == 'Z') return at + 1 == t.size();
  if (t[at] != '+' && t[at] != '-') return false;
  int h = 0, m = 0;
  // The exact length rules out trailing text and must be tested before t[at + 3] is read.
  if (t.size() != at + 6 || !digitsAt(t, at + 1, 2, h) || t[at + 3] != ':' || !digitsAt(t, at + 4, 2, m))
    return false;
  // "+13:59" and "+14:00" pass, "+14:01" does not.
  return m <= 59 && (h < 14 || (h == 14 && m == 0));
}

// "hh:mm:ss" with optional fractions of a second and zone; "24:00:00" is
// the end of the day.
bool SchemaTimeAt(std::string_view t, std::size_t at) {
  int h = 0, m = 0, s = 0;
  if (!digitsAt(t, at, 2, h) || t.size() < at + 8 || t[at + 2] != ':' || !digitsAt(t, at + 3, 2, m) ||
      t[at + 5] != ':' || !digitsAt(t, at + 6, 2, s))
    return false;
  at += 8;
  // Needed for hour 24 only: "24:00:00.000" is accepted, "24:00:00.5" is not.
  bool fractionZero = true;
  if (at < t.size() && t[at] == '.') {
    const std::size_t first = ++at;
    for (; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at)
      if (t[at] != '0') fractionZero = false;
    if (at == first) return false;
  }
  const bool endOfDay = h == 24 && m == 0 && s == 0 && fractionZero;
  if ((h > 23 && !endOfDay) || m > 59 || s > 59) return false;
  return ZoneAt(t, at);
}

}  // namespace

// The result is a view into the caller's text and lives no longer than that. Blank text gives an
// empty view, which differs from no value for a bad date. With a time the trimmed text is returned
// whole; without one the zone is cut off, so "2024-12-31+01:00" gives "2024-12-31".
std::optional<std::string_view> SchemaDateText(std::string_view text) {
  while (!text.empty() && XmlBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && XmlBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return text;
  CalendarDate d;
  if (text.size() < 10 || !digitsAt(text, 0, 4, d.year) || text[4] != '-' || !digitsAt(text, 5, 2, d.month) ||
      text[7] != '-' || !digitsAt(text, 8, 2, d.day) || !ValidDate(d))
    return std::nullopt;
  if (text.size() > 10 && text[10] == 'T') {
    if (!SchemaTimeAt(text, 11)) return std::nullopt;
    return text;
  }
  if (!ZoneAt(text, 10)) return std::nullopt;
  return text.substr(0, 10);
}

std::string IsoDateText(const CalendarDate& date) {
  // Writers call it per line: the usual dates without printf.
  if (date.year >= 0 && date.year <= 9999 && date.month >= 0 && date.month <= 99 && date.day >= 0 &&
      date.day <= 99) {
    // Filled with dashes beforehand, so positions 4 and 7 are already right and only the digits
    // are set.
    std::string text(10, '-');
    const auto two = [&text](std::size_t at, int n) {
      text[at] = static_cast<char>('0' + n / 10);
      text[at + 1] = static_cast<char>('0' + n % 10);
    };
    two(0, date.year / 100);
    two(2, date.year % 100);
    two(5, date.month);
    two(8, date.day);
    return text;
  }
  // Reached for values outside those widths; %04d is a minimum, so year 12345 keeps its five
  // digits.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.year, date.month, date.day);
  return buf;
}

// Counts days from 1970-01-01, which is 0. Years are taken to start in March, which puts the leap
// day last. For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 -
// 719468 = 0.
std::int64_t DaysFromCivil(const CalendarDate& d) {
  const int y = d.month <= 2 ? d.year - 1 : d.year;
  // Rounds down for negative years as well: -1 gives era -1 and yoe 399, where plain division
  // would give era 0.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (d.month + 9) % 12;
  // (153 * mp + 2) / 5 is the number of days before a month counted from March: 0 for March, 31
  // for April, 61 for May.
  const int doy = (153 * mp + 2) / 5 + d.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil(), with the same March-based years and 400-year eras of 146097
// days.
CalendarDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. Day 1460 is a 29 February: (1460 - 1) / 365
  // gives year 3, where 1460 / 365 would give 4.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, so they get one year added back.
  return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

// Tests the shape only: "2024-99-99" passes here but not in ReadStoredDate(), and text after the
// tenth character is not looked at.
bool LooksLikeStoredDate(std::string_view t) {
  if (t.size() < 10 || t[4] != '-' || t[7] != '-') return false;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (t[static_cast<std::size_t>(i)] < '0' || t[static_cast<std::size_t>(i)] > '9') return false;
  return true;
}

}  // namespace sorvex
