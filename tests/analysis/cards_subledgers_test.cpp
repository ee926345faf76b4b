/*
 * Recomputes from the fixture's own lines what the ledger cards, the cash and bank course and the
 * subledger analyses should show, and compares that with the tables DSanalyse returns. The main
 * filter is shared state that both the analysis and the fixture's Passes read, so a case sets it
 * first and then derives the expected result under the same filter. An administration is one
 * company in one year, and the expected sums are kept per administration or per relation. The
 * subledger choice and the notes to the user travel through DeclaratiesADF, which the tests fill
 * or clear before a call and read after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "analysis/analysis_runner.h"
#include "core/module_state.h"
#include "support/ledger_fixture.h"

using namespace sorvex::test;

TEST(CardsSubledgers, LedgerCardsOfSeveralAccounts) {
  LedgerFixture f;
  struct Case {
    std::string list;
    std::set<std::string> accounts;
  };
  // Accounts are separated by a bar. An empty list and an unknown account give no rows, and a bar
  // at the end adds no account.
  for (const Case& k : {Case{"1000|1300", {"1000", "1300"}}, Case{"4000", {"4000"}}, Case{"", {}},
                        Case{"1000|", {"1000"}}, Case{"7777", {}}}) {
    for (const auto& [e, y] : kFilterCases) {
      LedgerFixture::SetFilter(e, y);
      ADFanalyse a = f.Analyse();
      a.accID = k.list;
      const Dataset ds = a.DSanalyse(25);
      // A fatal check, because the rows below are looked up by these heads.
      ASSERT_EQ(ds.sHead, (std::vector<std::string>{"accID", "accDesc", "jrnID", "periodNumber", "trDt", "Trnr",
                                                     "Debet", "Credit", "Saldo", "vatID", "Trdesc", "effDate",
                                                     "custSupID", "docRef", "desc", "sourceID", "userID",
                                                     "companyIdent", "fiscalYear"}));
      // One letter per head in the same order: the fifth, D, belongs to trDt, and the three R's to
      // Debet, Credit and Saldo.
      EXPECT_EQ(Letters(ds), "CCCCDCRRRCSDCCSCCCC");
      std::set<std::string> expected;
      // A line counts when its account is asked for, exists in the ledger of the line's own
      // company and year, and passes the filter. Having the account in another administration is
      // not enough.
      for (const auto& l : f.lines)
        if (l.acc && k.accounts.count(*l.acc) && f.ledger.count({*l.acc, l.company, l.year}) &&
            f.Passes(l.company, l.year))
          expected.insert(std::to_string(l.rowid));
      // The row tags are the rowids of the transaction lines, which ties each row to its source.
      // They are compared as sets, so the order of the rows plays no part.
      EXPECT_EQ(std::set<std::string>(ds.sRowtag.begin(), ds.sRowtag.end()), expected) << k.list;
      // The description must come from the account of the row's own company and year; a join on
      // the account number alone could take it from another administration.
      for (const auto& row : RowMaps(ds))
        EXPECT_EQ(row.at("accDesc"), f.ledgerDesc.at({row.at("accID"), row.at("companyIdent"), row.at("fiscalYear")}));
    }
  }
}

namespace {

// The course's rows by administration: with one administration under the
// filter the rows are the accounts alone, with more each row names its
// company and year. `upTo` turns a period into the order it is summed by.
struct CourseRowsSeen {
  // Keyed by account, company and year; the value maps a column head to its cell.
  std::map<std::tuple<std::string, std::string, std::string>, std::map<std::string, std::string>> rows;
};

CourseRowsSeen CourseRowsByAdministration(const Dataset& ds, const LedgerFixture& f) {
  CourseRowsSeen out;
  // SearchCol counts from 1, so a position above 0 means the column is there.
  const bool named = ds.SearchCol("companyIdent") > 0;
  std::set<std::pair<std::string, std::string>> kept;
  // Collects the administrations that have lines under the filter. A table without company and
  // year columns takes its administration from here, so at least one line must pass when such a
  // table has rows.
  for (const auto& l : f.lines)
    if (f.Passes(l.company, l.year)) kept.insert({l.company, l.year});
  for (const auto& row : RowMaps(ds)) {
    std::pair<std::string, std::string> adm = named ? std::pair(row.at("companyIdent"), row.at("fiscalYear"))
                                                    : *kept.begin();
    out.rows[{row.at("accID"), adm.first, adm.second}] = row;
  }
  return out;
}

// Every period column of every row against the lines of its own account
// and administration up to that period, and every row the lines ask for.
void ExpectCourse(const Dataset& ds, const LedgerFixture& f, const std::string& account,
                  const std::function<int(const std::string& period)>& periodOrder,
                  const std::function<int(const std::string& head)>& headOrder) {
  // The administrations in which the account has both a ledger entry and lines under the filter;
  // each of them must give one row.
  std::set<std::pair<std::string, std::string>> administrations;
  for (const auto& l : f.lines)
    if (l.acc == account && f.ledger.count({account, l.company, l.year}) && f.Passes(l.company, l.year))
      administrations.insert({l.company, l.year});
  const CourseRowsSeen seen = CourseRowsByAdministration(ds, f);
  // Stops before the lookups by key below, which throw on a missing row. A fatal check in a helper
  // leaves the helper, not the calling test.
  ASSERT_EQ(seen.rows.size(), administrations.size());
  EXPECT_EQ(ds.SearchCol("companyIdent") > 0, administrations.size() > 1);
  for (const auto& [company, year] : administrations) {
    const auto& row = seen.rows.at({account, company, year});
    // The first two columns are the account and its description; company and year are skipped by
    // name, and what remains are period columns.
    for (std::size_t c = 2; c < ds.sHead.size(); ++c) {
      if (ds.sHead[c] == "companyIdent" || ds.sHead[c] == "fiscalYear") continue;
      // Column heads and line periods must be mapped to one scale by the two functions passed in,
      // since they are compared directly below.
      const int upTo = headOrder(ds.sHead[c]);
      double expected = 0;
      // The saldo is cumulative: a column of order 3 takes the signed amounts of the lines with
      // order 3 and lower, so an opening in period 0 counts in each later column too.
      for (const auto& l : f.lines)
        if (l.acc == account && l.company == company && l.year == year && periodOrder(l.period) <= upTo)
          expected += l.Signed();
      EXPECT_NEAR(Num(row.at(ds.sHead[c])), expected, 1e-6) << company << " " << year << " " << ds.sHead[c];
    }
  }
}

}  // namespace

TEST(CardsSubledgers, CashAndBankCourseAreCumulativePerPeriod) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    // 30 is the cash course, checked on account 1000, and 31 the bank course, checked on account
    // 1100.
    for (std::int64_t n : {30, 31}) {
      DeclaratiesADF::sExtraInfo.set("");
      const Dataset ds = f.Analyse().DSanalyse(n);
      // The fixture has ledger accounts without a code in leadReference, so the warning is
      // expected in both courses and under each filter.
      EXPECT_EQ(DeclaratiesADF::sExtraInfo.get(),
                "Er zijn grootboekrekeningen zonder RGS-code! De uitkomst kan dus onbetrouwbaar zijn!");
      // The periods of the administrations the filter keeps, and no others.
      std::set<std::string> periods;
      std::set<std::pair<std::string, std::string>> administrations;
      for (const auto& l : f.lines)
        if (f.Passes(l.company, l.year)) {
          periods.insert(l.period);
          administrations.insert({l.company, l.year});
        }
      // Company and year columns are added at the end once the filter keeps more than one
      // administration.
      const std::size_t named = administrations.size() > 1 ? 2 : 0;
      // With four periods and two administrations, for example, this asks for 4 + 2 + 2 = 8
      // columns.
      ASSERT_EQ(ds.colcount, static_cast<std::int64_t>(periods.size() + 2 + named));
      EXPECT_EQ(Letters(ds), "CS" + std::string(periods.size(), 'R') + std::string(named, 'C'));
      EXPECT_EQ(ds.sHead[0], "accID");
      EXPECT_EQ(ds.sHead[1], "accDesc");
      EXPECT_EQ(ds.sHead[2], "P0");
      // The head is the period with a P before it, so "P10" gives 10 and compares as a number with
      // the line's period "10".
      ExpectCourse(ds, f, n == 30 ? "1000" : "1100", [](const std::string& p) { return std::stoi(p); },
                   [](const std::string& h) { return std::stoi(h.substr(1)); });
    }
  }
  LedgerFixture::SetFilter({}, {});
}

// Periods written as year and month ("23-01", as French files give them)
// count by their month: each month's column holds the saldo up to it, not
// the year's closing saldo in every column.
TEST(CardsSubledgers, CourseReadsYearMonthPeriodsByTheirMonth) {
  LedgerFixture f;
  LedgerFixture::SetFilter({}, {});
  {
    auto c = f.Open();
    // Changes the database alone: period 1 becomes '23-01' there, while the fixture's lines in
    // memory keep the plain month that the expected sums are built from.
    c.exec("UPDATE Transactieregels SET periodNumber = '23-' || printf('%02d', CAST(periodNumber AS INTEGER))");
  }
  std::set<int> months;
  for (const auto& l : f.lines) months.insert(std::stoi(l.period));
  ASSERT_GT(months.size(), 2u);
  for (std::int64_t n : {30, 31}) {
    const Dataset ds = f.Analyse().DSanalyse(n);
    // The four extra columns are account, description, company and year; the last two are there
    // because no filter is set.
    ASSERT_EQ(ds.colcount, static_cast<std::int64_t>(months.size() + 4));
    std::set<std::string> values;
    // Written as c + 2 below the size, as subtracting from an unsigned size could wrap around. It
    // leaves out the company and year columns at the end.
    for (std::size_t c = 2; c + 2 < ds.sHead.size(); ++c) ASSERT_EQ(ds.sHead[c].substr(0, 4), "P23-");
    // "P23-07" from its fifth character on is "07", which reads as 7, the same scale as the months
    // in the lines.
    ExpectCourse(ds, f, n == 30 ? "1000" : "1100", [](const std::string& p) { return std::stoi(p); },
                 [](const std::string& h) { return std::stoi(h.substr(4)); });
    for (const auto& row : RowMaps(ds)) values.insert(row.at(ds.sHead[2])), values.insert(row.at(ds.sHead[8]));
    EXPECT_GT(values.size(), 1u) << "every month the same saldo";
  }
}

// A year from July to June: "24-01" follows "23-12" and holds the saldo of
// the months of 2023 as well.
TEST(CardsSubledgers, CourseOfAYearAcrossTwoCalendarYearsKeepsItsOrder) {
  LedgerFixture f;
  LedgerFixture::SetFilter({}, {});
  // Gives year and month as one number: July becomes 2307, December 2312 and January 2401, so
  // January sorts after December.
  const auto key = [](int month) { return (month >= 7 ? 2300 : 2400) + month; };
  {
    auto c = f.Open();
    c.exec("UPDATE Transactieregels SET periodNumber = CASE WHEN CAST(periodNumber AS INTEGER) >= 7 THEN '23-' ELSE "
           "'24-' END || printf('%02d', CAST(periodNumber AS INTEGER))");
  }
  for (std::int64_t n : {30, 31}) {
    const Dataset ds = f.Analyse().DSanalyse(n);
    // Brings a head to the same scale as key: "P24-01" gives 24 * 100 + 1 = 2401.
    const auto headOrder = [](const std::string& h) { return std::stoi(h.substr(1, 2)) * 100 + std::stoi(h.substr(4)); };
    int before = 0;
    for (std::size_t c = 2; c + 2 < ds.sHead.size(); ++c) {
      // Strictly rising, so a period that appears twice fails as well as one out of order.
      ASSERT_GT(headOrder(ds.sHead[c]), before) << "columns in the year's order";
      before = headOrder(ds.sHead[c]);
    }
    // The lines in memory still hold the bare month, so key adds the year that the update gave it
    // in the database.
    ExpectCourse(ds, f, n == 30 ? "1000" : "1100", [&](const std::string& p) { return key(std::stoi(p)); },
                 headOrder);
  }
}

TEST(CardsSubledgers, CourseWithCompleteCodesLeavesTheBannerAlone) {
  LedgerFixture f;
  {
    auto c = f.Open();
    // With the missing codes filled in, there is no reason left for the warning about accounts
    // without a code.
    c.exec("UPDATE Grootboek SET leadReference = 'WOvb' WHERE leadReference IS NULL OR leadReference = ''");
    // Moves the bank accounts to a cash code, which leaves the bank course without accounts and
    // gives the cash course one more.
    c.exec("UPDATE Grootboek SET leadReference = 'BLimKasKas' WHERE leadReference LIKE 'BLimBan%'");
  }
  // A text from before the call; it must survive, so the analysis may not clear the banner when it
  // has nothing to warn about.
  DeclaratiesADF::sExtraInfo.set("eerder");
  const Dataset bank = f.Analyse().DSanalyse(31);
  EXPECT_EQ(DeclaratiesADF::sExtraInfo.get(), "eerder");
  EXPECT_GT(bank.colcount, 2);  // heads, no rows: no account under "BLimBan"
  EXPECT_EQ(bank.rowcount, 0);
  // 1000 and 1100 are cash now, in each of the four administrations.
  EXPECT_EQ(RowMaps(f.Analyse().DSanalyse(30)).size(), 8u);
}

TEST(CardsSubledgers, SubledgerSaldoAndLinesByChoice) {
  LedgerFixture f;
  struct Case {
    std::string share;
    std::string type;
    std::set<std::string> journals;  // "-" stands for NULL
  };
  // The part before the bar picks the kind and the part after it the journals: BB keeps the
  // opening journal *BB*, year keeps the rest. An unknown word, or no bar, gives the same as all.
  const std::vector<Case> cases = {
      {"CU|all", "CU", {"*BB*", "VK", "BNK", "-"}}, {"CU|BB", "CU", {"*BB*"}},    {"CU|year", "CU", {"VK", "BNK", "-"}},
      {"SU|other", "SU", {"*BB*", "IK"}},           {"SU", "SU", {"*BB*", "IK"}},
  };
  // The subledger lines of the fixture, per company and year.
  struct Sub {
    std::string type, cust, jrn, tp;
    double amount;
  };
  // The amount of the first sale depends on the company index, 200 or 201, so lines taken from the
  // wrong company change the sums.
  auto subLines = [](int ci) {
    return std::vector<Sub>{{"CU", "D001", "*BB*", "D", 100}, {"CU", "D001", "VK", "D", 200.0 + ci},
                            {"CU", "D001", "BNK", "C", 150},  {"CU", "D001", "-", "C", 10},
                            {"CU", "ZZZ", "VK", "D", 999},    {"SU", "C001", "*BB*", "C", 80},
                            {"SU", "C001", "IK", "C", 120}};
  };
  // First one currency; then the second company books in another: a
  // relation of both companies shows no sums of the two.
  for (const bool twoCurrencies : {false, true}) {
    // The currencies stay in the database from here on, so the pass with one currency has to come
    // first.
    if (twoCurrencies) {
      auto c = f.Open();
      c.exec(
          "INSERT INTO Algemeen (companyIdent, fiscalYear, curCode) VALUES ('A1', '2023', 'EUR'), "
          "('A1', '2024', 'EUR'), ('B''2', '2023', 'NOK'), ('B''2', '2024', 'NOK')");
    }
    for (const auto& [e, y] : kFilterCases) {
      LedgerFixture::SetFilter(e, y);
      for (const Case& k : cases) {
        SCOPED_TRACE(k.share + (twoCurrencies ? " two currencies" : ""));
        DeclaratiesADF::sSHARE.set(k.share);
        // Emptied so that the check after analysis 50 proves the call itself stored the choice
        // there.
        DeclaratiesADF::sVALUE = std::string();
        DeclaratiesADF::sExtraInfo.set("");
        std::map<std::string, std::array<double, 4>> expected;  // lines, debit, credit, saldo
        std::map<std::string, std::set<std::pair<std::string, std::string>>> administrationsOf;
        std::size_t lineCount = 0;
        for (std::size_t ci = 0; ci < 2; ++ci)
          for (const auto& year : LedgerFixture::kYears) {
            if (!f.Passes(LedgerFixture::kCompanies[ci], year)) continue;
            for (const Sub& s : subLines(static_cast<int>(ci))) {
              // Lines of ZZZ are left out of the expected sums and of the line count, so neither
              // analysis may show them.
              if (s.type != k.type || s.cust == "ZZZ" || !k.journals.count(s.jrn)) continue;
              // For "CU|all" and only company A1 in 2023, D001 has debits 100 + 200 and credits
              // 150 + 10: 4 lines, 300, 160 and a saldo of 140.
              auto& t = expected[s.cust];
              administrationsOf[s.cust].insert({LedgerFixture::kCompanies[ci], year});
              t[0] += 1;
              t[1] += s.tp == "D" ? s.amount : 0;
              t[2] += s.tp == "C" ? s.amount : 0;
              t[3] += s.tp == "D" ? s.amount : -s.amount;
              ++lineCount;
            }
          }
        const Dataset saldo = f.Analyse().DSanalyse(50);
        EXPECT_EQ(DeclaratiesADF::sVALUE.get(), k.share);
        ASSERT_EQ(saldo.sHead, (std::vector<std::string>{"custSupID", "custSupName", "custSupTp", "LinesCount", "Debet",
                                                         "Credit", "Saldo"}));
        EXPECT_EQ(Letters(saldo), "CSCIRRR");
        ASSERT_EQ(saldo.rowcount, static_cast<std::int64_t>(expected.size()));
        bool several = false, mixed = false;
        for (const auto& row : RowMaps(saldo)) {
          const auto& t = expected.at(row.at("custSupID"));
          std::set<std::string> companies;
          for (const auto& adm : administrationsOf.at(row.at("custSupID"))) companies.insert(adm.first);
          // Two years of one company already count as several administrations, whereas mixed
          // currencies need two companies.
          several = several || administrationsOf.at(row.at("custSupID")).size() > 1;
          EXPECT_EQ(Num(row.at("LinesCount")), t[0]);
          // Amounts in EUR and NOK cannot be added, so the three sums must be blank; the number of
          // lines was still checked just above.
          if (twoCurrencies && companies.size() > 1) {
            mixed = true;
            // The joined text is empty only when each of the three cells is.
            EXPECT_EQ(row.at("Debet") + row.at("Credit") + row.at("Saldo"), "") << row.at("custSupID");
            continue;
          }
          EXPECT_NEAR(Num(row.at("Debet")), t[1], 1e-9);
          EXPECT_NEAR(Num(row.at("Credit")), t[2], 1e-9);
          EXPECT_NEAR(Num(row.at("Saldo")), t[3], 1e-9);
        }
        const std::string note = DeclaratiesADF::sExtraInfo.get();
        EXPECT_EQ(note.find(sorvex::analysis::kMergedRelationsNote) != std::string::npos, several) << note;
        EXPECT_EQ(note.find("(EUR, NOK)") != std::string::npos, mixed) << note;
        // Without a filter D001 and C001 both occur in the two companies, so the mixed branch must
        // have been taken; otherwise the checks in it would never run.
        if (twoCurrencies && e.empty() && y.empty()) EXPECT_TRUE(mixed);

        const Dataset lines = f.Analyse().DSanalyse(51);
        ASSERT_EQ(lines.colcount, 32);
        EXPECT_EQ(Letters(lines), "CCSCCCDDRRRCCCCSCCCCCCCCCCCCCCCC");
        EXPECT_EQ(lines.GetHead(3), "custSupName");
        EXPECT_EQ(lines.GetHead(11), "Saldo");
        EXPECT_EQ(lines.GetHead(32), "fiscalYear");
        // Analysis 51 lists the lines that 50 adds up, so its row count is the total of the lines
        // counted above.
        EXPECT_EQ(lines.rowcount, static_cast<std::int64_t>(lineCount));
        ADFanalyse one = f.Analyse();
        one.custSupID = "C001";
        // C001 is the one supplier in the expected lines, so choosing it keeps them all for SU and
        // none for CU.
        EXPECT_EQ(one.DSanalyse(51).rowcount, static_cast<std::int64_t>(k.type == "SU" ? lineCount : 0));
      }
    }
  }
  LedgerFixture::SetFilter({}, {});
}

TEST(CardsSubledgers, SubledgerSummaryUnderTheFilter) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    const Dataset ds = f.Analyse().DSanalyse(52);
    ASSERT_EQ(ds.sHead, (std::vector<std::string>{"sbType", "sbSoort", "sbDesc", "linesCount", "totalDebit",
                                                  "totalCredit", "Saldo", "companyIdent", "fiscalYear"}));
    EXPECT_EQ(Letters(ds), "CCSIRRRCC");
    std::size_t expected = 0;
    // Two rows for each administration the filter keeps, so eight when all four pass.
    for (const auto& co : LedgerFixture::kCompanies)
      for (const auto& year : LedgerFixture::kYears) expected += f.Passes(co, year) ? 2 : 0;
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected));
    for (const auto& row : RowMaps(ds)) {
      EXPECT_TRUE(f.Passes(row.at("companyIdent"), row.at("fiscalYear")));
      EXPECT_NEAR(Num(row.at("Saldo")), Num(row.at("totalDebit")) - Num(row.at("totalCredit")), 1e-9);
    }
  }
}
