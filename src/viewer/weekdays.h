#pragma once
// Dutch weekday names: of a date written yyyy-mm-dd (the date-cell tooltip)
// and of a weekday number as SQLite's strftime('%w') counts them.
#include <optional>
#include <string>
#include <string_view>

namespace sorvex::viewer {

struct CalendarDate {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
};

// Four digits, "-", two digits, "-", two digits, then nothing or a time
// after "T" or a blank (a stored date with a time stands for its day).
bool HasIsoDateForm(std::string_view text);
// The day of a text of that form when it names a real calendar day.
std::optional<CalendarDate> ParseIsoDate(std::string_view text);
// 0 Sunday to 6 Saturday.
unsigned WeekdayNumber(const CalendarDate& date);

// "Zondag" for 0 to "Zaterdag" for 6; "" for any other number.
std::string WeekdayName(long long number);

}  // namespace sorvex::viewer

namespace DeclaratiesADF {

// The weekday name of a yyyy-mm-dd date (with or without a time after it);
// "Ongeldige datum" for a text of that form that is no real date; "" for
// any other text.
std::string sDagVanDeWeekFromIso(std::string_view text);

}  // namespace DeclaratiesADF
