#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/dataset.h"
#include "viewer/passing_rows.h"

using sorvex::viewer::PassingRows;

namespace {

enum class Answer { Rows, NotNow, OneGone };

// Two columns "n<r>", "<r>"; the page from row 4 answers as told the first
// two times it is read (the pass's read and then the table's).
class FourPages : public sorvex::RowFeed {
 public:
  explicit FourPages(Answer second) : second_(second) {}
  std::int64_t Read(std::int64_t first, std::int64_t count, sorvex::CellStore& cells) const override {
    ++reads;
    const Answer a = first == 4 && left_-- > 0 ? second_ : Answer::Rows;
    for (std::int64_t r = first; r < first + count; ++r) {
      const bool blank = a == Answer::NotNow || (a == Answer::OneGone && r == first);
      cells.push_back(blank ? std::string() : "n" + std::to_string(r));
      cells.push_back(blank ? std::string() : std::to_string(r));
    }
    return a == Answer::NotNow ? kNotNow : a == Answer::OneGone ? 1 : 0;
  }
  mutable std::atomic<int> reads{0};

 private:
  Answer second_;
  mutable std::atomic<int> left_{2};
};

}  // namespace

// A pass over every row gives each row's cells as the feed has them; a fed
// table keeps only the pages it had read, unless a page could not be read
// now or lost a row: those go through the table, which keeps and counts
// them as the list would.
TEST(PassingRows, EveryRowOnceWithoutKeepingUnreadPages) {
  const auto oldPage = Dataset::feedPageRows;
  const auto oldRetry = Dataset::feedRetryAfter;
  Dataset::feedPageRows = 4;
  Dataset::feedRetryAfter = std::chrono::hours(1);
  struct Case {
    Answer second;
    bool secondKept;       // the table holds rows 4 to 7 afterwards
    std::int64_t gone;     // rows the table counts gone
    const char* row4;      // first cell of row 4 in the pass
  };
  for (const Case& c : {Case{Answer::Rows, false, 0, "n4"}, Case{Answer::NotNow, false, 0, ""},
                        Case{Answer::OneGone, true, 1, ""}}) {
    SCOPED_TRACE(c.row4 + std::to_string(c.gone));
    constexpr std::int64_t kRows = 14;
    auto feed = std::make_shared<FourPages>(c.second);
    Dataset table;
    table.AddHead("naam", 1);
    table.AddHead("nr", 5);
    table.SetFeed(feed, kRows);
    (void)table.Cell(1, 1);  // the list showed the first page
    PassingRows pass(table);
    for (std::int64_t r = 0; r < kRows; ++r) {
      // A page the feed cannot give now is empty, as the list shows it.
      const bool busy = c.second == Answer::NotNow && r >= 4 && r < 8;
      const std::string want = busy ? "" : r == 4 ? c.row4 : "n" + std::to_string(r);
      EXPECT_EQ(pass.Cell(r, 0), want) << r;
      EXPECT_EQ(pass.Cell(r, 1), want.empty() ? "" : std::to_string(r)) << r;
    }
    EXPECT_EQ(pass.Cell(kRows, 0), "");
    EXPECT_EQ(pass.Cell(0, 2), "");
    EXPECT_TRUE(table.RowHeld(0));
    EXPECT_EQ(table.RowHeld(4), c.secondKept);
    EXPECT_FALSE(table.RowHeld(8));
    EXPECT_FALSE(table.RowHeld(13));
    EXPECT_EQ(table.GoneRows(), c.gone);
  }
  // A held table passes its own cells.
  Dataset held;
  held.AddHead("naam", 1);
  held.AddRow({"a"});
  held.AddRow({"b"});
  PassingRows pass(held);
  EXPECT_EQ(pass.Cell(1, 0), "b");
  EXPECT_EQ(pass.Cell(2, 0), "");
  Dataset::feedPageRows = oldPage;
  Dataset::feedRetryAfter = oldRetry;
}
