// A list fed as it is shown is the same table as the list fully loaded:
// every cell, type, head, tag and the order, for every way a result is read,
// across several pages.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/analysis_runner.h"
#include "analysis/pos_lines_task.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "database/rowid_feed.h"
#include "database/table_sets.h"
#include "analysis/numbered_analyses.h"
#include "export/dataset_spreadsheet.h"
#include "filters/filter_query.h"
#include "filters/filter_statement.h"
#include "support/fraud_fixture.h"
#include "support/temp_dir.h"
#include "viewer/result_commands.h"

namespace sorvex::test {
namespace {

// Pages of a few rows, so every list crosses several.
struct SmallPages {
  explicit SmallPages(std::int64_t rows) : old(Dataset::feedPageRows) { Dataset::feedPageRows = rows; }
  ~SmallPages() { Dataset::feedPageRows = old; }
  std::int64_t old;
};

// The whole table as plain values, read cell by cell through Cell.
struct Whole {
  std::vector<std::string> heads;
  std::vector<std::int64_t> types;
  std::int64_t rows = 0, cols = 0;
  std::vector<std::string> cells, tags;
  bool tagged = false;
  bool operator==(const Whole&) const = default;
};
Whole WholeOf(const Dataset& d) {
  Whole w{d.sHead, d.stype, d.rowcount, d.colcount, {}, {}, d.bRowtag};
  for (std::int64_t r = 1; r <= d.rowcount; ++r)
    for (std::int64_t c = 1; c <= d.colcount; ++c) w.cells.emplace_back(d.Cell(r, c));
  for (std::string_view t : d.sRowtag) w.tags.emplace_back(t);
  return w;
}

// A feed of generated rows that counts its reads.
class CountingFeed : public RowFeed {
 public:
  explicit CountingFeed(int width) : width_(width) {}
  std::int64_t Read(std::int64_t first, std::int64_t count, CellStore& cells) const override {
    reads.push_back(first);
    for (std::int64_t r = first; r < first + count; ++r)
      for (int c = 0; c < width_; ++c) cells.push_back(Text(r, c));
    return 0;
  }
  static std::string Text(std::int64_t r, int c) { return c == 1 ? std::to_string(r * 3 % 7) + ",25" : "r" + std::to_string(r) + "c" + std::to_string(c); }
  mutable std::vector<std::int64_t> reads;

 private:
  int width_;
};

TEST(RowFeed, PagesAreReadOnceWhenFirstAskedAndEveryAccessorSeesThem) {
  SmallPages pages(4);
  auto feed = std::make_shared<CountingFeed>(3);
  Dataset fed;
  fed.AddHead("a", kTypeText);
  fed.AddHead("b", kTypeAmount);
  fed.AddHead("c", kTypeText);
  fed.SetFeed(feed, 10);
  Dataset loaded;
  for (const char* h : {"a", "b", "c"}) loaded.AddHead(h, std::string(h) == "b" ? kTypeAmount : kTypeText);
  for (int r = 0; r < 10; ++r) loaded.AddRow({CountingFeed::Text(r, 0), CountingFeed::Text(r, 1), CountingFeed::Text(r, 2)});

  EXPECT_TRUE(feed->reads.empty());
  EXPECT_EQ(fed.rowcount, 10);
  EXPECT_EQ(fed.CellCount(), 30u);
  EXPECT_EQ(fed.Cell(6, 2), loaded.Cell(6, 2));  // the second page only
  EXPECT_EQ(feed->reads, (std::vector<std::int64_t>{4}));
  EXPECT_EQ(fed.SearchRow("R9C0", 1), 10);
  EXPECT_EQ(feed->reads, (std::vector<std::int64_t>{4, 0, 8}));
  EXPECT_THROW(fed.Cell(11, 1), std::out_of_range);

  // A copy shares the pages read; the last page is shorter.
  const Dataset copy = fed;
  EXPECT_EQ(WholeOf(copy), WholeOf(loaded));
  EXPECT_EQ(feed->reads.size(), 3u);
  for (std::size_t i = 0; i < loaded.CellCount(); ++i) EXPECT_EQ(fed.CellAt(i), loaded.CellAt(i)) << i;

  // Derived tables read every row, not the first page.
  EXPECT_EQ(WholeOf(viewer::ColumnSums(fed, fed.stype)), WholeOf(viewer::ColumnSums(loaded, loaded.stype)));
  EXPECT_EQ(WholeOf(viewer::SearchRows(fed, "R8")), WholeOf(viewer::SearchRows(loaded, "R8")));
  EXPECT_EQ(WholeOf(viewer::QuickFilterRows(fed, "r9c2", 2)), WholeOf(viewer::QuickFilterRows(loaded, "r9c2", 2)));
  EXPECT_EQ(DatasetCACHE::DatasetToJSON(fed), DatasetCACHE::DatasetToJSON(loaded));
  ods::ODSwrite a, b;
  a.datasetIN = &fed;
  b.datasetIN = &loaded;
  EXPECT_EQ(a.ODSmaakContent(), b.ODSmaakContent());

  // Writing a cell or a row first takes every row in: nothing is lost.
  Dataset grown = fed;
  grown.AddRow({"x", "1", "y"});
  EXPECT_FALSE(grown.Fed());
  loaded.AddRow({"x", "1", "y"});
  EXPECT_EQ(WholeOf(grown), WholeOf(loaded));
  Dataset wide = fed;
  wide.AddHead("d", kTypeText);
  EXPECT_FALSE(wide.Fed());
  EXPECT_EQ(wide.sData.size(), 30u);
  EXPECT_EQ(wide.sData[29], loaded.Cell(10, 3));
  Dataset all = fed;
  all.FetchAll();
  EXPECT_EQ(all.sData.size(), 30u);
  all.UpdateRowcount();
  EXPECT_EQ(all.rowcount, 10);
  fed.UpdateRowcount();  // keeps the feed's count
  EXPECT_EQ(fed.rowcount, 10);
}

// Point-of-sale lines with ties, missing dates and times and NULL cells.
std::filesystem::path PosDatabase(const TempDir& dir, int lines) {
  const auto file = dir.path() / "data.sqlite";
  EXPECT_EQ(database::CreateTableSet(file, database::TableSetKind::PointOfSale), database::CreateOutcome::Complete);
  db::Connection c(file, db::OpenMode::ReadWrite);
  auto line = c.prepare(
      "INSERT INTO Kassatransactieregels (Trnr, nr, lineDate, lineTime, artID, empID, registerID, qnt, lineAmntEx, "
      "lineAmntIn, amntTp, \"desc\", companyIdent, fiscalYear) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'C1', '2024')");
  const char* dates[] = {"2024-01-03", "2024-01-01", nullptr, "2024-01-02", "", "2024-01-01"};
  const char* times[] = {"10:00", "09:15", nullptr, "10:00", "", "09:15:30"};
  const auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
  for (int i = 0; i < lines; ++i) {
    const int k = (i * 7) % 6, t = (i * 5) % 6;
    line.bindAll("T" + std::to_string(i / 3), std::to_string(i), opt(dates[k]), opt(times[t]), "A" + std::to_string(i % 4),
                 "E" + std::to_string(i % 3), std::to_string(i % 2), i % 5 == 0 ? std::optional<double>() : 1.0 * (i % 4),
                 0.1 * i - 3, 1.21 * i, i % 9 == 0 ? "D" : "C", i % 4 == 0 ? std::optional<std::string>() : "omschrijving " + std::to_string(i));
    line.run();
  }
  return file;
}

// The list as a reader would write it on its own: every line of the table in
// date and time order, lines of one moment in the order they were stored.
Dataset LoadedLines(const std::filesystem::path& file, const std::string& where, const Dataset& like) {
  db::Connection c(file, db::OpenMode::ReadOnly);
  analysis::Query q;
  q.sql = "SELECT Trnr, transID, transType, lineDate, lineTime, nr, lineID, lineType, artGroupID, artID, qnt, "
          "lineAmntIn, lineAmntEx, totLineDscAmnt, totLineRaiseAmnt, amntTp, ppu, costPrice, costID, costObjID, "
          "projID, empID, lineAmntInAccID, stockAccID, costPriceAccID, cashTransLineDescr, jrnID, RGSRefExt, "
          "periodNumber, transDate, transTime, bookDate, bookTime, invoiceID, refID, \"desc\", custSupID, vatID, "
          "vatPerc, vatAmnt, vatAmntTp, vatBasAmnt, locationName, registerID, companyIdent, fiscalYear "
          "FROM Kassatransactieregels " + where + " ORDER BY lineDate, lineTime, rowid";
  Dataset d = analysis::RunQuery(c, q);
  d.stype = like.stype;  // the types are the analysis's own, checked below
  return d;
}

TEST(RowFeed, PointOfSaleLinesFedEqualTheLinesFullyLoaded) {
  SmallPages pages(7);
  TempDir dir;
  const auto file = PosDatabase(dir, 103);
  for (const bool indexed : {false, true}) {
    if (indexed) {
      db::Connection c(file, db::OpenMode::ReadWrite);
      analysis::CreateAnalysisIndexes(c);
    }
    ADFanalyse all;
    all.fDatabase = file;
    const Dataset fed = all.DSanalyseXAA(10);
    ASSERT_TRUE(fed.Fed());
    EXPECT_EQ(fed.colcount, 46);
    EXPECT_EQ(fed.stype[3], kTypeDate);
    EXPECT_EQ(fed.stype[11], kTypeAmount);
    EXPECT_EQ(WholeOf(fed), WholeOf(LoadedLines(file, "", fed))) << indexed;
    ADFanalyse one = all;
    one.empID = "E1";
    EXPECT_EQ(WholeOf(one.DSanalyseXAA(10)), WholeOf(LoadedLines(file, "WHERE empID = 'E1'", fed))) << indexed;
    // A list of one page is read at once.
    ADFanalyse few = all;
    few.Trnr = "T5";
    const Dataset small = few.DSanalyseXAA(10);
    EXPECT_FALSE(small.Fed());
    EXPECT_EQ(small.rowcount, 3);
    EXPECT_EQ(WholeOf(small), WholeOf(LoadedLines(file, "WHERE Trnr = 'T5'", fed))) << indexed;
  }

  // The task gives the same fed table and counts the rowids as it reads them.
  const auto old = DECLenFUNCTIES::fappDATA;
  DECLenFUNCTIES::fappDATA = dir.path();
  DeclaratiesADF::Dshare = DeclaratiesADF::DatasetPtr{};
  database::TaskControl control;
  const database::TaskOutcome out = analysis::RunPointOfSaleLinesTask(control);
  DECLenFUNCTIES::fappDATA = old;
  ASSERT_TRUE(out.ok()) << out.error;
  const auto shared = DeclaratiesADF::Dshare.get();
  ASSERT_TRUE(shared);
  EXPECT_TRUE(shared->Fed());
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 103);
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 103);
  const Dataset loaded = LoadedLines(file, "", *shared);
  EXPECT_EQ(WholeOf(*shared), WholeOf(loaded));
  EXPECT_EQ(WholeOf(viewer::ColumnSums(*shared, shared->stype)), WholeOf(viewer::ColumnSums(loaded, loaded.stype)));
  ods::ODSwrite a, b;
  a.datasetIN = shared.get();
  b.datasetIN = &loaded;
  EXPECT_EQ(a.ODSmaakContent(), b.ODSmaakContent());
}

TEST(RowFeed, ALineGoneBeforeItsPageIsReadIsEmptyAndTheOthersKeepTheirPlace) {
  SmallPages pages(5);
  TempDir dir;
  const auto file = PosDatabase(dir, 23);
  ADFanalyse all;
  all.fDatabase = file;
  const Dataset before = LoadedLines(file, "", all.DSanalyseXAA(10));
  const Dataset fed = all.DSanalyseXAA(10);
  EXPECT_EQ(fed.Cell(1, 1), before.Cell(1, 1));  // the first page is held
  // Row 2 (held) and row 13 (not yet read) go.
  {
    db::Connection c(file, db::OpenMode::ReadWrite);
    c.execute("DELETE FROM Kassatransactieregels WHERE nr IN (?, ?)", before.GetCell(2, 6), before.GetCell(13, 6));
  }
  Whole expected = WholeOf(before);
  for (std::int64_t c = 0; c < before.colcount; ++c) expected.cells[static_cast<std::size_t>(12 * before.colcount + c)].clear();
  EXPECT_EQ(WholeOf(fed), expected);
  EXPECT_EQ(fed.GoneRows(), 1);

  // A new import replaces the database: the rows not yet read are not the
  // new file's rows of the same rowid, and a missing file is no error.
  const Dataset again = all.DSanalyseXAA(10);
  EXPECT_EQ(again.Cell(1, 1), before.Cell(1, 1));
  std::filesystem::remove(file);
  const Dataset missing = all.DSanalyseXAA(10);
  EXPECT_EQ(missing.rowcount, 0);
  EXPECT_EQ(again.Cell(12, 6), "");
  EXPECT_EQ(again.GoneRows(), 5);
  PosDatabase(dir, 40);
  for (std::int64_t r = 16; r <= again.rowcount; ++r) EXPECT_EQ(again.Cell(r, 6), "") << r;
  EXPECT_EQ(again.rowcount, 21);
  EXPECT_EQ(again.GoneRows(), 5 + 5 + 1);
  EXPECT_EQ(again.Cell(1, 6), before.Cell(1, 6)) << "a page read stays";
}

// A line changed (not removed) in the database after the list opened: the
// list says its pages are of two moments once such a page is read; the
// program's own bookkeeping (a cached result) is no change of the data.
TEST(RowFeed, AChangeOfTheDataAfterTheListOpenedIsNoticed) {
  SmallPages pages(5);
  TempDir dir;
  const auto file = PosDatabase(dir, 23);
  const auto savedFolder = DECLenFUNCTIES::fappDATA;
  DECLenFUNCTIES::fappDATA = dir.path();
  ADFanalyse all;
  all.fDatabase = file;
  const Dataset fed = all.DSanalyseXAA(10);
  ASSERT_TRUE(fed.Fed());
  (void)fed.Cell(1, 1);
  EXPECT_FALSE(fed.FeedChanged());
  // A cached result written beside the data moves nothing.
  Dataset cached;
  cached.AddHead("x", 1);
  cached.AddRow({"1"});
  (void)DatasetCACHE::SaveCurrentDataset(file, &cached, "rapport", "invoer", "");
  (void)fed.Cell(7, 1);
  EXPECT_FALSE(fed.FeedChanged());
  // A correction as the program makes it: the change, then the cache dropped.
  {
    db::Connection c(file, db::OpenMode::ReadWrite);
    c.exec("UPDATE Kassatransactieregels SET nr = nr WHERE rowid = (SELECT max(rowid) FROM Kassatransactieregels)");
  }
  ASSERT_TRUE(DatasetCACHE::DatasetCacheDelete());
  EXPECT_FALSE(fed.FeedChanged()) << "no page read since";
  (void)fed.Cell(fed.rowcount, 1);
  EXPECT_TRUE(fed.FeedChanged());
  DECLenFUNCTIES::fappDATA = savedFolder;
}

// Ledger lines over all weekdays, some without a date, an account missing
// from the ledger and one known also in another year.
void AddLedgerLines(FraudDb& db, int lines) {
  db.AddAccount("1000", "Kas", "C1", "2024");
  db.AddAccount("2000", "Bank", "C1", "2024");
  db.AddAccount("2000", "Bank vorig jaar", "C1", "2023");
  const char* accounts[] = {"1000", "2000", "3000"};
  for (int i = 0; i < lines; ++i) {
    FraudLine l;
    l.trDt = i % 11 == 0 ? std::optional<std::string>() : "2024-01-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
    l.acc = accounts[i % 3];
    l.amnt = 10.5 * i - 100;
    l.tp = i % 2 ? "D" : "C";
    l.trnr = "T" + std::to_string(i / 2);
    l.desc = i % 5 ? std::optional<std::string>("regel " + std::to_string(i)) : std::nullopt;
    db.Add(l);
  }
}

TEST(RowFeed, TheLinesOfAWeekdayFedEqualTheListFullyLoaded) {
  SmallPages pages(4);
  FraudDb db;
  AddLedgerLines(db, 90);
  for (const bool indexed : {false, true}) {
    if (indexed) {
      db::Connection c = db.Open();
      analysis::CreateAnalysisIndexes(c);
    }
    // The other selections of the same list read the same way.
    const std::vector<std::function<void(ADFanalyse&)>> selections = {
        [](ADFanalyse& a) { a.dayofweek = ADFanalyse::WeekdaySelector("trDt", "2"); },
        [](ADFanalyse& a) { a.dayofweek = ADFanalyse::WeekdaySelector("trDt", "0"); },
        [](ADFanalyse& a) { a.dayofweek = ADFanalyse::WeekdaySelector("effDate", "2"); },
        [](ADFanalyse& a) { a.dayofweek = ADFanalyse::DateSelector("trDt", "2024-01-03"); },
        [](ADFanalyse& a) { a.amnt = "5"; },
        [](ADFanalyse& a) { a.rgsCode = "E"; },
    };
    for (std::size_t day = 0; day < selections.size(); ++day) {
      ADFanalyse a = db.Analyse();
      selections[day](a);
      const Dataset fed = a.DSanalyse(9);
      db::Connection c = db.Open();
      analysis::Context cx{a, c, {}};
      const analysis::Built q = analysis::FindAnalysis(9)(cx);
      ASSERT_TRUE(q);
      const Dataset loaded = analysis::RunQuery(c, *q);
      if (day < 2) {
        EXPECT_TRUE(fed.Fed()) << indexed << day;
        EXPECT_GT(loaded.rowcount, 8);  // three pages at least
      }
      EXPECT_GT(loaded.rowcount, 0) << day;
      EXPECT_EQ(WholeOf(fed), WholeOf(loaded)) << indexed << day;
    }
  }
}

// Lines of two journals, some without one, of two companies.
void AddJournalFeedLines(FraudDb& db, int lines) {
  const std::optional<std::string> journals[] = {"J1", "J2", std::nullopt, "", "J1"};
  for (int i = 0; i < lines; ++i) {
    FraudLine l;
    l.jrn = journals[i % 5];
    l.acc = i % 2 ? "1000" : "2000";
    l.amnt = 3.25 * i - 40;
    l.tp = i % 3 ? "D" : "C";
    l.trnr = "T" + std::to_string(i / 3);
    l.company = i % 4 < 2 ? "C1" : "C2";
    l.desc = i % 7 ? std::optional<std::string>("regel " + std::to_string(i)) : std::nullopt;
    db.Add(l);
  }
}

TEST(RowFeed, TheLinesOfAJournalFedEqualTheLinesReadByTheirOwnQuery) {
  SmallPages pages(4);
  FraudDb db;
  AddJournalFeedLines(db, 80);
  struct JournalFeedCase {
    std::string journal, company, where;
  };
  const JournalFeedCase cases[] = {
      {"J1", "", "jrnID = 'J1'"},
      {"[LEEG]", "", "IFNULL(jrnID, '') = ''"},
      {"J1", "C2", "jrnID = 'J1' AND companyIdent = 'C2'"},
  };
  for (const bool indexed : {false, true}) {
    if (indexed) {
      db::Connection c = db.Open();
      analysis::CreateAnalysisIndexes(c);
    }
    for (const JournalFeedCase& k : cases) {
      DeclaratiesADF::sFILTERentity =
          k.company.empty() ? std::string() : DeclaratiesADF::BuildInCondition("companyIdent", {k.company});
      ADFanalyse a = db.Analyse();
      a.jrnID = k.journal;
      const Dataset fed = a.DSanalyse(13);
      DeclaratiesADF::sFILTERentity = std::string();
      // The list as it was read before it was fed: the same rows in the same order.
      db::Connection c = db.Open();
      DeclaratiesADF::sFILTERentity =
          k.company.empty() ? std::string() : DeclaratiesADF::BuildInCondition("companyIdent", {k.company});
      analysis::Context cx{a, c, {}};
      const analysis::Built q = analysis::FindAnalysis(13)(cx);
      DeclaratiesADF::sFILTERentity = std::string();
      ASSERT_TRUE(q);
      const Whole got = WholeOf(fed);
      // Lines without a journal are found by a scan the keys would read in
      // another order, so that list is read whole.
      if (k.journal != "[LEEG]") EXPECT_TRUE(fed.Fed()) << indexed << k.journal << k.company;
      EXPECT_EQ(got, WholeOf(analysis::RunQuery(c, *q))) << indexed << k.journal << k.company;
      // Its cells, row by row, against the test's own statement.
      db::Statement st = c.prepare(
          "SELECT rowid, accID, periodNumber, trDt, Trnr, CASE WHEN amntTp = 'D' THEN amnt ELSE 0 END, "
          "CASE WHEN amntTp = 'C' THEN amnt ELSE 0 END, CASE WHEN amntTp = 'D' THEN amnt ELSE -amnt END, vatID, "
          "Trdesc, effDate, custSupID, docRef, \"desc\", sourceID, userID, companyIdent, fiscalYear "
          "FROM Transactieregels WHERE " + k.where + " ORDER BY rowid");
      std::map<std::int64_t, std::vector<std::string>> own, shown;
      while (st.step()) {
        auto& row = own[st.getInt(0)];
        for (int i = 1; i < st.columnCount(); ++i) row.emplace_back(st.getTextView(i));
      }
      ASSERT_EQ(got.tags.size(), static_cast<std::size_t>(got.rows));
      for (std::int64_t r = 0; r < got.rows; ++r)
        shown[std::stoll(got.tags[static_cast<std::size_t>(r)])] =
            std::vector<std::string>(got.cells.begin() + r * got.cols, got.cells.begin() + (r + 1) * got.cols);
      EXPECT_GT(own.size(), 8u) << k.journal;  // three pages at least
      EXPECT_EQ(shown, own) << indexed << k.journal << k.company;
      EXPECT_EQ(got.heads[4], "Debet");
    }
  }
}

TEST(RowFeed, TheFilterWindowsListOfAllLinesFedEqualsTheListFullyLoaded) {
  SmallPages pages(8);
  FraudDb db;
  AddLedgerLines(db, 70);
  filters::FilterDefinition d;
  d.mainType = "FIN";
  d.table = "Transactieregels";
  d.fields = {"jrnID", "Trnr", "trDt", "accID", "desc", "amnt", "amntTp", "companyIdent", "fiscalYear"};
  for (const bool signedAmounts : {false, true}) {
    d.amt2saldo = signedAmounts;
    database::TaskControl control;
    const auto out = filters::RunFilterQuery(db.data(), d, control);
    ASSERT_TRUE(out.ok()) << out.error;
    EXPECT_TRUE(out.table->Fed());
    EXPECT_EQ(control.iUITVcount.load(), 70);
    // The same statement read row by row, its rowid as the tag.
    db::Connection c = db.Open();
    const filters::FilterStatement fs = filters::BuildFilterStatement(c, d);
    db::Statement st = c.prepare(fs.sql);
    filters::BindAll(st, fs.params);
    Dataset loaded;
    for (int i = 0; i + 1 < st.columnCount(); ++i) loaded.AddHead(st.columnName(i), out.table->stype[static_cast<std::size_t>(i)]);
    while (st.step()) {
      for (int i = 0; i + 1 < st.columnCount(); ++i) loaded.sData.push_back(st.getTextView(i));
      loaded.sRowtag.push_back(st.getTextView(st.columnCount() - 1));
    }
    loaded.UpdateRowcount();
    loaded.bRowtag = true;
    EXPECT_EQ(WholeOf(*out.table), WholeOf(loaded)) << signedAmounts;
    EXPECT_EQ(loaded.Cell(70, 2), "T34");
    EXPECT_EQ(out.table->stype[2], kTypeDate);
  }
  // A condition keeps the list as it was filled.
  d.conditions.push_back({"accID", "gelijk aan", "1000"});
  database::TaskControl control;
  const auto some = filters::RunFilterQuery(db.data(), d, control);
  ASSERT_TRUE(some.ok());
  EXPECT_FALSE(some.table->Fed());
  EXPECT_EQ(some.table->rowcount, 24);
}

}  // namespace
}  // namespace sorvex::test
