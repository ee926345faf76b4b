/*
 * Checks the fill-in that gives lines without a relation or VAT code the one code found in their
 * transaction or document. A table of lines with their expected codes is written to a temporary
 * database, FillPerTransaction runs on the file, and a new connection compares the result line by
 * line. TaskControl carries the progress counters out of the run and the cancel request into it.
 * Further tests cover repeated runs, compaction, indexes, leftover work tables, and failures or
 * cancels that must leave the database as it was.
 */
#include "database/transaction_fill.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/db_dump.h"
#include "support/temp_dir.h"

using namespace sorvex;
using database::FillKind;
using database::FillMode;
using database::TaskControl;
using database::TaskEnd;
using Opt = std::optional<std::string>;

namespace {

const Opt Nil = std::nullopt;

// One line of the fixture and the code it should hold afterwards under each
// fill-in: relation per transaction, relation per document, VAT per
// transaction, VAT per document.
struct FillLine {
  // The code is stored as both custSupID and vatID, so one line serves both fill-ins. Nil becomes
  // SQL NULL and is kept apart from an empty string, since a line that is not filled must keep
  // whichever it had.
  Opt jrnID, Trnr, docRef, companyIdent, code;
  Opt relTx, relDoc, vatTx, vatDoc;
};

// Cases from the edge-case lists, each transaction on its own journal/number.
const std::vector<FillLine> kFillLines = {
    // One code among empty and NULL codes fills them.
    {"70", "1", "D", "A", "C1", "C1", "C1", "C1", "C1"},
    {"70", "1", "D", "A", Nil, "C1", "C1", "C1", "C1"},
    {"70", "1", "D", "A", "", "C1", "C1", "C1", "C1"},
    // Two codes, or no code: unchanged.
    {"70", "2", "D", "A", "C1", "C1", "C1", "C1", "C1"},
    {"70", "2", "D", "A", "C2", "C2", "C2", "C2", "C2"},
    {"70", "2", "D", "A", Nil, Nil, Nil, Nil, Nil},
    {"70", "3", "D", "A", Nil, Nil, Nil, Nil, Nil},
    {"70", "3", "D", "A", "", "", "", "", ""},
    // Codes that differ only in case are two codes.
    {"70", "4", "D", "A", "c1", "c1", "c1", "c1", "c1"},
    {"70", "4", "D", "A", "C1", "C1", "C1", "C1", "C1"},
    {"70", "4", "D", "A", Nil, Nil, Nil, Nil, Nil},
    // Blanks are a code.
    {"70", "5", "D", "A", "  ", "  ", "  ", "  ", "  "},
    {"70", "5", "D", "A", Nil, "  ", "  ", "  ", "  "},
    // Per document: each document its own code; per transaction two codes.
    {"70", "6", "D1", "A", "C1", "C1", "C1", "C1", "C1"},
    {"70", "6", "D1", "A", Nil, Nil, "C1", Nil, "C1"},
    {"70", "6", "D2", "A", "C2", "C2", "C2", "C2", "C2"},
    {"70", "6", "D2", "A", "", "", "C2", "", "C2"},
    {"70", "6", "D3", "A", "C3", "C3", "C3", "C3", "C3"},
    {"70", "6", "D3", "A", "C4", "C4", "C4", "C4", "C4"},
    {"70", "6", "D3", "A", Nil, Nil, Nil, Nil, Nil},
    // 70/123 and 701/23 are different transactions.
    {"70", "123", "D", "A", "X", "X", "X", "X", "X"},
    {"701", "23", "D", "A", Nil, Nil, Nil, Nil, Nil},
    // A key that differs only in case is another key.
    {"a", "9", "D", "A", "K1", "K1", "K1", "K1", "K1"},
    {"A", "9", "D", "A", Nil, Nil, Nil, Nil, Nil},
    // NULL and empty company: one key for VAT, two keys for relations.
    {"80", "1", "D", Nil, "N1", "N1", "N1", "N1", "N1"},
    {"80", "1", "D", "", Nil, Nil, Nil, "N1", "N1"},
    // NULL keys equal NULL keys.
    {"80", "2", Nil, Nil, "N2", "N2", "N2", "N2", "N2"},
    {"80", "2", Nil, Nil, Nil, "N2", "N2", "N2", "N2"},
    // The same transaction in another company is separate.
    {"70", "1", "D", "B", Nil, Nil, Nil, Nil, Nil},
};

// Ties the percentage to the code, so a test can tell that it was copied along. It depends on the
// length and first character: C1 gives 1.5 * (2 + 67) = 103.5, two blanks give 1.5 * (2 + 32) =
// 51. The empty code is handled first and gives 0.
double PercOf(const std::string& code) { return code.empty() ? 0.0 : 1.5 * static_cast<double>(code.size() + code[0]); }

// A working database holding the lines above, with gaps in the row numbers
// and a risk row that refers to one line by its row number.
struct FillFixture {
  FillFixture() {
    // A constructor cannot use ASSERT, which returns from the function, so a failure here is
    // recorded and the setup goes on.
    EXPECT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
    db::Connection c(file);
    db::Transaction tx(c);
    auto ins = c.prepare(
        "INSERT INTO Transactieregels (rowid, jrnID, Trnr, docRef, companyIdent, fiscalYear, custSupID, vatID, vatPerc, "
        "amnt, amntTp, desc, curAmnt) VALUES (?, ?, ?, ?, ?, '2023', ?, ?, ?, ?, 'D', ?, NULL)");
    std::int64_t rowid = 5;
    for (size_t i = 0; i < kFillLines.size(); ++i) {
      const auto& l = kFillLines[i];
      // Steps of 3 to 6 give the row numbers 8, 12, 17, 23, 26 and so on. They keep rising, so
      // reading by rowid returns the lines in the order of kFillLines, while a renumbering would
      // be noticed.
      rowid += 3 + static_cast<std::int64_t>(i % 4);
      ins.bind(1, rowid).bind(2, l.jrnID).bind(3, l.Trnr).bind(4, l.docRef).bind(5, l.companyIdent);
      ins.bind(6, l.code).bind(7, l.code);
      // A NULL code gets a NULL percentage, but an empty code gets 0, so the two stay
      // distinguishable in this column as well.
      if (l.code) ins.bind(8, PercOf(*l.code));
      else ins.bind(8, db::null);
      // Amounts differ per line, which ties each one to its row, and each third description is
      // NULL so that NULLs in other columns are covered.
      ins.bind(9, 100.25 + static_cast<double>(i)).bind(10, i % 3 ? Opt("omschrijving") : Nil);
      ins.run();
      rowids.push_back(rowid);
    }
    c.execute("INSERT INTO RisicoclassificatieTR (trRowID, amnt) VALUES (?, ?)", rowids[7], 107.25);
    tx.commit();
  }

  // Every value except both codes and the percentage, with its storage
  // class: what a fill-in must leave alone.
  std::string Untouched() const {
    db::Connection c(file);
    auto st = c.prepare("SELECT rowid, * FROM Transactieregels ORDER BY rowid");
    std::string out;
    while (st.step()) {
      for (int col = 0; col < st.columnCount(); ++col) {
        // Columns are skipped by name, so a column added to the table later is compared without a
        // change here.
        const auto name = st.columnName(col);
        if (name == "custSupID" || name == "vatID" || name == "vatPerc") continue;
        // The storage class goes in front of the value, so a number that came back as text counts
        // as a change even if it prints the same.
        out += name + "=" + (st.isNull(col) ? "NULL" : std::to_string(st.columnType(col)) + ":" + st.getText(col)) + "|";
      }
      out += "\n";
    }
    return out;
  }

  test::TempDir dir;
  // Built from dir, so it must stay declared after it; both are set before the constructor body
  // runs.
  std::filesystem::path file = dir / "data.sqlite";
  // The row number at index i belongs to kFillLines[i].
  std::vector<std::int64_t> rowids;
};

Opt Expected(const FillLine& l, FillKind kind, FillMode mode) {
  if (kind == FillKind::Relation) return mode == FillMode::PerTransaction ? l.relTx : l.relDoc;
  return mode == FillMode::PerTransaction ? l.vatTx : l.vatDoc;
}

}  // namespace

TEST(FillTest, EveryKindAndModeFillsExactlyTheQualifyingLines) {
  for (auto kind : {FillKind::Relation, FillKind::Vat}) {
    for (auto mode : {FillMode::PerTransaction, FillMode::PerDocument}) {
      // Each combination starts from a new database, because the previous run has already filled
      // lines.
      FillFixture fx;
      const auto& file = fx.file;
      const auto& rowids = fx.rowids;
      const std::string before = fx.Untouched();
      TaskControl control;
      const auto outcome = database::FillPerTransaction(file, kind, mode, false, control);
      ASSERT_EQ(outcome.end, TaskEnd::Completed) << outcome.error;
      // Progress counts all lines of the table, not just the ones that got a code, and both
      // counters end at the same number.
      EXPECT_EQ(control.iUITVtotaal.load(), static_cast<std::int64_t>(kFillLines.size()));
      EXPECT_EQ(control.iUITVcount.load(), static_cast<std::int64_t>(kFillLines.size()));
      EXPECT_EQ(fx.Untouched(), before);

      db::Connection c(file);
      auto st = c.prepare("SELECT rowid, custSupID, vatID, vatPerc FROM Transactieregels ORDER BY rowid");
      for (size_t i = 0; i < kFillLines.size(); ++i) {
        ASSERT_TRUE(st.step());
        const auto& l = kFillLines[i];
        const auto expected = Expected(l, kind, mode);
        SCOPED_TRACE("line " + std::to_string(i) + (kind == FillKind::Vat ? " VAT" : " relation") +
                     (mode == FillMode::PerDocument ? " per document" : " per transaction"));
        EXPECT_EQ(st.getInt(0), rowids[i]);
        // Column numbers in the query above: 1 is custSupID, 2 is vatID and 3 is the percentage.
        const int codeCol = kind == FillKind::Relation ? 1 : 2;
        const int otherCol = kind == FillKind::Relation ? 2 : 1;
        EXPECT_EQ(st.getOptText(codeCol), expected);
        EXPECT_EQ(st.getOptText(otherCol), l.code);  // the other fill-in's column is left alone
        if (kind == FillKind::Vat) {
          if (expected) EXPECT_DOUBLE_EQ(st.getDouble(3), PercOf(*expected));
          else EXPECT_TRUE(st.isNull(3));
        }
      }
      EXPECT_FALSE(st.step());
      EXPECT_FALSE(c.tableExists("NewTRAN"));
      // The risk row still finds its line by number and amount, so references by rowid survive the
      // rebuild.
      EXPECT_EQ(c.queryInt("SELECT count(*) FROM RisicoclassificatieTR r JOIN Transactieregels t ON t.rowid = r.trRowID "
                           "AND t.amnt = r.amnt"),
                1);
    }
  }
}

TEST(FillTest, SecondRunChangesNothing) {
  FillFixture fx;
  const auto& file = fx.file;
  TaskControl control;
  ASSERT_TRUE(database::FillPerTransaction(file, FillKind::Relation, FillMode::PerDocument, false, control).ok());
  db::Connection c(file);
  const auto once = test::DumpTable(c, "Transactieregels");
  // The connection is closed so that the second run has the file to itself.
  c.close();
  ASSERT_TRUE(database::FillPerTransaction(file, FillKind::Relation, FillMode::PerDocument, false, control).ok());
  db::Connection again(file);
  EXPECT_EQ(test::DumpTable(again, "Transactieregels"), once);
}

// A compaction renumbers the rows of a table without an index; the fill-in
// leaves one, so row numbers survive "DB altijd comprimeren".
TEST(FillTest, CompactionKeepsRowNumbers) {
  FillFixture fx;
  const auto& file = fx.file;
  {
    db::Connection c(file);
    // Opens gaps in the row numbers on top of those of the fixture, so a renumbering during
    // compaction could not go unseen.
    c.exec("DELETE FROM Transactieregels WHERE rowid IN (SELECT rowid FROM Transactieregels LIMIT 3)");
  }
  db::Connection c0(file);
  std::vector<std::int64_t> before;
  // The statement lives in the loop header and is gone when the loop ends, before the connection
  // is closed.
  for (auto st = c0.prepare("SELECT rowid FROM Transactieregels ORDER BY rowid"); st.step();) before.push_back(st.getInt(0));
  c0.close();
  TaskControl control;
  // The fourth argument asks for compaction after the fill.
  const auto outcome = database::FillPerTransaction(file, FillKind::Vat, FillMode::PerTransaction, true, control);
  ASSERT_TRUE(outcome.ok()) << outcome.error;
  EXPECT_TRUE(outcome.error.empty());
  db::Connection c(file);
  std::vector<std::int64_t> after;
  for (auto st = c.prepare("SELECT rowid FROM Transactieregels ORDER BY rowid"); st.step();) after.push_back(st.getInt(0));
  EXPECT_EQ(after, before);
  // Deleted rows and the replaced table leave free pages in the file; none are left after a
  // compaction.
  EXPECT_EQ(c.queryInt("PRAGMA freelist_count"), 0);  // compacted
}

TEST(FillTest, IndexesOfTheTableComeBack) {
  FillFixture fx;
  {
    db::Connection c(fx.file);
    // An index belongs to its table and disappears when that table is dropped, so the fill has to
    // create it again with the same statement.
    c.exec("CREATE INDEX my_acc ON Transactieregels(accID)");
  }
  TaskControl control;
  ASSERT_TRUE(database::FillPerTransaction(fx.file, FillKind::Relation, FillMode::PerTransaction, false, control).ok());
  db::Connection c(fx.file);
  EXPECT_EQ(c.queryText("SELECT sql FROM sqlite_master WHERE name = 'my_acc'"),
            "CREATE INDEX my_acc ON Transactieregels(accID)");
  // Only the presence of this index is checked: the optional holds a value when the row exists,
  // and the value itself is not compared.
  EXPECT_TRUE(c.queryText("SELECT tbl_name FROM sqlite_master WHERE name = 'idx_tr_txkey_cust'"));
}

TEST(FillTest, EmptyTableIsRebuiltEmpty) {
  FillFixture fx;
  const auto& file = fx.file;
  {
    db::Connection c(file);
    c.exec("DELETE FROM Transactieregels");
  }
  TaskControl control;
  // A value left from an earlier run, to show that the total is set again even when there is
  // nothing to count.
  control.iUITVtotaal = 99;
  const auto outcome = database::FillPerTransaction(file, FillKind::Relation, FillMode::PerTransaction, false, control);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(control.iUITVtotaal.load(), 0);
  EXPECT_EQ(control.iUITVcount.load(), 0);
  db::Connection c(file);
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels"), 0);
  // An empty source still has to give the full column layout.
  EXPECT_EQ(c.columns("Transactieregels").size(), 41u);
}

TEST(FillTest, LeftoverWorkTableDoesNotDisturb) {
  FillFixture fx;
  const auto& file = fx.file;
  {
    db::Connection c(file);
    // The leftover has one unrelated column, so the run would fail if it reused this table instead
    // of replacing it.
    c.exec("CREATE TABLE NewTRAN (x TEXT)");
    c.exec("INSERT INTO NewTRAN VALUES ('old')");
  }
  TaskControl control;
  ASSERT_TRUE(database::FillPerTransaction(file, FillKind::Vat, FillMode::PerDocument, false, control).ok());
  db::Connection c(file);
  EXPECT_FALSE(c.tableExists("NewTRAN"));
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels"), static_cast<std::int64_t>(kFillLines.size()));
}

// Failures early (the work table cannot be made), late (an index of the table
// cannot be built on the filled lines, after the old table was dropped) and a
// cancel: the database is as it was, Transactieregels included.
TEST(FillTest, FailureOrCancelLeavesTheDatabaseAsItWas) {
  FillFixture fx;
  const auto& file = fx.file;
  // An empty setup means that nothing is prepared, and cancel means that the request is already
  // there before the run starts.
  struct Case {
    const char* name;
    const char* setup;
    bool cancel;
    TaskEnd end;
  };
  // The unique index can be created at first: the lines of 70/1 in company A hold C1, NULL and an
  // empty code, which all differ. The fill turns them into three times C1, so building the index
  // again fails.
  const Case cases[] = {
      {"work table name taken by a view", "CREATE VIEW NewTRAN AS SELECT 1", false, TaskEnd::Failed},
      {"unique index broken by the fill", "CREATE UNIQUE INDEX one_code ON Transactieregels(jrnID, Trnr, companyIdent, custSupID)",
       false, TaskEnd::Failed},
      {"cancelled", "", true, TaskEnd::Cancelled},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    test::TempDir d;
    const auto f = d / "data.sqlite";
    // Each case works on its own copy, so the view or index of one case does not reach the next.
    std::filesystem::copy_file(file, f);
    {
      db::Connection c(f);
      if (*k.setup) c.exec(k.setup);
    }
    const auto before = test::Dump(f);
    TaskControl control;
    if (k.cancel) control.RequestCancel();
    // Compaction is requested here as well, and the dump must still be equal after a failure or
    // cancel.
    const auto outcome = database::FillPerTransaction(f, FillKind::Relation, FillMode::PerTransaction, true, control);
    EXPECT_EQ(outcome.end, k.end);
    if (k.end == TaskEnd::Failed) EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(test::Dump(f), before);
  }
}

TEST(FillTest, CancelWhileCopyingLeavesTheTableAsItWas) {
  FillFixture fx;
  const auto& file = fx.file;
  // A summary in place of a full dump, since the table gets very large here. It covers the schema
  // text, the number of lines, the filled codes, which count() sees because it skips NULL, and the
  // amounts and row numbers by their sums.
  const char* image =
      "SELECT (SELECT group_concat(type || name || coalesce(sql, ''), ';') FROM sqlite_master), count(*), "
      "count(custSupID), sum(amnt), sum(rowid) FROM Transactieregels";
  auto Image = [&] {
    db::Connection c(file);
    auto st = c.prepare(image);
    // An aggregate query without grouping gives one row even for an empty table, so a single step
    // is enough.
    st.step();
    std::string out;
    for (int i = 0; i < st.columnCount(); ++i) out += st.getText(i) + "|";
    return out;
  };
  {
    // Enough lines that the copy takes several rounds.
    db::Connection c(file);
    // Integer division groups the lines by four: i from 4 to 7 is transaction 1, and only i = 4
    // has the code R. A completed fill would therefore raise the number of codes, which the
    // summary would show.
    c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120000) "
           "INSERT INTO Transactieregels (jrnID, Trnr, custSupID, amnt) "
           "SELECT 'M', i / 4, CASE WHEN i % 4 = 0 THEN 'R' END, i FROM n");
  }
  const auto before = Image();
  TaskControl control;
  // Waits for the first counted line, so the cancel arrives during the copy and not before it. The
  // thread ends only once the counter has moved.
  std::thread canceller([&] {
    while (control.iUITVcount.load() == 0) std::this_thread::yield();
    control.RequestCancel();
  });
  const auto outcome = database::FillPerTransaction(file, FillKind::Relation, FillMode::PerTransaction, false, control);
  // The thread uses control by reference, so it has to end before control goes out of scope.
  canceller.join();
  EXPECT_EQ(outcome.end, TaskEnd::Cancelled);
  EXPECT_EQ(Image(), before);
}

TEST(FillModeTest, OneIsPerTransactionAnythingElsePerDocument) {
  EXPECT_EQ(database::FillModeFromChoice("1"), FillMode::PerTransaction);
  EXPECT_EQ(database::FillModeFromChoice("2"), FillMode::PerDocument);
  // An empty choice counts as per document too; there is no error value.
  EXPECT_EQ(database::FillModeFromChoice(""), FillMode::PerDocument);
}

TEST(FillTaskTest, MissingDatabaseIsNotOpenedAndNotCreated) {
  test::TempDir dir;
  TaskControl control;
  const auto f = dir / "data.sqlite";
  // A missing file has its own result, apart from a failed run. SQLite creates a file on a default
  // open, so the check below shows that no such open took place.
  EXPECT_EQ(database::FillPerTransaction(f, FillKind::Vat, FillMode::PerTransaction, true, control).end,
            TaskEnd::NotOpened);
  EXPECT_FALSE(std::filesystem::exists(f));
}
