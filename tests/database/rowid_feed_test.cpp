// A list fed as it is shown is the same table as the list fully loaded:
// every cell, type, head, tag and the order, for every way a result is read,
// across several pages.
#include <gtest/gtest.h>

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
#include "export/dataset_spreadsheet.h"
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
}

}  // namespace
}  // namespace sorvex::test
