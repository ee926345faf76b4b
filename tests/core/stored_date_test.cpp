/*
 * Tables of input and expected outcome for three date readers and for IsoDateText, which writes a
 * date as text. ReadStoredDate takes ISO dates, ReadUserDate also takes day-first and compact
 * forms, and SchemaDateText gives back the text to store instead of a date. Their rules differ on
 * purpose in these tables: a compact date of eight digits is read by ReadUserDate and refused by
 * the other two.
 */
#include "core/stored_date.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sorvex;

TEST(StoredDate, ReadsIsoDatesAndRejectsTheRest) {
  struct Case {
    std::string text;
    std::string want;  // "" for no date
  };
  // 1900 is no leap year and 2000 is, since a century year must be divisible by 400. After the ten
  // characters of the date a T or a space may introduce a time, but an "x" spoils the whole text.
  const std::vector<Case> cases = {
      {"2023-01-31", "2023-01-31"},          {"2024-02-29", "2024-02-29"}, {"2023-02-29", ""},
      {"1900-02-29", ""},                    {"2000-02-29", "2000-02-29"}, {"2023-13-45", ""},
      {"2023-04-31", ""},                    {"2023-00-10", ""},           {"0000-01-01", ""},
      {"2023-01-31T10:15:00", "2023-01-31"}, {"2023-01-31 00:00:00", "2023-01-31"},
      {"2023-01-31x", ""},                   {"31-12-2023", ""},           {"20230131", ""},
      {"onbekend", ""},                      {"", ""},                     {"2023-1-31", ""},
  };
  for (const auto& c : cases) {
    const auto d = ReadStoredDate(c.text);
    // No date is turned into "" so that both outcomes compare as text.
    EXPECT_EQ(d ? IsoDateText(*d) : std::string(), c.want) << c.text;
  }
  EXPECT_EQ(IsoDateText({5, 3, 7}), "0005-03-07");
}

TEST(StoredDate, IsoDateTextIsTheFourTwoTwoFormAtEveryWidth) {
  // The widths are minimums: 999 is padded to "0999" and 10000 keeps its five digits. A minus sign
  // takes one of the four places, so -1 gives "-001". Nothing is validated here, and month 0 or
  // 100 is written as it stands.
  struct Case {
    sorvex::CalendarDate date;
    const char* want;
  } cases[] = {
      {{2023, 1, 31}, "2023-01-31"}, {{0, 1, 1}, "0000-01-01"},       {{9999, 12, 31}, "9999-12-31"},
      {{999, 10, 9}, "0999-10-09"},  {{10000, 1, 2}, "10000-01-02"},  {{-1, 1, 1}, "-001-01-01"},
      {{2024, 100, 7}, "2024-100-07"}, {{1970, 0, 0}, "1970-00-00"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoDateText(c.date), c.want) << c.want;
}

TEST(StoredDate, ReadsDatesAsPeopleWriteThem) {
  // A year in front means year, month, day; otherwise the day comes first, so "1-2-2024" is 1
  // February and "12/31/2024" fails on month 31. Both separators must be the same, and a year of
  // two digits is refused.
  struct Case {
    const char* text;
    std::optional<sorvex::CalendarDate> date;
  } cases[] = {
      {"2024-12-31", sorvex::CalendarDate{2024, 12, 31}},
      {"2024/1/2", sorvex::CalendarDate{2024, 1, 2}},
      {"2024.02.29", sorvex::CalendarDate{2024, 2, 29}},
      {"20241231", sorvex::CalendarDate{2024, 12, 31}},
      {"31-12-2024", sorvex::CalendarDate{2024, 12, 31}},
      {"1-2-2024", sorvex::CalendarDate{2024, 2, 1}},
      {"31/12/2024 13:45", sorvex::CalendarDate{2024, 12, 31}},
      {" 31.12.2024 ", sorvex::CalendarDate{2024, 12, 31}},
      {"2024-12-31T08:00:00", sorvex::CalendarDate{2024, 12, 31}},
      {"2024-12-31T08:00:00.250+01:00", sorvex::CalendarDate{2024, 12, 31}},
      {"31-12-2024  8:05Z", sorvex::CalendarDate{2024, 12, 31}},
      {"31-12-2024 23:59:59-0500", sorvex::CalendarDate{2024, 12, 31}},
      {"31-12-2024 tot 05-01-2025", std::nullopt},
      {"31-12-2024 13:45 uur", std::nullopt},
      {"2024-12-31T", std::nullopt},
      {"2024-12-31 24:00", std::nullopt},
      {"2024-12-31 13:60", std::nullopt},
      {"2024-12-31 13:45:07.", std::nullopt},
      {"2024-12-31 13:45+1", std::nullopt},
      {"29-02-2023", std::nullopt},
      {"31-12-24", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"12/31/2024", std::nullopt},
      {"2024-12", std::nullopt},
      {"31-12/2024", std::nullopt},
      {"", std::nullopt},
      {"gisteren", std::nullopt},
  };
  // A time behind the date is checked and then dropped: 24:00 or 13:60 rejects the whole text. An
  // offset does not move the date, so 23:59:59-0500 stays on 31 December.
  for (const Case& c : cases) EXPECT_EQ(sorvex::ReadUserDate(c.text), c.date) << c.text;
}

TEST(StoredDate, SchemaDatesGiveTheTextToStore) {
  struct Case {
    std::string text;
    // Blank input is accepted and gives "", which differs from nullopt for refused text.
    std::optional<std::string> stored;
  };
  // Outer white space goes. A zone is dropped from a bare date but kept after a time. Offsets end
  // at 14:00, so +14:30 is refused, and hour 24 is accepted only as 24:00:00.
  const std::vector<Case> cases = {
      {"2024-02-29", "2024-02-29"},
      {" 2024-02-29\t", "2024-02-29"},
      {"\r\n2024-02-29\n", "2024-02-29"},
      {"2024-02-29Z", "2024-02-29"},
      {"2024-02-29+01:00", "2024-02-29"},
      {"2024-02-29-14:00", "2024-02-29"},
      {"2024-02-29T10:15:00", "2024-02-29T10:15:00"},
      {" 2024-02-29T10:15:00.5Z ", "2024-02-29T10:15:00.5Z"},
      {"2024-02-29T10:15:00-05:30", "2024-02-29T10:15:00-05:30"},
      {"2024-02-29T24:00:00", "2024-02-29T24:00:00"},
      {"", ""},
      {"  \n", ""},
      {"2023-02-29", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"0000-01-01", std::nullopt},
      {"2024-01-01Tjunk", std::nullopt},
      {"2024-01-01T25:00:00", std::nullopt},
      {"2024-01-01T24:00:01", std::nullopt},
      {"2024-01-01T10:60:00", std::nullopt},
      {"2024-01-01T10:00:60", std::nullopt},
      {"2024-01-01T10:00", std::nullopt},
      {"2024-01-01T10:00:00.", std::nullopt},
      {"2024-01-01T", std::nullopt},
      {"2024-01-01 10:00:00", std::nullopt},
      {"2024-01-01+15:00", std::nullopt},
      {"2024-01-01+14:30", std::nullopt},
      {"2024-01-01+0100", std::nullopt},
      {"2024-01-01+01:00Z", std::nullopt},
      {"2024-01-01ZZ", std::nullopt},
      {"2024-1-01", std::nullopt},
      {"20240101", std::nullopt},
      {"2024-01-01 x", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = sorvex::SchemaDateText(c.text);
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.stored) << "\"" << c.text << "\"";
  }
}
