/*
 * Checks adding columns to a shown list of transaction lines, and taking them away again. The row
 * tags hold the rowids of the lines; the added cells are looked up in the database through those
 * tags, and the result is a new table beside the shown one. When there is nothing to add or
 * remove, the very same pointer comes back, which the tests use to tell the two outcomes apart.
 * The last test does the same over a list that reads its rows in pages, counting the reads to show
 * when they happen.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "core/db.h"
#include "support/fraud_fixture.h"
#include "support/notifier_scope.h"
#include "viewer/result_enrichment.h"

using namespace sorvex::test;
using namespace sorvex::viewer;

namespace {

using EnrichTable = std::vector<std::vector<std::string>>;


// Copies the tags into plain strings so that they compare with a literal list.
std::vector<std::string> Tags(const Dataset& d) {
  std::vector<std::string> out;
  for (auto t : d.sRowtag) out.emplace_back(t);
  return out;
}

// A shown list of lines: columns A (text) and B (amount), one row per tag.
DatasetPtr ShownOf(const std::vector<std::string>& tags) {
  // Row i holds "a<i>" and "<i>", so a result cell shows which shown row it came from, whatever
  // its tag is.
  auto d = std::make_shared<Dataset>();
  d->AddHead("A", kTypeText);
  d->AddHead("B", kTypeAmount);
  for (std::size_t i = 0; i < tags.size(); ++i) {
    d->AddRow({"a" + std::to_string(i), std::to_string(i)});
    d->sRowtag.push_back(tags[i]);
  }
  d->bRowtag = true;
  return d;
}

}  // namespace

TEST(ResultEnrichment, KeysGoInBatchesOfFiveHundred) {
  // The sizes sit around the limit: 500 keys still fit in one batch, 501 spill one key into a
  // second, and 1234 give 500, 500 and 234. No keys give no batch at all, not an empty one.
  for (const auto& [count, sizes] : std::vector<std::pair<std::size_t, std::vector<std::size_t>>>{
           {0, {}}, {1, {1}}, {500, {500}}, {501, {500, 1}}, {1234, {500, 500, 234}}}) {
    std::vector<std::int64_t> keys(count);
    for (std::size_t i = 0; i < count; ++i) keys[i] = static_cast<std::int64_t>(i) + 1;
    const auto batches = LookupBatches(keys);
    std::vector<std::size_t> got;
    std::vector<std::int64_t> all;
    for (const auto& b : batches) {
      got.push_back(b.size());
      all.insert(all.end(), b.begin(), b.end());
    }
    EXPECT_EQ(got, sizes) << count;
    EXPECT_EQ(all, keys) << "every key once, in order";
  }
}

TEST(ResultEnrichment, LookupColumnsThroughTheRowTags) {
  FraudDb db;
  db.AddJournal("J1", "M", "C1", "2024");
  db.AddAccount("1000", "Kas", "C1", "2024");
  db.Open().execute("UPDATE Dagboek SET desc = 'Memoriaal'");
  db.Open().execute(
      "INSERT INTO Kolommenbalans (accID, CUSTOMmap1, companyIdent, fiscalYear) VALUES ('1000', 'M.10', 'C1', '2024')");
  const auto l1 = std::to_string(db.Add({.acc = "1000", .jrn = "J1"}));
  // This line shares journal J1 with the first but lies in 2023, for which no journal, account or
  // mapping is stored. Its empty cells show that a matching journal code alone is not enough.
  const auto l2 = std::to_string(db.Add({.acc = "2000", .jrn = "J1", .year = "2023"}));
  // 1,234 lines: lookups over three statements.
  std::vector<std::string> tags = {" " + l1 + " ", l2, "", "0" + l1, "999999"};
  // One line may stand in many rows: the repeated tag has to fill all of them, which the check of
  // the last row confirms.
  for (int i = 0; i < 1234; ++i) tags.push_back(l1);
  const auto shown = ShownOf(tags);
  struct Case {
    LookupColumn column;
    std::string head, v1, v2;
  };
  for (const auto& c : std::vector<Case>{{LookupColumn::JournalName, "JrnDesc", "Memoriaal", ""},
                                         {LookupColumn::AccountName, "AccDesc", "Kas", ""},
                                         {LookupColumn::CustomMapping, "Mapping", "M.10", ""}}) {
    SCOPED_TRACE(c.head);
    // Positions count from 0 and name the place of the new column: 1 puts it between A and B, 2 at
    // the end. Positions outside the table, -1 and 7, append it as well.
    for (std::int64_t position : {1, 2, -1, 7}) {
      const auto out = AddLookupColumn(shown, c.column, position, db.data());
      ASSERT_TRUE(out);
      ASSERT_NE(out, shown);
      const bool second = position == 1;
      const std::vector<std::string> heads =
          second ? std::vector<std::string>{"A", c.head, "B"} : std::vector<std::string>{"A", "B", c.head};
      const std::vector<std::int64_t> types = second ? std::vector<std::int64_t>{kTypeText, kTypeText, kTypeAmount}
                                                     : std::vector<std::int64_t>{kTypeText, kTypeAmount, kTypeText};
      EXPECT_EQ(out->sHead, heads);
      EXPECT_EQ(out->stype, types);
      // Builds the expected row i, with the looked-up value v at the place the new column took.
      const auto row = [&](std::size_t i, const std::string& v) {
        std::vector<std::string> r = {"a" + std::to_string(i), std::to_string(i)};
        r.insert(r.begin() + (second ? 1 : 2), v);
        return r;
      };
      // Headings come first in this table, so shown row i stands at cells[i + 1].
      const EnrichTable cells = HeadsAndRows(*out);
      EXPECT_EQ(cells[1], row(0, c.v1));
      EXPECT_EQ(cells[2], row(1, c.v2));
      EXPECT_EQ(cells[3], row(2, ""));
      EXPECT_EQ(cells[4], row(3, "")) << "0012 is no rowid's text";
      EXPECT_EQ(cells[5], row(4, ""));
      EXPECT_EQ(cells.back(), row(tags.size() - 1, c.v1));
      // Of these tags just the first has blanks around it. The tag with the leading zero comes
      // back as it was, although it found no line.
      std::vector<std::string> trimmed = tags;
      trimmed[0] = l1;
      EXPECT_EQ(Tags(*out), trimmed);
      EXPECT_TRUE(out->bRowtag);
    }
  }
}

TEST(ResultEnrichment, FieldColumnOnlyForTheLinesOwnColumns) {
  FraudDb db;
  const auto l1 = std::to_string(db.Add({.amnt = 12.5, .jrn = "J1"}));
  db.Open().execute("UPDATE Transactieregels SET costID = 'K1'");
  const auto shown = ShownOf({l1, ""});
  // The field name is trimmed before use, and an empty heading falls back to that trimmed name.
  const auto costs = AddTransactionField(shown, 2, " costID ", "", db.data());
  EXPECT_EQ(HeadsAndRows(*costs), (EnrichTable{{"A", "B", "costID"}, {"a0", "0", "K1"}, {"a1", "1", ""}}));
  // A heading that is given keeps its blanks, unlike the field name. The new column is typed as
  // text even though amnt holds amounts.
  const auto amount = AddTransactionField(shown, 1, "amnt", " Bedrag ", db.data());
  EXPECT_EQ(HeadsAndRows(*amount), (EnrichTable{{"A", " Bedrag ", "B"}, {"a0", "12.5", "0"}, {"a1", "", "1"}}));
  EXPECT_EQ(amount->stype[1], kTypeText);
  // Names outside the table's columns, and empty ones, give the shown table itself.
  for (const char* field : {"custSupName", "custSupTp", "", "  ", "amnt; DROP TABLE Transactieregels", "AMNT"})
    EXPECT_EQ(AddTransactionField(shown, 1, field, "", db.data()), shown) << field;
  // Nothing to look up: the same table, also without a database.
  const auto untagged = ShownOf({"", " "});
  // Both tags are blank, so there is no key to look up and the missing database makes no
  // difference.
  EXPECT_EQ(AddTransactionField(untagged, 1, "costID", "", "/nonexistent/data.sqlite"), untagged);
  EXPECT_EQ(AddTransactionField(nullptr, 1, "costID", "", db.data()), nullptr);
}

TEST(ResultEnrichment, RiskScoreWithItsExplanation) {
  FraudDb db;
  const auto l1 = db.Add({}), l2 = db.Add({}), l3 = db.Add({});
  auto c = db.Open();
  c.execute(
      "INSERT INTO RisicoclassificatieTR (trRowID, flag_Z2, flag_weekend, flag_holiday, flag_words, Words, RiskScore) "
      "VALUES (?, 1, 1, 1, 1, 'bonus|kas', 7)",
      l1);
  // A scored line without flags differs from a line that was never scored: this one shows "0" with
  // an empty explanation, while the third line has no risk row and shows two empty cells.
  c.execute("INSERT INTO RisicoclassificatieTR (trRowID, flag_Z2, flag_Round, RiskScore) VALUES (?, 0, 0, 0)", l2);
  const auto shown = ShownOf({std::to_string(l1), std::to_string(l2), std::to_string(l3), ""});
  // RiskScore brings a second column, RiskExplanation, directly after it. The explanation names
  // the flags in an order of its own, with Keywords before Weekend, not in the order of the insert
  // above.
  const auto scored = AddRiskColumns(shown, 2, "RiskScore", "", db.data());
  EXPECT_EQ(HeadsAndRows(*scored), (EnrichTable{{"A", "B", "RiskScore", "RiskExplanation"},
                                   {"a0", "0", "7", "Z-score, Keywords, Weekend, Holiday"},
                                   {"a1", "1", "0", ""},
                                   {"a2", "2", "", ""},
                                   {"a3", "3", "", ""}}));
  EXPECT_EQ(scored->stype, (std::vector<std::int64_t>{kTypeText, kTypeAmount, kTypeText, kTypeText}));
  // The other risk fields add a single column, here under the heading that was passed. The second
  // line has a risk row but no Words, which gives an empty cell like a missing row.
  const auto words = AddRiskColumns(shown, 1, " Words ", "Zoektermen", db.data());
  EXPECT_EQ(HeadsAndRows(*words), (EnrichTable{{"A", "Zoektermen", "B"}, {"a0", "bonus|kas", "0"}, {"a1", "", "1"},
                                  {"a2", "", "2"}, {"a3", "", "3"}}));
  // Trdesc is not among the risk fields, so the shown table itself comes back.
  EXPECT_EQ(AddRiskColumns(shown, 1, "Trdesc", "", db.data()), shown);
  // An old risk table without Words: told, and the shown table comes back.
  c.exec("ALTER TABLE RisicoclassificatieTR DROP COLUMN Words");
  // The recorder has to exist before the call below, or the message would not be caught.
  NotifierRecorder told;
  EXPECT_EQ(AddRiskColumns(shown, 1, "Words", "", db.data()), shown);
  EXPECT_EQ(told.messages(), (std::vector<std::string>{
                                 "Fout opgetreden. Voer risicocalculatie opnieuw uit en zet vinkje forceer database "
                                 "update aan!"}));
  // The score does not depend on the dropped Words column, so it can still be added.
  EXPECT_NE(AddRiskColumns(shown, 1, "RiskScore", "", db.data()), shown);
}

TEST(ResultEnrichment, ColumnRemoval) {
  auto d = std::make_shared<Dataset>();
  d->AddHead("A", kTypeText);
  d->AddHead("B", kTypeAmount);
  d->AddHead("C", kTypeDate);
  d->AddRow({"a1", "1", "2024-01-01"});
  d->AddRow({"a2", "2", "2024-01-02"});
  d->sRowtag.push_back(" 7 ");
  d->sRowtag.push_back("8");
  d->bRowtag = true;
  struct Case {
    std::int64_t column;
    EnrichTable cells;
  };
  // Columns to remove count from 1, unlike the positions for adding one, which count from 0.
  for (const auto& c : std::vector<Case>{
           {1, {{"B", "C"}, {"1", "2024-01-01"}, {"2", "2024-01-02"}}},
           {2, {{"A", "C"}, {"a1", "2024-01-01"}, {"a2", "2024-01-02"}}},
           {3, {{"A", "B"}, {"a1", "1"}, {"a2", "2"}}},
       }) {
    const auto out = RemoveColumn(d, c.column, true);
    EXPECT_EQ(HeadsAndRows(*out), c.cells);
    EXPECT_EQ(Tags(*out), (std::vector<std::string>{"7", "8"}));
    // The last argument decides whether the row tags go along; with false the new table has none.
    EXPECT_TRUE(RemoveColumn(d, c.column, false)->sRowtag.empty());
  }
  EXPECT_EQ(RemoveColumn(d, 2, true)->stype, (std::vector<std::int64_t>{kTypeText, kTypeDate}));
  // Columns 0 and 4 lie just outside the three columns, so nothing is removed and the same table
  // comes back.
  EXPECT_EQ(RemoveColumn(d, 0, true), d);
  EXPECT_EQ(RemoveColumn(d, 4, true), d);
  auto single = std::make_shared<Dataset>();
  single->AddHead("A", kTypeText);
  single->AddRow({"x"});
  single->AddRow({"y"});
  // Removing the sole column leaves a table without columns that still counts its two rows. The
  // source had no tags, so asking to keep them yields none.
  const auto none = RemoveColumn(single, 1, true);
  EXPECT_EQ(none->colcount, 0);
  EXPECT_EQ(none->rowcount, 2);
  EXPECT_TRUE(none->sRowtag.empty());
}

namespace {

// Rows "a<r>", "<r>" of a fed list, three to a page; the second page cannot
// be read the first `busy` times it is asked for (a writer holds the
// database), and every read is counted.
class PagedLines : public sorvex::RowFeed {
 public:
  explicit PagedLines(int busy) : busy_(busy) {}
  std::int64_t Read(std::int64_t first, std::int64_t count, sorvex::CellStore& cells) const override {
    ++reads;
    // The countdown runs just for reads that start at row 3, because && skips it otherwise. That
    // is the start of the second page as long as a page is 3 rows, so the test has to set that
    // size.
    const bool notNow = first == 3 && busy_-- > 0;
    for (std::int64_t r = first; r < first + count; ++r) {
      // A refused read still appends two cells per row, left empty, and reports the refusal
      // through its return value.
      cells.push_back(notNow ? std::string() : "a" + std::to_string(r));
      cells.push_back(notNow ? std::string() : std::to_string(r));
    }
    return notNow ? kNotNow : 0;
  }
  // Read is const, so its counters have to be mutable.
  mutable std::atomic<int> reads{0};

 private:
  mutable std::atomic<int> busy_;
};

}  // namespace

// A column added to a fed list holds only the new cells: the shown list's
// pages are read when the new list shows them, not all at the add; a page
// the shown list could not read then is read again later in both, never
// kept empty. Checked against the rows the feed makes and the lookups.
TEST(ResultEnrichment, AColumnAddedToAFedListReadsItsRowsAsShown) {
  FraudDb db;
  db.AddJournal("J1", "M", "C1", "2024");
  db.Open().execute("UPDATE Dagboek SET desc = 'Memoriaal'");
  const auto line = std::to_string(db.Add({.acc = "1000", .jrn = "J1"}));
  const auto oldPage = Dataset::feedPageRows;
  const auto oldRetry = Dataset::feedRetryAfter;
  Dataset::feedPageRows = 3;
  // An hour between attempts keeps the refused page from being read again until the test allows
  // it.
  Dataset::feedRetryAfter = std::chrono::hours(1);
  constexpr std::int64_t kRows = 8;
  auto feed = std::make_shared<PagedLines>(1);
  auto shown = std::make_shared<Dataset>();
  shown->AddHead("A", kTypeText);
  shown->AddHead("B", kTypeAmount);
  // Odd rows carry the line's tag and even rows an empty one, so "Memoriaal" is expected in odd
  // rows only.
  for (std::int64_t r = 0; r < kRows; ++r) shown->sRowtag.push_back(r % 2 ? line : "");
  shown->bRowtag = true;
  // The 8 rows fall into pages 0 to 2, 3 to 5 and 6 to 7.
  shown->SetFeed(feed, kRows);

  const auto out = AddLookupColumn(shown, LookupColumn::JournalName, 1, db.data());
  ASSERT_TRUE(out);
  ASSERT_NE(out, shown);
  EXPECT_EQ(feed->reads.load(), 0) << "the add reads none of the shown rows";
  for (std::int64_t r = 0; r < kRows; ++r) EXPECT_FALSE(shown->RowHeld(r)) << r;

  const auto expectRow = [&](std::int64_t r) {
    return std::vector<std::string>{"a" + std::to_string(r), r % 2 ? "Memoriaal" : "", std::to_string(r)};
  };
  // Asking for the cells is what makes the pages load, so calling this changes what RowHeld
  // reports afterwards.
  const auto rowOf = [&](std::int64_t r) {
    std::vector<std::string> cells;
    for (std::int64_t c = 1; c <= out->colcount; ++c) cells.emplace_back(out->Cell(r + 1, c));
    return cells;
  };
  // The first row's page: read once, in the shown list too.
  EXPECT_EQ(rowOf(0), expectRow(0));
  EXPECT_TRUE(shown->RowHeld(0));
  // Row 3 starts the next page, so showing the first page leaves it unread.
  EXPECT_FALSE(shown->RowHeld(3));
  // The second page, busy at first: empty now, whole when asked again.
  EXPECT_EQ(rowOf(3), (std::vector<std::string>{"", "Memoriaal", ""}));
  // The journal name was already there, being the new list's own cell, but the row does not count
  // as held while its shown cells are missing.
  EXPECT_FALSE(out->RowHeld(3));
  // Without a waiting time the next request reads the page again, and the feed's single refusal is
  // used up by then.
  Dataset::feedRetryAfter = std::chrono::milliseconds(0);
  EXPECT_EQ(rowOf(3), expectRow(3));
  EXPECT_TRUE(out->RowHeld(3));
  for (std::int64_t r = 0; r < kRows; ++r) EXPECT_EQ(rowOf(r), expectRow(r)) << r;
  EXPECT_EQ(out->rowcount, kRows);
  EXPECT_EQ(Tags(*out), Tags(*shown));
  EXPECT_EQ(out->sHead, (std::vector<std::string>{"A", "JrnDesc", "B"}));
  // A column added to the new list reads through both.
  const auto twice = AddLookupColumn(out, LookupColumn::JournalName, -1, db.data());
  ASSERT_TRUE(twice);
  for (std::int64_t r = 0; r < kRows; ++r) {
    auto want = expectRow(r);
    want.push_back(r % 2 ? "Memoriaal" : "");
    std::vector<std::string> got;
    for (std::int64_t c = 1; c <= twice->colcount; ++c) got.emplace_back(twice->Cell(r + 1, c));
    EXPECT_EQ(got, want) << r;
  }
  // Taking the added column away again reads no row either, and gives the
  // shown rows back.
  const int readsBefore = feed->reads.load();
  // Column 2 counted from 1 is the one added at position 1 counted from 0.
  const auto removed = RemoveColumn(out, 2, true);
  ASSERT_TRUE(removed);
  EXPECT_EQ(feed->reads.load(), readsBefore);
  EXPECT_EQ(removed->sHead, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Tags(*removed), Tags(*shown));
  for (std::int64_t r = 0; r < kRows; ++r) {
    EXPECT_EQ(removed->Cell(r + 1, 1), "a" + std::to_string(r)) << r;
    EXPECT_EQ(removed->Cell(r + 1, 2), std::to_string(r)) << r;
  }
  // Page size and waiting time are static settings shared with other tests, so both get their old
  // values back.
  Dataset::feedPageRows = oldPage;
  Dataset::feedRetryAfter = oldRetry;
}
