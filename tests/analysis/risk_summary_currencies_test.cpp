// The risk summaries over administrations of several currencies: every row,
// count and total per currency equals what the test adds up itself from the
// classification's rows and the lines' administrations, whether the
// summaries read their stored sums or the classification, and after a
// classification run that adds its sums while it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/analysis_indexes.h"
#include "analysis/analysis_runner.h"
#include "analysis/numbered_analyses.h"
#include "analysis/risk_classification.h"
#include "core/module_state.h"
#include "database/task_control.h"
#include "support/fraud_fixture.h"
#include "support/settings_fixture.h"

using namespace sorvex;
using namespace sorvex::test;

namespace {

struct Administration {
  std::string company, year;
  std::optional<std::string> header;  // curCode as the header writes it; none: no header
};

// The summary as the viewer gets it, from the stored sums or not.
Dataset Summary(const FraudDb& db, std::int64_t number, bool stored) {
  db::Connection c(db.data(), db::OpenMode::ReadWrite);
  const analysis::StoredLineSums sums(stored && analysis::EnsureAnalysisIndexes(c));
  EXPECT_EQ(analysis::UsingStoredLineSums(), stored);
  ADFanalyse in = db.Analyse();
  analysis::Context cx{in, c, {}};
  DeclaratiesADF::sExtraInfo = std::string();
  const auto q = analysis::FindAnalysis(number)(cx);
  EXPECT_TRUE(q.has_value());
  return analysis::RunQuery(c, *q);
}

std::int64_t Cents(const std::string& cell) {
  return cell.empty() ? 0 : static_cast<std::int64_t>(std::llround(std::stod(cell) * 100));
}

// What the test adds up: per key (score, or flag index) the count and the
// cents per currency ("" for an administration without one).
struct Expected {
  std::map<std::int64_t, std::pair<std::int64_t, std::map<std::string, std::int64_t>>> byScore, byFlag;
  std::set<std::string> currencies;
  // A total per currency only where the headers name two or more.
  bool headersNameTwo = false;
};

Expected AddUp(const FraudDb& db, const std::map<std::pair<std::string, std::string>, std::string>& currencyOf) {
  Expected out;
  std::set<std::string> named;
  for (const auto& [administration, cur] : currencyOf) named.insert(cur);
  out.headersNameTwo = named.size() > 1;
  auto c = db.Open();
  std::map<std::int64_t, std::string> lineCurrency;
  {
    auto st = c.prepare("SELECT rowid, companyIdent, fiscalYear FROM Transactieregels");
    while (st.step()) {
      const auto it = currencyOf.find({st.getText(1), st.getText(2)});
      lineCurrency[st.getInt(0)] = it == currencyOf.end() ? "" : it->second;
    }
  }
  const auto& flags = analysis::RiskFlags();
  std::string columns = "trRowID, amnt, RiskScore";
  for (const auto& f : flags) columns += ", " + std::string(f.column);
  auto st = c.prepare("SELECT " + columns + " FROM RisicoclassificatieTR");
  while (st.step()) {
    const auto line = lineCurrency.find(st.getInt(0));
    const std::string cur = line == lineCurrency.end() ? "" : line->second;
    const std::int64_t cents = st.isNull(1) ? 0 : std::llround(st.getDouble(1) * 100);
    const std::int64_t score = st.isNull(2) ? 0 : st.getInt(2);
    out.currencies.insert(cur);
    auto& s = out.byScore[score];
    ++s.first;
    s.second[cur] += cents;
    for (size_t f = 0; f < flags.size(); ++f) {
      if (st.isNull(static_cast<int>(3 + f)) || st.getInt(static_cast<int>(3 + f)) != 1) continue;
      auto& g = out.byFlag[static_cast<std::int64_t>(f)];
      ++g.first;
      g.second[cur] += cents;
    }
  }
  return out;
}

// Checks a summary's heads and rows against the test's sums.
void ExpectSummaries(const FraudDb& db, const Expected& want, const std::string& when) {
  const std::vector<std::string> currencies(want.currencies.begin(), want.currencies.end());
  const bool perCurrency = want.headersNameTwo && currencies.size() > 1;
  std::vector<std::string> totals;
  if (perCurrency)
    for (const auto& cur : currencies) totals.push_back("TotalABSamnt " + (cur.empty() ? "zonder valuta" : cur));
  else
    totals.push_back("TotalABSamnt");
  const auto& flags = analysis::RiskFlags();
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(when + (stored ? ", stored sums" : ", over the classification"));
    // 70: scores highest first.
    const Dataset scores = Summary(db, 70, stored);
    std::vector<std::string> heads = {"RiskScore", "LinesCount"};
    heads.insert(heads.end(), totals.begin(), totals.end());
    EXPECT_EQ(scores.sHead, heads);
    const auto rows = TableRows(scores);
    ASSERT_EQ(rows.size(), want.byScore.size());
    auto it = want.byScore.rbegin();
    for (const auto& row : rows) {
      EXPECT_EQ(row[0], std::to_string(it->first));
      EXPECT_EQ(row[1], std::to_string(it->second.first));
      for (size_t i = 0; i < totals.size(); ++i) {
        std::int64_t cents = 0;
        for (const auto& [cur, sum] : it->second.second)
          if (!perCurrency || cur == currencies[i]) cents += sum;
        EXPECT_EQ(Cents(row[2 + i]), cents) << totals[i] << " of score " << row[0];
      }
      ++it;
    }
    // 71: flags by count, then by name; flags without lines left out.
    const Dataset perFlag = Summary(db, 71, stored);
    heads = {"flag", "Explanation", "LinesCount"};
    heads.insert(heads.end(), totals.begin(), totals.end());
    EXPECT_EQ(perFlag.sHead, heads);
    std::vector<std::tuple<std::int64_t, std::string, std::int64_t>> order;  // -count, column, index
    for (const auto& [f, sums] : want.byFlag) order.emplace_back(-sums.first, std::string(flags[f].column), f);
    std::sort(order.begin(), order.end());
    const auto flagRows = TableRows(perFlag);
    ASSERT_EQ(flagRows.size(), order.size());
    for (size_t r = 0; r < order.size(); ++r) {
      const auto& [negative, column, f] = order[r];
      const auto& row = flagRows[r];
      EXPECT_EQ(row[0], column);
      EXPECT_EQ(row[1], std::string(flags[f].label));
      EXPECT_EQ(row[2], std::to_string(-negative));
      for (size_t i = 0; i < totals.size(); ++i) {
        std::int64_t cents = 0;
        for (const auto& [cur, sum] : want.byFlag.at(f).second)
          if (!perCurrency || cur == currencies[i]) cents += sum;
        EXPECT_EQ(Cents(row[3 + i]), cents) << totals[i] << " of " << column;
      }
    }
    // Other currencies than the euro are named, once each.
    const std::string note = DeclaratiesADF::sExtraInfo.get();
    std::set<std::string> foreign;
    for (const auto& cur : currencies)
      if (!cur.empty() && cur != "EUR") foreign.insert(cur);
    std::string list;
    for (const auto& cur : foreign) list += (list.empty() ? "" : ", ") + cur;
    EXPECT_EQ(note.find(analysis::kRiskDutchEuroNote) != std::string::npos, !foreign.empty()) << note;
    if (!foreign.empty()) EXPECT_NE(note.find(analysis::kRiskDutchEuroNote + list + "."), std::string::npos) << note;
  }
}

}  // namespace

TEST(RiskSummaryCurrencies, RowsAndTotalsPerCurrencyAsAddedUpFromTheClassification) {
  SettingsFixture settings;
  struct Case {
    std::string name;
    std::vector<Administration> administrations;
  };
  const std::vector<Case> cases = {
      {"euro, kroner, none", {{"C1", "2023", " eur"}, {"C1", "2024", "EUR"}, {"N1", "2024", "nok "}, {"X9", "2024", {}}}},
      {"three currencies", {{"C1", "2024", "EUR"}, {"N1", "2024", "NOK"}, {"S1", "2024", "SEK"}}},
      {"one currency in two", {{"C1", "2023", "EUR"}, {"C1", "2024", "EUR"}}},
      {"kroner alone", {{"N1", "2024", "NOK"}}},
      {"no headers", {{"C1", "2024", {}}, {"C2", "2024", {}}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FraudDb db;
    std::map<std::pair<std::string, std::string>, std::string> currencyOf;
    std::vector<std::int64_t> rowids;
    {
      auto c = db.Open();
      for (const auto& a : k.administrations) {
        if (!a.header) continue;
        // A header read twice names its currency twice.
        for (int copy = 0; copy < 2; ++copy)
          c.exec("INSERT INTO Algemeen (companyIdent, fiscalYear, curCode) VALUES ('" + a.company + "', '" + a.year +
                 "', '" + *a.header + "')");
        std::string cur;
        for (char ch : *a.header)
          if (ch != ' ') cur += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        currencyOf[{a.company, a.year}] = cur;
      }
    }
    // Lines of every administration, interleaved, with cents that do not
    // add up exactly in binary.
    // Round, large and weekend amounts, a manual journal and signs against
    // the side, so the classification sets every kind of flag.
    for (const auto& a : k.administrations) db.AddJournal("J2", "M", a.company, a.year);
    for (int i = 0; i < 60; ++i) {
      const auto& a = k.administrations[static_cast<size_t>(i) % k.administrations.size()];
      const double amount = i % 5 == 0 ? 1000.0 * (1 + i % 3) : i % 13 == 0 ? 60000.55 : (i * 137 % 1000) / 100.0 + 0.1;
      rowids.push_back(db.Add({.amnt = amount, .trDt = a.year + "-03-0" + std::to_string(1 + i % 7),
                               .jrn = i % 4 ? "J1" : "J2", .sign = i % 6 ? "P" : "N", .company = a.company,
                               .year = a.year, .trnr = "T" + std::to_string(i / 3)}));
    }
    // A classification written as another program might leave it: scores
    // missing, an amount missing, a row of a line that is gone.
    {
      auto c = db.Open();
      auto st = c.prepare(
          "INSERT INTO RisicoclassificatieTR (trRowID, amnt, RiskScore, flag_Z2, flag_Round, flag_jrnID, flag_sign, "
          "flag_words, flag_weekend, flag_holiday, flag_error, flag_amnt, flag_rare) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 0, ?, 0, ?)");
      for (size_t i = 0; i < rowids.size(); ++i) {
        const auto n = static_cast<std::int64_t>(i);
        st.bind(1, rowids[i]);
        if (i % 11 == 5) st.bind(2, db::null); else st.bind(2, (n * 389 % 5000) / 100.0 + 0.2);
        if (i % 9 == 4) st.bind(3, db::null); else st.bind(3, n % 4);
        for (int f = 0; f < 7; ++f) st.bind(4 + f, static_cast<std::int64_t>((n + f) % (f + 2) == 0));
        st.run();
      }
      st.bind(1, std::int64_t{999999});
      st.bind(2, 3.3);
      st.bind(3, std::int64_t{2});
      for (int f = 0; f < 7; ++f) st.bind(4 + f, std::int64_t{1});
      st.run();
    }
    // One-row sums an earlier version stored are never read, and go.
    {
      auto c = db.Open();
      c.exec("CREATE TABLE svx_risk_sums AS SELECT 1 AS n0, 999 AS a0");
      for (const char* event : {"INSERT", "DELETE", "UPDATE"})
        c.exec(std::string("CREATE TRIGGER svx_risk_sums_") + (event[0] == 'I' ? "insert" : event[0] == 'D' ? "delete" : "update") +
               " AFTER " + event + " ON RisicoclassificatieTR BEGIN DELETE FROM svx_risk_sums; END");
    }
    ExpectSummaries(db, AddUp(db, currencyOf), "written rows");
    EXPECT_FALSE(db.Open().tableExists("svx_risk_sums"));
    // The classification itself, whose sums are added as it writes its rows.
    ADFfinRiskclassification risk;
    sorvex::database::TaskControl control;
    DeclaratiesADF::sSHARE =
        std::string("feestdag|true|sign|true|round|true|weekend|true|zterm|true|z2|true|dagb|true|amnt|true|rare|true|"
                    "date|B|dagbTpM|true|fct_feestdag|1|fct_sign|2|fct_round|4|fct_weekend|8|fct_zterm|16|fct_dagb|32|"
                    "fct_amnt|64|fct_rare|128|amntsize|50000");
    const bool classified = risk.BuildRiskClassification(false, control, db.data()).ok();
    DeclaratiesADF::sSHARE = std::string();
    ASSERT_TRUE(classified);
    {
      auto c = db.Open();
      ASSERT_TRUE(analysis::RiskSumsCurrent(c));
    }
    const Expected classifiedSums = AddUp(db, currencyOf);
    EXPECT_GE(classifiedSums.byFlag.size(), 4u) << "too few kinds of flags to tell them apart";
    ExpectSummaries(db, classifiedSums, "classified");
  }
}
