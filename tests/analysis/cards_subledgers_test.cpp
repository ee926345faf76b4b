#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/module_state.h"
#include "support/ledger_fixture.h"

using namespace sorvex::test;

TEST(CardsSubledgers, LedgerCardsOfSeveralAccounts) {
  LedgerFixture f;
  struct Case {
    std::string list;
    std::set<std::string> accounts;
  };
  for (const Case& k : {Case{"1000|1300", {"1000", "1300"}}, Case{"4000", {"4000"}}, Case{"", {}},
                        Case{"1000|", {"1000"}}, Case{"7777", {}}}) {
    for (const auto& [e, y] : kFilterCases) {
      LedgerFixture::SetFilter(e, y);
      ADFanalyse a = f.Analyse();
      a.accID = k.list;
      const Dataset ds = a.DSanalyse(25);
      ASSERT_EQ(ds.sHead, (std::vector<std::string>{"accID", "accDesc", "jrnID", "periodNumber", "trDt", "Trnr",
                                                     "Debet", "Credit", "Saldo", "vatID", "Trdesc", "effDate",
                                                     "custSupID", "docRef", "desc", "sourceID", "userID",
                                                     "companyIdent", "fiscalYear"}));
      EXPECT_EQ(Letters(ds), "CCCCDCRRRCSDCCSCCCC");
      std::set<std::string> expected;
      for (const auto& l : f.lines)
        if (l.acc && k.accounts.count(*l.acc) && f.ledger.count({*l.acc, l.company, l.year}) &&
            f.Passes(l.company, l.year))
          expected.insert(std::to_string(l.rowid));
      EXPECT_EQ(std::set<std::string>(ds.sRowtag.begin(), ds.sRowtag.end()), expected) << k.list;
      for (const auto& row : RowMaps(ds))
        EXPECT_EQ(row.at("accDesc"), f.ledgerDesc.at({row.at("accID"), row.at("companyIdent"), row.at("fiscalYear")}));
    }
  }
}

TEST(CardsSubledgers, CashAndBankCourseAreCumulativePerPeriod) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    for (std::int64_t n : {30, 31}) {
      DeclaratiesADF::sExtraInfo.set("");
      const Dataset ds = f.Analyse().DSanalyse(n);
      EXPECT_EQ(DeclaratiesADF::sExtraInfo.get(),
                "Er zijn grootboekrekeningen zonder RGS-code! De uitkomst kan dus onbetrouwbaar zijn!");
      std::set<std::string> periods;
      for (const auto& l : f.lines) periods.insert(l.period);
      ASSERT_EQ(ds.colcount, static_cast<std::int64_t>(periods.size() + 2));
      EXPECT_EQ(Letters(ds), "CS" + std::string(periods.size(), 'R'));
      EXPECT_EQ(ds.sHead[0], "accID");
      EXPECT_EQ(ds.sHead[1], "accDesc");
      EXPECT_EQ(ds.sHead[2], "P0");
      const std::string account = n == 30 ? "1000" : "1100";
      const auto rows = RowMaps(ds);
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0].at("accID"), account);
      for (std::size_t c = 2; c < ds.sHead.size(); ++c) {
        const int upTo = std::stoi(ds.sHead[c].substr(1));
        double expected = 0;
        for (const auto& l : f.lines)
          if (l.acc == account && f.ledger.count({account, l.company, l.year}) && f.Passes(l.company, l.year) &&
              std::stoi(l.period) <= upTo)
            expected += l.Signed();
        EXPECT_NEAR(Num(rows[0].at(ds.sHead[c])), expected, 1e-6) << ds.sHead[c];
      }
    }
  }
}

// Periods written as year and month ("23-01", as French files give them)
// count by their month: each month's column holds the saldo up to it, not
// the year's closing saldo in every column.
TEST(CardsSubledgers, CourseReadsYearMonthPeriodsByTheirMonth) {
  LedgerFixture f;
  {
    auto c = f.Open();
    c.exec("UPDATE Transactieregels SET periodNumber = '23-' || printf('%02d', CAST(periodNumber AS INTEGER))");
  }
  std::set<int> months;
  for (const auto& l : f.lines) months.insert(std::stoi(l.period));
  ASSERT_GT(months.size(), 2u);
  for (std::int64_t n : {30, 31}) {
    const Dataset ds = f.Analyse().DSanalyse(n);
    ASSERT_EQ(ds.colcount, static_cast<std::int64_t>(months.size() + 2));
    const std::string account = n == 30 ? "1000" : "1100";
    const auto rows = RowMaps(ds);
    ASSERT_EQ(rows.size(), 1u);
    std::set<double> seen;
    for (std::size_t c = 2; c < ds.sHead.size(); ++c) {
      ASSERT_EQ(ds.sHead[c].substr(0, 4), "P23-");
      const int upTo = std::stoi(ds.sHead[c].substr(4));
      double expected = 0;
      for (const auto& l : f.lines)
        if (l.acc == account && f.ledger.count({account, l.company, l.year}) && std::stoi(l.period) <= upTo)
          expected += l.Signed();
      EXPECT_NEAR(Num(rows[0].at(ds.sHead[c])), expected, 1e-6) << ds.sHead[c];
      seen.insert(expected);
    }
    EXPECT_GT(seen.size(), 1u) << "every month the same saldo";
  }
}

// A year from July to June: "24-01" follows "23-12" and holds the saldo of
// the months of 2023 as well.
TEST(CardsSubledgers, CourseOfAYearAcrossTwoCalendarYearsKeepsItsOrder) {
  LedgerFixture f;
  const auto key = [](int month) { return (month >= 7 ? 2300 : 2400) + month; };
  {
    auto c = f.Open();
    c.exec("UPDATE Transactieregels SET periodNumber = CASE WHEN CAST(periodNumber AS INTEGER) >= 7 THEN '23-' ELSE "
           "'24-' END || printf('%02d', CAST(periodNumber AS INTEGER))");
  }
  for (std::int64_t n : {30, 31}) {
    const Dataset ds = f.Analyse().DSanalyse(n);
    const std::string account = n == 30 ? "1000" : "1100";
    const auto rows = RowMaps(ds);
    ASSERT_EQ(rows.size(), 1u);
    int before = 0;
    for (std::size_t c = 2; c < ds.sHead.size(); ++c) {
      const int upTo = std::stoi(ds.sHead[c].substr(1, 2)) * 100 + std::stoi(ds.sHead[c].substr(4));
      ASSERT_GT(upTo, before) << "columns in the year's order";
      before = upTo;
      double expected = 0;
      for (const auto& l : f.lines)
        if (l.acc == account && f.ledger.count({account, l.company, l.year}) && key(std::stoi(l.period)) <= upTo)
          expected += l.Signed();
      EXPECT_NEAR(Num(rows[0].at(ds.sHead[c])), expected, 1e-6) << ds.sHead[c];
    }
  }
}

TEST(CardsSubledgers, CourseWithCompleteCodesLeavesTheBannerAlone) {
  LedgerFixture f;
  {
    auto c = f.Open();
    c.exec("UPDATE Grootboek SET leadReference = 'WOvb' WHERE leadReference IS NULL OR leadReference = ''");
    c.exec("UPDATE Grootboek SET leadReference = 'BLimKasKas' WHERE leadReference LIKE 'BLimBan%'");
  }
  DeclaratiesADF::sExtraInfo.set("eerder");
  const Dataset bank = f.Analyse().DSanalyse(31);
  EXPECT_EQ(DeclaratiesADF::sExtraInfo.get(), "eerder");
  EXPECT_GT(bank.colcount, 2);  // heads, no rows: no account under "BLimBan"
  EXPECT_EQ(bank.rowcount, 0);
  EXPECT_EQ(RowMaps(f.Analyse().DSanalyse(30)).size(), 2u);  // 1000 and 1100 are cash now
}

TEST(CardsSubledgers, SubledgerSaldoAndLinesByChoice) {
  LedgerFixture f;
  struct Case {
    std::string share;
    std::string type;
    std::set<std::string> journals;  // "-" stands for NULL
  };
  const std::vector<Case> cases = {
      {"CU|all", "CU", {"*BB*", "VK", "BNK", "-"}},
      {"CU|BB", "CU", {"*BB*"}},
      {"CU|year", "CU", {"VK", "BNK", "-"}},
      {"SU|other", "SU", {"*BB*", "IK"}},
      {"SU", "SU", {"*BB*", "IK"}},
  };
  // The subledger lines of the fixture, per company and year.
  struct Sub {
    std::string type, cust, jrn, tp;
    double amount;
  };
  auto subLines = [](int ci) {
    return std::vector<Sub>{{"CU", "D001", "*BB*", "D", 100},      {"CU", "D001", "VK", "D", 200.0 + ci},
                            {"CU", "D001", "BNK", "C", 150},       {"CU", "D001", "-", "C", 10},
                            {"CU", "ZZZ", "VK", "D", 999},         {"SU", "C001", "*BB*", "C", 80},
                            {"SU", "C001", "IK", "C", 120}};
  };
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    for (const Case& k : cases) {
      SCOPED_TRACE(k.share);
      DeclaratiesADF::sSHARE.set(k.share);
      DeclaratiesADF::sVALUE = std::string();
      std::map<std::string, std::array<double, 4>> expected;  // lines, debit, credit, saldo
      std::size_t lineCount = 0;
      for (std::size_t ci = 0; ci < 2; ++ci)
        for (const auto& year : LedgerFixture::kYears) {
          if (!f.Passes(LedgerFixture::kCompanies[ci], year)) continue;
          for (const Sub& s : subLines(static_cast<int>(ci))) {
            if (s.type != k.type || s.cust == "ZZZ" || !k.journals.count(s.jrn)) continue;
            auto& t = expected[s.cust];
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
      for (const auto& row : RowMaps(saldo)) {
        const auto& t = expected.at(row.at("custSupID"));
        EXPECT_EQ(Num(row.at("LinesCount")), t[0]);
        EXPECT_NEAR(Num(row.at("Debet")), t[1], 1e-9);
        EXPECT_NEAR(Num(row.at("Credit")), t[2], 1e-9);
        EXPECT_NEAR(Num(row.at("Saldo")), t[3], 1e-9);
      }

      const Dataset lines = f.Analyse().DSanalyse(51);
      ASSERT_EQ(lines.colcount, 32);
      EXPECT_EQ(Letters(lines), "CCSCCCDDRRRCCCCSCCCCCCCCCCCCCCCC");
      EXPECT_EQ(lines.GetHead(3), "custSupName");
      EXPECT_EQ(lines.GetHead(11), "Saldo");
      EXPECT_EQ(lines.GetHead(32), "fiscalYear");
      EXPECT_EQ(lines.rowcount, static_cast<std::int64_t>(lineCount));
      ADFanalyse one = f.Analyse();
      one.custSupID = "C001";
      EXPECT_EQ(one.DSanalyse(51).rowcount, static_cast<std::int64_t>(k.type == "SU" ? lineCount : 0));
    }
  }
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
    for (const auto& co : LedgerFixture::kCompanies)
      for (const auto& year : LedgerFixture::kYears) expected += f.Passes(co, year) ? 2 : 0;
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected));
    for (const auto& row : RowMaps(ds)) {
      EXPECT_TRUE(f.Passes(row.at("companyIdent"), row.at("fiscalYear")));
      EXPECT_NEAR(Num(row.at("Saldo")), Num(row.at("totalDebit")) - Num(row.at("totalCredit")), 1e-9);
    }
  }
}
