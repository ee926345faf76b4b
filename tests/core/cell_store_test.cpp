#include "core/cell_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using sorvex::CellStore;

TEST(CellStore, BehavesLikeAVectorOfTexts) {
  CellStore s;
  EXPECT_TRUE(s.empty());
  s.push_back("abc");
  s.push_back("");
  s.push_back(std::string(20000, 'x'));  // a text with a block of its own
  s.push_back("Ëlan");
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0], "abc");
  EXPECT_EQ(s[1], "");
  EXPECT_EQ(s[2], std::string(20000, 'x'));
  EXPECT_EQ(s[3], "Ëlan");
  EXPECT_THROW(s.at(4), std::out_of_range);

  std::vector<std::string> seen(s.begin(), s.end());
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[3], "Ëlan");

  std::string copy = s[0];
  EXPECT_EQ(copy, "abc");
  s.resize(6);
  EXPECT_EQ(s[5], "");
  s.resize(2);
  s.resize(3);
  EXPECT_EQ(s[2], "") << "a cell past a shrink comes back empty";
}

TEST(CellStore, OverwritesKeepOtherCellsAndViews) {
  CellStore s;
  for (int i = 0; i < 1000; ++i) s.push_back("cell " + std::to_string(i));
  const std::string_view kept = static_cast<const CellStore&>(s)[10];
  s[500] = "x";                         // shorter: in place
  s[501] = "a much longer text here";   // longer: appended
  s[502] = "";
  s[503] = std::string(30000, 'y');
  s[504] = s[10];                       // from another cell of the same store
  EXPECT_EQ(s[500], "x");
  EXPECT_EQ(s[501], "a much longer text here");
  EXPECT_EQ(s[502], "");
  EXPECT_EQ(s[503].size(), 30000u);
  EXPECT_EQ(s[504], "cell 10");
  EXPECT_EQ(kept, "cell 10") << "views of other cells stay valid";
  EXPECT_EQ(s[999], "cell 999");
  EXPECT_THROW(s.set(1000, "z"), std::out_of_range);
}

TEST(CellStore, CopiesAreDeepAndEqual) {
  CellStore a{"1", "two", "three"};
  CellStore b = a;
  b[1] = "TWO";
  EXPECT_EQ(a[1], "two");
  EXPECT_FALSE(a == b);
  b[1] = "two";
  EXPECT_TRUE(a == b);
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b[2], "three");
}

TEST(CellStore, ManyCellsCrossChunkAndBlockBorders) {
  CellStore s;
  const int n = 200000;
  for (int i = 0; i < n; ++i) s.push_back(std::to_string(i * 7));
  for (int i = 0; i < n; i += 9973) EXPECT_EQ(s[i], std::to_string(i * 7));
  EXPECT_EQ(s.back(), std::to_string((n - 1) * 7));
  EXPECT_LT(s.MemoryBytes(), static_cast<size_t>(n) * 24) << "below the 32 bytes of a bare string object";
}
