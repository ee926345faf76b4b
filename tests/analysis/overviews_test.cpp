/*
 * Compares the numbered results 2 to 8 of DSanalyse, and the journal drill-down 13, with sums and
 * line sets that the tests work out themselves. The usual path is to set the company and year
 * filter by a static call, take an ADFanalyse from the fixture, fill its selection fields and run
 * DSanalyse. Because the filter does not belong to the analysis object, a test sets it before it
 * reads. Two tests replace the fixture's lines with a few fixed ones to check whole rows and their
 * order, and also build a query directly to see which index or stored sums it uses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "analysis/analysis_indexes.h"
#include "analysis/numbered_analyses.h"
#include "core/module_state.h"
#include "support/fraud_fixture.h"
#include "support/ledger_fixture.h"

using namespace sorvex;
using namespace sorvex::test;

namespace {

// The test's own running sums over ledger lines. A line without an amount is not counted in lines,
// just as SQL count(amnt) skips NULL, but it still passes through the three additions.
struct Totals {
  std::int64_t lines = 0;
  double debit = 0, credit = 0, saldo = 0;
  void Add(const LedgerLine& l) {
    if (l.amnt) ++lines;
    debit += l.Debit();
    credit += l.Credit();
    saldo += l.Signed();
  }
};

// The count must match exactly as text. The amounts are compared as numbers with a small
// tolerance, because doubles added in a different order can differ in their last digits. A missing
// head makes row.at throw, which fails the test.
void ExpectTotals(const std::map<std::string, std::string>& row, const Totals& t) {
  EXPECT_EQ(row.at("LinesCount"), std::to_string(t.lines));
  EXPECT_NEAR(Num(row.at("Debet")), t.debit, 1e-6);
  EXPECT_NEAR(Num(row.at("Credit")), t.credit, 1e-6);
  EXPECT_NEAR(Num(row.at("Saldo")), t.saldo, 1e-6);
}

}  // namespace

TEST(Overviews, JournalsKeepLinesWithoutAJournalRow) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    const Dataset ds = f.Analyse().DSanalyse(2);
    ASSERT_EQ(ds.sHead, (std::vector<std::string>{"jrnID", "desc", "jrnTp", "LinesCount", "Debet", "Credit",
                                                   "Saldo", "bankAccNr"}));
    EXPECT_EQ(Letters(ds), "CSCIRRRS");
    std::map<std::string, Totals> expected;
    // Lines without a journal code are expected together under [LEEG], and a code unknown to the
    // journal table keeps its own row. No line that passes the filter may drop out of this
    // overview.
    for (const auto& l : f.lines)
      if (f.Passes(l.company, l.year)) expected[l.jrn.value_or("[LEEG]")].Add(l);
    // Checked before the rows are walked: the lookup with expected.at throws on a journal the test
    // did not expect, while the equal count shows that none is missing.
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
    for (const auto& row : RowMaps(ds)) {
      SCOPED_TRACE(row.at("jrnID"));
      ExpectTotals(row, expected.at(row.at("jrnID")));
      // Neither has a journal row to take a description from, so the fixed text stands in and the
      // type and bank account stay empty.
      if (row.at("jrnID") == "MEM" || row.at("jrnID") == "[LEEG]") {
        EXPECT_EQ(row.at("desc"), "Geen dagboek gekoppeld");
        EXPECT_EQ(row.at("jrnTp"), "");
        EXPECT_EQ(row.at("bankAccNr"), "");
      }
      if (row.at("jrnID") == "BNK") EXPECT_EQ(row.at("bankAccNr"), "NL01BANK");
    }
  }
}

TEST(Overviews, RelationsCountLinesOfKnownRelationsOnce) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    const Dataset ds = f.Analyse().DSanalyse(3);
    ASSERT_EQ(ds.sHead, (std::vector<std::string>{"custSupID", "custSupName", "custSupTp", "LinesCount", "Debet",
                                                   "Credit", "Saldo"}));
    EXPECT_EQ(Letters(ds), "CSCIRRR");
    std::map<std::string, Totals> expected;
    // Unlike in the journal overview, lines with no relation or an unknown one are left out. The
    // same relation can exist in several administrations, so matching on its code alone would
    // count a line more than once and break these totals. Comparing an empty optional with a code
    // is false, which keeps the dereference of l.cust valid.
    for (const auto& l : f.lines)
      if (f.Passes(l.company, l.year) && (l.cust == "D001" || l.cust == "C001")) expected[*l.cust].Add(l);
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
    for (const auto& row : RowMaps(ds)) ExpectTotals(row, expected.at(row.at("custSupID")));
  }
}

TEST(Overviews, AccountsAgainstJournals) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    const Dataset ds = f.Analyse().DSanalyse(4);
    // Three account columns, five journal columns and the closing Saldo make nine.
    ASSERT_EQ(ds.colcount, 9);
    EXPECT_EQ(Letters(ds), "CSCRRRRRR");
    // The journal columns lie between the first three and the last. They are compared as a set, so
    // their order is left open.
    EXPECT_EQ(std::set<std::string>(ds.sHead.begin() + 3, ds.sHead.end() - 1),
              (std::set<std::string>{"BB", "KAS", "BNK", "VK", "IK"}));
    EXPECT_EQ(ds.sHead.back(), "Saldo");
    std::map<std::string, std::map<std::string, double>> expected;
    for (const auto& l : f.lines) {
      // The ledger key is account, company and year together: an account that exists only in
      // another administration does not make the line count.
      if (!l.acc || !f.ledger.count({*l.acc, l.company, l.year}) || !f.Passes(l.company, l.year)) continue;
      std::string head = l.jrn.value_or("");
      // The heads carry no asterisks, so a code such as B*B has to be looked up as BB. Without
      // this step its amount would be expected under a column that does not exist.
      std::erase(head, '*');
      // A journal without a column, such as MEM, leaves an entry here that no cell is compared
      // with. Its amount shows only in Saldo, so the journal columns need not add up to Saldo.
      expected[*l.acc][head] += l.Signed();
      expected[*l.acc]["Saldo"] += l.Signed();  // journals missing in Dagboek too
    }
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
    // Indexing the expected map creates a 0 for a journal the account never uses, so that cell
    // must read as zero.
    for (const auto& row : RowMaps(ds))
      for (std::size_t c = 3; c < ds.sHead.size(); ++c)
        EXPECT_NEAR(Num(row.at(ds.sHead[c])), expected[row.at("accID")][ds.sHead[c]], 1e-6)
            << row.at("accID") << " " << ds.sHead[c];
  }
}

TEST(Overviews, LedgerCardTakesOnlyTheRestrictionsThatAreSet) {
  LedgerFixture f;
  struct Case {
    std::string period, jrn, year;
  };
  // An empty string leaves that field without a restriction. Periods are compared as text, so 01
  // selects only lines stored as 01 and not those stored as 1.
  for (const Case& k : {Case{"", "", ""}, Case{"3", "", ""}, Case{"", "KAS", ""}, Case{"", "", "2024"},
                        Case{"01", "", ""}}) {
    for (const auto& [e, y] : kFilterCases) {
      LedgerFixture::SetFilter(e, y);
      ADFanalyse a = f.Analyse();
      a.accID = "1000";
      a.period = k.period;
      a.jrnID = k.jrn;
      a.FiscalYear = k.year;
      const Dataset ds = a.DSanalyse(5);
      ASSERT_EQ(ds.sHead, (std::vector<std::string>{"jrnID", "periodNumber", "trDt", "Trnr", "Debet", "Credit",
                                                     "Saldo", "vatID", "Trdesc", "effDate", "custSupID", "docRef",
                                                     "desc", "sourceID", "userID", "companyIdent", "fiscalYear"}));
      EXPECT_EQ(Letters(ds), "CCDCRRRCSDCCSCCCC");
      EXPECT_TRUE(ds.bRowtag);
      // Lines are identified by rowid, which keeps two lines with the same contents apart.
      std::set<std::string> expected;
      for (const auto& l : f.lines)
        if (l.acc == "1000" && f.Passes(l.company, l.year) && (k.period.empty() || l.period == k.period) &&
            (k.jrn.empty() || l.jrn == k.jrn) && (k.year.empty() || l.year == k.year))
          expected.insert(std::to_string(l.rowid));
      // A set hides a line that is listed twice; the row count compared next brings that to light.
      EXPECT_EQ(std::set<std::string>(ds.sRowtag.begin(), ds.sRowtag.end()), expected);
      EXPECT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
    }
  }
}

TEST(Overviews, EntryListsEachLineOnceWithItsOwnAccountName) {
  LedgerFixture f;
  const std::vector<std::string> heads = {"jrnID", "periodNumber", "trDt", "accID", "accDesc", "Debet",
                                          "Credit", "Saldo", "vatID", "Trdesc", "effDate", "custSupID"};
  struct Case {
    std::string trnr, docRef;
    std::size_t lines;  // over both companies and years
    // Head of the thirteenth column, which shows the field that was not used for the selection.
    std::string swapped;
  };
  // When both fields are filled, the document reference decides: the third case expects Trnr as
  // the swapped head, and its lines are chosen by docRef alone.
  for (const Case& k : {Case{"1", "", 8, "docRef"}, Case{"", "F2", 8, "Trnr"}, Case{"1", "F2", 8, "Trnr"},
                        Case{"X3", "", 2, "docRef"}}) {
    for (const auto& [e, y] : kFilterCases) {
      LedgerFixture::SetFilter(e, y);
      ADFanalyse a = f.Analyse();
      a.Trnr = k.trnr;
      a.docRef = k.docRef;
      const Dataset ds = a.DSanalyse(6);
      std::vector<std::string> all = heads;
      // The empty string marks the place of the swapped head. Its first character is the
      // terminating zero, so k.swapped is added there instead.
      for (const char* h : {"", "desc", "sourceID", "userID", "companyIdent", "fiscalYear"})
        all.push_back(*h ? h : k.swapped);
      ASSERT_EQ(ds.sHead, all);
      EXPECT_EQ(Letters(ds), "CCDCSRRRCSDCCSCCCC");
      // The pointers refer to elements of f.lines, which must not change while this map is in use.
      std::map<std::string, const LedgerLine*> expected;
      for (const auto& l : f.lines) {
        const bool hit = k.docRef.empty() ? l.trnr == k.trnr : l.docRef == k.docRef;
        if (hit && f.Passes(l.company, l.year)) expected[std::to_string(l.rowid)] = &l;
      }
      if (e.empty() && y.empty() && k.trnr != "X3") EXPECT_EQ(expected.size(), k.lines);
      ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
      const auto rows = RowMaps(ds);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        // The row tag holds the rowid of the line behind row r, so a row can be checked against
        // its own line whatever the order of the result.
        const LedgerLine& l = *expected.at(std::string(ds.sRowtag[r]));
        // The account name is looked up with the line's own company and year, because one account
        // number can have a different name in another administration. A line without a matching
        // account stays in the list with an empty name.
        const auto it = f.ledgerDesc.find({l.acc.value_or(""), l.company, l.year});
        EXPECT_EQ(rows[r].at("accDesc"), it == f.ledgerDesc.end() ? "" : it->second);
        EXPECT_NEAR(Num(rows[r].at("Saldo")), l.Signed(), 1e-9);
      }
    }
  }
  ADFanalyse none = f.Analyse();
  EXPECT_EQ(none.DSanalyse(6).colcount, 0);  // neither a transaction nor a document
}

TEST(Overviews, PeriodBalanceHasOneColumnPerStoredPeriod) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    const Dataset ds = f.Analyse().DSanalyse(7);
    // Periods stay text, so 1 and 01 would be two columns with the same number. That is why the
    // order check below accepts equal neighbours.
    std::set<std::string> periods;
    // Only the periods of the administrations the filter keeps are columns.
    for (const auto& l : f.lines)
      if (f.Passes(l.company, l.year)) periods.insert(l.period);
    // The four others are accID, accDesc, accTp and Saldo. With five periods that gives nine
    // columns, and the letters CSC followed by six times R.
    ASSERT_EQ(ds.colcount, static_cast<std::int64_t>(periods.size() + 4));
    EXPECT_EQ(Letters(ds), "CSC" + std::string(periods.size() + 1, 'R'));
    EXPECT_EQ(ds.sHead[3], "P0");
    // The order check below stops before this last column, since std::stoi throws on text that
    // does not start with a number.
    EXPECT_EQ(ds.sHead.back(), "Saldo");
    // Numeric order: every head's number is at least the one before it.
    for (std::size_t c = 4; c + 1 < ds.sHead.size(); ++c)
      EXPECT_LE(std::stoi(ds.sHead[c - 1].substr(1)), std::stoi(ds.sHead[c].substr(1)));
    std::map<std::string, std::map<std::string, double>> expected;
    for (const auto& l : f.lines) {
      if (!l.acc || !f.ledger.count({*l.acc, l.company, l.year}) || !f.Passes(l.company, l.year)) continue;
      expected[*l.acc]["P" + l.period] += l.Signed();
      expected[*l.acc]["Saldo"] += l.Signed();
    }
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
    for (const auto& row : RowMaps(ds))
      for (std::size_t c = 3; c < ds.sHead.size(); ++c)
        EXPECT_NEAR(Num(row.at(ds.sHead[c])), expected[row.at("accID")][ds.sHead[c]], 1e-6);
  }
}

TEST(Overviews, LinesWithoutAPeriodShareTheColumnPAndItsLedgerCard) {
  // As a manual import without a period column stores them: NULL, and
  // beside them a few with an empty period.
  LedgerFixture f;
  LedgerFixture::SetFilter({}, {});
  {
    auto c = f.Open();
    // Rowids 3, 6 and 9 get an empty text and the rowids between them NULL, so both forms occur
    // and must end up in the one column P.
    c.exec("UPDATE Transactieregels SET periodNumber = CASE WHEN rowid % 3 = 0 THEN '' ELSE NULL END");
  }
  const Dataset ds = f.Analyse().DSanalyse(7);
  ASSERT_EQ(ds.sHead, (std::vector<std::string>{"accID", "accDesc", "accTp", "P", "Saldo"}));
  // Each amount is rounded to whole cents before it is added, so 12.5 becomes 1250 and the sum
  // stays free of rounding drift.
  std::map<std::string, std::int64_t> cents;  // per account, the test's own sum
  for (const auto& l : f.lines)
    if (l.acc && f.ledger.count({*l.acc, l.company, l.year}))
      cents[*l.acc] += static_cast<std::int64_t>(std::llround(l.Signed() * 100));
  ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(cents.size()));
  for (const auto& row : RowMaps(ds)) {
    SCOPED_TRACE(row.at("accID"));
    EXPECT_EQ(std::llround(Num(row.at("P")) * 100), cents[row.at("accID")]);
    EXPECT_EQ(row.at("P"), row.at("Saldo"));
  }
  // Its drill-down: the account's lines without a period, not all of them.
  {
    auto c = f.Open();
    // Only the database changes here, not f.lines, which is why the expected set below goes by
    // rowid. Rows 5, 10 and so on now have a period, so a card that ignored withoutPeriod would
    // list too many lines.
    c.exec("UPDATE Transactieregels SET periodNumber = '7' WHERE rowid % 5 = 0");
  }
  ADFanalyse a = f.Analyse();
  a.accID = "1000";
  a.withoutPeriod = true;
  const Dataset card = a.DSanalyse(5);
  std::set<std::string> expected;
  for (const auto& l : f.lines)
    if (l.acc == "1000" && l.rowid % 5 != 0) expected.insert(std::to_string(l.rowid));
  // Two empty sets would be equal, so the comparison says something only when lines are expected.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(std::set<std::string>(card.sRowtag.begin(), card.sRowtag.end()), expected);
}

TEST(Overviews, AmountsByFirstDigitOfTheAmountTimesHundred) {
  LedgerFixture f;
  for (std::int64_t digit : {0, 1, 5, 7}) {
    for (const auto& [e, y] : kFilterCases) {
      LedgerFixture::SetFilter(e, y);
      ADFanalyse a = f.Analyse();
      a.getal = digit;
      const Dataset ds = a.DSanalyse(8);
      ASSERT_EQ(ds.sHead, (std::vector<std::string>{"amnt", "LinesCount"}));
      EXPECT_EQ(Letters(ds), "SI");
      // Keyed by the signed amount: 7.5 and -7.5 share a first digit but are two rows.
      std::map<double, std::int64_t> expected;
      for (const auto& l : f.lines) {
        if (!l.amnt || !f.Passes(l.company, l.year)) continue;
        char text[64];
        // The sign is dropped and the amount becomes cents before the first character is taken:
        // 12.5 gives 1250 and digit 1, 0.07 gives 7, and 0.005 gives 0.5 and digit 0. Fifteen
        // significant digits remove the noise of the multiplication, which could otherwise turn a
        // 7 into 6.99 and so change the digit.
        std::snprintf(text, sizeof text, "%.15g", std::abs(*l.amnt) * 100);
        if (text[0] == '0' + digit) ++expected[*l.amnt];
      }
      ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
      std::int64_t previous = INT64_MAX;
      for (const auto& row : RowMaps(ds)) {
        const std::int64_t count = std::stoll(row.at("LinesCount"));
        // The lookup is exact, so the amount printed in the result has to read back as the same
        // double.
        EXPECT_EQ(count, expected.at(Num(row.at("amnt"))));
        EXPECT_LE(count, previous);  // most frequent first
        previous = count;
      }
    }
  }
}

TEST(Overviews, AmountsByFirstDigitAreWholeRowsMostFrequentFirstThenHighestAmount) {
  LedgerFixture f;
  {
    db::Connection c(f.data(), db::OpenMode::ReadWrite);
    c.exec("DELETE FROM Transactieregels");
    // The amounts 7.5, 70, 700, 0.7 and 0.07 all have first digit 7. The doubled quote is SQL for
    // the company B'2, so a filter on that name must cope with a quote in its value.
    c.exec("INSERT INTO Transactieregels (companyIdent, fiscalYear, amnt, amntTp) VALUES "
           "('A1', '2023', 7.5, 'D'), ('A1', '2023', 7.5, 'C'), ('A1', '2023', -7.5, 'D'), "
           "('A1', '2023', 70, 'D'), ('A1', '2023', 70, 'D'), ('A1', '2023', 0.07, 'D'), "
           "('A1', '2023', 1.5, 'D'), ('A1', '2023', NULL, 'D'), ('A1', '2024', 8, 'D'), "
           "('B''2', '2024', 7.5, 'D'), ('B''2', '2024', 700, 'C'), ('B''2', '2024', 700, 'D'), "
           "('B''2', '2024', 0.7, 'D'), ('B''2', '2024', 0.7, 'D'), ('B''2', '2024', 0.7, 'D')");
  }
  using Rows2 = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::int64_t digit;
    FilterCase filter;
    Rows2 expected;
  };
  // For digit 7 without a filter, 7.5 counts two lines of A1 and one of B'2, whether debit or
  // credit. Equal counts are ordered by the higher amount: 7.5 before 0.7 at three lines, 700
  // before 70 at two, and 0.07 before -7.5 at one. The NULL amount appears nowhere.
  const Case cases[] = {
      {7, {{}, {}}, {{"7.5", "3"}, {"0.7", "3"}, {"700.0", "2"}, {"70.0", "2"}, {"0.07", "1"}, {"-7.5", "1"}}},
      {7, {{"A1"}, {"2023"}}, {{"70.0", "2"}, {"7.5", "2"}, {"0.07", "1"}, {"-7.5", "1"}}},
      {7, {{"B'2"}, {}}, {{"0.7", "3"}, {"700.0", "2"}, {"7.5", "1"}}},
      {8, {{}, {}}, {{"8.0", "1"}}},
      {1, {{}, {"2023"}}, {{"1.5", "1"}}},
      {2, {{}, {}}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("digit " + std::to_string(k.digit));
    LedgerFixture::SetFilter(k.filter.first, k.filter.second);
    ADFanalyse a = f.Analyse();
    a.getal = k.digit;
    const Dataset ds = a.DSanalyse(8);
    ASSERT_EQ(ds.colcount, 2);
    // The cells lie row after row in sData, two to a row, so row r starts at 2 * r. Comparing
    // vectors rather than maps checks the order as well.
    Rows2 rows;
    for (std::int64_t r = 0; r < ds.rowcount; ++r)
      rows.emplace_back(std::string(ds.sData[2 * r]), std::string(ds.sData[2 * r + 1]));
    EXPECT_EQ(rows, k.expected);
  }
  // The lines of one digit are found through the index on the digit.
  LedgerFixture::SetFilter({"A1"}, {});
  db::Connection c(f.data(), db::OpenMode::ReadWrite);
  ADFanalyse in = f.Analyse();
  in.getal = 7;
  analysis::Context cx{in, c, {}};
  const auto q = analysis::AmountsByFirstDigit(cx);
  auto plan = c.prepare("EXPLAIN QUERY PLAN " + q->sql);
  // SQLite numbers its parameters from 1 and the vector from 0. The visit passes each value to
  // bind with the type it holds.
  for (std::size_t i = 0; i < q->params.size(); ++i)
    std::visit([&](const auto& v) { plan.bind(static_cast<int>(i) + 1, v); }, q->params[i]);
  // Column 3 of EXPLAIN QUERY PLAN is the readable detail, where SQLite names the index it uses.
  std::string details;
  while (plan.step()) details += plan.getText(3) + "\n";
  EXPECT_NE(details.find("ix_analysis_tr_first_digit"), std::string::npos) << details;
}

TEST(Overviews, RelationsAreWholeRowsFromTheStoredSumsAndOverTheLines) {
  LedgerFixture f;
  {
    db::Connection c(f.data(), db::OpenMode::ReadWrite);
    c.exec("DELETE FROM Transactieregels");
    c.exec("INSERT INTO Transactieregels (companyIdent, fiscalYear, custSupID, amnt, amntTp) VALUES "
           "('A1', '2023', 'D001', 100, 'D'), ('A1', '2023', 'D001', 40, 'C'), ('A1', '2023', 'X999', 5, 'D'), "
           "('A1', '2023', NULL, 7, 'D'), ('A1', '2024', 'D001', 2.5, 'C'), ('A1', '2024', 'D001', NULL, 'D'), "
           "('B''2', '2024', 'C001', 10, 'C'), ('B''2', '2024', 'C001', 3, 'D')");
  }
  // Runs the relation overview either from the stored sums or over the lines and returns its rows
  // as text. With stored false, the && skips EnsureAnalysisIndexes altogether.
  const auto rows = [&f](bool stored) {
    db::Connection c(f.data(), db::OpenMode::ReadWrite);
    const analysis::StoredLineSums sums(stored && analysis::EnsureAnalysisIndexes(c));
    // Confirms which of the two ways this run takes. Without it both runs could use the same
    // source, and their agreement would prove nothing.
    EXPECT_EQ(analysis::RelationSumsCurrent(c) && analysis::UsingStoredLineSums(), stored);
    const ADFanalyse in = f.Analyse();
    analysis::Context cx{in, c, {}};
    DeclaratiesADF::FilterUPDATE();
    const Dataset ds = analysis::RunQuery(c, *analysis::RelationOverview(cx));
    EXPECT_EQ(Letters(ds), "CSCIRRR");
    std::vector<std::vector<std::string>> out;
    // Cuts the flat cell list into rows: with seven columns, row 1 takes cells 7 to 13.
    for (std::int64_t r = 0; r < ds.rowcount; ++r)
      out.emplace_back(ds.sData.begin() + r * ds.colcount, ds.sData.begin() + (r + 1) * ds.colcount);
    return out;
  };
  using Table = std::vector<std::vector<std::string>>;
  // Without a filter D001 has debit 100 and credit 40 plus 2.5, so its balance is 57.5. Its fourth
  // line has no amount and is not counted, which leaves 3. The lines of X999 and those without a
  // relation are absent.
  const std::pair<FilterCase, Table> cases[] = {
      {{{}, {}},
       {{"C001", "Leverancier B", "S", "2", "3.0", "10.0", "-7.0"}, {"D001", "Klant", "C", "3", "100.0", "42.5", "57.5"}}},
      {{{"A1"}, {"2023"}}, {{"D001", "Klant", "C", "2", "100.0", "40.0", "60.0"}}},
      {{{"B'2"}, {}}, {{"C001", "Leverancier B", "S", "2", "3.0", "10.0", "-7.0"}}},
      {{{}, {"2024"}}, {{"C001", "Leverancier B", "S", "2", "3.0", "10.0", "-7.0"}, {"D001", "Klant", "C", "1", "0", "2.5", "-2.5"}}},
  };
  for (const auto& [filter, expected] : cases) {
    LedgerFixture::SetFilter(filter.first, filter.second);
    for (bool stored : {true, false}) {
      SCOPED_TRACE(stored ? "stored" : "over the lines");
      EXPECT_EQ(rows(stored), expected);
    }
  }
  // A line moved to a known relation is counted there at once.
  f.Open().exec("UPDATE Transactieregels SET custSupID = 'C001' WHERE custSupID = 'X999'");
  LedgerFixture::SetFilter({"A1"}, {"2023"});
  // The 5 that belonged to X999 now forms the row of C001. The name comes from administration A1,
  // so it is Leverancier here and not the Leverancier B of B'2. Stored sums from before the update
  // would lack this row.
  EXPECT_EQ(rows(true), (Table{{"C001", "Leverancier", "S", "1", "5.0", "0", "5.0"},
                               {"D001", "Klant", "C", "2", "100.0", "40.0", "60.0"}}));
}

// A journal code written empty and one left out are the same "no journal":
// one row in the journal overview, and opening it lists the lines of both.
TEST(Overviews, EmptyAndMissingJournalCodesAreOneRowThatOpensTheirLines) {
  LedgerFixture f;
  LedgerFixture::SetFilter({}, {});
  {
    db::Connection c = f.Open();
    c.exec("UPDATE Transactieregels SET jrnID = '' WHERE rowid IN (SELECT rowid FROM Transactieregels "
           "WHERE jrnID IS NOT NULL ORDER BY rowid LIMIT 2)");
    // The two lines emptied just before are excluded by jrnID <> '', so this takes the next two
    // and leaves both kinds present.
    c.exec("UPDATE Transactieregels SET jrnID = NULL WHERE rowid IN (SELECT rowid FROM Transactieregels "
           "WHERE jrnID IS NOT NULL AND jrnID <> '' ORDER BY rowid LIMIT 2)");
  }
  db::Connection c = f.Open();
  const std::int64_t without = c.queryInt("SELECT count(*) FROM Transactieregels WHERE IFNULL(jrnID, '') = ''");
  ASSERT_GE(without, 4);
  const Dataset ds = f.Analyse().DSanalyse(2);
  std::int64_t emptyRows = 0;
  for (const auto& row : RowMaps(ds)) {
    EXPECT_NE(row.at("jrnID"), "");
    if (row.at("jrnID") != "[LEEG]") continue;
    ++emptyRows;
    // LinesCount covers only lines with an amount, whereas the opened list below must return all
    // lines without a journal, hence the separate count.
    EXPECT_EQ(row.at("LinesCount"),
              std::to_string(c.queryInt("SELECT count(amnt) FROM Transactieregels WHERE IFNULL(jrnID, '') = ''")));
    EXPECT_EQ(row.at("desc"), "Geen dagboek gekoppeld");
  }
  EXPECT_EQ(emptyRows, 1);

  ADFanalyse a = f.Analyse();
  // The code shown in the overview is passed back as the selection and must stand for both NULL
  // and empty.
  a.jrnID = "[LEEG]";
  EXPECT_EQ(a.DSanalyse(13).rowcount, without);
}

// One journal code in two administrations: added into one row only where
// their headers name one currency (or none), left empty and named where
// they name two.
TEST(Overviews, AJournalOfTwoCurrenciesIsNotAddedUp) {
  // A null pointer means that the company gets no header row, and so names no currency.
  struct JournalCurrencyCase {
    const char* first;
    const char* second;
    bool mixed;
  };
  // Case and surrounding spaces do not make another currency: EUR and "eur " are added up. A
  // currency beside none counts as one currency too.
  const JournalCurrencyCase cases[] = {{"EUR", "NOK", true}, {"EUR", "eur ", false}, {"EUR", nullptr, false},
                                       {nullptr, nullptr, false}};
  for (const JournalCurrencyCase& k : cases) {
    SCOPED_TRACE(std::string(k.first ? k.first : "-") + "/" + (k.second ? k.second : "-"));
    FraudDb db;
    for (const char* company : {"C1", "C2"}) {
      FraudLine l;
      l.company = company;
      l.amnt = 12.5;
      db.Add(l);
    }
    {
      db::Connection c = db.Open();
      const char* codes[] = {k.first, k.second};
      const char* companies[] = {"C1", "C2"};
      for (int i = 0; i < 2; ++i)
        if (codes[i])
          c.execute("INSERT INTO Algemeen (companyIdent, fiscalYear, curCode) VALUES (?, '2024', ?)", companies[i],
                    std::string(codes[i]));
    }
    // This text is shared between analyses, so it is cleared first; a note left by an earlier case
    // would otherwise be read as this one's.
    DeclaratiesADF::sExtraInfo = std::string();
    ADFanalyse a = db.Analyse();
    const Dataset ds = a.DSanalyse(2);
    const std::string note = DeclaratiesADF::sExtraInfo.get();
    // Rows and columns count from 1 here, so -1 can only mean that J1 was not found.
    std::int64_t row = -1;
    for (std::int64_t r = 1; r <= ds.rowcount; ++r)
      if (ds.Cell(r, 1) == "J1") row = r;
    ASSERT_GT(row, 0);
    std::int64_t amounts = 0, empty = 0;
    for (std::int64_t col = 1; col <= ds.colcount; ++col) {
      if (ds.GetType(col) != kTypeAmount) continue;
      ++amounts;
      if (ds.Cell(row, col).empty()) ++empty;
    }
    // Without amount columns both counts would be 0 and the next check would pass on nothing.
    EXPECT_GT(amounts, 0);
    // With two currencies all amount cells of the row must be empty, otherwise none of them.
    EXPECT_EQ(empty, k.mixed ? amounts : 0);
    EXPECT_EQ(note.find("(EUR, NOK)") != std::string::npos, k.mixed) << note;
  }
}
