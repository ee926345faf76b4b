/*
 * Tests the two readers of the risk settings record, a text of keys and values divided by bars.
 * RiskWindowValues starts from its defaults, loads a stored record over them and writes a full
 * record again, whereas ReadRiskSettings starts with everything off or zero and takes only what
 * the record says. The same record can therefore mean different things to the two.
 */
#include <gtest/gtest.h>

#include "analysis/risk_settings.h"

using namespace sorvex::analysis;

namespace {

// Both the input and the expected output of tests below, so the order of the keys counts as well
// as their values.
constexpr const char* kDefaultRecord =
    "feestdag|true|sign|true|round|true|weekend|true|zterm|true|z2|true|dagb|true|amnt|true|rare|true|date|E|"
    "dagbTpM|true|dagbTpZ|true|fct_feestdag|1|fct_sign|1|fct_round|1|fct_weekend|1|fct_zterm|1|fct_dagb|1|"
    "fct_amnt|1|fct_rare|1|fct_zscore1|1|fct_zscore2|2|fct_zscore3|3|amntsize|100000";

// The settings as one comparable text.
std::string Text(const RiskSettings& s) {
  // The digits follow this list: eleven switches, then dateT and dateE. The default record
  // therefore ends in 01, and the threshold gets six decimals from std::to_string.
  std::string out;
  for (bool b : {s.feestdag, s.sign, s.round, s.weekend, s.zterm, s.z2, s.dagb, s.amnt, s.rare, s.dagbTpM, s.dagbTpZ,
                 s.dateT, s.dateE})
    out += b ? '1' : '0';
  for (auto w : {s.fct_feestdag, s.fct_sign, s.fct_round, s.fct_weekend, s.fct_zterm, s.fct_dagb, s.fct_amnt,
                 s.fct_rare, s.fct_zscore1, s.fct_zscore2, s.fct_zscore3})
    out += " " + std::to_string(w);
  return out + " " + std::to_string(s.amntsize);
}

}  // namespace

TEST(RiskSettings, WindowDefaultsWriteTheFullRecord) {
  EXPECT_EQ(RiskWindowValues::Defaults().Make(), kDefaultRecord);
}

TEST(RiskSettings, WindowLoadsOverItsLayout) {
  struct Case {
    std::string stored;
    std::string written;
  };
  // In the last case "ja" turns rare off, since a switch is on only for true. The stray "onbekend"
  // takes its x with it, which keeps the pairs after it in step.
  const std::vector<Case> cases = {
      {"", kDefaultRecord},
      // Capitals load like small letters; a later pair wins.
      {"FEESTDAG|FALSE|Date|t|FCT_ROUND|7|fct_round|8",
       "feestdag|false|sign|true|round|true|weekend|true|zterm|true|z2|true|dagb|true|amnt|true|rare|true|date|T|"
       "dagbTpM|true|dagbTpZ|true|fct_feestdag|1|fct_sign|1|fct_round|8|fct_weekend|1|fct_zterm|1|fct_dagb|1|"
       "fct_amnt|1|fct_rare|1|fct_zscore1|1|fct_zscore2|2|fct_zscore3|3|amntsize|100000"},
      // Unknown keys skip their value; an empty weight stays empty; a bad date changes nothing;
      // a key without a value at the end is ignored.
      {"onbekend|x|fct_sign||date|Q|rare|ja|amntsize",
       "feestdag|true|sign|true|round|true|weekend|true|zterm|true|z2|true|dagb|true|amnt|true|rare|false|date|E|"
       "dagbTpM|true|dagbTpZ|true|fct_feestdag|1|fct_sign||fct_round|1|fct_weekend|1|fct_zterm|1|fct_dagb|1|"
       "fct_amnt|1|fct_rare|1|fct_zscore1|1|fct_zscore2|2|fct_zscore3|3|amntsize|100000"},
  };
  for (const auto& c : cases) {
    // Fresh defaults per case, because Load leaves untouched what the record does not name.
    RiskWindowValues v = RiskWindowValues::Defaults();
    v.Load(c.stored);
    EXPECT_EQ(v.Make(), c.written) << c.stored;
  }
}

TEST(RiskSettings, EngineReadsFromNothing) {
  struct Case {
    std::string record;
    std::string settings;  // switches and dates as 0/1, weights, threshold
  };
  // The third record gives 7.9 as 7 and -2.5 as -2, and both abc and an empty weight as 0. In the
  // fourth, capitals do not matter, "yes" does not switch amnt on, and b sets both dates.
  const std::vector<Case> cases = {
      {"", "0000000000000 0 0 0 0 0 0 0 0 0 0 0 0.000000"},
      {kDefaultRecord, "1111111111101 1 1 1 1 1 1 1 1 1 2 3 100000.000000"},
      // Dates add up; weights are cut towards zero; the threshold keeps its fraction.
      {"date|T|date|E|fct_round|7.9|fct_sign|-2.5|fct_zterm|abc|fct_amnt||amntsize|123456789012345.5",
       "0000000000011 0 -2 7 0 0 0 0 0 0 0 0 123456789012345.500000"},
      {"DATE|b|Z2|TRUE|rare|True|amnt|yes|dagbTpM|true|fct_zscore3|9|fct_zscore1",
       "0000010011011 0 0 0 0 0 0 0 0 0 0 9 0.000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(ReadRiskSettings(c.record)), c.settings) << c.record;
}

TEST(RiskSettings, TheAmountThresholdIsReadAsTyped) {
  const struct {
    const char* typed;
    double threshold;
  } cases[] = {{"100000", 100000}, {"100.000", 100000}, {"25.000,50", 25000.5}, {"2500,5", 2500.5}, {"1.5", 1.5}};
  // A dot before exactly three digits groups thousands, so 100.000 is a hundred thousand, while
  // the dot in 1.5 is a decimal sign. With a comma present, as in 25.000,50, the comma marks the
  // decimals.
  for (const auto& c : cases)
    EXPECT_EQ(ReadRiskSettings(std::string("amnt|true|amntsize|") + c.typed).amntsize, c.threshold) << c.typed;
}
