#pragma once
// Dates as the working database stores them ("yyyy-mm-dd", sometimes with a
// time after it) and as the writers put them into files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvex {

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const CalendarDate&) const = default;
};

// The date of a stored text: "yyyy-mm-dd", optionally followed by a time
// after a "T" or a blank. Nothing when the text is no such date (a month 13,
// 30 February, another layout, an empty text).
std::optional<CalendarDate> ReadStoredDate(std::string_view text);

// True when a stored date that ReadStoredDate reads carries more than its
// day: a time or any other text after it, which a writer of the day alone
// drops. Midnight ("T00:00:00", also with zero fractions or a zone) is no
// loss: the XML readers store every xs:dateTime whole, so a file of such
// dates would otherwise name each line. The length test comes first so that
// a plain date costs nothing.
bool TimeAfterStoredDate(std::string_view text);
inline bool StoredTimeDropped(std::string_view text) { return text.size() > 10 && TimeAfterStoredDate(text); }
// How a writer's report names such a date of `field`.
inline std::string TimeDroppedNote(std::string_view field) {
  return std::string(field) + " met een tijd: alleen de dag geschreven";
}

// The value to store of a date field of an XML file, read as the schema
// types xs:date and xs:dateTime define it: the blanks around the text
// (spaces, tabs, line ends) are dropped; a date's time zone ("Z", "+01:00")
// is valid and dropped, since only the day is stored; a date and time after
// "T" is kept whole. An empty view for a blank text. Nothing when the text
// is no such value: another layout, a day not on the calendar, anything
// else after the date, or after the "T" anything but a time of day.
std::optional<std::string_view> SchemaDateText(std::string_view text);

// True when the text starts with the digits of "yyyy-mm-dd", whether or not
// that day exists.
bool LooksLikeStoredDate(std::string_view text);

// A date as people write it in a spreadsheet or CSV file: year first
// ("2024-12-31", "2024/12/31", "2024.12.31", "20241231") or day first
// ("31-12-2024", "31/12/2024", "31.12.2024", "1-2-2024"), optionally
// followed by a time of day after a blank or "T" ("13:45", "08:00:00.5Z").
// Two-digit years, dates that do not exist and any other text after the
// date give nothing.
std::optional<CalendarDate> ReadUserDate(std::string_view text);

// "yyyy-mm-dd" with a four-digit year.
std::string IsoDateText(const CalendarDate& date);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(const CalendarDate& date);
CalendarDate CivilFromDays(std::int64_t days);

}  // namespace sorvex
