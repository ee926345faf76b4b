/*
 * Checks the commands that derive a new table from a shown result: column sums, search, quick
 * filter and reordering. Small tables are built by hand, passed through a command and compared by
 * heading, cell and row tag. Cells are read with rows and columns counted from 1, while the quick
 * filter's column and the row order count from 0. The reordering test also runs over a table that
 * reads its rows in pages, for which it changes a shared page size and puts it back at the end.
 */
#include "viewer/result_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/number_text.h"

using namespace sorvex::viewer;

namespace {

// Tags are optional: bRowtag follows from whether they were given, so a table built without them
// counts as untagged.
Dataset Table(const std::vector<std::pair<std::string, std::int64_t>>& heads,
              const std::vector<std::vector<std::string>>& rows, const std::vector<std::string>& tags = {}) {
  Dataset d;
  for (const auto& [h, t] : heads) d.AddHead(h, t);
  for (const auto& r : rows) d.AddRow(r);
  for (const auto& t : tags) d.sRowtag.push_back(t);
  d.bRowtag = !tags.empty();
  return d;
}

// Takes a column counted from 1 and gives its cells in row order, so one comparison checks both
// which rows came through and their order.
std::vector<std::string> Column(const Dataset& d, std::int64_t col) {
  std::vector<std::string> out;
  for (std::int64_t r = 1; r <= d.rowcount; ++r) out.push_back(d.GetCell(r, col));
  return out;
}

}  // namespace

// Columns of type 2 and 5 are summed and give one row each; types 1, 6 and 7 are passed over. A
// cell that is no number adds nothing: Debet is 1234.5 - 234.5 + 0 for "woord" + 40000 * 0.01 =
// 1400, and Lines is 2 + 3 + 1.5 + 40000 = 40006.5.
TEST(ColumnSums, SumsEveryRowOfAmountAndWholeColumns) {
  Dataset d = Table({{"accID", 1}, {"Debet", 2}, {"Typed", 6}, {"Lines", 5}, {"Ok", 7}, {"Credit", 2}},
                    {{"1000", "1234.5", "R5", "2", "true", "10"},
                     {"1100", "-234.5", "R5", "3", "false", "-10"},
                     {"1200", "woord", "R5", "1.5", "true", "0"}});
  // 40,000 more rows than a list page, so rows a list would not have loaded count too.
  for (int i = 0; i < 40000; ++i) d.AddRow({"9", "0.01", "", "1", "", ""});
  const Dataset s = ColumnSums(d, {1, 2, 6, 5, 7, 2});
  ASSERT_EQ(s.colcount, 2);
  EXPECT_EQ(s.GetHead(1), "Veld");
  EXPECT_EQ(s.GetType(1), 1);
  EXPECT_EQ(s.GetHead(2), "Som");
  EXPECT_EQ(s.GetType(2), 2);
  EXPECT_FALSE(s.bRowtag);
  EXPECT_EQ(Column(s, 1), (std::vector<std::string>{"Debet", "Lines", "Credit"}));
  EXPECT_EQ(sorvex::FormatDutch(sorvex::ReadNumber(s.GetCell(1, 2)), 2), "1.400,00");
  EXPECT_EQ(s.GetCell(1, 2), "1400") << "stored form: a point, no grouping";
  EXPECT_EQ(s.GetCell(2, 2), "40006.5");
  EXPECT_EQ(s.GetCell(3, 2), "0") << "cancelling cells sum to 0";
}

// A summable column without rows still gets its row, with sum 0, whereas a table without summable
// columns gives the two headings and no rows.
TEST(ColumnSums, EdgeTables) {
  const Dataset noRows = ColumnSums(Table({{"a", 2}, {"b", 1}, {"c", 5}}, {}), {2, 1, 5});
  EXPECT_EQ(Column(noRows, 1), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(Column(noRows, 2), (std::vector<std::string>{"0", "0"}));

  const Dataset noNumbers = ColumnSums(Table({{"a", 1}, {"b", 6}}, {{"x", "R1"}}), {1, 6});
  EXPECT_EQ(noNumbers.colcount, 2);
  EXPECT_EQ(noNumbers.rowcount, 0);
}

TEST(SearchRows, TakesRowsWithACellHoldingTheTerm) {
  const Dataset d = Table({{"a", 1}, {"b", 2}, {"c", 6}},
                          {{"xABCx", "1", ""},      // 0: first column
                           {"q", "1234.5", ""},     // 1: stored amount
                           {"q", "2", "R12.5"},     // 2: per-cell type letter
                           {"q", "3", "tail abc"}}, // 3: last column
                          {" t0 ", "t1", "t2 ", "t3"});
  struct Case { std::string term; std::vector<std::string> firstCells; std::vector<std::string> tags; };
  // The term is matched as typed against the stored text, ignoring case. So "1234.5" finds the
  // amount and the Dutch form "1.234,50" does not, "r" finds the type letter of "R12.5", and "
  // abc" keeps its space and so misses "xABCx".
  const std::vector<Case> cases = {
      {"abc", {"xABCx", "q"}, {"t0", "t3"}},
      {"1234.5", {"q"}, {"t1"}},
      {"1.234,50", {}, {}},
      {"r", {"q"}, {"t2"}},
      {"zzz", {}, {}},
      {" abc", {"q"}, {"t3"}},
  };
  for (const auto& k : cases) {
    const Dataset r = SearchRows(d, k.term);
    EXPECT_EQ(r.colcount, 3) << k.term;
    EXPECT_EQ(r.GetHead(3), "c");
    EXPECT_EQ(r.GetType(3), 6);
    EXPECT_EQ(Column(r, 1), k.firstCells) << k.term;
    EXPECT_EQ(std::vector<std::string>(r.sRowtag.begin(), r.sRowtag.end()), k.tags) << k.term;
    // Tagging carries over even for "zzz", where no row is left.
    EXPECT_TRUE(r.bRowtag);
  }
  EXPECT_EQ(SearchName(" abc "), "Zoek op  abc ");
}

TEST(QuickFilterRows, MatchesTheWholeTrimmedCell) {
  const Dataset d = Table({{"code", 4}, {"n", 2}},
                          {{" ABC ", "1"}, {"abcd", "2"}, {"", "3"}, {"  ", "4"}, {"abc", "5"}});
  struct Case { std::string value; std::int64_t col; std::vector<std::string> n; };
  // The column counts from 0, so 0 is "code" and 1 is "n". Blanks are trimmed on both sides before
  // the whole cells are compared: "abcd" fails for "abc", and a blank value finds empty and blank
  // cells alike. Column 7 does not exist and gives no rows.
  const std::vector<Case> cases = {
      {"abc", 0, {"1", "5"}},
      {" Abc  ", 0, {"1", "5"}},
      {"  ", 0, {"3", "4"}},
      {"5", 1, {"5"}},
      {"xyz", 0, {}},
      {"abc", 7, {}},
  };
  for (const auto& k : cases) {
    const Dataset r = QuickFilterRows(d, k.value, k.col);
    EXPECT_EQ(r.colcount, 2);
    EXPECT_EQ(Column(r, 2), k.n) << "'" << k.value << "'";
    EXPECT_FALSE(r.bRowtag);
    EXPECT_TRUE(r.sRowtag.empty());
  }
  EXPECT_EQ(QuickFilterName("code", " abc"), "Quickfilter op kolom code met waarde  abc");
}

// The rows in list order read as asked for are the rows the copy in order
// holds: cells, tags (trimmed) and count, for a held and a fed table, with
// rows outside the table left out.
TEST(ResultCommands, RowsInOrderAsReadEqualTheCopyInOrder) {
  class Lines : public sorvex::RowFeed {
   public:
    // Rows count from 0 and their cells are appended row by row, in the same form the held table
    // gets below; row 9 gives "regel 9" and 9 * 3 % 7 = 6, so "6.25".
    std::int64_t Read(std::int64_t first, std::int64_t count, sorvex::CellStore& cells) const override {
      for (std::int64_t r = first; r < first + count; ++r) {
        cells.push_back("regel " + std::to_string(r));
        cells.push_back(std::to_string(r * 3 % 7) + ".25");
      }
      return 0;
    }
  };
  const auto oldPage = Dataset::feedPageRows;
  // With 3 rows to a page the 10 rows span four pages, so the order below jumps between pages.
  Dataset::feedPageRows = 3;
  for (bool fed : {false, true}) {
    SCOPED_TRACE(fed);
    auto src = std::make_shared<Dataset>();
    src->AddHead("naam", 1);
    src->AddHead("bedrag", 2);
    constexpr std::int64_t kRows = 10;
    if (fed) {
      src->SetFeed(std::make_shared<Lines>(), kRows);
    } else {
      for (std::int64_t r = 0; r < kRows; ++r) src->AddRow({"regel " + std::to_string(r), std::to_string(r * 3 % 7) + ".25"});
    }
    for (std::int64_t r = 0; r < kRows; ++r) src->sRowtag.push_back(" " + std::to_string(100 + r) + " ");
    src->bRowtag = true;
    // Of the 13 entries, -1 and 12 lie outside rows 0 to 9 and drop out, while the repeated 4
    // counts twice, which leaves 11 rows.
    const std::vector<std::int64_t> order = {9, 0, -1, 4, 4, 12, 7, 1, 2, 3, 5, 6, 8};
    const Dataset copy = sorvex::viewer::RowsInOrder(*src, order);
    const Dataset read = sorvex::viewer::RowsInOrderAsRead(src, order);
    ASSERT_EQ(read.rowcount, copy.rowcount);
    ASSERT_EQ(read.rowcount, 11);
    EXPECT_EQ(read.sHead, copy.sHead);
    EXPECT_EQ(read.stype, copy.stype);
    EXPECT_EQ(read.sRowtag, copy.sRowtag);
    EXPECT_EQ(read.bRowtag, copy.bRowtag);
    for (std::int64_t r = 1; r <= copy.rowcount; ++r)
      for (std::int64_t c = 1; c <= copy.colcount; ++c) EXPECT_EQ(read.Cell(r, c), copy.Cell(r, c)) << r << "," << c;
    EXPECT_EQ(read.Cell(1, 1), "regel 9");
  }
  // The page size is static and would otherwise carry over into later tests.
  Dataset::feedPageRows = oldPage;
}
