#pragma once
// The per-line risk classification: every transaction line with an amount
// gets its risk flags, matched search terms, round level and score in
// RisicoclassificatieTR, under the settings record in sSHARE.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/risk_settings.h"
#include "core/db.h"
#include "database/task_control.h"

namespace sorvex::analysis {

// One line's values as the scoring reads them.
struct RiskLine {
  std::string accID, jrnID, amntOriginalSign, companyIdent, fiscalYear, Trdesc, desc, trDt, effDate;
  double amnt = 0;
};

struct AccountStats {
  std::int64_t n = 0;
  double mean = 0;
  double std = 0;
};

// What the scoring of one line gives; the order of RisicoclassificatieTR.
struct RiskRow {
  double z2_abs = 0;
  std::int64_t flag_Z2 = 0, flag_Round = 0, roundScore = 0, flag_jrnID = 0, flag_sign = 0, flag_words = 0;
  std::string Words;
  double amnt = 0;
  std::int64_t flag_weekend = 0, flag_holiday = 0, flag_error = 0, flag_amnt = 0, flag_rare = 0, RiskScore = 0;
  bool operator==(const RiskRow&) const = default;
};

// Everything a line is scored against, loaded once per run.
struct RiskContext {
  RiskSettings settings;
  std::unordered_map<std::string, AccountStats> stats;     // by AccountKey
  std::unordered_map<std::string, std::string> journals;   // by sKeycombination
  std::unordered_set<std::string> holidays;                 // "yyyy-mm-dd", the Dutch ones
  // An administration of another country whose holidays the program knows:
  // those, by HolidayKey of its company and year.
  std::unordered_map<std::string, std::unordered_set<std::string>> holidaysOf;
  std::vector<std::string> terms;                           // as loaded
  std::vector<std::string> lowerTerms;                      // the same, lower-cased

  void SetTerms(std::vector<std::string> list);
};

RiskRow ScoreLine(const RiskLine& line, const RiskContext& cx);

std::string HolidayKey(std::string_view company, std::string_view year);

// Round-amount level of an absolute amount (cents ignored).
std::int64_t RoundLevel(double absolute);

// The account key of the statistics: upper-cased, trimmed code and company,
// trimmed year.
std::string AccountKey(std::string_view acc, std::string_view company, std::string_view year);

}  // namespace sorvex::analysis

class ADFfinRiskclassification {
 public:
  virtual ~ADFfinRiskclassification() = default;

  // Rebuilds RisicoclassificatieTR of the working database in one
  // transaction: a cancel or a failure leaves the previous rows. bStop ends
  // before the first line (the table is then empty). Progress goes to
  // iADFcurrent and iADFtotal.
  virtual sorvex::database::TaskOutcome BuildRiskClassification(
      bool bStop, const sorvex::database::TaskControl& control,
      const std::filesystem::path& file = sorvex::database::WorkingDatabaseFile());

  // Journal key -> upper-cased, trimmed journal type.
  virtual std::unordered_map<std::string, std::string> GetDagboekTypeDict(sorvex::db::Connection& c);
  // Lower-cased, trimmed texts joined by "|".
  virtual std::string sKeycombination(std::string_view a, std::string_view b, std::string_view c);
};
