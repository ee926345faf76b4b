#include "core/period_date.h"

#include <cstdint>
#include <optional>

#include "core/stored_date.h"
#include "core/text.h"

namespace sorvex {

namespace {

bool Digits(std::string_view s, std::size_t at, std::size_t count, int& out) {
  if (at + count > s.size()) return false;
  int v = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

// Minutes east of UTC of a zone text ("Z", "+01:00", "-05:00"); nothing for
// another text.
std::optional<int> ZoneMinutes(std::string_view zone) {
  if (zone == "Z") return 0;
  int h = 0, m = 0;
  if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' || !Digits(zone, 1, 2, h) ||
      !Digits(zone, 4, 2, m) || h > 14 || m > 59)
    return std::nullopt;
  return (zone[0] == '-' ? -1 : 1) * (h * 60 + m);
}

// The last Sunday of a month, as days since 1970-01-01.
std::int64_t LastSunday(int year, int month) {
  const int lastDay = month == 3 || month == 10 ? 31 : 30;
  const std::int64_t days = DaysFromCivil({year, month, lastDay});
  // 1970-01-01 was a Thursday: weekday 0 = Sunday at days % 7 == 3.
  const std::int64_t weekday = ((days % 7) + 7 + 4) % 7;
  return days - weekday;
}

// Summer time in the Netherlands: from 01:00 UTC on the last Sunday of
// March to 01:00 UTC on the last Sunday of October.
int DutchOffsetMinutes(std::int64_t utcMinutes) {
  const CalendarDate day = CivilFromDays(utcMinutes >= 0 ? utcMinutes / 1440 : (utcMinutes - 1439) / 1440);
  const std::int64_t start = LastSunday(day.year, 3) * 1440 + 60;
  const std::int64_t end = LastSunday(day.year, 10) * 1440 + 60;
  return utcMinutes >= start && utcMinutes < end ? 120 : 60;
}

}  // namespace

std::string PeriodDay(std::string_view text) {
  const std::string_view s = TrimView(text);
  if (s.size() < 10) return {};
  const auto date = ReadStoredDate(s.substr(0, 10));
  if (!date) return {};
  const std::string_view rest = s.substr(10);
  if (rest.empty()) return IsoDateText(*date);
  // A date with a zone names that day.
  if (rest[0] != 'T') return ZoneMinutes(rest) ? IsoDateText(*date) : std::string();
  int hh = 0, mm = 0, ss = 0;
  if (!Digits(rest, 1, 2, hh) || rest.size() < 9 || rest[3] != ':' || !Digits(rest, 4, 2, mm) || rest[6] != ':' ||
      !Digits(rest, 7, 2, ss) || hh > 24 || mm > 59 || ss > 60)
    return {};
  std::size_t at = 9;
  if (at < rest.size() && rest[at] == '.') {
    ++at;
    const std::size_t first = at;
    while (at < rest.size() && rest[at] >= '0' && rest[at] <= '9') ++at;
    if (at == first) return {};
  }
  const std::string_view zone = rest.substr(at);
  if (zone.empty()) return IsoDateText(*date);
  const auto offset = ZoneMinutes(zone);
  if (!offset) return {};
  const std::int64_t utc = DaysFromCivil(*date) * 1440 + hh * 60 + mm - *offset;
  const std::int64_t local = utc + DutchOffsetMinutes(utc);
  return IsoDateText(CivilFromDays(local >= 0 ? local / 1440 : (local - 1439) / 1440));
}

}  // namespace sorvex
