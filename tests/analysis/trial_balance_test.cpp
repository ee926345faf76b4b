/*
 * Compares the trial balance, DSanalyse(1), with totals summed by hand from the fixture's lines,
 * and checks the note it leaves when equal account numbers of several administrations are added
 * up. Both tests set the filter before they run the analysis, because it is static state that
 * lasts until the next SetFilter. The expected totals come from f.lines and not from a second
 * query, so the two sides are worked out independently.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/module_state.h"
#include "support/ledger_fixture.h"

using namespace sorvex::test;

namespace {

struct Totals {
  std::int64_t lines = 0;
  double debit = 0, credit = 0, saldo = 0;
};

// The trial balance by hand: every line that passes the filter, per account
// code, also where the ledger of its company and year lacks the account (a
// line without an account is in the row without one).
std::map<std::string, Totals> ExpectedTrialBalance(const LedgerFixture& f) {
  std::map<std::string, Totals> out;
  for (const auto& l : f.lines) {
    if (!f.Passes(l.company, l.year)) continue;
    auto& t = out[l.acc.value_or("")];
    // The lookup above has already made the row, also for a line without an amount, which is left
    // out of the count: three lines of which one has no amount give LinesCount 2.
    if (l.amnt) ++t.lines;
    t.debit += l.Debit();
    t.credit += l.Credit();
    t.saldo += l.Signed();
  }
  return out;
}

}  // namespace

TEST(TrialBalance, MatchesTheLinesPerAccountUnderEveryFilter) {
  LedgerFixture f;
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> filters = {
      {{}, {}}, {{"B'2"}, {}}, {{}, {"2024"}}, {{"A1"}, {"2023"}}, {{"A1", "B'2"}, {"2023", "2024"}}};
  for (const auto& [entities, years] : filters) {
    LedgerFixture::SetFilter(entities, years);
    const Dataset ds = f.Analyse().DSanalyse(1);
    ASSERT_EQ(ds.sHead, (std::vector<std::string>{"accID", "accDesc", "accTp", "RGScode", "LinesCount", "Debet",
                                                   "Credit", "Saldo"}));
    EXPECT_EQ(Letters(ds), "CSCCIRRR");
    const auto expected = ExpectedTrialBalance(f);
    // Equal sizes, together with at() throwing below for an unknown account, keep missing and
    // extra rows from going unnoticed.
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
    for (const auto& row : RowMaps(ds)) {
      SCOPED_TRACE(row.at("accID"));
      const Totals& t = expected.at(row.at("accID"));
      EXPECT_EQ(row.at("LinesCount"), std::to_string(t.lines));
      EXPECT_NEAR(Num(row.at("Debet")), t.debit, 1e-6);
      EXPECT_NEAR(Num(row.at("Credit")), t.credit, 1e-6);
      EXPECT_NEAR(Num(row.at("Saldo")), t.saldo, 1e-6);
    }
  }
}

TEST(TrialBalance, SaysWhenItAddsUpAccountsOfSeveralAdministrations) {
  LedgerFixture f;
  const std::string note =
      "Let op: rekeningen met hetzelfde nummer uit meer dan één administratie zijn in deze uitkomst opgeteld. "
      "Gebruik \"Multiple entiteiten balans\" of kies met het filter één entiteit en boekjaar om ze apart te zien.";
  const struct {
    std::vector<std::string> entities, years;
    bool merged;
  } cases[] = {
      {{}, {}, true},
      {{"B'2"}, {}, true},  // one company, two years
      {{}, {"2024"}, true},  // two companies, one year
      {{"A1"}, {"2023"}, false},
  };
  for (const auto& c : cases) {
    LedgerFixture::SetFilter(c.entities, c.years);
    // Emptied per case, so that the note of an earlier merged case cannot pass for the answer of
    // this one.
    DeclaratiesADF::sExtraInfo = std::string();
    f.Analyse().DSanalyse(1);
    EXPECT_EQ(DeclaratiesADF::sExtraInfo.get(), c.merged ? note : "") << c.merged;
  }
  // The filter is static and would otherwise reach later tests in the same process.
  LedgerFixture::SetFilter({}, {});
}
