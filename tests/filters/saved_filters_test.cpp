/*
 * Checks how a saved filter gets its code and is kept in the settings database. A code is a
 * four-character prefix made from the name plus the lowest free number, and it is the key for
 * reading a filter back or deleting it. The tests that store filters build a SettingsFixture
 * first, which must live as long as the calls that use it.
 */
#include "filters/saved_filters.h"

#include <gtest/gtest.h>

#include "core/settings_store.h"
#include "support/settings_fixture.h"

using namespace sorvex;
using namespace sorvex::filters;

namespace {

// Blanks and & ' . - _ drop out, while / and ( stay. The cut counts characters, not bytes: "éèêëx"
// keeps four accented capitals.
TEST(SavedFilters, CodePrefixes) {
  const struct {
    const char* name;
    const char* prefix;
  } cases[] = {
      {"Omzet Q1", "OMZE"}, {"Q1 & Q2", "Q1Q2"}, {"d'Hondt", "DHON"}, {"a.b-c", "ABC0"}, {"A/B", "A/B0"},
      {"x", "X000"},        {"   ", "0000"},     {"", "0000"},        {"a_b(c%d", "AB(C"}, {"éèêëx", "ÉÈÊË"},
      {"abcd", "ABCD"},     {"abcde", "ABCD"},
  };
  for (const auto& c : cases) EXPECT_EQ(FilterCodePrefix(c.name), c.prefix) << c.name;
}

TEST(SavedFilters, AddListChooseDelete) {
  test::SettingsFixture settings;
  EXPECT_TRUE(ListSavedFilters().empty());
  EXPECT_EQ(AddSavedFilter("Omzet Q1", R"({"a":"1"})", "2026-12-17"), "OMZE01");
  EXPECT_EQ(AddSavedFilter("Omzet Q1", R"({"a":"2"})", "2026-12-18"), "OMZE02");
  EXPECT_EQ(AddSavedFilter("  x", "{}", "2026-12-19"), "X00001");
  const std::vector<SavedFilterRow> rows = ListSavedFilters();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].code, "OMZE01");
  EXPECT_EQ(rows[0].name, "Omzet Q1");
  EXPECT_EQ(rows[0].date, "2026-12-17");
  EXPECT_EQ(rows[2].name, "  x");
  EXPECT_EQ(SavedFilterJson("OMZE02"), R"({"a":"2"})");
  EXPECT_FALSE(SavedFilterJson("NOPE01"));
  DeleteSavedFilter("OMZE01");
  EXPECT_EQ(ListSavedFilters().size(), 2u);
  // The lowest free number comes back.
  EXPECT_EQ(AddSavedFilter("omzet", "{}", "2026-12-20"), "OMZE01");
}

// Two digits is a padding width, not a limit: with 01 to 99 taken the next number is 100.
TEST(SavedFilters, NumbersGrowPastTwoDigits) {
  test::SettingsFixture settings;
  {
    db::Connection c = DECLenFUNCTIES::OpenSettingsDatabase();
    for (int n = 1; n <= 99; ++n)
      c.execute("INSERT INTO Filters (Code, Naam, JSON, Datum) VALUES (?, 'o', '{}', '')",
                std::string("OMZE") + (n < 10 ? "0" : "") + std::to_string(n));
    // Asking for a code reserves nothing, so the add below still gets OMZE100.
    EXPECT_EQ(NewFilterCode(c, "Omzet"), "OMZE100");
  }
  EXPECT_EQ(AddSavedFilter("Omzet", "{}", ""), "OMZE100");
  EXPECT_EQ(AddSavedFilter("Omzet", "{}", ""), "OMZE101");
}

TEST(SavedFilters, NoSettingsDatabaseThrows) {
  test::SettingsFixture settings(false);
  EXPECT_THROW(AddSavedFilter("Omzet", "{}", ""), db::Error);
  EXPECT_THROW(ListSavedFilters(), db::Error);
}

TEST(SavedFilters, TodayHasTheStoredForm) {
  const std::string today = TodayText();
  ASSERT_EQ(today.size(), 10u);
  EXPECT_EQ(today[4], '-');
  EXPECT_EQ(today[7], '-');
}

}  // namespace
