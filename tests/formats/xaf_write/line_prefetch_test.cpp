#include "formats/xaf_write/line_prefetch.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "formats/xaf_write/line_rules.h"
#include "support/temp_dir.h"

using namespace sorvex;
using xafwrite::LinePrefetch;

namespace {

constexpr const char* kLines =
    "SELECT rowid, n, amnt, note FROM lines WHERE jrn IS ?1 AND ifnull(company, '') = ?2 AND ifnull(year, '') = ?3 "
    "ORDER BY n";

struct Key {
  std::optional<std::string> journal;
  std::string company, year;
};

// Lines of three journals (one without an id) of two companies, interleaved
// as a spreadsheet import stores them, several batches each.
void Fill(db::Connection& c) {
  c.exec("CREATE TABLE lines (jrn TEXT, company TEXT, year TEXT, n INTEGER, amnt REAL, note TEXT)");
  db::Transaction tx(c);
  auto insert = c.prepare("INSERT INTO lines VALUES (?, ?, ?, ?, ?, ?)");
  for (int i = 0; i < 4000; ++i) {
    const int j = i % 3;
    insert.bind(1, j == 2 ? std::optional<std::string>() : std::optional<std::string>(j == 0 ? "10" : "20"));
    insert.bind(2, i % 7 == 0 ? std::optional<std::string>() : std::optional<std::string>("A"));
    insert.bind(3, "2023");
    insert.bind(4, std::int64_t{4000 - i});
    if (i % 11 == 0)
      insert.bind(5, db::null);
    else
      insert.bind(5, (i % 2 ? -1.0 : 1.0) * (i + 0.25));
    insert.bind(6, "regel " + std::to_string(i) + std::string(i % 5 == 0 ? 300 : 3, 'x'));
    insert.run();
  }
  tx.commit();
}

std::string RowText(const db::Statement& st) {
  std::string row;
  for (int c = 0; c < st.columnCount(); ++c)
    row += (st.isNull(c) ? std::string("NULL") : std::to_string(st.columnType(c)) + ":" + st.getText(c)) + "|";
  return row;
}

// What the writer's connection gives, stepped there.
std::vector<std::string> Direct(db::Connection& c, const Key& key) {
  auto st = c.prepare(kLines);
  st.bind(1, key.journal).bind(2, key.company).bind(3, key.year);
  std::vector<std::string> rows;
  while (st.step()) rows.push_back(RowText(st));
  return rows;
}

// Through the prefetch, as the journal walk reads: `lines` bound first,
// then stepped directly where Start declines. `stopAfter` reads no further.
std::vector<std::string> Prefetched(LinePrefetch& prefetch, db::Statement& lines, const Key& key, bool& ahead,
                                    std::size_t stopAfter = SIZE_MAX) {
  lines.reset();
  lines.bind(1, key.journal).bind(2, key.company).bind(3, key.year);
  ahead = prefetch.Start(lines, key.journal, key.company, key.year);
  std::vector<std::string> rows;
  while (rows.size() < stopAfter && (ahead ? prefetch.Next(lines) : lines.step())) rows.push_back(RowText(lines));
  lines.reset();
  prefetch.Finish();
  return rows;
}

const Key kKeys[] = {{"10", "A", "2023"}, {"20", "A", "2023"}, {std::nullopt, "A", "2023"}, {"10", "", "2023"},
                     {"99", "A", "2023"}};

// A filled working file, the writer's connection to it, its line query and
// the prefetch beside it.
class LinePrefetchTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  db::Connection c{dir / "w.sqlite", db::OpenMode::ReadWriteCreate};
  bool filled = (Fill(c), true);
  LinePrefetch prefetch{c};
  db::Statement lines = c.prepare(kLines);
};

}  // namespace

TEST_F(LinePrefetchTest, GivesEveryLineOfEachJournalAsTheWritersConnectionDoes) {
  for (int round = 0; round < 2; ++round)
    for (const Key& key : kKeys) {
      SCOPED_TRACE(key.journal.value_or("NULL") + "/" + key.company);
      bool ahead = false;
      const auto rows = Prefetched(prefetch, lines, key, ahead);
      EXPECT_TRUE(ahead);
      EXPECT_EQ(rows, Direct(c, key));
    }
  EXPECT_GT(Direct(c, kKeys[0]).size(), 1024u);  // more than two batches
}

TEST_F(LinePrefetchTest, SeesTheTemporaryViewsOfTheWritersConnection) {
  // The writer scopes a table by a view of the same name; the views change
  // between journals.
  for (const char* where : {"amnt >= 0", "amnt < 0 OR amnt IS NULL", "n % 2 = 0"}) {
    SCOPED_TRACE(where);
    c.exec("DROP VIEW IF EXISTS temp.lines");
    c.exec(std::string("CREATE TEMP VIEW lines AS SELECT rowid AS rowid, * FROM main.lines WHERE ") + where);
    lines = c.prepare(kLines);
    const auto expected = Direct(c, kKeys[0]);
    bool ahead = false;
    EXPECT_EQ(Prefetched(prefetch, lines, kKeys[0], ahead), expected);
    EXPECT_TRUE(ahead);
    EXPECT_LT(expected.size(), static_cast<std::size_t>(c.queryInt("SELECT count(*) FROM main.lines WHERE jrn = '10' AND company = 'A'")));
  }
  c.exec("DROP VIEW temp.lines");
  lines = c.prepare(kLines);
  bool ahead = false;
  EXPECT_EQ(Prefetched(prefetch, lines, kKeys[1], ahead), Direct(c, kKeys[1]));
  EXPECT_TRUE(ahead);
}

// Where another connection would not see what the writer's sees, the lines
// are stepped on the writer's connection, with the same result.
TEST(LinePrefetch, LeavesTheLinesToTheWriterWhereItCannotSeeTheSame) {
  struct Case {
    const char* name;
    void (*prepare)(db::Connection&);
  };
  const Case cases[] = {
      {"a temporary table", [](db::Connection& c) { c.exec("CREATE TEMP TABLE scratch (a)"); }},
      {"a temporary table of the lines' name",
       [](db::Connection& c) { c.exec("CREATE TEMP TABLE lines AS SELECT * FROM main.lines WHERE amnt > 100"); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::TempDir dir;
    db::Connection c(dir / "w.sqlite", db::OpenMode::ReadWriteCreate);
    Fill(c);
    LinePrefetch prefetch(c);
    k.prepare(c);
    auto lines = c.prepare(kLines);
    bool ahead = true;
    EXPECT_EQ(Prefetched(prefetch, lines, kKeys[0], ahead), Direct(c, kKeys[0]));
    EXPECT_FALSE(ahead);
    bool ran = false;
    EXPECT_FALSE(prefetch.RunAside([&](db::Connection&) { ran = true; }));
    prefetch.WaitAside();
    EXPECT_FALSE(ran);
  }

  // Lines the writer added and not yet committed.
  test::TempDir dir;
  db::Connection c(dir / "w.sqlite", db::OpenMode::ReadWriteCreate);
  Fill(c);
  LinePrefetch prefetch(c);
  auto lines = c.prepare(kLines);
  {
    db::Transaction tx(c);
    c.exec("INSERT INTO lines VALUES ('10', 'A', '2023', 0, 1.0, 'nieuw')");
    bool ahead = true;
    const auto rows = Prefetched(prefetch, lines, kKeys[0], ahead);
    EXPECT_FALSE(ahead);
    EXPECT_EQ(rows, Direct(c, kKeys[0]));
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.front().find("nieuw"), std::string::npos);
    EXPECT_FALSE(prefetch.RunAside([](db::Connection&) {}));
  }

  // A database that is no file.
  db::Connection memory(":memory:", db::OpenMode::ReadWriteCreate);
  Fill(memory);
  LinePrefetch inMemory(memory);
  auto memoryLines = memory.prepare(kLines);
  bool ahead = true;
  EXPECT_EQ(Prefetched(inMemory, memoryLines, kKeys[1], ahead), Direct(memory, kKeys[1]));
  EXPECT_FALSE(ahead);
  EXPECT_FALSE(inMemory.RunAside([](db::Connection&) {}));
}

TEST_F(LinePrefetchTest, AJournalStoppedEarlyLeavesNothingForTheNext) {
  for (std::size_t stop : {std::size_t{0}, std::size_t{1}, std::size_t{600}, std::size_t{1100}}) {
    SCOPED_TRACE(stop);
    bool ahead = false;
    const auto partial = Prefetched(prefetch, lines, kKeys[0], ahead, stop);
    const auto all = Direct(c, kKeys[0]);
    EXPECT_EQ(partial, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(stop)));
    EXPECT_EQ(Prefetched(prefetch, lines, kKeys[1], ahead), Direct(c, kKeys[1]));
  }
  // Also when the prefetch goes before its query is read to the end.
  {
    LinePrefetch early(c);
    lines.reset();
    lines.bind(1, kKeys[0].journal).bind(2, kKeys[0].company).bind(3, kKeys[0].year);
    ASSERT_TRUE(early.Start(lines, kKeys[0].journal, kKeys[0].company, kKeys[0].year));
    ASSERT_TRUE(early.Next(lines));
    lines.Serve(nullptr);
  }
  lines.reset();
}

// A query the thread cannot run (here: a function only the writer's
// connection knows) is stepped by the writer, which decides as before.
TEST_F(LinePrefetchTest, AFailureBeforeTheFirstLineLeavesTheLinesToTheWriter) {
  sqlite3_create_function(
      c.handle(), "svx_twice", 1, SQLITE_UTF8, nullptr,
      [](sqlite3_context* ctx, int, sqlite3_value** v) { sqlite3_result_int64(ctx, 2 * sqlite3_value_int64(v[0])); },
      nullptr, nullptr);
  const char* sql =
      "SELECT rowid, svx_twice(n) FROM lines WHERE jrn IS ?1 AND ifnull(company, '') = ?2 AND ifnull(year, '') = ?3 "
      "ORDER BY n";
  lines = c.prepare(sql);
  lines.bind(1, kKeys[0].journal).bind(2, kKeys[0].company).bind(3, kKeys[0].year);
  ASSERT_TRUE(prefetch.Start(lines, kKeys[0].journal, kKeys[0].company, kKeys[0].year));
  std::vector<std::string> rows;
  while (prefetch.Next(lines)) rows.push_back(RowText(lines));
  prefetch.Finish();
  auto direct = c.prepare(sql);
  direct.bind(1, kKeys[0].journal).bind(2, kKeys[0].company).bind(3, kKeys[0].year);
  std::vector<std::string> expected;
  while (direct.step()) expected.push_back(RowText(direct));
  EXPECT_EQ(rows, expected);
  EXPECT_FALSE(rows.empty());
}

// Work run aside sees the writer's views as they are when it starts, keeps
// its result (or failure) for the wait, also across journals read between.
TEST_F(LinePrefetchTest, WorkRunAsideSeesWhatTheWriterSeesAndKeepsItsResultForTheWait) {
  const char* sums = "SELECT count(*) || '/' || total(amnt) FROM lines";
  for (const char* where : {"", "amnt >= 0", "company IS NULL"}) {
    SCOPED_TRACE(where);
    c.exec("DROP VIEW IF EXISTS temp.lines");
    if (*where) c.exec(std::string("CREATE TEMP VIEW lines AS SELECT rowid AS rowid, * FROM main.lines WHERE ") + where);
    lines = c.prepare(kLines);
    std::string aside;
    ASSERT_TRUE(prefetch.RunAside([&](db::Connection& own) { aside = own.queryText(sums).value_or(""); }));
    // One at a time.
    EXPECT_FALSE(prefetch.RunAside([](db::Connection&) {}));
    // A journal read before the wait comes after the work, whole.
    bool ahead = false;
    EXPECT_EQ(Prefetched(prefetch, lines, kKeys[0], ahead), Direct(c, kKeys[0]));
    EXPECT_TRUE(ahead);
    prefetch.WaitAside();
    EXPECT_EQ(aside, c.queryText(sums).value_or("?"));
  }

  // A failure reaches the wait, once; the prefetch goes on.
  ASSERT_TRUE(prefetch.RunAside([](db::Connection& own) { own.queryInt("SELECT count(*) FROM nothing_here"); }));
  EXPECT_THROW(prefetch.WaitAside(), db::Error);
  EXPECT_NO_THROW(prefetch.WaitAside());
  bool ahead = false;
  EXPECT_EQ(Prefetched(prefetch, lines, kKeys[1], ahead), Direct(c, kKeys[1]));
  EXPECT_TRUE(ahead);
}

// A prefetch ended while its work still runs stops that work.
TEST_F(LinePrefetchTest, WorkStillRunningEndsWithThePrefetch) {
  std::optional<LinePrefetch> early(std::in_place, c);
  std::atomic<bool> began{false};
  bool stopped = false;
  ASSERT_TRUE(early->RunAside([&](db::Connection& own) {
    began = true;
    try {
      own.queryInt("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) FROM r");
    } catch (const db::Error&) {
      stopped = true;
    }
  }));
  while (!began) std::this_thread::yield();
  early.reset();
  EXPECT_TRUE(stopped);
}

namespace {

// Lines of two companies with amounts of more than two decimals, sides of
// every kind and lines without a date or number: the full plan with its
// rounding shares and dates taken from the transaction.
void FillLines(db::Connection& c, bool wholeCents) {
  c.exec(
      "CREATE TABLE Transactieregels (jrnID TEXT, Trnr TEXT, nr TEXT, trDt TEXT, effDate TEXT, amnt, amntTp TEXT, "
      "companyIdent TEXT, fiscalYear TEXT, periodNumber TEXT)");
  db::Transaction tx(c);
  auto insert = c.prepare("INSERT INTO Transactieregels VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)");
  const char* sides[] = {"D", "C", "d", "", "C", "x"};
  for (int i = 0; i < 3000; ++i) {
    const int transaction = i / 3;
    insert.bind(1, transaction % 5 == 0 ? "V" : "M");
    insert.bind(2, i % 17 == 0 ? std::string() : std::to_string(i / 3));
    insert.bind(3, std::to_string(i % 3 + 1));
    insert.bind(4, i % 3 == 1 ? std::optional<std::string>() : std::optional<std::string>("2023-02-01"));
    insert.bind(5, i % 9 == 1 ? std::optional<std::string>("2023-03-04") : std::optional<std::string>());
    if (i % 23 == 0)
      insert.bind(6, db::null);
    else
      insert.bind(6, (i % 4 == 3 ? -1.0 : 1.0) * (i * 0.37 + (wholeCents ? 0.0 : 0.0049)));
    insert.bind(7, sides[i % 6]);
    insert.bind(8, transaction % 2 ? std::optional<std::string>("A") : std::optional<std::string>());
    insert.bind(9, transaction % 7 == 0 ? "" : "2023");
    insert.run();
  }
  tx.commit();
}

std::string PlanText(const xafwrite::LinePlan& plan, db::Connection& c) {
  const auto& t = plan.Totals();
  std::string text = std::to_string(t.rows) + "/" + std::to_string(t.lines) + "/" + std::to_string(t.debit) + "/" +
                     std::to_string(t.credit) + "/" + std::to_string(t.debitUnsigned) + "/" +
                     std::to_string(t.creditUnsigned) + "\n";
  auto st = c.prepare("SELECT rowid, amnt, amntTp, trDt, effDate FROM Transactieregels ORDER BY rowid");
  const xafwrite::LineRuleColumns columns{0, 1, 2, 3, 4};
  while (st.step()) {
    const auto d = plan.Decide(st, columns);
    text += std::to_string(st.getInt(0)) + ":" + std::to_string(static_cast<int>(d.fate)) + "," +
            std::to_string(d.cents) + "," + (d.debit ? "D" : "C") + "," + (d.date ? IsoDateText(*d.date) : "-") + "," +
            (d.moved ? "m" : "") + (d.dateFromTransaction ? "t" : "") + "\n";
  }
  return text;
}

}  // namespace

// The line plan made aside, on the thread's connection, is the plan the
// writer's own connection makes, for the administration its views choose.
TEST(LinePlanAside, IsThePlanOfTheWritersOwnConnection) {
  for (bool wholeCents : {true, false})
    for (const char* where : {"", "companyIdent = 'A'", "companyIdent IS NULL AND fiscalYear = '2023'"}) {
      SCOPED_TRACE(std::string(wholeCents ? "whole cents, " : "fractions, ") + where);
      test::TempDir dir;
      db::Connection c(dir / "w.sqlite", db::OpenMode::ReadWriteCreate);
      FillLines(c, wholeCents);
      if (*where)
        c.exec(std::string("CREATE TEMP VIEW Transactieregels AS SELECT rowid AS rowid, * FROM main.Transactieregels "
                           "WHERE ") +
               where);
      LinePrefetch prefetch(c);
      std::optional<xafwrite::LinePlan> aside;
      ASSERT_TRUE(prefetch.RunAside([&](db::Connection& own) { aside.emplace(own); }));
      const xafwrite::LinePlan own(c);
      prefetch.WaitAside();
      ASSERT_TRUE(aside);
      const std::string expected = PlanText(own, c);
      EXPECT_EQ(PlanText(*aside, c), expected);
      // The plan has shares and taken dates to compare.
      if (!wholeCents) EXPECT_NE(expected.find('m'), std::string::npos);
      EXPECT_NE(expected.find('t'), std::string::npos);
    }
}
