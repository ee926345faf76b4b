/*
 * Checks the Dutch holiday list that FeestdagenNL returns for a year, against dates written out by
 * hand. The first test compares whole lists, so both the entries and their order count: five fixed
 * days, then five that move with Easter, then Suikerfeest where the year has one. The other two
 * tests rely on that order and pick single entries by position, for years around the points where
 * a rule changes.
 */
#include <gtest/gtest.h>

#include "analysis/adf_analyse.h"

namespace {

using F = ADFanalyse::Feestdag;

struct CalendarCase {
  std::int64_t year;
  // In the order FeestdagenNL must return them, since the vectors are compared element by element.
  std::vector<F> expected;
};

// Koningsdag comes in as a full date because its day differs per year; the other four only need
// the year put in front. It sits second, which is the position KingsDayFollowsTheDutchRule reads.
std::vector<F> Fixed(const std::string& y, const std::string& koningsdag) {
  return {{y + "-01-01", "Nieuwjaarsdag"}, {koningsdag, "Koningsdag"}, {y + "-05-05", "Bevrijdingsdag"},
          {y + "-12-25", "Eerste Kerstdag"}, {y + "-12-26", "Tweede Kerstdag"}};
}

// Takes `a` by value, so the append works on the test's own copy; the entries of `b` follow those
// of `a`.
std::vector<F> Join(std::vector<F> a, const std::vector<F>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(HolidayCalendar, WholeCalendarsOfYears) {
  const std::vector<CalendarCase> cases = {
      {2019, Join(Fixed("2019", "2019-04-27"), {{"2019-04-21", "Pasen"},
                                                {"2019-04-22", "Tweede Paasdag"},
                                                {"2019-05-30", "Hemelvaart"},
                                                {"2019-06-09", "Pinksteren"},
                                                {"2019-06-10", "Tweede Pinksterdag"}})},
      // Hemelvaart and Suikerfeest share a date and stay two entries.
      {2021, Join(Fixed("2021", "2021-04-27"), {{"2021-04-04", "Pasen"},
                                                {"2021-04-05", "Tweede Paasdag"},
                                                {"2021-05-13", "Hemelvaart"},
                                                {"2021-05-23", "Pinksteren"},
                                                {"2021-05-24", "Tweede Pinksterdag"},
                                                {"2021-05-13", "Suikerfeest"}})},
      {2024, Join(Fixed("2024", "2024-04-27"), {{"2024-03-31", "Pasen"},
                                                {"2024-04-01", "Tweede Paasdag"},
                                                {"2024-05-09", "Hemelvaart"},
                                                {"2024-05-19", "Pinksteren"},
                                                {"2024-05-20", "Tweede Pinksterdag"},
                                                {"2024-04-10", "Suikerfeest"}})},
      {2038, Join(Fixed("2038", "2038-04-27"), {{"2038-04-25", "Pasen"},
                                                {"2038-04-26", "Tweede Paasdag"},
                                                {"2038-06-03", "Hemelvaart"},
                                                {"2038-06-13", "Pinksteren"},
                                                {"2038-06-14", "Tweede Pinksterdag"}})},
  };
  const ADFanalyse a;
  for (const auto& c : cases) EXPECT_EQ(a.FeestdagenNL(c.year), c.expected) << c.year;
}

TEST(HolidayCalendar, KingsDayFollowsTheDutchRule) {
  // Queen's Day 30 April up to 2013, King's Day 27 April since; a Sunday
  // moves it to the day before.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {2006, "2006-04-29"}, {2008, "2008-04-30"}, {2013, "2013-04-30"}, {2014, "2014-04-26"},
      {2015, "2015-04-27"}, {2024, "2024-04-27"}, {2025, "2025-04-26"}, {2031, "2031-04-26"},
  };
  const ADFanalyse a;
  for (const auto& [year, date] : cases) {
    const auto cal = a.FeestdagenNL(year);
    // Stops the test before cal[1] could read past the end of a list that is too short.
    ASSERT_GE(cal.size(), 2u);
    EXPECT_EQ(cal[1], (F{date, "Koningsdag"})) << year;
  }
}

TEST(HolidayCalendar, SugarFeastOnlyFrom2020To2027) {
  const ADFanalyse a;
  // Together with 2021 and 2024 in WholeCalendarsOfYears, these cover each year from 2020 to 2027.
  const std::vector<std::pair<std::int64_t, std::string>> feast = {
      {2020, "2020-05-24"}, {2022, "2022-05-02"}, {2023, "2023-04-21"}, {2025, "2025-03-31"},
      {2026, "2026-03-20"}, {2027, "2027-03-10"}};
  for (const auto& [year, date] : feast) {
    const auto cal = a.FeestdagenNL(year);
    // Ten regular days plus the feast; the feast has to be the last entry, after the Easter days.
    ASSERT_EQ(cal.size(), 11u) << year;
    EXPECT_EQ(cal.back(), (F{date, "Suikerfeest"}));
  }
  // 2019 and 2028 lie directly outside the range, so a bound that is off by one shows up here.
  for (std::int64_t year : {2000, 2019, 2028, 2039}) EXPECT_EQ(a.FeestdagenNL(year).size(), 10u) << year;
  // 2008: Hemelvaart on 1 May; 2005 and 2016: Bevrijdingsdag and Hemelvaart both on 5 May.
  EXPECT_EQ(a.FeestdagenNL(2008)[7], (F{"2008-05-01", "Hemelvaart"}));
  // Index 7 follows the five fixed days, Pasen and Tweede Paasdag. Easter 2005 fell on 27 March,
  // and 39 days later is 5 May; Bevrijdingsdag on that date must not push out or absorb this
  // entry.
  EXPECT_EQ(a.FeestdagenNL(2005)[7], (F{"2005-05-05", "Hemelvaart"}));
  EXPECT_EQ(a.FeestdagenNL(2016)[7], (F{"2016-05-05", "Hemelvaart"}));
}
