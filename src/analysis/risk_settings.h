#pragma once
// The risk settings record: "key|value|key|value|..." with the switches,
// weights, amount threshold and date basis of the per-line risk
// classification. The settings window writes and reads it through
// RiskWindowValues; the classification reads it through ReadRiskSettings.
// The two start from different values for a key the record lacks.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace sorvex::analysis {

inline constexpr std::string_view kRiskSettingTag = "riskSetting";

// The switches before the date pair, in the order they are written.
inline constexpr std::array<std::string_view, 9> kRiskTestKeys = {"feestdag", "sign", "round", "weekend", "zterm",
                                                                  "z2",       "dagb", "amnt",  "rare"};
inline constexpr std::array<std::string_view, 2> kRiskJournalTypeKeys = {"dagbTpM", "dagbTpZ"};
// The entry fields: weights, then the threshold.
inline constexpr std::array<std::string_view, 12> kRiskFieldKeys = {
    "fct_feestdag", "fct_sign",  "fct_round",   "fct_weekend", "fct_zterm",   "fct_dagb",
    "fct_amnt",     "fct_rare",  "fct_zscore1", "fct_zscore2", "fct_zscore3", "amntsize"};

// What the classification uses: everything off and 0 unless the record says so.
struct RiskSettings {
  bool feestdag = false, sign = false, round = false, weekend = false, zterm = false, z2 = false, dagb = false,
       amnt = false, rare = false, dagbTpM = false, dagbTpZ = false;
  bool dateT = false, dateE = false;  // a date pair adds its date, never removes one
  std::int64_t fct_feestdag = 0, fct_sign = 0, fct_round = 0, fct_weekend = 0, fct_zterm = 0, fct_dagb = 0,
               fct_amnt = 0, fct_rare = 0, fct_zscore1 = 0, fct_zscore2 = 0, fct_zscore3 = 0;
  double amntsize = 0;
};

// Keys and values ignore letter case; unknown keys are skipped with their
// value; a key without a value at the end counts as missing. Weights are the
// leading number cut towards zero (0 for no number), the threshold keeps its
// fraction.
RiskSettings ReadRiskSettings(std::string_view record);

// The settings window's controls as values.
struct RiskWindowValues {
  std::map<std::string, bool, std::less<>> switches;       // the test and journal-type keys
  std::string date = "E";                                   // "T", "E" or "B"
  std::map<std::string, std::string, std::less<>> fields;  // entry texts as typed

  // The window's layout: every test on, weights 1 (z-score bands 1, 2, 3),
  // threshold 100000, the effective date.
  static RiskWindowValues Defaults();
  // Sets the values the record names; the others keep theirs. A later pair
  // of the same key wins.
  void Load(std::string_view record);
  // The record of all 24 keys, in writing order.
  std::string Make() const;
};

}  // namespace sorvex::analysis
