/*
 * Checks the Dutch day names given for ISO date texts and for day numbers, including input that
 * names no day.
 */
#include "viewer/weekdays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Weekdays, NameOfAnIsoDate) {
  struct Case { std::string text, want; };
  // Text of the right shape without a real day, such as 2023-02-29, gives "Ongeldige datum"; text
  // of another shape, such as 2024-1-5, gives an empty string.
  const std::vector<Case> cases = {
      {"2024-01-01", "Maandag"},
      {"2023-12-31", "Zondag"},
      {"2024-02-29", "Donderdag"},
      {"2023-06-17", "Zaterdag"},
      {"1900-03-01", "Donderdag"},
      {"2023-13-01", "Ongeldige datum"},
      {"2023-02-29", "Ongeldige datum"},
      {"2023-04-31", "Ongeldige datum"},
      {"0000-00-00", "Ongeldige datum"},
      {"2024-1-5", ""},
      // A stored date with a time is its day.
      {"2024-01-01 10:00", "Maandag"},
      {"2017-01-10T10:30:00", "Dinsdag"},
      {"2017-01-10T00:00:00+01:00", "Dinsdag"},
      {"2023-02-29T10:00:00", "Ongeldige datum"},
      {"2024-01-01X", ""},
      {"2024-01-0110:00", ""},
      {" 2024-01-01", ""},
      {"2024/01/01", ""},
      {"", ""},
      {"abcd-ef-gh", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DeclaratiesADF::sDagVanDeWeekFromIso(c.text), c.want) << c.text;
}

TEST(Weekdays, NamesByNumber) {
  const std::vector<std::string> names = {"Zondag",    "Maandag", "Dinsdag", "Woensdag",
                                          "Donderdag", "Vrijdag", "Zaterdag"};
  for (int n = 0; n < 7; ++n) EXPECT_EQ(sorvex::viewer::WeekdayName(n), names[static_cast<size_t>(n)]);
  // Numbering starts at Sunday as 0, and numbers just outside 0 to 6 give an empty name instead of
  // wrapping round.
  EXPECT_EQ(sorvex::viewer::WeekdayName(7), "");
  EXPECT_EQ(sorvex::viewer::WeekdayName(-1), "");
}
