#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "support/ledger_fixture.h"

using namespace sorvex::test;

namespace {

// The supplied trial balance of the fixture: account, mapping code, row number.
const std::vector<std::pair<std::string, Opt>> kTrialBalance = {
    {"1000", "A.10.1"}, {"1100", "A.10.2"}, {"1300", "A.20"}, {"1600", std::nullopt},
    {"4000", "B"},      {"8000", "  "},     {"9998", "Z.99"}, {"5555", "A.30"}};

double Current(std::size_t row, std::size_t ci, std::size_t yi) {
  return 100.0 * static_cast<double>(row + 1) + static_cast<double>(ci) + 0.5 * static_cast<double>(yi);
}

double Round2(double v) { return std::round(v * 100) / 100; }

// Trial-balance amount: any marker but "C" adds.
double TbAmount(const LedgerLine& l) { return l.tp == "C" ? -l.amnt.value_or(0) : l.amnt.value_or(0); }

const std::vector<std::string> kComparisonHeads = {"accID", "omschrijvingKoBa", "omschrijvingGB", "accTp", "saldoKoBa",
                                                   "saldoMut", "verschil", "companyIdent", "fiscalYear"};

}  // namespace

TEST(ComparisonsRisk, TrialBalanceAgainstMutations) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    const Dataset ds = f.Analyse().DSanalyse(60);
    ASSERT_EQ(ds.sHead, kComparisonHeads);
    EXPECT_EQ(Letters(ds), "CSSCRRRCC");
    std::map<Key, double> mutations;
    for (const auto& l : f.lines)
      if (f.Passes(l.company, l.year)) mutations[{l.acc.value_or(""), l.company, l.year}] += TbAmount(l);
    std::map<std::string, std::array<std::string, 3>> expected;  // key -> saldoKoBa, saldoMut, verschil
    auto num = [](double v) { return std::to_string(Round2(v)); };
    std::set<Key> inTrialBalance;
    for (std::size_t ci = 0; ci < 2; ++ci)
      for (std::size_t yi = 0; yi < 2; ++yi) {
        const auto& co = LedgerFixture::kCompanies[ci];
        const auto& yr = LedgerFixture::kYears[yi];
        for (std::size_t r = 0; r < kTrialBalance.size(); ++r) {
          const Key k{kTrialBalance[r].first, co, yr};
          inTrialBalance.insert(k);
          if (!f.Passes(co, yr)) continue;
          const auto m = mutations.find(k);
          const double mut = m == mutations.end() ? 0 : Round2(m->second);
          expected[kTrialBalance[r].first + "|" + co + "|" + yr] = {
              num(Current(r, ci, yi)), m == mutations.end() ? "" : num(mut), num(Current(r, ci, yi) - mut)};
        }
      }
    for (const auto& [k, v] : mutations) {
      if (inTrialBalance.count(k)) continue;
      const bool inLedger = f.ledger.count(k) > 0;
      const std::string key =
          std::get<0>(k) + "|" + (inLedger ? std::get<1>(k) : "") + "|" + (inLedger ? std::get<2>(k) : "");
      expected[key] = {"", num(Round2(v)), num(-Round2(v))};
    }
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
    const auto rows = Rows(ds);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const auto& row = rows[r];
      const std::string key = row.at("accID") + "|" + row.at("companyIdent") + "|" + row.at("fiscalYear");
      SCOPED_TRACE(key);
      const auto& want = expected.at(key);
      EXPECT_EQ(row.at("saldoKoBa").empty(), want[0].empty());
      EXPECT_NEAR(Num(row.at("saldoKoBa")), Num(want[0]), 1e-9);
      EXPECT_EQ(row.at("saldoMut").empty(), want[1].empty());
      EXPECT_NEAR(Num(row.at("saldoMut")), Num(want[1]), 1e-9);
      EXPECT_NEAR(Num(row.at("verschil")), Num(want[2]), 1e-9);
      if (r > 0) {
        const auto& p = rows[r - 1];
        EXPECT_LE(std::make_tuple(p.at("companyIdent"), p.at("fiscalYear"), p.at("accID")),
                  std::make_tuple(row.at("companyIdent"), row.at("fiscalYear"), row.at("accID")));
      }
    }
  }
}

TEST(ComparisonsRisk, PreviousYearAgainstTheOpeningBalance) {
  LedgerFixture f;
  for (const std::string period : {"0", "", "3"}) {
    for (const auto& [e, y] : kFilterCases) {
      LedgerFixture::SetFilter(e, y);
      ADFanalyse a = f.Analyse();
      a.period = period;
      const Dataset ds = a.DSanalyse(61);
      ASSERT_EQ(ds.sHead, (std::vector<std::string>{"accID", "omschrijvingKoBa", "omschrijvingGB", "accTp",
                                                     "saldoKoBaPrev", "Begin", "Verschil", "companyIdent",
                                                     "fiscalYear"}));
      EXPECT_EQ(Letters(ds), "CSSCRRRCC");
      std::map<Key, double> opening;
      for (const auto& l : f.lines)
        if (f.Passes(l.company, l.year) && l.period == period) opening[{l.acc.value_or(""), l.company, l.year}] += TbAmount(l);
      std::map<Key, double> previous;
      for (std::size_t ci = 0; ci < 2; ++ci)
        for (std::size_t yi = 0; yi < 2; ++yi)
          for (std::size_t r = 0; r < kTrialBalance.size(); ++r)
            previous[{kTrialBalance[r].first, LedgerFixture::kCompanies[ci], LedgerFixture::kYears[yi]}] =
                Current(r, ci, yi) / 2;
      std::set<Key> keys;
      for (const auto& [k, v] : opening) keys.insert(k);
      for (const auto& [k, v] : previous)
        if (f.Passes(std::get<1>(k), std::get<2>(k))) keys.insert(k);
      ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(keys.size())) << period;
      for (const auto& row : Rows(ds)) {
        const Key k{row.at("accID"), row.at("companyIdent"), row.at("fiscalYear")};
        const auto o = opening.find(k);
        EXPECT_EQ(row.at("Begin").empty(), o == opening.end());
        const double begin = o == opening.end() ? 0 : Round2(o->second);
        const double prev = previous.count(k) ? previous.at(k) : 0;
        EXPECT_NEAR(Num(row.at("Begin")), begin, 1e-9);
        EXPECT_NEAR(Num(row.at("Verschil")), Round2(prev - begin), 1e-9);
      }
    }
  }
}

TEST(ComparisonsRisk, MappingCodeAgainstJournals) {
  LedgerFixture f;
  const std::map<std::string, Opt> map(kTrialBalance.begin(), kTrialBalance.end());
  for (const std::string code : {"A.10", "", "a.1"}) {
    for (const auto& [e, y] : kFilterCases) {
      LedgerFixture::SetFilter(e, y);
      ADFanalyse a = f.Analyse();
      a.sMappingnr = code;
      const Dataset ds = a.DSanalyse(62);
      auto under = [&](const LedgerLine& l) {
        if (!l.acc || !map.count(*l.acc) || !map.at(*l.acc)) return false;
        std::string m = *map.at(*l.acc), c = code;
        for (auto* s : {&m, &c})
          for (char& ch : *s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return m.starts_with(c) && f.ledger.count({*l.acc, l.company, l.year}) && f.Passes(l.company, l.year);
      };
      std::set<std::string> journals;
      std::map<std::string, std::map<std::string, double>> expected;
      for (const auto& l : f.lines) {
        if (!under(l)) continue;
        std::string head = l.jrn.value_or("");
        std::erase(head, '*');
        journals.insert(head);
        expected[*l.acc][head] += l.Signed();
        expected[*l.acc]["Saldo"] += l.Signed();
      }
      ASSERT_EQ(ds.colcount, static_cast<std::int64_t>(journals.size() + 4));
      EXPECT_EQ(Letters(ds), "CSC" + std::string(journals.size() + 1, 'R'));
      EXPECT_EQ(std::set<std::string>(ds.sHead.begin() + 3, ds.sHead.end() - 1), journals);
      ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size())) << code;
      for (const auto& row : Rows(ds))
        for (std::size_t c = 3; c < ds.sHead.size(); ++c)
          EXPECT_NEAR(Num(row.at(ds.sHead[c])), expected[row.at("accID")][ds.sHead[c]], 1e-6);
    }
  }
}

TEST(ComparisonsRisk, RiskSummariesAndLines) {
  LedgerFixture f;
  // The classification of the fixture: line 3 + 29 i for i = 0..11.
  struct Risk {
    const LedgerLine* line;
    std::int64_t score;
    bool z2, round, error;
  };
  std::vector<Risk> risks;
  for (std::size_t i = 0; i < 12; ++i)
    risks.push_back({&f.lines[3 + i * 29], i == 11 ? 0 : static_cast<std::int64_t>(i % 4), i % 2 == 0, i % 3 == 0,
                     i == 3});

  LedgerFixture::SetFilter({"A1"}, {});  // the summaries ignore it
  Dataset ds = f.Analyse().DSanalyse(70);
  ASSERT_EQ(ds.sHead, (std::vector<std::string>{"RiskScore", "LinesCount", "TotalABSamnt"}));
  EXPECT_EQ(Letters(ds), "CIR");
  std::map<std::int64_t, std::pair<int, double>, std::greater<>> perScore;
  for (const auto& r : risks) {
    perScore[r.score].first += 1;
    perScore[r.score].second += r.line->amnt.value_or(0);
  }
  auto rows = Rows(ds);
  ASSERT_EQ(rows.size(), perScore.size());
  auto it = perScore.begin();
  for (const auto& row : rows) {
    EXPECT_EQ(row.at("RiskScore"), std::to_string(it->first));  // highest first
    EXPECT_EQ(Num(row.at("LinesCount")), it->second.first);
    EXPECT_NEAR(Num(row.at("TotalABSamnt")), it->second.second, 1e-6);
    ++it;
  }

  ds = f.Analyse().DSanalyse(71);
  ASSERT_EQ(ds.sHead, (std::vector<std::string>{"flag", "Explanation", "LinesCount", "TotalABSamnt"}));
  EXPECT_EQ(Letters(ds), "CSIR");
  rows = Rows(ds);
  ASSERT_EQ(rows.size(), 3u);  // flags no line carries are left out
  EXPECT_EQ(rows[0].at("flag"), "flag_Z2");
  EXPECT_EQ(rows[0].at("Explanation"), "Z-score");
  EXPECT_EQ(rows[0].at("LinesCount"), "6");
  EXPECT_EQ(rows[1].at("flag"), "flag_Round");
  EXPECT_EQ(rows[1].at("LinesCount"), "4");
  EXPECT_EQ(rows[2].at("flag"), "flag_error");
  EXPECT_EQ(rows[2].at("Explanation"), "Error");
  double z2 = 0;
  for (const auto& r : risks) z2 += r.z2 ? r.line->amnt.value_or(0) : 0;
  EXPECT_NEAR(Num(rows[0].at("TotalABSamnt")), z2, 1e-6);

  const std::vector<std::string> lineHeads = {
      "jrnID", "periodNumber", "Trnr", "trDt", "accID", "accDesc", "Debet", "Credit", "Saldo", "vatID", "Trdesc",
      "effDate", "custSupID", "docRef", "desc", "sourceID", "userID", "RiskScore", "Explanation", "companyIdent",
      "fiscalYear"};
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    for (std::int64_t score : {0, 1, 3}) {
      ADFanalyse a = f.Analyse();
      a.iRiskScore = score;
      ds = a.DSanalyse(72);
      ASSERT_EQ(ds.sHead, lineHeads);
      EXPECT_EQ(Letters(ds), "CCCDCSRRRCSDCCSCCCSCC");
      std::map<std::string, std::string> expected;  // rowid -> explanation
      for (const auto& r : risks) {
        if (r.score != score || !f.Passes(r.line->company, r.line->year)) continue;
        std::string text;
        if (r.z2) text += "Z-score, ";
        if (r.round) text += "Round amount, ";
        if (r.error) text += "Error, ";
        expected[std::to_string(r.line->rowid)] = text.empty() ? "" : text.substr(0, text.size() - 2);
      }
      ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
      rows = Rows(ds);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].at("Explanation"), expected.at(std::string(ds.sRowtag[r])));
        if (r > 0) EXPECT_LE(rows[r - 1].at("trDt"), rows[r].at("trDt"));
      }
    }
    ADFanalyse a = f.Analyse();
    a.sFlag = "flag_Round";
    ds = a.DSanalyse(73);
    ASSERT_EQ(ds.sHead, lineHeads);
    std::set<std::string> expected;
    for (const auto& r : risks)
      if (r.round && f.Passes(r.line->company, r.line->year)) expected.insert(std::to_string(r.line->rowid));
    EXPECT_EQ(std::set<std::string>(ds.sRowtag.begin(), ds.sRowtag.end()), expected);
  }
  for (const std::string bad : {"RiskScore", "flag_round", "flag_Z2 = 1 OR 1", ""}) {
    ADFanalyse a = f.Analyse();
    a.sFlag = bad;
    EXPECT_EQ(a.DSanalyse(73).colcount, 0) << bad;
  }
}

TEST(ComparisonsRisk, RiskSummariesWithoutAClassification) {
  LedgerFixture f;
  f.Open().exec("DELETE FROM RisicoclassificatieTR");
  for (std::int64_t n : {70, 71}) {
    const Dataset ds = f.Analyse().DSanalyse(n);
    EXPECT_GT(ds.colcount, 0);
    EXPECT_EQ(ds.rowcount, 0);
  }
}
