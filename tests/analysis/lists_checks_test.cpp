/*
 * Checks analyses 14 to 20: relations, shared bank accounts, statistics per account, unbalanced
 * entries, possible duplicates and lines by search term. Tests on the fixture's ledger reckon the
 * expected rows again from its line records under the filters of kFilterCases. Others empty the
 * lines, store a few of their own and compare whole rows with rows written out by hand. Duplicates
 * and unbalanced entries are read both from stored results and over the lines, and after a change
 * of the lines the answer has to follow it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "analysis/analysis_indexes.h"
#include "analysis/numbered_analyses.h"
#include "core/module_state.h"
#include "core/text.h"
#include "database/table_sets.h"
#include "support/ledger_fixture.h"

using namespace sorvex;
using namespace sorvex::test;

TEST(ListsChecks, RelationListHasOneRowPerRelationCode) {
  LedgerFixture f;
  LedgerFixture::SetFilter({"B'2"}, {});  // not applied to the relation lists
  const Dataset ds = f.Analyse().DSanalyse(14);
  ASSERT_EQ(ds.sHead,
            (std::vector<std::string>{"custSupID", "custSupName", "custSupTp", "contact", "telephone", "fax", "eMail",
                                      "website", "commerceNr", "taxRegistrationCountry", "taxRegIdent",
                                      "relationshipID", "custSupGrpID", "bankAccNr", "custCreditLimit",
                                      "supplierLimit", "STREETstreetname", "STREETpostalCode", "STREETcity",
                                      "STREETcountry", "POSTALstreetname", "POSTALpostalCode", "POSTALcity",
                                      "POSTALcountry", "companyIdent", "fiscalYear"}));
  EXPECT_EQ(Letters(ds), "CSCSCCSSCSCCCCCCSCSCSCSCCC");
  // Keyed on the relation code so that the checks below do not depend on the order of the rows.
  std::map<std::string, std::map<std::string, std::string>> rows;
  for (auto& r : RowMaps(ds)) rows[r.at("custSupID")] = r;
  ASSERT_EQ(rows.size(), 3u);  // D001, C001 and the historical OLD1
  const auto& d = rows.at("D001");
  // A relation can have several bank accounts while the list has one row for it, so the test
  // accepts whichever of them is shown.
  EXPECT_TRUE((std::set<std::string>{"NL11", "", "NL33", "NL99"}).count(d.at("bankAccNr")));
  EXPECT_EQ(d.at("STREETstreetname"), "Dorpsstraat");
  EXPECT_EQ(d.at("STREETpostalCode"), "3511AA");
  EXPECT_EQ(d.at("POSTALstreetname"), "Postbus");
  EXPECT_EQ(d.at("POSTALcity"), "Utrecht");
  // C001 has a street address and no postal one: the missing address leaves its columns empty and
  // does not drop the row.
  EXPECT_EQ(rows.at("C001").at("STREETcity"), "Delft");
  EXPECT_EQ(rows.at("C001").at("POSTALcity"), "");
  // A relation without a bank account must still be listed.
  EXPECT_EQ(rows.at("OLD1").at("bankAccNr"), "");
}

TEST(ListsChecks, SharedBankAccountsAndTheirRelations) {
  LedgerFixture f;
  LedgerFixture::SetFilter({"A1"}, {"2023"});  // not applied
  Dataset ds = f.Analyse().DSanalyse(15);
  ASSERT_EQ(ds.sHead, (std::vector<std::string>{"bankAccNr", "Aantal"}));
  EXPECT_EQ(Letters(ds), "SI");
  std::map<std::string, std::string> shared;
  for (auto& r : RowMaps(ds)) shared[r.at("bankAccNr")] = r.at("Aantal");
  // NL11: two relations; NL44: one relation stored for two years.
  EXPECT_EQ(shared, (std::map<std::string, std::string>{{"NL11", "2"}, {"NL44", "2"}}));

  ADFanalyse a = f.Analyse();
  // Analysis 16 takes the account to look up from this field and names the relations that share
  // it.
  a.bankAccNr = "NL11";
  ds = a.DSanalyse(16);
  ASSERT_EQ(ds.sHead, (std::vector<std::string>{"bankAccNr", "custSupID", "custSupName"}));
  EXPECT_EQ(Letters(ds), "SCS");
  std::set<std::string> names;
  for (auto& r : RowMaps(ds)) names.insert(r.at("custSupID") + " " + r.at("custSupName"));
  EXPECT_EQ(names, (std::set<std::string>{"D001 Klant", "C001 Leverancier B"}));
}

TEST(ListsChecks, StatisticsPerCompanyAndAccount) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    const Dataset ds = f.Analyse().DSanalyse(17);
    ASSERT_EQ(ds.sHead, (std::vector<std::string>{"companyIdent", "accID", "accDesc", "LinesCount", "DebetCount",
                                                   "CreditCount", "MINamt", "MAXamt", "AVGamt", "custSupIDCount",
                                                   "vatIDCount"}));
    EXPECT_EQ(Letters(ds), "CCSIIIRRRII");
    // The extremes start far outside the range of the amounts, so the first amount replaces both.
    struct Stat {
      std::int64_t n = 0, dn = 0, cn = 0, cs = 0, vc = 0, sn = 0;
      double mn = 1e300, mx = -1e300, sum = 0;
    };
    std::map<std::string, Stat> expected;
    for (const auto& l : f.lines) {
      if (!l.acc || !f.ledger.count({*l.acc, l.company, l.year}) || !f.Passes(l.company, l.year)) continue;
      // The key has no year, so lines of one account in several years fall in one row of its
      // company.
      Stat& s = expected[l.company + "|" + *l.acc];
      s.dn += l.tp == "D";
      s.cn += l.tp == "C";
      // Neither a null nor an empty relation code counts.
      s.cs += l.cust && !l.cust->empty();
      s.vc += !l.vat.empty();
      // Stands after the counts of side, relation and VAT code, so a line without an amount adds
      // to those but not to LinesCount, the extremes or the average.
      if (!l.amnt) continue;
      ++s.n;
      // The sign is the reverse of Saldo elsewhere: a debit counts as negative and a credit as
      // positive.
      const double st = l.tp == "D" ? -*l.amnt : *l.amnt;
      s.mn = std::min(s.mn, st);
      s.mx = std::max(s.mx, st);
      s.sum += st;
      ++s.sn;
    }
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
    for (const auto& row : RowMaps(ds)) {
      const Stat& s = expected.at(row.at("companyIdent") + "|" + row.at("accID"));
      EXPECT_EQ(Num(row.at("LinesCount")), s.n);
      EXPECT_EQ(Num(row.at("DebetCount")), s.dn);
      EXPECT_EQ(Num(row.at("CreditCount")), s.cn);
      EXPECT_EQ(Num(row.at("custSupIDCount")), s.cs);
      EXPECT_EQ(Num(row.at("vatIDCount")), s.vc);
      EXPECT_NEAR(Num(row.at("MINamt")), s.mn, 1e-6);
      EXPECT_NEAR(Num(row.at("MAXamt")), s.mx, 1e-6);
      EXPECT_NEAR(Num(row.at("AVGamt")), s.sum / static_cast<double>(s.sn), 1e-6);
    }
  }
}

TEST(ListsChecks, UnbalancedEntriesRoundToCents) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    const Dataset ds = f.Analyse().DSanalyse(18);
    ASSERT_EQ(ds.sHead,
              (std::vector<std::string>{"companyIdent", "fiscalYear", "jrnID", "Trnr", "trDt", "Trdesc", "Saldo"}));
    EXPECT_EQ(Letters(ds), "CCCCDSR");
    std::map<std::string, double> sums;
    std::map<std::string, std::set<std::string>> dates;
    for (const auto& l : f.lines) {
      if (!f.Passes(l.company, l.year)) continue;
      // A null journal or entry number becomes empty text, as its cell reads in the result. Lines
      // without either thus form one entry for each company and year.
      const std::string key = l.company + "|" + l.year + "|" + l.jrn.value_or("") + "|" + l.trnr.value_or("");
      sums[key] += l.Signed();
      // The lines of an entry may differ in date while the row shows one, so a date of any of its
      // lines is accepted below.
      dates[key].insert(l.trDt);
    }
    std::map<std::string, double> expected;
    // An entry counts as unbalanced only if its sum in whole cents is not 0: 0.004 gives 0.4,
    // which rounds to 0 and drops out, while 0.01 gives 1 and stays.
    for (const auto& [k, s] : sums)
      if (std::round(s * 100) != 0) expected[k] = std::round(s * 100) / 100;
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
    for (const auto& row : RowMaps(ds)) {
      const std::string key =
          row.at("companyIdent") + "|" + row.at("fiscalYear") + "|" + row.at("jrnID") + "|" + row.at("Trnr");
      EXPECT_NEAR(Num(row.at("Saldo")), expected.at(key), 1e-9) << key;
      EXPECT_TRUE(dates.at(key).count(row.at("trDt")));
      EXPECT_NE(row.at("Trnr"), "U1");  // off by 0.004 only
    }
  }
}

TEST(ListsChecks, PossibleDuplicatesTellNullFromEmpty) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    const Dataset ds = f.Analyse().DSanalyse(19);
    ASSERT_EQ(ds.sHead, (std::vector<std::string>{"companyIdent", "fiscalYear", "jrnID", "JrnDesc", "trDt", "amnt",
                                                   "amntTp", "docRef", "custSupID", "aantal"}));
    EXPECT_EQ(Letters(ds), "CCCSDRCCCI");
    // The last two parts are optional, so a null document reference or relation makes another
    // group than an empty one.
    std::map<std::tuple<std::string, std::string, std::string, std::string, double, std::string, Opt, Opt>, int> groups;
    for (const auto& l : f.lines) {
      // Lines without a journal or an amount form no duplicates, and neither do those of journal
      // MEM.
      if (!f.Passes(l.company, l.year) || !l.jrn || *l.jrn == "MEM" || !l.amnt) continue;
      ++groups[{l.company, l.year, *l.jrn, l.trDt, *l.amnt, l.tp, l.docRef, l.cust}];
    }
    std::size_t expected = 0;
    // A group adds 1 however many lines it holds, since it gives a single row.
    for (const auto& [k, n] : groups) expected += n > 1;
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected));
    for (const auto& row : RowMaps(ds)) {
      EXPECT_EQ(row.at("docRef"), "DUP");
      EXPECT_EQ(row.at("aantal"), "2");
      EXPECT_EQ(row.at("JrnDesc"), "Kasboek");
    }
  }
}

TEST(ListsChecks, SearchTermLinesIgnoreCaseAndKeepToTheFilter) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    // The terms differ from each other in capitals and length, and a line may hold the term in
    // either of its two descriptions.
    for (const std::string term : {"huur", "HUUR EXTRA", "Memoriaal"}) {
      ADFanalyse a = f.Analyse();
      a.Zoekterm = term;
      const Dataset ds = a.DSanalyse(20);
      ASSERT_EQ(ds.sHead, (std::vector<std::string>{"jrnID", "periodNumber", "trDt", "Trnr", "accID", "accDesc",
                                                     "Debet", "Credit", "Saldo", "vatID", "Trdesc", "effDate",
                                                     "custSupID", "docRef", "desc", "sourceID", "userID",
                                                     "companyIdent", "fiscalYear"}));
      EXPECT_EQ(Letters(ds), "CCDCCSRRRCSDCCSCCCC");
      std::set<std::string> expected;
      for (const auto& l : f.lines)
        if (f.Passes(l.company, l.year) && (ContainsNoCase(l.trdesc, term) || ContainsNoCase(l.desc, term)))
          expected.insert(std::to_string(l.rowid));
      // Without a filter a term must find something, or comparing two empty sets would prove
      // nothing.
      if (e.empty() && y.empty()) EXPECT_FALSE(expected.empty());
      // The row tags show which lines were found; the count after it shows that none came twice.
      EXPECT_EQ(std::set<std::string>(ds.sRowtag.begin(), ds.sRowtag.end()), expected) << term;
      EXPECT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
    }
  }
  EXPECT_EQ(f.Analyse().DSanalyse(20).colcount, 0);  // no term
}

TEST(ListsChecks, StatisticsOfOneDebitAndOneCreditLine) {
  // A database of its own with two lines, so the figures can be checked by head.
  TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  {
    db::Connection c(file);
    c.exec("INSERT INTO Grootboek (accID, accDesc, companyIdent, fiscalYear) VALUES ('1', 'Kas', 'A', '2024')");
    c.exec("INSERT INTO Transactieregels (accID, amnt, amntTp, custSupID, vatID, companyIdent, fiscalYear) VALUES "
           "('1', 100, 'D', 'R1', NULL, 'A', '2024'), ('1', 40, 'C', '', 'V', 'A', '2024')");
  }
  ADFanalyse a;
  // This object does not come from the fixture, so the file has to be set by hand.
  a.fDatabase = file;
  const auto rows = RowMaps(a.DSanalyse(17));
  ASSERT_EQ(rows.size(), 1u);
  // The debit of 100 counts as -100 and the credit of 40 as 40, so the average is (-100 + 40) / 2
  // = -30.
  EXPECT_EQ(Num(rows[0].at("MINamt")), -100);
  EXPECT_EQ(Num(rows[0].at("MAXamt")), 40);
  EXPECT_EQ(Num(rows[0].at("AVGamt")), -30);
  // One line has an empty relation code and the other a NULL VAT code; neither is counted, which
  // leaves 1 for both.
  EXPECT_EQ(rows[0].at("custSupIDCount"), "1");
  EXPECT_EQ(rows[0].at("vatIDCount"), "1");
}

namespace {

// The groups of possible duplicates, read from the stored groups or grouped
// over the lines, each row as its cells.
std::vector<std::vector<std::string>> DuplicateRows(const LedgerFixture& f, bool stored) {
  db::Connection c(f.data(), db::OpenMode::ReadWrite);
  const analysis::StoredLineSums sums(stored && analysis::EnsureAnalysisIndexes(c));
  // The groups may still be current from an earlier run while the lines are asked for, so both
  // conditions are needed to tell which source is read.
  EXPECT_EQ(analysis::DuplicateGroupsCurrent(c) && analysis::UsingStoredLineSums(), stored);
  const ADFanalyse in = f.Analyse();
  analysis::Context cx{in, c, {}};
  // Must come before the query is built, or it would not follow the filter the test has just set.
  DeclaratiesADF::FilterUPDATE();
  const Dataset ds = analysis::RunQuery(c, *analysis::PossibleDuplicates(cx));
  EXPECT_EQ(Letters(ds), "CCCSDRCCCI");
  std::vector<std::vector<std::string>> rows;
  // The cells lie row after row in one list: with 10 columns, row 1 takes cells 10 up to and
  // including 19.
  for (std::int64_t r = 0; r < ds.rowcount; ++r)
    rows.emplace_back(ds.sData.begin() + r * ds.colcount, ds.sData.begin() + (r + 1) * ds.colcount);
  return rows;
}

// values holds one or more bracketed rows in the column order named below; a quote inside a text
// must already be doubled, as in 'B''2'.
void InsertLines(const LedgerFixture& f, const std::string& values) {
  db::Connection c(f.data(), db::OpenMode::ReadWrite);
  c.exec("INSERT INTO Transactieregels (companyIdent, fiscalYear, jrnID, trDt, amnt, amntTp, docRef, custSupID, "
         "Trdesc) VALUES " + values);
}

}  // namespace

TEST(ListsChecks, PossibleDuplicatesAreWholeRowsInJournalOrder) {
  LedgerFixture f;
  f.Open().exec("DELETE FROM Transactieregels");
  // The description differs between the lines of a group: it is no key.
  InsertLines(f,
              "('A1', '2023', 'VK', '2023-02-01', 100, 'D', 'F1', 'D001', 'a'), "
              "('A1', '2023', 'VK', '2023-02-01', 100, 'D', 'F1', 'D001', 'b'), "
              "('A1', '2023', 'KAS', '2023-02-01', 100, 'D', NULL, NULL, 'c'), "
              "('A1', '2023', 'KAS', '2023-02-01', 100, 'D', NULL, NULL, 'd'), "
              "('A1', '2023', 'KAS', '2023-02-01', 100, 'D', NULL, NULL, 'e'), "
              "('A1', '2023', 'KAS', '2023-02-01', 100, 'D', '', NULL, 'empty, not NULL'), "
              "('A1', '2023', 'KAS', '2023-02-01', 100, 'C', NULL, NULL, 'other side'), "
              "('B''2', '2024', 'KAS', '2024-05-05', 7.5, 'C', 'X', '', 'f'), "
              "('B''2', '2024', 'KAS', '2024-05-05', 7.5, 'C', 'X', '', 'g'), "
              "('A1', '2023', 'MEM', '2023-01-01', 1, 'D', 'M', 'M', 'journal missing'), "
              "('A1', '2023', 'MEM', '2023-01-01', 1, 'D', 'M', 'M', 'journal missing'), "
              "('A1', '2024', 'KAS', '2023-12-31', 1, 'D', 'Y', 'R', 'h'), "
              "('A1', '2024', 'KAS', '2023-12-31', 1, 'D', 'Y', 'R', 'i'), "
              "('B''2', '2023', 'KAS', '2023-02-01', 100, 'D', NULL, NULL, 'j'), "
              "('B''2', '2023', 'KAS', '2023-02-01', 100, 'D', NULL, NULL, 'k'), "
              "('B''2', '2023', 'KAS', '2023-02-02', 100, 'D', NULL, NULL, 'other date')");
  using Row = std::vector<std::string>;
  // The count of 3 comes from lines c, d and e. The line with an empty reference and the credit
  // line differ in one key and stay alone. NULL and empty both show as an empty cell, so the count
  // is what tells them apart.
  const Row kasA23 = {"A1", "2023", "KAS", "Kasboek", "2023-02-01", "100.0", "D", "", "", "3"};
  // The date lies in 2023 but the book year is 2024: the year comes from the line's own field and
  // not from its date.
  const Row kasA24 = {"A1", "2024", "KAS", "Kasboek", "2023-12-31", "1.0", "D", "Y", "R", "2"};
  // The same journal code has another description in this company, so the description is looked up
  // by company too.
  const Row kasB23 = {"B'2", "2023", "KAS", "Kasboek B", "2023-02-01", "100.0", "D", "", "", "2"};
  const Row kasB24 = {"B'2", "2024", "KAS", "Kasboek B", "2024-05-05", "7.5", "C", "X", "", "2"};
  const Row vkA23 = {"A1", "2023", "VK", "Verkoop", "2023-02-01", "100.0", "D", "F1", "D001", "2"};
  // The rows are compared in order: journal first, then company and year, which puts VK after the
  // KAS rows of both companies. The MEM pair is expected nowhere.
  const std::pair<FilterCase, std::vector<Row>> cases[] = {
      {{{}, {}}, {kasA23, kasA24, kasB23, kasB24, vkA23}},
      {{{"A1"}, {"2023"}}, {kasA23, vkA23}},
      {{{"B'2"}, {}}, {kasB23, kasB24}},
      {{{}, {"2024"}}, {kasA24, kasB24}},
  };
  for (const auto& [filter, expected] : cases) {
    LedgerFixture::SetFilter(filter.first, filter.second);
    for (bool stored : {true, false}) {
      SCOPED_TRACE(stored ? "stored" : "over the lines");
      EXPECT_EQ(DuplicateRows(f, stored), expected);
    }
  }
}

TEST(ListsChecks, PossibleDuplicatesAreNeverAnsweredFromStaleGroups) {
  LedgerFixture f;
  LedgerFixture::SetFilter({}, {});
  f.Open().exec("DELETE FROM Transactieregels");
  // Two lines that differ only in amount and description, so they are no duplicates until the
  // first change makes the amounts equal.
  InsertLines(f, "('A1', '2023', 'KAS', '2023-02-01', 5, 'D', 'F', 'R', 'a'), "
                 "('A1', '2023', 'KAS', '2023-02-01', 6, 'D', 'F', 'R', 'b')");
  // Gives amount and count of each group: two lines of 5 read "5.0x2 ".
  const auto groups = [&f] {
    std::string out;
    for (const auto& row : RowMaps(f.Analyse().DSanalyse(19))) out += row.at("amnt") + "x" + row.at("aantal") + " ";
    return out;
  };
  EXPECT_EQ(groups(), "");
  {
    db::Connection c(f.data(), db::OpenMode::ReadWrite);
    EXPECT_TRUE(analysis::DuplicateGroupsCurrent(c));  // none found is an answer too
  }
  struct Change {
    const char* sql;
    const char* expected;
  };
  // Each change starts from what the one before left. The copies with amount 7 make a second
  // group; giving the lines of 5 their own row id as relation breaks up the first; deleting the
  // last line breaks up the other. Three lines remain, 5, 5 and 7, so setting their relation and
  // date alike brings back one group of two, and rebuilding them with amount 9 gives one of three.
  const Change changes[] = {
      {"UPDATE Transactieregels SET amnt = 5", "5.0x2 "},
      {"INSERT INTO Transactieregels (companyIdent, fiscalYear, jrnID, trDt, amnt, amntTp, docRef, custSupID) "
       "SELECT companyIdent, fiscalYear, jrnID, trDt, 7, amntTp, docRef, custSupID FROM Transactieregels",
       "5.0x2 7.0x2 "},
      {"UPDATE Transactieregels SET custSupID = rowid WHERE amnt = 5", "7.0x2 "},
      {"DELETE FROM Transactieregels WHERE rowid = (SELECT MAX(rowid) FROM Transactieregels)", ""},
      {"UPDATE Transactieregels SET trDt = '2023-03-01', custSupID = 'R'", "5.0x2 "},
      // The lines built anew with their row ids, as the column fills do: no
      // trigger remains on the new table.
      {"CREATE TABLE NewTRAN AS SELECT * FROM Transactieregels WHERE 0; "
       "INSERT INTO NewTRAN (rowid, companyIdent, fiscalYear, jrnID, trDt, amnt, amntTp) "
       "SELECT rowid, companyIdent, fiscalYear, jrnID, trDt, 9, amntTp FROM Transactieregels; "
       "DROP TABLE Transactieregels; ALTER TABLE NewTRAN RENAME TO Transactieregels",
       "9.0x3 "},
  };
  for (const Change& ch : changes) {
    SCOPED_TRACE(ch.sql);
    {
      // Closed before groups() runs, so the analysis meets the change as one made by another
      // connection.
      db::Connection c(f.data(), db::OpenMode::ReadWrite);
      c.exec(ch.sql);
    }
    EXPECT_EQ(groups(), ch.expected);
  }
}

TEST(ListsChecks, UnbalancedEntriesAreWholeRowsFromTheStoredEntriesAndOverTheLines) {
  LedgerFixture f;
  f.Open().exec("DELETE FROM Transactieregels");
  // Entry 1 balances, 2 is off by 0.01 and 3 by 0.004; the last three have one side only. Entry
  // number 2 also occurs in another journal, company and year, and must not be added to the first.
  f.Open().exec(
      "INSERT INTO Transactieregels (companyIdent, fiscalYear, jrnID, Trnr, trDt, Trdesc, amnt, amntTp) VALUES "
      "('A1', '2023', 'M', '1', '2023-01-01', 'Een', 100, 'D'), ('A1', '2023', 'M', '1', '2023-01-01', 'Een', 100, 'C'), "
      "('A1', '2023', 'M', '2', '2023-02-02', 'Twee', 100, 'D'), "
      "('A1', '2023', 'M', '2', '2023-02-02', 'Twee', 99.99, 'C'), "
      "('A1', '2023', 'M', '3', '2023-03-03', 'Drie', 10, 'D'), ('A1', '2023', 'M', '3', '2023-03-03', 'Drie', 9.996, 'C'), "
      "('B''2', '2024', 'K', '2', '2024-01-01', 'Vijf', 5, 'D'), "
      "('A1', '2024', 'M', '10', '2024-03-03', 'Tien', 3, 'C'), "
      "('A1', '2023', NULL, NULL, '2023-05-05', 'Zonder', 1, 'D')");
  // Asks for the stored entries or for the lines, checks which of the two is in use, and gives
  // each row as its cells.
  const auto rows = [&f](bool stored) {
    db::Connection c(f.data(), db::OpenMode::ReadWrite);
    const analysis::StoredLineSums sums(stored && analysis::EnsureAnalysisIndexes(c));
    // Stored entries can be current and yet not in use, so both are tested; with stored false the
    // second condition makes this false.
    EXPECT_EQ(analysis::UnbalancedEntriesCurrent(c) && analysis::UsingStoredLineSums(), stored);
    const ADFanalyse in = f.Analyse();
    analysis::Context cx{in, c, {}};
    DeclaratiesADF::FilterUPDATE();
    const Dataset ds = analysis::RunQuery(c, *analysis::UnbalancedEntries(cx));
    EXPECT_EQ(Letters(ds), "CCCCDSR");
    std::vector<std::vector<std::string>> out;
    for (std::int64_t r = 0; r < ds.rowcount; ++r)
      out.emplace_back(ds.sData.begin() + r * ds.colcount, ds.sData.begin() + (r + 1) * ds.colcount);
    return out;
  };
  using Table = std::vector<std::vector<std::string>>;
  // The null journal and entry number read as empty cells and sort before the other entries.
  const std::vector<std::string> none = {"A1", "2023", "", "", "2023-05-05", "Zonder", "1.0"};
  // A single credit of 3 gives -3.0. Entry numbers are sorted as text, so "10" stands before "2".
  const std::vector<std::string> ten = {"A1", "2024", "M", "10", "2024-03-03", "Tien", "-3.0"};
  const std::vector<std::string> twoK = {"B'2", "2024", "K", "2", "2024-01-01", "Vijf", "5.0"};
  // 100 debit less 99.99 credit leaves one cent, the smallest difference that is still listed.
  const std::vector<std::string> twoM = {"A1", "2023", "M", "2", "2023-02-02", "Twee", "0.01"};
  // In the order of entry number, journal, company and year; off by less
  // than half a cent is balanced.
  const std::pair<FilterCase, Table> cases[] = {
      {{{}, {}}, {none, ten, twoK, twoM}},
      {{{"A1"}, {"2023"}}, {none, twoM}},
      {{{}, {"2024"}}, {ten, twoK}},
      {{{"B'2"}, {}}, {twoK}},
  };
  for (const auto& [filter, expected] : cases) {
    LedgerFixture::SetFilter(filter.first, filter.second);
    for (bool stored : {true, false}) {
      SCOPED_TRACE(stored ? "stored" : "over the lines");
      EXPECT_EQ(rows(stored), expected);
    }
  }
  LedgerFixture::SetFilter({}, {});
  struct Change {
    const char* sql;
    Table expected;
  };
  // The changes add up. Entry 2 of A1 is balanced by setting both lines to 100, Tien changes sign,
  // and Tien and Zonder go. A credit of 5 then balances the entry in journal K, so nothing is
  // left. Moving one line of entry 1 to number 4 makes two entries of 100 and -100.
  const Change changes[] = {
      {"UPDATE Transactieregels SET amnt = 100 WHERE Trdesc = 'Twee'", {none, ten, twoK}},
      {"UPDATE Transactieregels SET amntTp = 'D' WHERE Trdesc = 'Tien'", {none, {"A1", "2024", "M", "10", "2024-03-03", "Tien", "3.0"}, twoK}},
      {"DELETE FROM Transactieregels WHERE Trdesc IN ('Tien', 'Zonder')", {twoK}},
      {"INSERT INTO Transactieregels (companyIdent, fiscalYear, jrnID, Trnr, amnt, amntTp) "
       "VALUES ('B''2', '2024', 'K', '2', 5, 'C')",
       {}},
      {"UPDATE Transactieregels SET Trnr = '4' WHERE Trdesc = 'Een' AND amntTp = 'C'",
       {{"A1", "2023", "M", "1", "2023-01-01", "Een", "100.0"}, {"A1", "2023", "M", "4", "2023-01-01", "Een", "-100.0"}}},
  };
  for (const Change& ch : changes) {
    SCOPED_TRACE(ch.sql);
    f.Open().exec(ch.sql);
    // Read with the stored entries on: they were filled before the change, so a right answer shows
    // they were not reused as they stood.
    EXPECT_EQ(rows(true), ch.expected);
  }
}
