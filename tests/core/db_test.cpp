#include "core/db.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <string>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

using namespace sorvex;

TEST(Db, BindsValuesAndReadsThemBack) {
  test::TempDir dir;
  db::Connection c(dir / "t.sqlite");
  c.exec("CREATE TABLE t (a TEXT, b REAL, n INTEGER)");
  c.execute("INSERT INTO t VALUES (?, ?, ?)", "it's \"quoted\"", 12.34, std::int64_t{7});
  c.execute("INSERT INTO t VALUES (?, ?, ?)", db::null, db::null, db::null);
  auto st = c.prepare("SELECT a, b, n FROM t ORDER BY rowid");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.getText(0), "it's \"quoted\"");
  EXPECT_DOUBLE_EQ(st.getDouble(1), 12.34);
  EXPECT_EQ(st.getInt(2), 7);
  ASSERT_TRUE(st.step());
  EXPECT_TRUE(st.isNull(0));
  EXPECT_FALSE(st.step());
  EXPECT_TRUE(c.tableExists("T"));
  EXPECT_TRUE(c.columnExists("t", "B"));
  EXPECT_FALSE(c.columnExists("t", "zz"));
}

TEST(Db, TransactionRollsBackUnlessCommitted) {
  test::TempDir dir;
  db::Connection c(dir / "t.sqlite");
  c.exec("CREATE TABLE t (a)");
  {
    db::Transaction tx(c);
    c.execute("INSERT INTO t VALUES (?)", 1);
  }
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM t"), 0);
  {
    db::Transaction tx(c);
    c.execute("INSERT INTO t VALUES (?)", 1);
    tx.commit();
  }
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM t"), 1);
}

// A failure that makes SQLite end the transaction itself (a full disk, an I/O
// error) is the error the caller sees; undoing the transaction afterwards
// neither fails nor replaces it.
TEST(Db, RollbackAfterSQLiteEndedTheTransactionKeepsTheFirstError) {
  test::TempDir dir;
  db::Connection c(dir / "t.sqlite");
  c.exec("CREATE TABLE t (a)");
  c.execute("INSERT INTO t VALUES (?)", "kept");
  {
    db::Transaction tx(c);
    c.execute("INSERT INTO t VALUES (?)", "dropped");
    c.exec("ROLLBACK");  // what SQLite does on its own after such a failure
    EXPECT_NO_THROW(tx.rollback());
  }
  {
    db::Transaction tx(c);
    c.execute("INSERT INTO t VALUES (?)", "dropped");
    c.exec("ROLLBACK");
    EXPECT_THROW(tx.commit(), db::Error) << "nothing was stored";
    EXPECT_NO_THROW(tx.rollback());
  }
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM t"), 1);

  // A real full disk: rows far beyond the limit in one transaction.
  std::string first;
  int code = 0;
  {
    test::FileSizeLimit limit(256 * 1024);
    db::Connection full(dir / "full.sqlite");
    full.exec("PRAGMA cache_size = 8");
    full.exec("CREATE TABLE t (a)");
    db::Transaction tx(full);
    try {
      auto insert = full.prepare("INSERT INTO t VALUES (?)");
      for (int i = 0; i < 2000; ++i) insert.bind(1, std::string(1000, 'x')).run();
      tx.commit();
    } catch (const db::Error& e) {
      first = e.what();
      code = e.code() & 0xff;
      EXPECT_NO_THROW(tx.rollback());
    }
  }
  EXPECT_TRUE(code == SQLITE_FULL || code == SQLITE_IOERR) << code << " " << first;
  EXPECT_EQ(first.find("no transaction is active"), std::string::npos) << first;
  db::Connection after(dir / "full.sqlite");
  EXPECT_EQ(after.queryInt("SELECT count(*) FROM t"), 0);
}

TEST(Db, QuotingDoublesTheQuoteCharacter) {
  struct Case { std::string in, ident, literal; };
  for (const auto& k : std::vector<Case>{{"abc", "\"abc\"", "'abc'"},
                                         {"a\"b", "\"a\"\"b\"", "'a\"b'"},
                                         {"O'Neil", "\"O'Neil\"", "'O''Neil'"},
                                         {"", "\"\"", "''"}}) {
    EXPECT_EQ(db::quoteIdent(k.in), k.ident);
    EXPECT_EQ(db::quoteLiteral(k.in), k.literal);
  }
  test::TempDir dir;
  db::Connection c(dir / "t.sqlite");
  c.exec("CREATE TABLE " + db::quoteIdent("we\"ird name") + " (x)");
  EXPECT_TRUE(c.tableExists("we\"ird name"));
}

// A double-quoted name is always a name: one that names no column is an
// error, never silently a text (a sort on a missing column would not sort).
TEST(Db, ADoubleQuotedNameThatNamesNoColumnIsAnError) {
  test::TempDir dir;
  db::Connection c(dir / "t.sqlite");
  c.exec("CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('b'), ('a')");
  EXPECT_EQ(c.queryText("SELECT group_concat(\"x\", '') FROM (SELECT x FROM t ORDER BY \"x\")").value_or(""), "ab");
  for (const std::string sql : {"SELECT \"nope\" FROM t", "SELECT x FROM t ORDER BY \"nope\"",
                                "SELECT x FROM t WHERE x = \"a\"", "INSERT INTO t VALUES (\"a\")",
                                "CREATE INDEX i ON t (\"nope\")", "SELECT x FROM t GROUP BY \"nope\""}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(c.exec(sql), db::Error);
  }
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM t"), 2);
}

TEST(Db, EncryptedDatabaseIsUnreadableWithoutTheKey) {
  test::TempDir dir;
  const auto file = dir / "main.sqlite";
  {
    auto c = db::Connection::openEncrypted(file, "Secret123");
    c.exec("CREATE TABLE t (x TEXT)");
    c.execute("INSERT INTO t VALUES (?)", "hello");
  }
  const std::string head = test::ReadFile(file).substr(0, 15);
  EXPECT_NE(head, "SQLite format 3");
  {
    auto c = db::Connection::openEncrypted(file, "Secret123");
    EXPECT_EQ(c.queryText("SELECT x FROM t").value_or(""), "hello");
  }
  EXPECT_THROW(db::Connection::openEncrypted(file, "Wrong"), db::Error);
  EXPECT_THROW(
      {
        db::Connection plain(file);
        plain.queryInt("SELECT count(*) FROM sqlite_master");
      },
      db::Error);
}

TEST(Db, AttachesAnEncryptedDatabaseWithItsPassphrase) {
  test::TempDir dir;
  const auto settings = dir / "main.sqlite";
  {
    auto c = db::Connection::openEncrypted(settings, "Secret123");
    c.exec("CREATE TABLE t (x TEXT)");
    c.execute("INSERT INTO t VALUES (?)", "hello");
  }
  db::Connection work(dir / "data.sqlite");
  work.attachEncrypted(settings, "alg", "Secret123");
  EXPECT_EQ(work.queryText("SELECT x FROM alg.t").value_or(""), "hello");
  work.exec("DETACH DATABASE alg");
  EXPECT_THROW(work.attachEncrypted(settings, "alg", "Wrong"), db::Error);
  work.attachEncrypted(settings, "alg", "Secret123");  // the failed attach left nothing behind
}

// What each way of opening allows: creating a missing file, writing.
TEST(Db, OpenModesCreateAndWriteAsTheySay) {
  struct Case {
    db::OpenMode mode;
    bool createsMissing;
    bool writes;
  } cases[] = {
      {db::OpenMode::ReadWriteCreate, true, true},
      {db::OpenMode::ReadWrite, false, true},
      {db::OpenMode::ReadOnly, false, false},
      {db::OpenMode::ReadWriteOneThread, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    test::TempDir dir;
    bool opened = true;
    try {
      db::Connection missing(dir / "missing.sqlite", c.mode);
    } catch (const db::Error&) {
      opened = false;
    }
    EXPECT_EQ(opened, c.createsMissing);
    {
      db::Connection make(dir / "t.sqlite");
      make.exec("CREATE TABLE t (a TEXT)");
    }
    db::Connection conn(dir / "t.sqlite", c.mode);
    bool wrote = true;
    try {
      conn.exec("INSERT INTO t VALUES ('x')");
    } catch (const db::Error&) {
      wrote = false;
    }
    EXPECT_EQ(wrote, c.writes);
    EXPECT_EQ(conn.queryInt("SELECT count(*) FROM t"), c.writes ? 1 : 0);
  }
}

// A row served from a copy reads as the statement's own row does: every
// getter, for every kind of stored value, compared with SQLite's answer on
// the original row.
TEST(Db, ServedCopiesReadAsTheOriginalRow) {
  test::TempDir dir;
  db::Connection c(dir / "t.sqlite");
  c.exec("CREATE TABLE t (v, r REAL, i INTEGER, s TEXT)");
  c.exec("INSERT INTO t VALUES (NULL, NULL, NULL, NULL)");
  c.exec("INSERT INTO t VALUES (0, 5.0, 9223372036854775807, '')");
  c.exec("INSERT INTO t VALUES (-1, 0.1, -9223372036854775808, ' 42 ')");
  c.exec("INSERT INTO t VALUES (1.5, 1e300, 12, '12abc')");
  c.exec("INSERT INTO t VALUES ('3.5e2', -0.0, '7', 'caf' || char(233) || ' & co')");
  c.exec("INSERT INTO t VALUES (x'00ff41', 123456789.125, 2.75, 'x' || char(0) || 'y')");
  c.exec("INSERT INTO t VALUES ('1e400', '12.50', 'abc', 99)");
  c.exec("INSERT INTO t VALUES (0.30000000000000004, 2e-7, 3e20, -0.5)");
  auto direct = c.prepare("SELECT v, r, i, s FROM t ORDER BY rowid");
  auto copied = c.prepare("SELECT v, r, i, s FROM t ORDER BY rowid");
  db::CopiedRows rows;
  rows.columns = copied.columnCount();
  while (copied.step()) copied.copyRow(rows);
  copied.reset();
  ASSERT_EQ(rows.rows(), 8u);
  for (std::size_t row = 0; direct.step(); ++row) {
    copied.Serve(&rows, row);
    for (int col = 0; col < 4; ++col) {
      SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(col));
      // The type first: SQLite's own answer is only sure before a conversion.
      EXPECT_EQ(copied.columnType(col), direct.columnType(col));
      EXPECT_EQ(copied.isNull(col), direct.isNull(col));
      EXPECT_EQ(copied.getTextView(col), direct.getTextView(col));
      EXPECT_EQ(copied.getOptText(col), direct.getOptText(col));
      EXPECT_EQ(copied.getInt(col), direct.getInt(col));
      const double a = copied.getDouble(col), b = direct.getDouble(col);
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " against " << b;
      // Asked again, after the other readings: the same text.
      EXPECT_EQ(copied.getTextView(col), direct.getTextView(col));
    }
  }
  // A step of its own ends the serving.
  ASSERT_TRUE(copied.step());
  EXPECT_TRUE(copied.isNull(0));
}

TEST(Db, ExactSumAddsTheStoredDecimalsAsSumDoes) {
  test::TempDir dir;
  db::Connection c(dir / "t.sqlite");
  c.exec("CREATE TABLE t (g TEXT, v REAL, n INTEGER, x TEXT)");
  c.exec("INSERT INTO t VALUES ('a', 0.1, 1, '0.1'), ('a', 0.2, 2, '0.2'), ('a', -0.3, 3, 'abc'), "
         "('b', 17.56, NULL, NULL), ('b', 17.56, NULL, NULL), ('b', 17.56, NULL, NULL), ('c', NULL, NULL, NULL)");
  struct Row {
    std::string g, v, typeV, n, typeN, x;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  auto st = c.prepare("SELECT g, exact_sum(v), typeof(exact_sum(v)), exact_sum(n), typeof(exact_sum(n)), "
                      "exact_sum(x) FROM t GROUP BY g ORDER BY g");
  while (st.step())
    rows.push_back({st.getText(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4), st.getText(5)});
  // As SUM: NULLs skipped, NULL without values, a whole number over whole
  // numbers, a text that is no number counts 0.
  EXPECT_EQ(rows, (std::vector<Row>{{"a", "0.0", "real", "6", "integer", "0.3"},
                                    {"b", "52.68", "real", "", "null", ""},
                                    {"c", "", "null", "", "null", ""}}));
  EXPECT_EQ(c.queryInt("SELECT typeof(exact_sum(v)) = 'null' FROM t WHERE 0"), 1);
  // A statement stopped while the sums are open leaves nothing behind.
  auto stopped = c.prepare("SELECT g, exact_sum(v) FROM t GROUP BY g");
  ASSERT_TRUE(stopped.step());
}

// exact_total gives what exact_sum gives, except a total whose cents 15
// significant digits would lose: that one comes as its exact text.
TEST(Db, ExactTotalKeepsOnlyTheLongTotalsAsText) {
  test::TempDir dir;
  db::Connection c(dir / "t.sqlite");
  c.exec("CREATE TABLE t (g TEXT, v)");
  c.exec("INSERT INTO t VALUES ('a', 0.1), ('a', 0.2), ('b', 3), ('b', 4), ('c', 12345678901234.0), ('c', 0.56), "
         "('d', 1234567890123.45), ('d', 0.01), ('e', -99999999999999.0), ('e', -0.5), ('f', NULL)");
  struct Row {
    std::string g, total, type, sum;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  auto st = c.prepare("SELECT g, exact_total(v), typeof(exact_total(v)), exact_sum(v) FROM t GROUP BY g ORDER BY g");
  while (st.step()) rows.push_back({st.getText(0), st.getText(1), st.getText(2), st.getText(3)});
  EXPECT_EQ(rows, (std::vector<Row>{{"a", "0.3", "real", "0.3"},
                                    {"b", "7", "integer", "7"},
                                    {"c", "12345678901234.56", "text", "12345678901234.6"},
                                    {"d", "1234567890123.46", "real", "1234567890123.46"},
                                    {"e", "-99999999999999.5", "real", "-99999999999999.5"},
                                    {"f", "", "null", ""}}));
}

// Totals of totals: each group's total as its exact decimal text, added up
// again to what one sum over all the values gives, where a double would
// round a seventeen-digit group total; whole numbers stay whole numbers.
TEST(Db, SubtotalsAddUpAsOneSumOverAllTheValues) {
  test::TempDir dir;
  db::Connection c(dir / "t.sqlite");
  c.exec("CREATE TABLE t (g TEXT, h TEXT, v REAL, n INTEGER, x TEXT)");
  c.exec("INSERT INTO t VALUES ('a', '1', 39999999995526.99, 1, 'abc'), ('a', '1', 0.005, 2, '0.5'), "
         "('a', '2', -39999999995526.99, 3, NULL), ('a', '3', NULL, NULL, NULL), ('b', '1', 0.1, NULL, '1'), "
         "('b', '2', 0.2, NULL, '2'), ('b', '2', -0.3, NULL, '-3'), ('c', '1', NULL, NULL, NULL)");
  struct Row {
    std::string g, once, typeOnce, twice, typeTwice, thrice, n, typeN, x, typeX;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  // Per g and h, per g again with exact_subtotals, and per g at once.
  auto st = c.prepare(
      "WITH s AS (SELECT g, h, exact_subtotal(v) AS v, exact_subtotal(n) AS n, exact_subtotal(x) AS x FROM t "
      "GROUP BY g, h), w AS (SELECT g, exact_subtotals(v) AS v FROM s GROUP BY g) "
      "SELECT t.g, exact_sum(t.v), typeof(exact_sum(t.v)), "
      "(SELECT exact_sum_of_subtotals(v) FROM s WHERE s.g = t.g), "
      "(SELECT typeof(exact_sum_of_subtotals(v)) FROM s WHERE s.g = t.g), "
      "(SELECT exact_sum_of_subtotals(v) FROM w WHERE w.g = t.g), "
      "(SELECT exact_sum_of_subtotals(n) FROM s WHERE s.g = t.g), "
      "(SELECT typeof(exact_sum_of_subtotals(n)) FROM s WHERE s.g = t.g), "
      "(SELECT exact_sum_of_subtotals(x) FROM s WHERE s.g = t.g), "
      "(SELECT typeof(exact_sum_of_subtotals(x)) FROM s WHERE s.g = t.g) FROM t GROUP BY t.g ORDER BY t.g");
  while (st.step()) {
    Row r;
    std::string* cells[] = {&r.g, &r.once, &r.typeOnce, &r.twice, &r.typeTwice,
                            &r.thrice, &r.n, &r.typeN, &r.x, &r.typeX};
    for (int i = 0; i < 10; ++i) *cells[i] = st.getText(i);
    rows.push_back(r);
  }
  EXPECT_EQ(rows, (std::vector<Row>{{"a", "0.005", "real", "0.005", "real", "0.005", "6", "integer", "0.5", "real"},
                                    {"b", "0.0", "real", "0.0", "real", "0.0", "", "null", "0", "integer"},
                                    {"c", "", "null", "", "null", "", "", "null", "", "null"}}));
  // The group totals themselves: exact texts, whole numbers as such.
  EXPECT_EQ(c.queryText("SELECT exact_subtotal(v) || '/' || typeof(exact_subtotal(v)) FROM t WHERE g = 'a' AND h = '1'"),
            "39999999995526.995/text");
  EXPECT_EQ(c.queryText("SELECT typeof(exact_subtotal(n)) FROM t WHERE g = 'a'"), "integer");
}
