/*
 * Runs the writers of the manual import against a new SQLite database and checks both the outcome
 * they return and the rows they leave behind. A row table is either built in memory by Table or
 * read from CSV, XLSX or XLS files by ReadLineFiles; with it goes a list of roles that says, by
 * position, what each column means. The writer gets the path of the database, and Query looks at
 * the result afterwards through a connection of its own. A refused, cancelled or failing pass is
 * expected to leave the tables as they were. The refusal texts are compared whole in most places,
 * so a change of wording in a writer shows up here.
 */
#include "manualimport/table_writers.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include "manualimport/xls_fixture.h"

#include "core/db.h"
#include "database/table_sets.h"
#include "manualimport/line_readers.h"
#include "manualimport/line_table.h"
#include "manualimport/row_table_fixture.h"
#include "support/query_rows.h"
#include "support/temp_dir.h"

namespace {

using namespace sorvex;
using manualimport::WriteInput;
using test::Rows;
using End = database::TaskEnd;

// A row table: every row its mark first, then its cells.
Dataset Table(const std::vector<std::vector<std::string>>& rows) {
  Dataset t;
  // The mark is a column of the table like the others, so position 0 of a role list belongs to it
  // and stays empty. A row marked "1" is passed over by the writers; "" and "0" both mean that it
  // counts.
  t.AddHead("X", kTypeYesNo);
  // The heads are taken from the first row, so there must be at least one row and the others
  // should be as wide. Counting starts at 1 after the mark: the cell at index 3 stands under
  // DATA003, the name the messages use, and has its role at index 3 too.
  for (std::size_t c = 1; c < rows.front().size(); ++c) t.AddHead(manualimport::DataHead(static_cast<std::int64_t>(c)), kTypeText);
  for (const auto& r : rows) t.AddRow(r);
  return t;
}

// Gives each test its own directory, database and control, as GoogleTest builds a new fixture
// object per test. Nothing a test stores or cancels reaches the next one.
class TableWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the tests can rely on the tables
    // being there.
    ASSERT_EQ(database::CreateTableSet(file_, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  }
  Rows Query(const std::string& sql) {
    // Opened for this one query and closed on return, so a test sees what a writer has committed,
    // not what is still pending in a transaction.
    db::Connection c(file_);
    return test::QueryRows(c, sql);
  }
  test::TempDir dir_;
  // Built from dir_, so it has to stay declared after it: members are initialised in the order of
  // their declaration.
  std::filesystem::path file_ = dir_ / "data.sqlite";
  database::TaskControl control_;
};

// Two passes over the same database: the first is refused as a whole because two lines disagree
// about an account and a journal, the second is stored. The second can expect exact table contents
// only because the first left nothing behind.
TEST_F(TableWriters, JournalLinesWithTheirAccountsJournalsAndRelations) {
  // One role per column, the mark included: "accDesc" at index 3 is DATA003, "jrnDesc" at index 6
  // is DATA006 and "accTp" at index 10 is DATA010.
  const std::vector<std::string> roles{"", "trDt", "accID", "accDesc", "amnt", "jrnID", "jrnDesc", "custID", "suplID", "custName", "accTp"};
  // A later line that gives an account or journal other details than the
  // first would lose them, as the tables keep one row per number.
  const Dataset differing = Table({
      {"", "31-12-2024", "1000", "Kas", "1.234,56", "MEM", "Memoriaal", "", "K100", "Klant A", "Balans"},
      {"0", "2024-12-30", "1000", "Kas anders", "-1.234,56", "MEM", "Ander", "D7", "", "", "kosten"},
  });
  auto out = manualimport::SchrijfTransactieData(file_, {differing, roles, "BV1", "2024"}, control_);
  EXPECT_EQ(out.end, End::Failed);
  const std::string tail = "; de tabel bewaart één ";
  // One row gives three messages, and they do not follow the column order: both account details
  // (DATA003, DATA010) come before the journal (DATA006). The account types are compared in their
  // stored form, so "Balans" and "kosten" appear as "B" and "P".
  EXPECT_EQ(out.error,
            "Niet alle rekeningen, datums en bedragen zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het "
            "bestand aan:\nrij 2, kolom DATA003: rekening \"1000\" heeft op rij 1 de waarde \"Kas\" en hier \"Kas anders\"" +
                tail + "rekening per nummer (maak de rijen gelijk of zet een rij uit)\nrij 2, kolom DATA010: rekening \"1000\" "
                "heeft op rij 1 de waarde \"B\" en hier \"P\"" + tail +
                "rekening per nummer (maak de rijen gelijk of zet een rij uit)\nrij 2, kolom DATA006: dagboek \"MEM\" heeft "
                "op rij 1 de waarde \"Memoriaal\" en hier \"Ander\"" + tail +
                "dagboek per nummer (maak de rijen gelijk of zet een rij uit)");
  // Counts cannot be negative, so a sum of 0 shows that both tables are empty.
  EXPECT_EQ(Query("SELECT (SELECT count(*) FROM Transactieregels) + (SELECT count(*) FROM Grootboek)"), (Rows{{"0"}}));

  // Left empty on a later line, the details are the first line's; given
  // only on a later line, they are that line's.
  const Dataset t = Table({
      {"", "31-12-2024", "1000", "", "1.234,56", "MEM", "Memoriaal", "", "K100", "", "Balans"},
      {"0", "2024-12-30", "1000", "Kas", "-1.234,56", "MEM", "", "D7", "", "", ""},
      {"1", "kop", "rekening", "", "bedrag", "", "", "", "", "", ""},
      {"", "20241229", " 8000 ", "", "0,00", "", "", "", " ", "", ""},
      {"", "1/2/2024", "1300", "", "100-", "", "", "K100", "", "Klant A", ""},
  });
  out = manualimport::SchrijfTransactieData(file_, {t, roles, "BV1", "2024"}, control_);
  ASSERT_EQ(out.end, End::Completed) << out.error;
  // Five rows less the one marked "1". That row holds "kop" for a date and "bedrag" for an amount,
  // yet causes no refusal: a ticked-off row is not checked.
  EXPECT_EQ(out.count, 4);
  // The sign moves into amntTp and the amount is stored without it: "-1.234,56" becomes 1234.56
  // with C, and so does the trailing minus of "100-" give 100.0 with C. Zero ends up as C.
  // "1/2/2024" is read day first, as 1 February. custSupID takes whichever of custID and suplID is
  // filled, and a blank one gives null.
  EXPECT_EQ(Query("SELECT trDt, accID, amnt, amntTp, jrnID, custSupID, desc, companyIdent, fiscalYear FROM Transactieregels ORDER BY rowid"),
            (Rows{{"2024-12-31", "1000", "1234.56", "D", "MEM", "K100", "<null>", "BV1", "2024"},
                  {"2024-12-30", "1000", "1234.56", "C", "MEM", "D7", "<null>", "BV1", "2024"},
                  {"2024-12-29", "8000", "0.0", "C", "", "<null>", "<null>", "BV1", "2024"},
                  {"2024-02-01", "1300", "100.0", "C", "", "K100", "<null>", "BV1", "2024"}}));
  // One row per account, though 1000 occurs on two lines: its name comes from the second and its
  // type from the first. Accounts that never get a name or type hold empty text in those columns,
  // not null; columns without a role are null.
  EXPECT_EQ(Query("SELECT * FROM Grootboek ORDER BY accID"),
            (Rows{{"1000", "Kas", "B", "<null>", "<null>", "<null>", "<null>", "<null>", "BV1", "2024"},
                  {"1300", "", "", "<null>", "<null>", "<null>", "<null>", "<null>", "BV1", "2024"},
                  {"8000", "", "", "<null>", "<null>", "<null>", "<null>", "<null>", "BV1", "2024"}}));
  // The last two lines have no journal number, and they add no row here.
  EXPECT_EQ(Query("SELECT * FROM Dagboek"), (Rows{{"MEM", "Memoriaal", "<null>", "<null>", "<null>", "BV1", "2024"}}));
  // K100 is a supplier on the first line and a customer on the last, but becomes one relation,
  // with the name that only the last line gives.
  EXPECT_EQ(Query("SELECT custSupID, CUSTstatus, custSupName, companyIdent, fiscalYear FROM Relaties ORDER BY custSupID"),
            (Rows{{"D7", "C", "<null>", "BV1", "2024"}, {"K100", "C", "Klant A", "BV1", "2024"}}));
}

// The amount is the plus column less the minus column, and its sign picks the side. An empty side
// counts as zero as long as the other is filled: 10,00 gives 10.0 D, 2,5 on the minus side gives
// 2.5 C, and 3 against 5 gives -2, stored as 2.0 C.
TEST_F(TableWriters, PlusMinusColumnsGiveTheAmount) {
  const Dataset t = Table({{"", "2024-01-01", "1", "10,00", ""}, {"", "2024-01-02", "1", "", "2,5"}, {"", "2024-01-03", "1", "3", "5"}});
  const auto out = manualimport::SchrijfTransactieData(file_, {t, {"", "trDt", "accID", "amntPlus", "amntMinus"}, "B", "2024"}, control_);
  ASSERT_EQ(out.end, End::Completed) << out.error;
  EXPECT_EQ(Query("SELECT amnt, amntTp FROM Transactieregels ORDER BY rowid"),
            (Rows{{"10.0", "D"}, {"2.5", "C"}, {"2.0", "C"}}));
}

// The checks do not stop at the first problem: row 2 is named for its date and again for its
// amount, and row 4 follows. Row 3 is just as unreadable but ticked off. "1.234" could mean 1234
// or 1,234 and is refused, while "1.234,56" in the other tests is clear.
TEST_F(TableWriters, UnreadableAmountsAndDatesWriteNothingAndNameTheirRows) {
  const Dataset t = Table({{"", "2024-01-01", "1", "12,50"}, {"", "31-02-2024", "1", "abc"}, {"1", "x", "1", "y"}, {"", "2024-01-03", "1", "1.234"}});
  const auto out = manualimport::SchrijfTransactieData(file_, {t, {"", "trDt", "accID", "amnt"}, "B", "2024"}, control_);
  EXPECT_EQ(out.end, End::Failed);
  EXPECT_EQ(out.error,
            "Niet alle rekeningen, datums en bedragen zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het bestand aan:\n"
            "rij 2, kolom DATA001: geen datum \"31-02-2024\"\n"
            "rij 2, kolom DATA003: geen bedrag \"abc\"\n"
            "rij 4, kolom DATA003: geen bedrag \"1.234\"");
  // Row 1 is readable in full and is still not stored: one refused row holds back the whole pass,
  // its accounts included.
  EXPECT_EQ(Query("SELECT count(*) FROM Transactieregels"), (Rows{{"0"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM Grootboek"), (Rows{{"0"}}));
}

// The rows are named by the file and the line the user sees in an editor;
// empty lines count, the row table's numbers do not.
TEST_F(TableWriters, ProblemsNameTheFileAndItsLine) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "jan.csv", "Datum;Rekening;Bedrag\n\n2024-01-01;1;abc\n");
  test::WriteFile(dir.path() / "feb.csv", "Datum;Rekening;Bedrag\r\n\r\n\r\n2024-02-01;1;2\r\n31-02-2024;1;3\r\n");
  database::TaskControl reading;
  auto read = manualimport::ReadLineFiles({dir.path() / "jan.csv", dir.path() / "feb.csv"}, true, reading);
  ASSERT_EQ(read.end, End::Completed) << read.error;
  // The cells lie row after row in one sequence, so index 0 is the mark of the first row. Ticking
  // one row is enough for both files: had the column names of feb.csv been in the table as well,
  // "Datum" would have been refused as a date.
  read.table.sData[0] = "1";  // the line of column names is ticked off
  // The sources are passed by address, so read has to outlive the write. With them a message says
  // "regel 3 van jan.csv"; the tables built by hand have none and get "rij 2".
  const manualimport::WriteInput in{read.table, {"", "trDt", "accID", "amnt"}, "B", "2024", &read.sources};
  const auto out = manualimport::SchrijfTransactieData(file_, in, control_);
  EXPECT_EQ(out.error,
            "Niet alle rekeningen, datums en bedragen zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het bestand aan:\n"
            "regel 3 van jan.csv, kolom DATA003: geen bedrag \"abc\"\n"
            "regel 5 van feb.csv, kolom DATA001: geen datum \"31-02-2024\"");
}

// A "|" in a company, year or group is part of the value: the rows of the
// company "A" and year "B" are not touched by the balance of "A|B", 2016.
TEST_F(TableWriters, TrialBalanceKeysMayHoldAnyCharacter) {
  {
    // The block closes this connection before the writers open theirs. The row is chosen so that
    // company, year and group joined by "|" read "A|B|2016", the same text as company and year of
    // either key below.
    db::Connection c(file_);
    c.exec("INSERT INTO Kolommenbalans VALUES ('1','van A',NULL,1,2,'2016','A','B')");
  }
  const Dataset t = Table({{"", "1000", "Kas", "1", ""}});
  for (const sorvex::TrialBalanceKey& key : {sorvex::TrialBalanceKey{"A|B", "2016", "G|1"},
                                              sorvex::TrialBalanceKey{"A", "B|2016", "'; DROP"}}) {
    const auto out = manualimport::SchrijfKolommenbalansTabel(file_, t, {"", "accID", "accDesc", "AmtCurrent", "AmtPrevious"}, key);
    ASSERT_EQ(out.end, End::Completed) << out.error;
  }
  // All three rows are still there, so neither pass deleted the row of A and B, and the second did
  // not delete that of the first. The group with a quote in it comes back character for character.
  EXPECT_EQ(Query("SELECT accID, accDesc, mappingGroup, companyIdent, fiscalYear FROM Kolommenbalans ORDER BY rowid"),
            (Rows{{"1", "van A", "2016", "A", "B"}, {"1000", "Kas", "G|1", "A|B", "2016"}, {"1000", "Kas", "'; DROP", "A", "B|2016"}}));
}

// A row of a ledger, relation or trial-balance file that is not ticked off
// needs its key: an empty key cell, or blanks only, is refused by its cell
// instead of being passed over, and nothing of the pass is stored.
TEST_F(TableWriters, RowsWithoutTheirKeyAreRefusedNamingTheCell) {
  // Row 1 is good, row 2 has only blanks for a key, row 3 has no key but is ticked off, and row 4
  // has none. So rows 2 and 4 are expected in the message, and row 1 must not be stored either.
  const Dataset t = Table({{"", "1000", "Kas", "12,5"}, {"", "  ", "Bank", "7"}, {"1", "", "kop", ""}, {"", "", "Totaal", "19,5"}});
  // The three writers differ only in the first sentence of the refusal and in the name of the key;
  // the frame and the two rows are shared.
  const auto expect = [&](const std::string& head, const std::string& what) {
    std::string m = head + " Er is niets ingelezen. Zet de rij uit of pas het bestand aan:\n";
    return m + "rij 2, kolom DATA001: " + what + "\nrij 4, kolom DATA001: " + what;
  };
  // The writers run while this array is being filled, before the loop looks at any outcome. That
  // works because each case counts the rows of its own table.
  struct Case {
    const char* table;
    database::TaskOutcome out;
    std::string error;
  } cases[] = {
      {"Grootboek", manualimport::SchrijfGrootboekTabel(file_, {t, {"", "accID", "accDesc"}, "B", "2024"}),
       expect("Niet alle waarden zijn te lezen.", "rekeningnummer ontbreekt (lege cel)")},
      {"Relaties", manualimport::SchrijfRelatietabel(file_, {t, {"", "custSupID", "custSupName"}, "B", "2024"}),
       expect("Niet alle bedragen zijn te lezen.", "relatienummer ontbreekt (lege cel)")},
      {"Kolommenbalans",
       manualimport::SchrijfKolommenbalansTabel(file_, t, {"", "accID", "accDesc", "AmtCurrent"},
                                                sorvex::TrialBalanceKey{"B", "2024", "G"}),
       expect("Niet alle saldi zijn te lezen.", "rekeningnummer ontbreekt (lege cel)")},
  };
  // The trace adds the table name to a failure, as the checks are the same lines for the three
  // cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(c.out.end, End::Failed);
    EXPECT_EQ(c.out.error, c.error);
    EXPECT_EQ(Query(std::string("SELECT count(*) FROM ") + c.table), (Rows{{"0"}}));
  }
}

// The cancel is requested before the writer starts, so even a table of one good row must end as
// Cancelled, not Failed, with nothing stored.
TEST_F(TableWriters, ACancelWritesNothing) {
  const Dataset t = Table({{"", "2024-01-01", "1", "1"}});
  control_.RequestCancel();
  const auto out = manualimport::SchrijfTransactieData(file_, {t, {"", "trDt", "accID", "amnt"}, "B", "2024"}, control_);
  EXPECT_EQ(out.end, End::Cancelled);
  EXPECT_EQ(Query("SELECT count(*) FROM Transactieregels"), (Rows{{"0"}}));
}

TEST_F(TableWriters, AFailingStatementKeepsNoRowOfTheRun) {
  {
    db::Connection c(file_);
    // Account 1 passes and account 9 makes SQLite refuse the insert. ABORT undoes only the
    // statement that hit it and leaves earlier ones in the transaction standing, so the empty
    // tables checked below depend on the writer giving up the whole run.
    c.exec("CREATE TRIGGER stop BEFORE INSERT ON Grootboek WHEN NEW.accID = '9' BEGIN SELECT RAISE(ABORT, 'vol'); END");
  }
  const Dataset t = Table({{"", "2024-01-01", "1", "1"}, {"", "2024-01-01", "9", "1"}});
  const auto out = manualimport::SchrijfTransactieData(file_, {t, {"", "trDt", "accID", "amnt"}, "B", "2024"}, control_);
  EXPECT_EQ(out.end, End::Failed);
  // Only the trigger's own text is looked for, so the words around the database error may change.
  EXPECT_NE(out.error.find("vol"), std::string::npos) << out.error;
  EXPECT_EQ(Query("SELECT (SELECT count(*) FROM Transactieregels) + (SELECT count(*) FROM Grootboek)"), (Rows{{"0"}}));
}

TEST_F(TableWriters, LedgerAndRelationTables) {
  // A second row of an account that says something else would be lost: it
  // is refused until it is ticked off.
  Dataset ledger = Table({{"", " 1000 ", "Kas", "balans"}, {"", "1000", "Dubbel", "P"}, {"1", "2000", "uit", ""},
                          {"1", "   ", "leeg", ""}, {"", "4000", "Kosten", "Memo"}});
  // " 1000 " and "1000" count as the same account, as the blanks around a key are dropped. Row 4
  // has a blank key but is ticked off, so row 2 is the only one refused.
  auto out = manualimport::SchrijfGrootboekTabel(file_, {ledger, {"", "accID", "accDesc", "accTp"}, "B", "2024"});
  EXPECT_EQ(out.end, End::Failed);
  EXPECT_EQ(out.error,
            "Niet alle waarden zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het bestand aan:\nrij 2, kolom "
            "DATA001: rekening \"1000\" staat al op rij 1 met andere gegevens, die dan verloren zouden gaan (maak de "
            "rijen gelijk of zet een rij uit)");
  EXPECT_EQ(Query("SELECT count(*) FROM Grootboek"), (Rows{{"0"}}));
  // Marks row 2: the table is four columns wide, so the first row takes index 0 to 3 and index 4
  // is the mark of the second.
  ledger.sData.set(static_cast<std::size_t>(ledger.colcount), "1");
  out = manualimport::SchrijfGrootboekTabel(file_, {ledger, {"", "accID", "accDesc", "accTp"}, "B", "2024"});
  ASSERT_EQ(out.end, End::Completed) << out.error;
  // "balans" is stored as B, while "Memo", which is not turned into a letter, is kept as it was
  // given. leadCode has no role here and stays null.
  EXPECT_EQ(Query("SELECT accID, accDesc, accTp, leadCode, companyIdent, fiscalYear FROM Grootboek ORDER BY accID"),
            (Rows{{"1000", "Kas", "B", "<null>", "B", "2024"}, {"4000", "Kosten", "Memo", "<null>", "B", "2024"}}));

  // The same limit written in two ways, with a decimal point and with a decimal comma after a
  // thousands point.
  const Dataset relations = Table({{"", "R1", "Jansen", "1000.50", "x"}, {"", "R2", "Pietersen", "1.000,50", "y"}});
  out = manualimport::SchrijfRelatietabel(file_, {relations, {"", "custSupID", "custSupName", "custCreditLimit", "CUSTstatus"}, "B", "2024"});
  ASSERT_EQ(out.end, End::Completed) << out.error;
  // Both limits arrive as 1000.5, and typeof shows that they are stored as numbers and not as
  // text. The status column holds "x" and "y", yet both relations get C.
  EXPECT_EQ(Query("SELECT custSupID, CUSTstatus, custSupName, custCreditLimit, typeof(custCreditLimit) FROM Relaties ORDER BY custSupID"),
            (Rows{{"R1", "C", "Jansen", "1000.5", "real"}, {"R2", "C", "Pietersen", "1000.5", "real"}}));
}

// Replacing means deleting first, so each refusal is followed by a comparison with the rows from
// before: a writer that deleted before it had checked its input would lose the old balance.
TEST_F(TableWriters, TrialBalanceReplacesItsCompanyAndYearOrNothing) {
  {
    db::Connection c(file_);
    // Same company and account in two years. Only the 2024 row may be replaced, and the new group
    // G2 differs from its G to show that the group does not limit what is replaced.
    c.exec("INSERT INTO Kolommenbalans VALUES ('1','oud',NULL,1,2,'G','B','2024'), ('1','ander jaar',NULL,5,6,'G','B','2023')");
  }
  Dataset t = Table({{"", "1000", "Kas", "1.234,56", "-1.000,00"}, {"", "1000", "dubbel", "1", "1"}, {"", "2000", "Bank", "250", ""}});
  // Without an account column nothing is deleted.
  auto out = manualimport::SchrijfKolommenbalansTabel(file_, t, {"", "", "accDesc", "AmtCurrent", "AmtPrevious"}, sorvex::TrialBalanceKey{"B", "2024", "G2"});
  EXPECT_EQ(out.end, End::Failed);
  EXPECT_EQ(out.error, "Geen kolom is de Rekening ID; de kolommenbalans is niet gewijzigd.");
  // Ordered by rowid, so deleting and inserting the same values again in another order would be
  // noticed as well.
  const Rows before{{"1", "oud", "<null>", "1.0", "2.0", "G", "B", "2024"}, {"1", "ander jaar", "<null>", "5.0", "6.0", "G", "B", "2023"}};
  EXPECT_EQ(Query("SELECT * FROM Kolommenbalans ORDER BY rowid"), before);
  // A balance that is no number: nothing deleted either.
  const Dataset bad = Table({{"", "1000", "Kas", "1.234,5x", ""}});
  out = manualimport::SchrijfKolommenbalansTabel(file_, bad, {"", "accID", "accDesc", "AmtCurrent", "AmtPrevious"}, sorvex::TrialBalanceKey{"B", "2024", "G2"});
  EXPECT_EQ(out.end, End::Failed);
  EXPECT_EQ(Query("SELECT * FROM Kolommenbalans ORDER BY rowid"), before);

  // A second balance of an account: nothing deleted.
  out = manualimport::SchrijfKolommenbalansTabel(file_, t, {"", "accID", "accDesc", "AmtCurrent", "AmtPrevious"}, sorvex::TrialBalanceKey{"B", "2024", "G2"});
  EXPECT_EQ(out.end, End::Failed);
  EXPECT_NE(out.error.find("rij 2, kolom DATA001: rekening \"1000\" staat al op rij 1; een kolommenbalans heeft één regel"), std::string::npos) << out.error;
  EXPECT_EQ(Query("SELECT * FROM Kolommenbalans ORDER BY rowid"), before);
  // Ticks off row 2, the second balance of account 1000. With five columns its mark is at index 5.
  t.sData.set(static_cast<std::size_t>(t.colcount), "1");
  out = manualimport::SchrijfKolommenbalansTabel(file_, t, {"", "accID", "accDesc", "AmtCurrent", "AmtPrevious"}, sorvex::TrialBalanceKey{"B", "2024", "G2"});
  ASSERT_EQ(out.end, End::Completed) << out.error;
  // The 2024 row of group G is gone although G2 was written, and 2023 is untouched. The empty
  // previous balance of account 2000 is stored as null, not as 0.
  EXPECT_EQ(Query("SELECT * FROM Kolommenbalans ORDER BY fiscalYear, accID"),
            (Rows{{"1", "ander jaar", "<null>", "5.0", "6.0", "G", "B", "2023"},
                  {"1000", "Kas", "<null>", "1234.56", "-1000.0", "G2", "B", "2024"},
                  {"2000", "Bank", "<null>", "250.0", "<null>", "G2", "B", "2024"}}));
}

TEST_F(TableWriters, RolesBeyondTheHundredthColumnCount) {
  // Index 0 is the mark, so 106 entries make 105 data columns and the name stands in the last,
  // past the hundredth.
  std::vector<std::string> row(106, "");
  row[1] = "1000";
  row[105] = "Kas";
  std::vector<std::string> roles(106, "");
  roles[1] = "accID";
  roles[105] = "accDesc";
  const Dataset t = Table({row});
  const auto out = manualimport::SchrijfGrootboekTabel(file_, {t, roles, "B", "2024"});
  ASSERT_EQ(out.end, End::Completed) << out.error;
  EXPECT_EQ(Query("SELECT accID, accDesc FROM Grootboek"), (Rows{{"1000", "Kas"}}));
  // Fewer roles than columns: the columns without one are passed over.
  roles.resize(50);
  // With 50 roles the last index is 49, so the name at index 105 has no role any more and accDesc
  // becomes null. Another company keeps this pass apart from the row stored above.
  const auto again = manualimport::SchrijfGrootboekTabel(file_, {t, roles, "C", "2024"});
  ASSERT_EQ(again.end, End::Completed) << again.error;
  EXPECT_EQ(Query("SELECT accID, accDesc FROM Grootboek WHERE companyIdent = 'C'"), (Rows{{"1000", "<null>"}}));
}

// The directory "weg" is not created, so the database cannot be opened there. This has an end of
// its own, NotOpened, apart from Failed for refused data. Only the start of the message is
// checked; rfind with position 0 finds it nowhere else.
TEST_F(TableWriters, AMissingDatabaseIsNamed) {
  const Dataset t = Table({{"", "1"}});
  const auto out = manualimport::SchrijfGrootboekTabel(dir_ / "weg" / "data.sqlite", {t, {"", "accID"}, "B", "2024"});
  EXPECT_EQ(out.end, End::NotOpened);
  EXPECT_EQ(out.error.rfind("Databaseconnectie mislukt: ", 0), 0u) << out.error;
}

// Adds the way through real files: read them, tick off the column names, write journal lines. What
// was read stays in a member, so that a test can still look at the table after the write.
class EmptyAmounts : public TableWriters {
 protected:
  std::int64_t Lines() { return std::stoll(Query("SELECT count(*) FROM Transactieregels").at(0).at(0)); }
  // Reads the files, ticks off the first row and writes journal lines.
  database::TaskOutcome ReadAndWrite(const std::vector<std::filesystem::path>& files, const std::vector<std::string>& roles,
                                     std::int64_t shownRows = -1) {
    // New controls for each call, so the cases of a loop do not share any state.
    database::TaskControl reading, writing;
    read_ = manualimport::ReadLineFiles(files, true, reading);
    // EXPECT and not ASSERT: the fatal form returns without a value and would not compile in a
    // function that returns an outcome.
    EXPECT_EQ(read_.end, End::Completed) << read_.error;
    read_.table.sData[0] = "1";
    manualimport::WriteInput in{read_.table, roles, "B", "2024", &read_.sources};
    // How many rows of the table the window shows, counted from the first. With the default of -1
    // the expected messages carry no note about rows outside the window.
    in.shownRows = shownRows;
    return manualimport::SchrijfTransactieData(file_, in, writing);
  }
  // Replaced by each ReadAndWrite, so after a loop it holds the last case.
  manualimport::LinePassResult read_;
};

constexpr char kHead[] = "Niet alle rekeningen, datums en bedragen zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het bestand aan:\n";

// An amount cell that arrives empty is never stored as 0,00: not an empty
// cell, not a formula the workbook holds no value for, not the end of a
// record whose quoted description runs over two lines.
TEST_F(EmptyAmounts, AreRefusedAndNamedByFileSheetAndCellOrLine) {
  const auto& d = dir_.path();
  // Row 3 has no C cell at all, and C4 has a formula without a value. Both would come through as
  // an empty amount, but they get different messages. The texts are inline, so the package needs
  // no shared strings.
  test::WriteXlsxParts(
      d / "m.xlsx",
      {{"xl/worksheets/sheet1.xml",
        test::SheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Datum</t></is></c><c r="C1" t="inlineStr"><is><t>Bedrag</t></is></c></row>)"
                       R"(<row r="2"><c r="A2" t="inlineStr"><is><t>2024-01-01</t></is></c><c r="B2"><v>1</v></c><c r="C2"><v>10</v></c></row>)"
                       R"(<row r="3"><c r="A3" t="inlineStr"><is><t>2024-01-02</t></is></c><c r="B3"><v>1</v></c></row>)"
                       R"(<row r="4"><c r="A4" t="inlineStr"><is><t>2024-01-03</t></is></c><c r="B4"><v>1</v></c><c r="C4"><f>C2*2</f></c></row>)")}});
  test::WriteFile(d / "m.csv", "Datum;Rekening;Omschrijving;Bedrag\n2024-01-01;1;\"twee\nregels\";\n2024-01-02;1;een;5\n");
  const std::vector<std::string> roles{"", "trDt", "accID", "amnt"};
  struct Case {
    std::vector<std::filesystem::path> files;
    std::vector<std::string> roles;
    std::string error;
  } cases[] = {
      {{d / "m.xlsx"}, roles,
       std::string(kHead) + "cel C3 van blad Blad1 in m.xlsx: bedrag ontbreekt (lege cel)\n"
                            "cel C4 van blad Blad1 in m.xlsx: formule zonder opgeslagen waarde (open het bestand in het "
                            "rekenprogramma en sla het opnieuw op)"},
      // Without an amount column the two sides may not both be empty.
      {{d / "m.xlsx"}, {"", "trDt", "accID", "amntPlus"},
       std::string(kHead) + "cel C3 van blad Blad1 in m.xlsx: bedrag ontbreekt (lege cel)\n"
                            "cel C4 van blad Blad1 in m.xlsx: formule zonder opgeslagen waarde (open het bestand in het "
                            "rekenprogramma en sla het opnieuw op)"},
      {{d / "m.csv"}, {"", "trDt", "accID", "desc", "amnt"},
       std::string(kHead) + "regel 2 van m.csv, kolom DATA004: bedrag ontbreekt (lege cel)"},
  };
  // Each case reads its file anew. None may store a line, so the count stays 0 from case to case.
  for (const Case& c : cases) {
    const auto out = ReadAndWrite(c.files, c.roles);
    EXPECT_EQ(out.end, End::Failed) << c.files.front();
    EXPECT_EQ(out.error, c.error);
    EXPECT_EQ(Lines(), 0);
  }
}

// The mapping window shows only its first rows; a row past them cannot be
// ticked off there, so the message says it has to be fixed in the file.
TEST_F(EmptyAmounts, ARowTheWindowDoesNotShowIsToBeFixedInTheFile) {
  test::WriteFile(dir_ / "m.csv", "Datum;Rekening;Bedrag\n2024-01-01;1;abc\n2024-01-02;1;5\n2024-01-03;1;\n");
  const auto out = ReadAndWrite({dir_ / "m.csv"}, {"", "trDt", "accID", "amnt"}, 3);
  EXPECT_EQ(out.error, std::string(kHead) + "regel 2 van m.csv, kolom DATA003: geen bedrag \"abc\"\n"
                                            "regel 4 van m.csv, kolom DATA003: bedrag ontbreekt (lege cel) (deze rij "
                                            "staat niet in het venster; pas het bestand aan)");
  EXPECT_EQ(Lines(), 0);
}

// A ledger or relation file whose every column is a formula of a workbook
// that asks to be calculated on opening: each role's cell is refused by its
// name, the key too, and nothing is stored.
TEST_F(EmptyAmounts, FormulasOfAWorkbookCalculatedOnOpeningAreRefusedInLedgerAndRelationRoles) {
  const auto file = dir_ / "stam.xlsx";
  lxw_workbook* wb = workbook_new(file.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Stam");
  worksheet_write_string(ws, 0, 0, "Nummer", nullptr);
  worksheet_write_string(ws, 0, 1, "Naam", nullptr);
  worksheet_write_string(ws, 0, 2, "Soort", nullptr);
  // Rows and columns count from 0 here, so this is A2. libxlsxwriter does not calculate formulas:
  // it stores 0 as the result and flags the workbook to be calculated on opening. The cell is
  // therefore not empty, and without the refusal that 0 could be taken for an account number.
  worksheet_write_formula(ws, 1, 0, "=\"4000\"", nullptr);
  worksheet_write_formula(ws, 1, 1, "=\"Huur\"", nullptr);
  worksheet_write_formula(ws, 1, 2, "=\"W\"", nullptr);
  // Closing writes the file and frees the workbook, so it has to come before the read, and wb may
  // not be used after it.
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  database::TaskControl reading;
  auto read = manualimport::ReadLineFiles({file}, true, reading);
  ASSERT_EQ(read.end, End::Completed) << read.error;
  read.table.sData[0] = "1";
  // A different text from that of a formula without a stored value: here a value is present, but
  // it was never calculated.
  const std::string formula =
      ": formule waarvan het werkboek geen berekende waarde heeft (het programma dat het schreef laat alles berekenen "
      "bij het openen; open het bestand in het rekenprogramma en sla het opnieuw op)";
  // One row with three roles gives three messages, the key among them, so no cell hides the
  // others.
  const auto ledger = manualimport::SchrijfGrootboekTabel(
      file_, {read.table, {"", "accID", "accDesc", "accTp"}, "B", "2024", &read.sources});
  EXPECT_EQ(ledger.end, End::Failed);
  EXPECT_EQ(ledger.error, "Niet alle waarden zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het bestand "
                          "aan:\ncel A2 van blad Stam in stam.xlsx" + formula +
                              "\ncel B2 van blad Stam in stam.xlsx" + formula + "\ncel C2 van blad Stam in stam.xlsx" +
                              formula);
  const auto relations = manualimport::SchrijfRelatietabel(
      file_, {read.table, {"", "custSupID", "custSupName", "custSupTp"}, "B", "2024", &read.sources});
  EXPECT_EQ(relations.end, End::Failed);
  EXPECT_EQ(relations.error, "Niet alle bedragen zijn te lezen. Er is niets ingelezen. Zet de rij uit of pas het "
                             "bestand aan:\ncel A2 van blad Stam in stam.xlsx" + formula +
                                 "\ncel B2 van blad Stam in stam.xlsx" + formula +
                                 "\ncel C2 van blad Stam in stam.xlsx" + formula);
  db::Connection c(file_);
  EXPECT_EQ(test::QueryRows(c, "SELECT count(*) FROM Grootboek"), (test::Rows{{"0"}}));
  EXPECT_EQ(test::QueryRows(c, "SELECT count(*) FROM Relaties"), (test::Rows{{"0"}}));
}

// A cell holding an error or a boolean is no empty cell and no amount: on
// either side of a plus/minus pair, in an amount column, and in any other
// role for an error, it is refused by what it holds.
TEST_F(EmptyAmounts, ErrorAndBooleanCellsAreNoAmounts) {
  const auto& d = dir_.path();
  // Puts together a cell with its text inline: text("A1", "Datum") is cell A1 holding Datum. The
  // text goes into the XML unescaped, so it may not contain "&" or "<".
  const auto text = [](const char* ref, const char* t) {
    return std::string(R"(<c r=")") + ref + R"(" t="inlineStr"><is><t>)" + t + "</t></is></c>";
  };
  // Each data row has one bad cell, with the rest readable. Taken for numbers they would slip
  // through: C2 as empty beside a 0 gives an amount of zero, and the TRUE in C3 read as 1 against
  // 50 gives -49. In row 6 the amounts are good and the account is the error.
  test::WriteXlsxParts(
      d / "m.xlsx",
      {{"xl/worksheets/sheet1.xml",
        test::SheetXml(R"(<row r="1">)" + text("A1", "Datum") + text("B1", "Rekening") + text("C1", "Debet") +
                       text("D1", "Credit") + "</row>" + R"(<row r="2">)" + text("A2", "2024-01-01") +
                       R"(<c r="B2"><v>1</v></c><c r="C2" t="e"><v>#N/A</v></c><c r="D2"><v>0</v></c></row>)" +
                       R"(<row r="3">)" + text("A3", "2024-01-02") +
                       R"(<c r="B3"><v>1</v></c><c r="C3" t="b"><v>1</v></c><c r="D3"><v>50</v></c></row>)" +
                       R"(<row r="4">)" + text("A4", "2024-01-03") +
                       R"(<c r="B4"><v>1</v></c><c r="C4" t="e"><f>1/0</f><v>#DIV/0!</v></c>)" + text("D4", "0") +
                       "</row>" + R"(<row r="5">)" + text("A5", "2024-01-04") +
                       R"(<c r="B5"><v>1</v></c><c r="C5"><v>10</v></c><c r="D5" t="e"><v>#VALUE!</v></c></row>)" +
                       R"(<row r="6">)" + text("A6", "2024-01-05") +
                       R"(<c r="B6" t="e"><v>#REF!</v></c><c r="C6"><v>5</v></c><c r="D6"><v>0</v></c></row>)")}});
  using C = test::XlsCell;
  // The same kinds of cell in the older binary format. Row and column count from 0: {1, 2} is C2,
  // with an error from a formula, and {2, 3} is D3, a boolean.
  test::WriteFile(d / "m.xls", test::XlsWorkbook({{0, 0, C::Text, 0, "Datum"},
                                                  {0, 2, C::Text, 0, "Debet"},
                                                  {0, 3, C::Text, 0, "Credit"},
                                                  {1, 0, C::Text, 0, "2024-01-01"},
                                                  {1, 1, C::Number, 1},
                                                  {1, 2, C::FormulaError},
                                                  {1, 3, C::Number, 0},
                                                  {2, 0, C::Text, 0, "2024-01-02"},
                                                  {2, 1, C::Number, 1},
                                                  {2, 2, C::Number, 0},
                                                  {2, 3, C::Boolean}}));
  const std::vector<std::string> pair{"", "trDt", "accID", "amntPlus", "amntMinus"};
  // The credit column has no role in this list. The error in D5 and the boolean in D3 of the XLS
  // file are then not refused, as the expected messages below show: only columns with a role are
  // checked.
  const std::vector<std::string> amount{"", "trDt", "accID", "amnt", ""};
  const std::string x = " van blad Blad1 in m.xlsx bevat de ";
  struct Case {
    std::filesystem::path file;
    std::vector<std::string> roles;
    std::string error;
  } cases[] = {
      {d / "m.xlsx", pair,
       std::string(kHead) + "cel C2" + x + "foutwaarde #N/A\ncel C3" + x + "waarheidswaarde WAAR\ncel C4" + x +
           "foutwaarde #DIV/0!\ncel D5" + x + "foutwaarde #VALUE!\ncel B6" + x + "foutwaarde #REF!"},
      {d / "m.xlsx", amount,
       std::string(kHead) + "cel C2" + x + "foutwaarde #N/A\ncel C3" + x + "waarheidswaarde WAAR\ncel C4" + x +
           "foutwaarde #DIV/0!\ncel B6" + x + "foutwaarde #REF!"},
      {d / "m.xls", pair,
       std::string(kHead) + "cel C2 van blad Blad1 in m.xls bevat de foutwaarde #DIV/0!\n"
                            "cel D3 van blad Blad1 in m.xls bevat de waarheidswaarde WAAR"},
      {d / "m.xls", amount, std::string(kHead) + "cel C2 van blad Blad1 in m.xls bevat de foutwaarde #DIV/0!"},
  };
  for (const Case& c : cases) {
    // Both files occur twice, so the role of the fourth position, amntPlus or amnt, is added to
    // tell the cases apart.
    SCOPED_TRACE(c.file.filename().string() + " " + c.roles[3]);
    const auto out = ReadAndWrite({c.file}, c.roles);
    EXPECT_EQ(out.end, End::Failed);
    EXPECT_EQ(out.error, c.error);
    EXPECT_EQ(Lines(), 0);
  }
  // The row table shows what the cells hold.
  EXPECT_EQ(read_.table.GetCell(2, 4), "#DIV/0!");
  // read_ still holds the last case, the XLS file. Rows and columns count from 1 here and the mark
  // is column 1, so column 5 of row 3 is cell D3.
  EXPECT_EQ(read_.table.GetCell(3, 5), "WAAR");
}

}  // namespace
