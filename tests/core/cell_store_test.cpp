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

namespace {

// A text of `length` bytes that differs from its neighbours in every byte.
std::string CellText(std::size_t index, std::size_t length) {
  std::string s(length, static_cast<char>('A' + index % 26));
  for (std::size_t i = 0; i < length; i += 97) s[i] = static_cast<char>('a' + (index + i) % 26);
  return s;
}

}  // namespace

TEST(CellStore, TextsAroundEveryBlockSizeKeepTheirBytes) {
  // Shared blocks grow 4 KiB, 8 KiB, 16 KiB, ...; from 16 KiB a text has a
  // block of its own. Each row is one table, written in order.
  struct Case {
    const char* name;
    std::vector<std::size_t> lengths;
  };
  std::vector<Case> cases;
  for (std::size_t len : {1u, 4095u, 4096u, 4097u, 8191u, 8192u, 8193u, 12000u, 16383u, 16384u, 16385u}) {
    cases.push_back({"first cell", {len, 3, len}});
    cases.push_back({"after a small cell", {5, len, len, 7}});
    cases.push_back({"after a full first block", {4096, len, 1, len}});
    cases.push_back({"after a nearly full first block", {4000, len, 100, len}});
  }
  cases.push_back({"fifty long cells", std::vector<std::size_t>(50, 12000)});
  cases.push_back({"growing", {1, 4095, 2, 8191, 3, 16383, 4, 16384, 5, 16383, 8193, 4097, 1}});
  cases.push_back({"shrinking", {16383, 16383, 8193, 8192, 4097, 4096, 4095, 1}});

  for (const Case& c : cases) {
    CellStore s;
    for (std::size_t i = 0; i < c.lengths.size(); ++i) s.push_back(CellText(i, c.lengths[i]));
    ASSERT_EQ(s.size(), c.lengths.size()) << c.name;
    for (std::size_t i = 0; i < c.lengths.size(); ++i)
      ASSERT_EQ(s[i], CellText(i, c.lengths[i])) << c.name << ", first length " << c.lengths[0] << ", cell " << i;

    // Overwriting with texts of the same lengths (in place or appended) keeps the rest.
    CellStore t = s;
    for (std::size_t i = 0; i < c.lengths.size(); i += 2) t[i] = CellText(i + 1, c.lengths[i] + 1);
    for (std::size_t i = 0; i < c.lengths.size(); ++i) {
      const std::string want = i % 2 == 0 ? CellText(i + 1, c.lengths[i] + 1) : CellText(i, c.lengths[i]);
      ASSERT_EQ(t[i], want) << c.name << ", overwritten, cell " << i;
    }
  }
}

// A long text in many cells is held once; rewriting one of those cells, or
// a text of the same length but other bytes, leaves the others as they were.
TEST(CellStore, ALongTextRepeatedInManyCellsIsHeldOnce) {
  const std::string name(1 << 20, 'n');
  std::string other = name;
  other[12345] = 'o';
  CellStore s;
  for (int i = 0; i < 200; ++i) {
    s.push_back(name);
    s.push_back("row " + std::to_string(i));
  }
  EXPECT_LT(s.MemoryBytes(), 3 * name.size()) << "200 copies would take 200 MB";
  s[10] = other;  // same length, other bytes: a block of its own
  s[20] = "kort";
  s.push_back(name);
  for (std::size_t i = 0; i < s.size(); i += 2) {
    const std::string_view want = i == 10 ? std::string_view(other) : i == 20 ? "kort" : std::string_view(name);
    ASSERT_EQ(s[i], want) << i;
  }
  const CellStore copy = s;
  EXPECT_EQ(copy, s);
  EXPECT_LT(copy.MemoryBytes(), 4 * name.size());
}
