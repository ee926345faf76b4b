/*
 * Checks how a long list is handed out in pages of 30000 rows while the user scrolls. Start sets
 * the first page; ScrollCheck then returns the number of rows added, or 0.
 */
#include "viewer/list_pager.h"

#include <gtest/gtest.h>

using sorvex::viewer::ListPager;

TEST(ListPager, SixtyFiveThousandRowsComeInThreePages) {
  ListPager p;
  // Start takes the number of cells, of columns and of rows; LastData counts cells too.
  p.Start(65000 * 4, 4, 65000);
  EXPECT_EQ(p.ShownRows(), 30000);
  EXPECT_EQ(p.CounterText(), "30000 / 65000");
  EXPECT_EQ(p.LastData(), 30000 * 4);

  EXPECT_EQ(p.ScrollCheck(20000), 0) << "exactly the distance is not enough";
  EXPECT_EQ(p.ScrollCheck(20001), 30000);
  EXPECT_EQ(p.CounterText(), "60000 / 65000");
  EXPECT_EQ(p.LastScrollPos(), 20001);

  EXPECT_EQ(p.ScrollCheck(30000), 0);
  EXPECT_EQ(p.ScrollCheck(5000), 0) << "scrolling up adds nothing";
  // 40002 is 20001 past the position that brought the second page, so the distance is passed
  // again; 5000 rows are left.
  EXPECT_EQ(p.ScrollCheck(40002), 5000);
  EXPECT_EQ(p.CounterText(), "65000 / 65000");
  EXPECT_EQ(p.LastData(), 65000 * 4);
  EXPECT_FALSE(p.HasMore());
  EXPECT_EQ(p.ScrollCheck(64000), 0);
  EXPECT_EQ(p.CounterText(), "65000 / 65000");
}

TEST(ListPager, PageBorders) {
  ListPager exact;
  exact.Start(30000 * 2, 2, 30000);
  EXPECT_EQ(exact.CounterText(), "30000 / 30000");
  // Far enough down, but no rows are left to add.
  EXPECT_EQ(exact.ScrollCheck(25000), 0);
  EXPECT_EQ(exact.ShownRows(), 30000);

  ListPager oneMore;
  oneMore.Start(30001 * 3, 3, 30001);
  EXPECT_EQ(oneMore.CounterText(), "30000 / 30001");
  EXPECT_EQ(oneMore.ScrollCheck(20001), 1);
  EXPECT_EQ(oneMore.CounterText(), "30001 / 30001");
}

TEST(ListPager, EmptyAndRaggedTables) {
  ListPager none;
  none.Start(0, 3, 0);
  EXPECT_EQ(none.ShownRows(), 0);
  EXPECT_EQ(none.CounterText(), " 0 / 0") << "heads without rows keep the layout text";

  ListPager noColumns;
  noColumns.Start(0, 0, 0);
  EXPECT_EQ(noColumns.CounterText(), " 0 / 0");

  ListPager ragged;  // 7 cells in 3 columns: the last row has one cell
  ragged.Start(7, 3, 2);
  // Rows shown follow from the cells, 7 / 3 rounded up, and not from the 2 passed in.
  EXPECT_EQ(ragged.ShownRows(), 3);
  EXPECT_EQ(ragged.LastData(), 7);
}
