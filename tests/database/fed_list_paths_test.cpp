// Lists read as they are shown, checked against the database read directly:
// a main filter over several administrations, the joined and plain lists of
// the filter window, pages read on several threads, and a database that is
// locked by a writer while a page is read.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "database/main_filter_selection.h"
#include "database/rowid_feed.h"
#include "database/table_sets.h"
#include "export/dataset_spreadsheet.h"
#include "filters/filter_query.h"
#include "support/fraud_fixture.h"
#include "support/temp_dir.h"

namespace sorvex::test {
namespace {

struct PageRows {
  explicit PageRows(std::int64_t rows) : old(Dataset::feedPageRows) { Dataset::feedPageRows = rows; }
  ~PageRows() { Dataset::feedPageRows = old; }
  std::int64_t old;
};

struct MainFilterOn {
  MainFilterOn(const std::vector<std::string>& codes, const std::vector<std::string>& years) {
    database::SetMainFilterConditions(codes, years);
  }
  ~MainFilterOn() { database::ClearMainFilter(); }
};

using Rows = std::vector<std::vector<std::string>>;

Rows RowsOf(const Dataset& d, const std::vector<std::int64_t>& columns) {
  Rows out;
  for (std::int64_t r = 1; r <= d.rowcount; ++r) {
    std::vector<std::string> row;
    if (d.bRowtag) row.emplace_back(d.sRowtag[static_cast<std::size_t>(r - 1)]);
    for (std::int64_t c : columns) row.emplace_back(d.Cell(r, c));
    out.push_back(std::move(row));
  }
  return out;
}

Rows AllRowsOf(const Dataset& d) {
  std::vector<std::int64_t> columns;
  for (std::int64_t c = 1; c <= d.colcount; ++c) columns.push_back(c);
  return RowsOf(d, columns);
}

Rows Read(db::Connection& c, const std::string& sql) {
  Rows out;
  db::Statement st = c.prepare(sql);
  while (st.step()) {
    std::vector<std::string> row;
    for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.isNull(i) ? std::string() : st.getText(i));
    out.push_back(std::move(row));
  }
  return out;
}

// Two companies over one year and one company over two, lines on every
// weekday, some without a date; an account of one administration only.
void TwoAdministrations(FraudDb& db, int lines) {
  db.AddAccount("1000", "Kas C1", "C1", "2024");
  db.AddAccount("1000", "Kas C2", "C2", "2024");
  db.AddAccount("1000", "Kas C1 oud", "C1", "2023");
  db.AddAccount("4000", "Omzet C2", "C2", "2024");
  const char* companies[] = {"C1", "C2", "C1"};
  const char* years[] = {"2024", "2024", "2023"};
  for (int i = 0; i < lines; ++i) {
    FraudLine l;
    l.company = companies[i % 3];
    l.year = years[i % 3];
    l.trDt = i % 13 == 0 ? std::optional<std::string>() : std::string(l.year) + "-03-" + (i % 21 < 9 ? "0" : "") + std::to_string(i % 21 + 1);
    l.acc = i % 4 == 0 ? "4000" : "1000";
    l.amnt = i % 7 == 0 ? std::optional<double>() : 0.01 * (i * 37 % 1000) - 3;
    l.tp = i % 2 ? "C" : "D";
    l.trnr = "B" + std::to_string(i / 3);
    db.Add(l);
  }
}

TEST(FedLists, TheLinesOfAWeekdayUnderAMainFilterAreTheLinesOfTheChosenAdministrations) {
  FraudDb db;
  TwoAdministrations(db, 260);
  db::Connection c = db.Open();
  struct Case {
    std::vector<std::string> codes, years;
    std::string where;
  };
  const Case cases[] = {
      {{}, {}, "1"},
      {{"C2"}, {}, "t.companyIdent = 'C2'"},
      {{"C1"}, {"2023"}, "t.companyIdent = 'C1' AND t.fiscalYear = '2023'"},
      {{}, {"2024"}, "t.fiscalYear = '2024'"},
  };
  for (const Case& k : cases) {
    MainFilterOn filter(k.codes, k.years);
    for (const char* day : {"5", "0"}) {
      // Every line of that weekday, in the order the lines are stored.
      const Rows expected = Read(
          c, "SELECT t.rowid, t.Trnr, t.trDt, t.accID, g.accDesc, t.companyIdent, t.fiscalYear FROM Transactieregels t "
             "LEFT JOIN Grootboek g ON g.accID = t.accID AND g.companyIdent = t.companyIdent AND g.fiscalYear = "
             "t.fiscalYear WHERE strftime('%w', t.trDt) = '" + std::string(day) + "' AND " + k.where + " ORDER BY t.rowid");
      ASSERT_GT(expected.size(), 6u) << k.where;
      for (const std::int64_t page : {std::int64_t(1), std::int64_t(4), static_cast<std::int64_t>(expected.size()) - 1,
                                      static_cast<std::int64_t>(expected.size()), std::int64_t(1) << 40}) {
        PageRows rows(page);
        ADFanalyse a = db.Analyse();
        a.dayofweek = ADFanalyse::WeekdaySelector("trDt", day);
        const Dataset fed = a.DSanalyse(9);
        EXPECT_EQ(fed.Fed(), page < static_cast<std::int64_t>(expected.size())) << page;
        EXPECT_EQ(RowsOf(fed, {3, 4, 5, 6, 18, 19}), expected) << k.where << " page " << page << " day " << day;
        // The amounts of every line as the list fully loaded gives them.
        PageRows whole(std::int64_t(1) << 40);
        EXPECT_EQ(AllRowsOf(fed), AllRowsOf(a.DSanalyse(9))) << k.where << " page " << page;
      }
    }
  }
}

TEST(FedLists, TheFilterWindowsListsWithTheAccountJoinOrOfAnotherTableAreTheStoredRows) {
  PageRows page(3);
  FraudDb db;
  TwoAdministrations(db, 40);
  db::Connection c = db.Open();
  filters::FilterDefinition d;
  d.mainType = "FIN";
  d.table = "Transactieregels";
  d.fields = {"Trnr", "accID", "amnt", "companyIdent", "fiscalYear"};
  // The account join: a line is listed once per account row of its own
  // administration, and a line without one is left out.
  d.accIDdetails = true;
  for (const bool withMainFilter : {false, true}) {
    // The filter window selects its rows by its own conditions only.
    MainFilterOn filter(withMainFilter ? std::vector<std::string>{"C2"} : std::vector<std::string>{}, {});
    database::TaskControl control;
    const auto joined = filters::RunFilterQuery(db.data(), d, control);
    ASSERT_TRUE(joined.ok()) << joined.error;
    EXPECT_TRUE(joined.table->Fed());
    EXPECT_EQ(AllRowsOf(*joined.table),
              Read(c, "SELECT t.rowid, t.Trnr, t.accID, g.accDesc, g.accTp, g.leadReference, t.amnt, t.companyIdent, "
                      "t.fiscalYear FROM Transactieregels t JOIN Grootboek g ON g.accID = t.accID AND g.companyIdent = "
                      "t.companyIdent AND g.fiscalYear = t.fiscalYear ORDER BY t.rowid"));
  }
  // Another table of the kind, fed by its rowids, without tags.
  filters::FilterDefinition accounts;
  accounts.mainType = "FIN";
  accounts.table = "Grootboek";
  accounts.fields = {"accDesc", "accID", "companyIdent"};
  database::TaskControl control;
  const auto list = filters::RunFilterQuery(db.data(), accounts, control);
  ASSERT_TRUE(list.ok()) << list.error;
  EXPECT_TRUE(list.table->Fed());
  EXPECT_FALSE(list.table->bRowtag);
  EXPECT_EQ(AllRowsOf(*list.table), Read(c, "SELECT accDesc, accID, companyIdent FROM Grootboek ORDER BY rowid"));
}

TEST(FedLists, TheFilterWindowsDefaultListIsFedWithEveryAccountRowOfALineInTheListsOrder) {
  FraudDb db;
  TwoAdministrations(db, 40);
  {
    // An account held twice in one administration (a table without its
    // unique key, as an older database may have it): the line is listed
    // once per account row, as the full statement lists it.
    db::Connection w(db.data(), db::OpenMode::ReadWrite);
    w.execute("CREATE TABLE g2 AS SELECT * FROM Grootboek");
    w.execute("DROP TABLE Grootboek");
    w.execute("ALTER TABLE g2 RENAME TO Grootboek");
    w.execute("CREATE INDEX g_acc ON Grootboek (accID, companyIdent, fiscalYear)");
    w.execute("INSERT INTO Grootboek (accID, accDesc, accTp, companyIdent, fiscalYear) "
              "VALUES ('4000', 'Omzet C2 bis', 'P', 'C2', '2024')");
  }
  db::Connection c = db.Open();
  const Rows expected =
      Read(c, "SELECT t.rowid, t.accID, g.accDesc, g.accTp, g.leadReference, t.Trnr, "
              "CASE WHEN t.amntTp = 'D' THEN t.amnt ELSE -t.amnt END FROM Transactieregels t JOIN Grootboek g "
              "ON g.accID = t.accID AND g.companyIdent = t.companyIdent AND g.fiscalYear = t.fiscalYear "
              "ORDER BY t.rowid, g.rowid");
  ASSERT_GT(expected.size(), 30u);
  filters::FilterDefinition d;
  d.mainType = "FIN";
  d.table = "Transactieregels";
  d.fields = {"accID", "Trnr", "amnt"};
  d.accIDdetails = true;
  d.amt2saldo = true;
  for (const std::int64_t size : {std::int64_t(1), std::int64_t(7), std::int64_t(1) << 40}) {
    PageRows page(size);
    database::TaskControl control;
    const auto list = filters::RunFilterQuery(db.data(), d, control);
    ASSERT_TRUE(list.ok()) << list.error;
    EXPECT_TRUE(list.table->Fed());
    EXPECT_EQ(list.table->sHead,
              (std::vector<std::string>{"accID", "accDesc", "accTp", "RGScode", "Trnr", "Saldo"}));
    EXPECT_EQ(AllRowsOf(*list.table), expected) << "page " << size;
    EXPECT_EQ(control.iUITVtotaal.load(), static_cast<std::int64_t>(expected.size()));
  }
  // A line booked on another account after the list was made is not shown
  // with the account it no longer has.
  PageRows page(4);
  database::TaskControl control;
  const auto list = filters::RunFilterQuery(db.data(), d, control);
  ASSERT_TRUE(list.ok()) << list.error;
  const std::int64_t last = list.table->rowcount;
  {
    db::Connection w(db.data(), db::OpenMode::ReadWrite);
    w.execute("UPDATE Transactieregels SET accID = '9999' WHERE rowid = ?", static_cast<std::int64_t>(std::stoll(expected.back()[0])));
  }
  for (std::int64_t c = 1; c <= list.table->colcount; ++c) EXPECT_EQ(list.table->Cell(last, c), "") << c;
  EXPECT_EQ(list.table->Cell(1, 3), expected.front()[3]);
}

// Point-of-sale lines as a register writes them: sales are credit lines.
std::filesystem::path SalesDatabase(const TempDir& dir, int lines) {
  const auto file = dir.path() / "data.sqlite";
  EXPECT_EQ(database::CreateTableSet(file, database::TableSetKind::PointOfSale), database::CreateOutcome::Complete);
  db::Connection c(file, db::OpenMode::ReadWrite);
  db::Transaction tx(c);
  for (int i = 0; i < lines; ++i)
    c.execute(
        "INSERT INTO Kassatransactieregels (Trnr, nr, lineDate, lineTime, artID, empID, lineAmntIn, amntTp, "
        "companyIdent, fiscalYear) VALUES (?, ?, ?, ?, ?, ?, ?, 'C', 'K1', '2024')",
        "T" + std::to_string(i / 4), std::to_string(i), "2024-02-" + std::to_string(10 + i % 9),
        "1" + std::to_string(i % 3) + ":00", "A" + std::to_string(i % 5), "E" + std::to_string(i % 2), 2.5 * i);
  tx.commit();
  return file;
}

std::vector<std::string> RowAt(const Dataset& d, std::int64_t r) {
  std::vector<std::string> row;
  for (std::int64_t c = 1; c <= d.colcount; ++c) row.emplace_back(d.Cell(r, c));
  return row;
}

TEST(FedLists, PagesReadOnSeveralThreadsBesideAWriterGiveEachRowWholeOrEmpty) {
  PageRows page(16);
  TempDir dir;
  const auto file = SalesDatabase(dir, 200);
  ADFanalyse all;
  all.fDatabase = file;
  Rows before;
  {
    PageRows whole(std::int64_t(1) << 40);
    before = AllRowsOf(all.DSanalyseXAA(10));
  }
  auto fed = std::make_shared<const Dataset>(all.DSanalyseXAA(10));
  ASSERT_TRUE(fed->Fed());
  ASSERT_EQ(fed->rowcount, 200);
  // A writer deletes every tenth line in one transaction it holds a while;
  // two viewers of the one result and a copy read their pages meanwhile.
  std::thread writer([&] {
    db::Connection w(file, db::OpenMode::ReadWrite);
    w.exec("BEGIN IMMEDIATE");
    w.exec("DELETE FROM Kassatransactieregels WHERE CAST(nr AS INTEGER) % 10 = 0");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    w.exec("COMMIT");
  });
  const Dataset copy = *fed;
  std::vector<Rows> seen(3);
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&, t] {
      const Dataset& d = t == 2 ? copy : *fed;
      for (std::int64_t k = 0; k < d.rowcount; ++k) {
        // From the end, the middle and the start: the threads meet on pages.
        const std::int64_t r = t == 0 ? d.rowcount - k : t == 1 ? (k * 7) % d.rowcount + 1 : k + 1;
        seen[static_cast<std::size_t>(t)].push_back(RowAt(d, r));
      }
    });
  for (auto& r : readers) r.join();
  writer.join();
  // Each row is the one it was or, deleted before its page was read, empty;
  // every viewer sees the same table.
  const std::vector<std::string> empty(static_cast<std::size_t>(fed->colcount));
  std::int64_t emptied = 0;
  for (std::int64_t r = 1; r <= fed->rowcount; ++r) {
    const std::vector<std::string> row = RowAt(*fed, r);
    if (row == empty) {
      ++emptied;
      EXPECT_EQ(std::stoi(before[static_cast<std::size_t>(r - 1)][5]) % 10, 0) << r;
    } else {
      EXPECT_EQ(row, before[static_cast<std::size_t>(r - 1)]) << r;
    }
    EXPECT_EQ(RowAt(copy, r), row) << r;
  }
  EXPECT_EQ(fed->GoneRows(), emptied);
  for (std::int64_t k = 0; k < fed->rowcount; ++k) {
    EXPECT_EQ(seen[0][static_cast<std::size_t>(k)], RowAt(*fed, fed->rowcount - k));
    EXPECT_EQ(seen[2][static_cast<std::size_t>(k)], RowAt(*fed, k + 1));
  }
}

TEST(FedLists, APageReadWhileAWriterHoldsTheDatabaseIsNotKeptEmpty) {
  PageRows page(10);
  // Asked for again at once only after the writer is done: each try waits.
  const auto retry = Dataset::feedRetryAfter;
  Dataset::feedRetryAfter = std::chrono::hours(1);
  TempDir dir;
  const auto file = SalesDatabase(dir, 20);
  ADFanalyse all;
  all.fDatabase = file;
  Rows before;
  {
    PageRows whole(std::int64_t(1) << 40);
    before = AllRowsOf(all.DSanalyseXAA(10));
  }
  const Dataset fed = all.DSanalyseXAA(10);
  ASSERT_TRUE(fed.Fed());
  EXPECT_EQ(RowAt(fed, 1), before[0]);
  {
    // A long correction: no reader gets in until it ends.
    db::Connection w(file, db::OpenMode::ReadWrite);
    w.exec("BEGIN EXCLUSIVE");
    // Shown empty meanwhile, and not named as deleted; a save writes no
    // file with those rows empty.
    EXPECT_EQ(fed.Cell(15, 1), "");
    EXPECT_EQ(fed.GoneRows(), 0);
    const std::string refused = ods::WriteDatasetFile(fed, dir.path() / "bezet.xlsx", false, nullptr);
    EXPECT_NE(refused.find("bezet"), std::string::npos) << refused;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "bezet.xlsx"));
    w.exec("ROLLBACK");
  }
  Dataset::feedRetryAfter = std::chrono::milliseconds(0);
  // Once the writer is done, the rows are there: none of them was deleted.
  EXPECT_EQ(AllRowsOf(fed), before);
  EXPECT_EQ(fed.GoneRows(), 0);
  EXPECT_EQ(ods::WriteDatasetFile(fed, dir.path() / "vrij.xlsx", false, nullptr), "");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "vrij.xlsx"));
  Dataset::feedRetryAfter = retry;
}

}  // namespace
}  // namespace sorvex::test
