/*
 * Checks sorting a list of input files by name, moving one entry and removing one. InputFileOrder
 * works directly on the caller's vector, so the results are read from that vector, while Up and
 * Down return the index where the selection ends up.
 */
#include "core/input_file_order.h"

#include <gtest/gtest.h>

namespace {

using namespace sorvex;
using Files = std::vector<std::filesystem::path>;

TEST(InputFileOrder, SortsByNameIgnoringCaseAndFolder) {
  struct Case {
    Files in, ascending, descending;
  };
  // In the second case the ascending result is the input with its first and third entries
  // exchanged, which reverses the two equal names. A stable sort would keep X before Y and fail
  // here.
  const std::vector<Case> cases = {
      {{"/x/b.xaf", "/y/A.xaf", "/z/c.xaf"},
       {"/y/A.xaf", "/x/b.xaf", "/z/c.xaf"},
       {"/z/c.xaf", "/x/b.xaf", "/y/A.xaf"}},
      // Equal names are only moved past each other through a third file.
      {{"/X/Data.xaf", "/Y/Data.xaf", "/Z/Alpha.xaf"},
       {"/Z/Alpha.xaf", "/Y/Data.xaf", "/X/Data.xaf"},
       {"/X/Data.xaf", "/Y/Data.xaf", "/Z/Alpha.xaf"}},
      {{"/a/een.xaf"}, {"/a/een.xaf"}, {"/a/een.xaf"}},
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    Files up = c.in;
    InputFileOrder(up).SortAscending();
    EXPECT_EQ(up, c.ascending);
    Files down = c.in;
    InputFileOrder(down).SortDescending();
    EXPECT_EQ(down, c.descending);
  }
}

TEST(InputFileOrder, MovesAndRemovesOnlyWithAFittingSelection) {
  Files f = {"/a/1.xaf", "/b/2.xaf", "/c/3.xaf"};
  InputFileOrder order(f);
  EXPECT_EQ(order.Names(), (std::vector<std::string>{"1.xaf", "2.xaf", "3.xaf"}));
  EXPECT_EQ(order.Up(std::nullopt), std::nullopt);
  EXPECT_EQ(order.Down(std::nullopt), std::nullopt);
  order.Remove(std::nullopt);
  // The first entry can't go up nor the last one down: the index comes back as it was and the list
  // stays the same.
  EXPECT_EQ(order.Up(0), std::optional<std::size_t>(0));
  EXPECT_EQ(order.Down(2), std::optional<std::size_t>(2));
  EXPECT_EQ(f, (Files{"/a/1.xaf", "/b/2.xaf", "/c/3.xaf"}));

  EXPECT_EQ(order.Up(2), std::optional<std::size_t>(1));
  EXPECT_EQ(f, (Files{"/a/1.xaf", "/c/3.xaf", "/b/2.xaf"}));
  EXPECT_EQ(order.Down(0), std::optional<std::size_t>(1));
  EXPECT_EQ(f, (Files{"/c/3.xaf", "/a/1.xaf", "/b/2.xaf"}));
  // A sort starts from the order as it is now.
  order.SortAscending();
  EXPECT_EQ(f, (Files{"/a/1.xaf", "/b/2.xaf", "/c/3.xaf"}));
  order.Remove(1);
  EXPECT_EQ(f, (Files{"/a/1.xaf", "/c/3.xaf"}));
  // Index 5 lies past the two entries left and is ignored. Removing 0 twice then empties the list,
  // because the second entry moves to the front.
  order.Remove(5);
  order.Remove(0);
  order.Remove(0);
  EXPECT_TRUE(f.empty());
  EXPECT_EQ(order.Up(0), std::optional<std::size_t>(0));
}

}  // namespace
