// The hand-over of rows to the store thread: every row arrives whole and in
// order whatever the batch boundaries, a store failure comes back to the
// reading thread, and abandoning stores nothing more.
#include "formats/xml/row_queue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"

namespace sorvex::test {
namespace {

using xmlimport::Record;
using xmlimport::RowInserter;
using xmlimport::RowQueue;

constexpr std::array<std::string_view, 3> kColumns = {"a", "b", "c"};

class RowQueueTest : public ::testing::Test {
 protected:
  RowQueueTest() : conn_(":memory:") {
    conn_.exec("CREATE TABLE t (a TEXT, b TEXT, c TEXT)");
    table_ = RowInserter(conn_, "t", kColumns);
  }

  // Row i: a = its number, b = a text of i % 7 letters (empty for 0), c set
  // on every third row only.
  Record row(int i) {
    Record r = table_.newRecord();
    r.set(0, std::to_string(i));
    r.set(1, std::string(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26)));
    if (i % 3 == 0) r.set(2, "c" + std::to_string(i));
    return r;
  }
  std::string expected(int i) {
    const Record r = row(i);
    return std::string(r.get(0)) + "|" + std::string(r.get(1)) + "|" + (r.isSet(2) ? std::string(r.get(2)) : "~");
  }
  std::vector<std::string> stored() {
    std::vector<std::string> out;
    auto st = conn_.prepare("SELECT a, b, c FROM t ORDER BY rowid");
    while (st.step())
      out.push_back(st.getText(0) + "|" + st.getText(1) + "|" + (st.isNull(2) ? "~" : st.getText(2)));
    return out;
  }

  db::Connection conn_;
  RowInserter table_;
};

TEST_F(RowQueueTest, EveryRowArrivesWholeAndInOrderAroundTheBatchBoundaries) {
  const int n = static_cast<int>(RowQueue::kBatchRows);
  for (const int rows : {0, 1, n - 1, n, n + 1, 2 * n + 1, static_cast<int>(RowQueue::kQueuedBatches + 3) * n}) {
    SCOPED_TRACE(rows);
    conn_.exec("DELETE FROM t");
    {
      RowQueue queue;
      for (int i = 0; i < rows; ++i) queue.push(table_, row(i));
      queue.finish();
    }
    std::vector<std::string> want;
    for (int i = 0; i < rows; ++i) want.push_back(expected(i));
    EXPECT_EQ(stored(), want);
  }
}

TEST_F(RowQueueTest, ValuesLargerThanABatchAndEmptyValuesArriveUnchanged) {
  const std::size_t big = RowQueue::kBatchBytes;
  const std::vector<std::string> values = {std::string(big - 1, 'x'), std::string(big, 'y'),
                                           std::string(big + 1, 'z'), "", std::string(1, '\0') + "na nul"};
  RowQueue queue;
  for (std::size_t i = 0; i < values.size(); ++i) {
    Record r = table_.newRecord();
    r.set(0, std::to_string(i));
    r.set(1, values[i]);
    queue.push(table_, r);
  }
  queue.finish();
  auto st = conn_.prepare("SELECT a, b FROM t ORDER BY rowid");
  std::size_t i = 0;
  for (; st.step(); ++i) {
    ASSERT_LT(i, values.size());
    EXPECT_EQ(st.getText(0), std::to_string(i));
    const auto* text = static_cast<const char*>(sqlite3_column_blob(st.handle(), 1));
    EXPECT_EQ(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st.handle(), 1))),
              values[i]);
  }
  EXPECT_EQ(i, values.size());
}

TEST_F(RowQueueTest, AStoreFailureIsRaisedOnTheReadingThread) {
  // The row with a = 1500 fails; the rows before it are stored.
  conn_.exec("CREATE TRIGGER stuk BEFORE INSERT ON t WHEN NEW.a = '1500' BEGIN SELECT RAISE(ABORT, 'schijf vol'); END");
  RowQueue queue;
  bool raised = false;
  try {
    for (int i = 0; i < 20 * static_cast<int>(RowQueue::kBatchRows); ++i) queue.push(table_, row(i));
    queue.finish();
  } catch (const db::Error& e) {
    raised = true;
    EXPECT_NE(std::string(e.what()).find("schijf vol"), std::string::npos);
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(queue.abandon() != nullptr, true);
  const auto rows = stored();
  ASSERT_EQ(rows.size(), 1500u);
  EXPECT_EQ(rows.back(), expected(1499));
}

TEST_F(RowQueueTest, AbandoningStoresNothingMoreAndReportsNoFailure) {
  RowQueue queue;
  for (int i = 0; i < 3; ++i) queue.push(table_, row(i));  // still in the batch being filled
  EXPECT_EQ(queue.abandon(), nullptr);
  EXPECT_TRUE(stored().empty());
  queue.finish();  // after abandoning, nothing is left to do
  EXPECT_TRUE(stored().empty());
}

}  // namespace
}  // namespace sorvex::test
