/*
 * Runs analyses by number through ADFanalyse, and the query helpers beneath it, against small
 * SQLite databases, and compares the returned Dataset tables with expected ones. Expected values
 * are written out by hand or counted from the lines the ledger fixture keeps in memory. The main
 * filter and the extra-info text are shared state outside the objects under test, so a test sets
 * them before the call that reads them, and the tests that set a filter put the empty one back at
 * their end. Answers that may come from either the transaction lines or the stored line sums are
 * checked before and after CreateAnalysisIndexes.
 */
#include "analysis/analysis_runner.h"

#include <gtest/gtest.h>

#include "analysis/analysis_indexes.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/ledger_fixture.h"

using namespace sorvex;
using namespace sorvex::test;

TEST(AnalysisService, NewObjectHoldsInitialValues) {
  ADFanalyse a;
  EXPECT_TRUE(a.fDatabase.empty());
  // The loop walks pointers to members, so a new string field is covered once its address is added
  // here.
  for (const std::string* s : {&a.accID, &a.Trnr, &a.docRef, &a.amnt, &a.custSupID, &a.dayofweek, &a.period,
                               &a.jrnID, &a.FiscalYear, &a.bankAccNr, &a.XASlooncomp, &a.XASwknrNR, &a.rgsCode,
                               &a.Zoekterm, &a.uur, &a.empID, &a.registerID, &a.artID, &a.artGroupID,
                               &a.sMappingnr, &a.sFlag})
    EXPECT_TRUE(s->empty());
  EXPECT_EQ(a.getal, 0);
  EXPECT_EQ(a.iMappingLevel, 0);
  EXPECT_EQ(a.iRiskScore, 0);
  EXPECT_TRUE(a.sZoektermen.empty());
}

TEST(AnalysisService, UnknownNumbersAndMissingDatabasesGiveAnEmptyTable) {
  LedgerFixture f;
  // Counts the entries of sqlite_master, where SQLite lists indexes as well as tables; an index
  // made by an analysis would therefore raise the number.
  auto schema = [&] {
    auto c = f.Open();
    return c.queryInt("SELECT COUNT(*) FROM sqlite_master");
  };
  const auto before = schema();
  // 21 lies just past the unbroken run 1 to 20 of analysis numbers used further down; 0 and -1 lie
  // below it.
  for (std::int64_t n : {0, 21, 99, -1}) {
    const Dataset ds = f.Analyse().DSanalyse(n);
    EXPECT_EQ(ds.colcount, 0) << n;
    EXPECT_EQ(ds.rowcount, 0) << n;
  }
  EXPECT_EQ(schema(), before);  // nothing was touched, not even an index made

  ADFanalyse unset;
  EXPECT_EQ(unset.DSanalyse(1).colcount, 0);
  ADFanalyse missing;
  // The folder exists and just the file does not, so an open that may create files would succeed
  // here and leave an empty database behind. The last check of this test depends on that.
  missing.fDatabase = f.data().parent_path() / "nothing.sqlite";
  EXPECT_EQ(missing.DSanalyse(1).colcount, 0);
  EXPECT_EQ(missing.DSbasics(1).colcount, 0);
  EXPECT_EQ(missing.DSanalyseMapping(1).colcount, 0);
  EXPECT_EQ(missing.DSrelationDetails("D001").colcount, 0);
  EXPECT_FALSE(std::filesystem::exists(missing.fDatabase));  // not created as an empty database
}

TEST(AnalysisService, EveryAnalysisOnAPayrollDatabaseAnswersEmpty) {
  TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Payroll), database::CreateOutcome::Complete);
  ADFanalyse a;
  a.fDatabase = file;
  // The input fields are filled so that an empty table comes from the missing ledger tables and
  // not from an analysis that had no account, journal or search term to work with.
  a.accID = "1000";
  a.Trnr = "1";
  a.Zoekterm = "x";
  a.jrnID = "KAS";
  a.sFlag = "flag_Z2";
  a.amnt = "1";
  // The same numbers in one list, with gaps; an analysis added under a new number is not covered
  // until it is put in here.
  for (std::int64_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25, 30, 31, 50, 51,
                         52, 60, 61, 62, 70, 71, 72, 73}) {
    const Dataset ds = a.DSanalyse(n);
    EXPECT_EQ(ds.colcount, 0) << n;
    EXPECT_EQ(ds.rowcount, 0) << n;
  }
  for (std::int64_t n = 1; n <= 7; ++n) EXPECT_EQ(a.DSbasics(n).colcount, 0) << n;
  for (std::int64_t n = 1; n <= 3; ++n) EXPECT_EQ(a.DSanalyseMapping(n).colcount, 0) << n;
}

TEST(AnalysisService, TwoCallsGiveTwoEqualTables) {
  LedgerFixture f;
  ADFanalyse a = f.Analyse();
  const Dataset one = a.DSanalyse(2);
  const Dataset two = a.DSanalyse(2);
  // Two empty tables would also be equal, so the comparison below means something only when there
  // are rows.
  EXPECT_GT(one.rowcount, 0);
  EXPECT_EQ(one.sHead, two.sHead);
  EXPECT_EQ(one.sData, two.sData);
}

TEST(AnalysisRunner, HeadsTypesCellsAndRowKeys) {
  TempDir dir;
  db::Connection c(dir / "t.sqlite");
  c.exec("CREATE TABLE T (a TEXT, b REAL, c INTEGER, d TEXT)");
  c.exec("INSERT INTO T VALUES ('x', 12.5, 3, NULL), ('y', 100.0, -4, 'z')");

  analysis::Query q;
  q.sql = "SELECT T.a, b AS amount, c, d FROM T ORDER BY a";
  // Two letters for four columns: a becomes a code, b an amount, and c and d fall back to text
  // although c holds integers.
  q.letters = "cr";  // lower case counts; missing letters make text columns
  Dataset ds = analysis::RunQuery(c, q);
  // The qualified T.a is headed plainly "a", and an alias replaces the column's own name.
  EXPECT_EQ(ds.sHead, (std::vector<std::string>{"a", "amount", "c", "d"}));
  EXPECT_EQ(ds.stype, (std::vector<std::int64_t>{kTypeCode, kTypeAmount, kTypeText, kTypeText}));
  EXPECT_EQ(ds.rowcount, 2);
  // Rows and columns count from 1, so this is the row of 'x' and its column b.
  EXPECT_EQ(ds.GetCell(1, 2), "12.5");
  EXPECT_EQ(ds.GetCell(1, 4), "");  // NULL
  // A REAL keeps its decimal part as text, even when it is a whole number.
  EXPECT_EQ(ds.GetCell(2, 2), "100.0");
  EXPECT_EQ(ds.GetCell(2, 3), "-4");
  EXPECT_FALSE(ds.bRowtag);

  // Seven columns are selected but six come out: with rowKey set, the first one goes to the row
  // tags and takes no letter and no head. The letters thus start at a, not at rowid.
  q.sql = "SELECT rowid, a, b, c, d, a, b FROM T ORDER BY a";
  q.rowKey = true;
  q.letters = "CRICSR";
  // The second entry renames the second visible column, b. The list may be shorter than the number
  // of columns.
  q.heads = {std::nullopt, std::string("Bedrag")};
  ds = analysis::RunQuery(c, q);
  EXPECT_EQ(ds.colcount, 6);
  EXPECT_EQ(ds.GetHead(2), "Bedrag");
  EXPECT_TRUE(ds.bRowtag);
  // The rows went into an empty table in the order x, y, so their rowids are 1 and 2, and ordering
  // by a keeps that order.
  EXPECT_EQ(std::vector<std::string>(ds.sRowtag.begin(), ds.sRowtag.end()), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(ds.GetCell(2, 1), "y");

  // Starting from a fresh query drops rowKey and heads; with rowKey still set, the single column
  // below would be taken as the key.
  q = {};
  q.sql = "SELECT a FROM T WHERE 0";
  q.letters = "C";
  ds = analysis::RunQuery(c, q);
  // A query without rows still describes its columns.
  EXPECT_EQ(ds.colcount, 1);
  EXPECT_EQ(ds.rowcount, 0);
}

TEST(AnalysisRunner, PeriodListOrdersByNumber) {
  TempDir dir;
  db::Connection c(dir / "t.sqlite");
  c.exec("CREATE TABLE Transactieregels (periodNumber TEXT)");
  c.exec("INSERT INTO Transactieregels VALUES ('10'), ('2'), ('1'), (NULL), ('2'), ('0')");
  // The double '2' appears once, NULL becomes an empty text in front, and 10 comes after 2, where
  // text order would put it before.
  EXPECT_EQ(analysis::PeriodList(c), (std::vector<std::string>{"", "0", "1", "2", "10"}));
}

TEST(AnalysisRunner, MainFilterOnLinesIsTheTextFilterUpdateLeaves) {
  using analysis::FilterForm;
  // No filter, companies alone, years alone, and both with several values; the quote in O'B must
  // be doubled inside the SQL text.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
      {{}, {}}, {{"A"}, {}}, {{}, {"2024"}}, {{"A", "O'B"}, {"2023", "2024"}}};
  for (const auto& [e, y] : cases) {
    LedgerFixture::SetFilter(e, y);
    // SetFilter leaves the ready-made filter texts in the shared state; MainFilter has to build
    // the same text for the table name Transactieregels, in the WHERE form as well as the AND
    // form.
    EXPECT_EQ(analysis::MainFilter("Transactieregels", FilterForm::Where), DeclaratiesADF::sMainFilter.get());
    EXPECT_EQ(analysis::MainFilter("Transactieregels", FilterForm::And), DeclaratiesADF::sMAINFilterAND.get());
  }
  LedgerFixture::SetFilter({"A"}, {"2024"});
  // The first argument is put before each column name, so an alias works as well as a table name.
  EXPECT_EQ(analysis::MainFilter("k", FilterForm::Where),
            " WHERE k.companyIdent IN ('A') AND k.fiscalYear IN ('2024')");
  LedgerFixture::SetFilter({}, {});
}

// Whether accounts span administrations: the same answer from the stored
// sums as from the lines, under every filter, and from the lines again once
// a change of them has emptied the sums.
TEST(AnalysisRunner, AccountsSpanAdministrationsFromTheSumsAsFromTheLines) {
  LedgerFixture f;
  db::Connection c(f.data(), db::OpenMode::ReadWrite);
  const struct {
    std::vector<std::string> entities, years;
    // B'2 alone still spans its two years, and 2024 alone its two companies. A1 with 2023 is a
    // single administration, and ZZ matches no lines, so neither spans.
    bool spans;
  } cases[] = {
      {{}, {}, true}, {{"B'2"}, {}, true}, {{}, {"2024"}, true}, {{"A1"}, {"2023"}, false}, {{"ZZ"}, {}, false},
  };
  // Asks the question once per case, in the order of cases, and clears the filter afterwards so
  // that the next stage starts from the same state.
  const auto answers = [&] {
    std::vector<bool> out;
    for (const auto& k : cases) {
      LedgerFixture::SetFilter(k.entities, k.years);
      out.push_back(analysis::AccountsSpanAdministrations(c));
    }
    LedgerFixture::SetFilter({}, {});
    return out;
  };
  std::vector<bool> want;
  for (const auto& k : cases) want.push_back(k.spans);
  // Makes sure the first pass really reads the lines; with sums already present both passes would
  // test the same path.
  ASSERT_FALSE(analysis::LineSumsCurrent(c));
  EXPECT_EQ(answers(), want) << "over the lines";
  // Besides the indexes this fills the line sums, as the next check confirms.
  analysis::CreateAnalysisIndexes(c);
  ASSERT_TRUE(analysis::LineSumsCurrent(c));
  EXPECT_EQ(answers(), want) << "over the sums";
  // One company's lines moved to the other: no account spans two companies
  // of 2023 any more, and the emptied sums are not read.
  c.exec("UPDATE Transactieregels SET companyIdent = 'A1' WHERE fiscalYear = '2023'");
  ASSERT_FALSE(analysis::LineSumsCurrent(c));
  LedgerFixture::SetFilter({}, {"2023"});
  EXPECT_FALSE(analysis::AccountsSpanAdministrations(c));
  LedgerFixture::SetFilter({}, {});
}

// The journal and relation overviews add up one code over every
// administration the filter keeps; the result says so exactly when a code
// has lines of more than one company or year there, counted here from the
// fixture's own lines.
TEST(AnalysisRunner, JournalAndRelationOverviewsSayWhenTheyAddUpAdministrations) {
  LedgerFixture f;
  // Works out the expected answer under the filter in force at the moment of the call, because
  // Passes reads that filter. It must therefore be called before the filter changes.
  const auto spans = [&](bool relation) {
    std::map<std::string, std::set<std::pair<std::string, std::string>>> seen;
    for (const auto& l : f.lines) {
      if (!f.Passes(l.company, l.year)) continue;
      // Lines without a relation do not count for relations, while lines without a journal count
      // together under the empty code.
      if (relation && !l.cust) continue;
      seen[relation ? *l.cust : l.jrn.value_or("")].insert({l.company, l.year});
    }
    for (const auto& [code, administrations] : seen)
      if (administrations.size() > 1) return true;
    return false;
  };
  const struct {
    std::int64_t number;
    bool relation;
    const char* note;
  } overviews[] = {{2, false, analysis::kMergedJournalsNote}, {3, true, analysis::kMergedRelationsNote}};
  const auto run = [&](const char* stage) {
    for (const auto& [entities, years] : kFilterCases) {
      LedgerFixture::SetFilter(entities, years);
      for (const auto& o : overviews) {
        // Cleared before each run; a note left by the previous overview would otherwise be found
        // again.
        DeclaratiesADF::sExtraInfo.set("");
        ADFanalyse a = f.Analyse();
        a.DSanalyse(o.number);
        const bool noted = DeclaratiesADF::sExtraInfo.get().find(o.note) != std::string::npos;
        EXPECT_EQ(noted, spans(o.relation)) << stage << " overview " << o.number << " filter "
                                            << entities.size() << "/" << years.size();
      }
    }
    LedgerFixture::SetFilter({}, {});
  };
  {
    // The connection lives in its own block, so it is closed before the analyses open the
    // database.
    db::Connection c(f.data(), db::OpenMode::ReadWrite);
    ASSERT_FALSE(analysis::LineSumsCurrent(c));
  }
  run("over the lines");
  // A fresh read shares its codes: with no filter at least one of them spans.
  EXPECT_TRUE(spans(false));
  // With both true, the run above had at least one filter case, the empty one, in which a note was
  // due.
  EXPECT_TRUE(spans(true));
  {
    db::Connection c(f.data(), db::OpenMode::ReadWrite);
    analysis::CreateAnalysisIndexes(c);
  }
  run("over the sums");
}
