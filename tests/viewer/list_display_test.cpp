/*
 * Checks how a stored cell text becomes what a list shows, copies or sorts on as a number,
 * depending on the column's type number. Numbers are stored with a decimal point and shown with a
 * comma and dots between thousands. DisplayText and ShownValue round to what the column shows,
 * while CopyText keeps the further decimals.
 */
#include "viewer/list_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sorvex::viewer;

TEST(ListDisplay, CellTextsByColumnType) {
  struct Case { std::int64_t type; std::string stored; std::string shown; };
  const std::vector<Case> cases = {
      {2, "-1234.5", "-1.234,50"},
      {2, "1234.5", "1.234,50"},
      {2, "", ""},
      {2, "  ", ""},
      {2, "woord", "0,00"},
      {2, "0.005", "0,01"},
      {2, "1000000", "1.000.000,00"},
      {5, "1234.6", "1.235"},
      {5, "-7.5", "-8"},
      {5, "12", "12"},
      {5, "", ""},
      {6, "Stekst", "tekst"},
      {6, "R12.5", "12,50"},
      {6, "R-1234.567", "-1.234,57"},
      {6, "I7", "7"},
      {6, "I1234.4", "1.234"},
      {6, "Rabc", "0,00"},
      {6, "X12", ""},
      {6, "", ""},
      {7, "true", ""},
      {3, "2023-05-17", "2023-05-17"},
      {4, " B ", " B "},
      {1, "1234.5", "1234.5"},
      {9, "anything", "anything"},
  };
  for (const auto& k : cases) EXPECT_EQ(DisplayText(k.type, k.stored), k.shown) << k.type << " " << k.stored;
}

TEST(ListDisplay, CheckBoxCells) {
  for (const char* yes : {"true", "True", "TRUE"}) EXPECT_TRUE(IsTicked(yes)) << yes;
  // The whole text has to match, so a leading space already makes the box unticked.
  for (const char* no : {"false", "1", "yes", "", " true"}) EXPECT_FALSE(IsTicked(no)) << no;
}

TEST(ListDisplay, AlignmentAndWidthByType) {
  // Widths follow the order of the types given, joined by commas without spaces.
  EXPECT_EQ(WidthList({1, 2, 7}), "250,100,70");
  EXPECT_EQ(WidthList({3, 4, 5, 6, 8}), "70,70,100,70,250");
  EXPECT_EQ(LookOfType(2).align, Align::Right);
  EXPECT_EQ(LookOfType(5).align, Align::Right);
  EXPECT_EQ(LookOfType(6).align, Align::Right);
  EXPECT_EQ(LookOfType(7).align, Align::Left);
  EXPECT_TRUE(LookOfType(7).checkBox);
  EXPECT_EQ(LookOfType(1).align, Align::Left);
  EXPECT_EQ(LookOfType(0).width, 250) << "unknown types show as text";
}

TEST(ListDisplay, ShownValueIsTheRoundedNumber) {
  EXPECT_DOUBLE_EQ(ShownValue(2, "12.345"), 12.35);
  EXPECT_DOUBLE_EQ(ShownValue(5, "1234.4"), 1234);
  EXPECT_DOUBLE_EQ(ShownValue(2, "x"), 0);
}

// A copy carries what the list shows, but never a rounded value: a number
// with more decimals than its column shows keeps them all, and a text that
// is no number stays that text.
TEST(ListDisplay, CopiesKeepEveryStoredDecimal) {
  struct Case { std::int64_t type; std::string stored; std::string copied; };
  // The column's decimals are a minimum: 1234 is filled up to 1.234,00, while 5.350 loses its last
  // zero and an exponent is written out. Type 1 is text, so its 0.335 keeps the point.
  const std::vector<Case> cases = {
      {2, "-1234.5", "-1.234,50"},
      {2, "1234", "1.234,00"},
      {2, "0.335", "0,335"},
      {2, "-2.675", "-2,675"},
      {2, "1234.5678", "1.234,5678"},
      {2, "0.005", "0,005"},
      {2, "1.0e-03", "0,001"},
      {2, "5.350", "5,35"},
      {2, "woord", "woord"},
      {2, "", ""},
      {2, "  ", ""},
      {2, "Te groot", "Te groot"},
      {5, "12", "12"},
      {5, "1234.6", "1.234,6"},
      {6, "R-1234.567", "-1.234,567"},
      {6, "R12.5", "12,50"},
      {6, "I1234.4", "1.234,4"},
      {6, "I7", "7"},
      {6, "Stekst", "tekst"},
      {6, "X12", ""},
      {7, "true", ""},
      {3, "2023-05-17T10:30:00", "2023-05-17T10:30:00"},
      {1, "0.335", "0.335"},
  };
  for (const auto& k : cases) EXPECT_EQ(CopyText(k.type, k.stored), k.copied) << k.type << " " << k.stored;
}
