/*
 * Checks the rules by which a viewer opens: how its title is built from a name and the active
 * filter and stripped again, which instruction shows a result or keeps its source, and how large
 * and where the window appears. The functions get plain strings and numbers, and the tests share
 * no state, so their order is free. Size serves for positions too: its width is then the left edge
 * and its height the top.
 */
#include "viewer/viewer_opening.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sorvex::viewer;

// The first IN of a clause is dropped, so "fiscalYear IN (2023)" reads fiscalYear(2023), while an
// IN inside a quoted value stays. Without either clause there is no suffix.
TEST(ViewerOpening, TitleWithTheMainFilter) {
  struct Case { std::string entity; std::string year; std::string title; };
  const std::vector<Case> cases = {
      {"", "", "Details - Balans"},
      {"companyIdent IN ('A1' , 'B2')", "fiscalYear IN (2023)",
       "Details - Balans <Filter actief: companyIdent('A1' , 'B2') | fiscalYear(2023)>"},
      {"", "fiscalYear IN (2023, 2024)", "Details - Balans <Filter actief: fiscalYear(2023, 2024)>"},
      {"companyIdent IN ('X IN Y')", "", "Details - Balans <Filter actief: companyIdent('X IN Y')>"},
  };
  for (const auto& k : cases) EXPECT_EQ(ViewerTitle("Balans", FilterSuffix(k.entity, k.year)), k.title);
}

// The prefix is matched regardless of case and anywhere in the title, but only with both its
// spaces.
TEST(ViewerOpening, PlainTitleDropsTheFirstDetailsOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Details - Grootboek", "Grootboek"},
      {"DETAILS - Grootboek", "Grootboek"},
      {"Grootboek", "Grootboek"},
      {"", ""},
      {"Details -Grootboek", "Details -Grootboek"},
      {"Zoek Details - a Details - b", "Zoek a Details - b"},
      {"Details - ", ""},
  };
  for (const auto& [title, plain] : cases) EXPECT_EQ(PlainTitle(title), plain) << title;
}

// The text must match exactly; " 1" is not trimmed. "2" both shows the result and keeps its
// source.
TEST(ViewerOpening, Instructions) {
  EXPECT_TRUE(ShowsResult("1"));
  EXPECT_TRUE(ShowsResult("2"));
  EXPECT_FALSE(ShowsResult(""));
  EXPECT_FALSE(ShowsResult("3"));
  EXPECT_FALSE(ShowsResult(" 1"));
  EXPECT_TRUE(KeepsSource("2"));
  EXPECT_FALSE(KeepsSource("1"));
}

TEST(ViewerOpening, RememberedSize) {
  struct Case { std::string w; std::string h; std::int64_t width; std::int64_t height; };
  const std::vector<Case> cases = {
      {"900", "600", 900, 600},
      {"900.7", "600", 900, 600},
      {"0", "600", 0, 0},
      {"", "600", 0, 0},
      {"900", "", 0, 0},
      {"-5", "600", 0, 0},
      {"abc", "def", 0, 0},
  };
  for (const auto& k : cases) {
    const auto s = RememberedSize(k.w, k.h);
    // A width of 0 in the table means that no size is remembered: one unusable value discards
    // both. Fractions are cut off, 900.7 to 900.
    if (k.width == 0) {
      EXPECT_FALSE(s.has_value()) << k.w << "x" << k.h;
    } else {
      ASSERT_TRUE(s.has_value());
      EXPECT_EQ(s->width, k.width);
      EXPECT_EQ(s->height, k.height);
    }
  }
  // Halves are rounded down: (1920 - 755) / 2 = 582.5 gives 582.
  const Size o = CentredOrigin({1920, 1080}, {755, 401});
  EXPECT_EQ(o.width, 582);
  EXPECT_EQ(o.height, 339);
}

TEST(ViewerOpening, FittedWidthStaysBetweenDesignAndScreen) {
  const struct {
    std::int64_t design, needed, screen, width;
  } cases[] = {
      {754, 500, 1920, 754},    // narrow results keep the design width
      {754, 1060, 1920, 1060},  // wider ones get their columns
      {754, 3000, 1920, 1920},  // up to the screen
      {754, 3000, 640, 754},    // never below the design width
  };
  // The design width outranks the screen: 3000 is limited to 640, then raised to 754.
  for (const auto& k : cases) EXPECT_EQ(FittedWidth(k.design, k.needed, k.screen), k.width) << k.needed;
}

// Each open viewer shifts the centred origin by 24: with three open, 583 + 72 = 655. Near the edge
// the shift is limited: 5 + 48 = 53 becomes 800 - 790 = 10.
TEST(ViewerOpening, CascadedOrigins) {
  const struct {
    Size screen, window;
    std::int64_t openBefore;
    std::int64_t left, top;
  } cases[] = {
      {{1920, 1080}, {754, 400}, 0, 583, 340},
      {{1920, 1080}, {754, 400}, 1, 607, 364},
      {{1920, 1080}, {754, 400}, 3, 655, 412},
      {{1920, 1080}, {754, 400}, 8, 583, 340},   // starts over after eight
      {{1920, 1080}, {754, 400}, 9, 607, 364},
      {{800, 600}, {790, 580}, 2, 10, 20},       // kept on the screen
      {{800, 600}, {1000, 700}, 0, 0, 0},        // larger than the screen: its corner
  };
  for (const auto& k : cases) {
    const Size o = CascadedOrigin(k.screen, k.window, k.openBefore);
    EXPECT_EQ(o.width, k.left) << k.openBefore;
    EXPECT_EQ(o.height, k.top) << k.openBefore;
  }
}
