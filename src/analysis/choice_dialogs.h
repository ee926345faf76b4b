#pragma once
// What the small choice dialogs of the report commands offer and answer,
// without any window: the windows only wire their controls to these.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::analysis {

// One row of a pop-up list: the text shown and the value it stands for.
struct ChoiceRow {
  std::string text;
  std::string tag;
};

// ---- subledger kind ----

// "CU | Debiteuren", "SU | Leveranciers", other kinds "FA | ".
std::string SubledgerRowText(std::string_view kind);

// The subledger kinds (with their descriptions, as the table holds them)
// of the working database within the main entity and year filter, in the
// order the database gives them. Empty when the database or the table
// cannot be read. The tag holds the whole kind.
std::vector<ChoiceRow> SubledgerKindRows(const std::filesystem::path& data);

enum class SubledgerScope { All, OpeningBalance, Year };

// "CU|all", "SU|bb", "SU|year"; empty when no kind was chosen.
std::string SubledgerAnswer(std::string_view kind, SubledgerScope scope);

// ---- opening-balance period ----

// The distinct period numbers of the transaction lines as stored (text
// order; a missing period as the empty text). Empty when the database
// cannot be read.
std::vector<std::string> OpeningBalancePeriods(const std::filesystem::path& data);

// ---- mapping level ----

// The level of the mapping overviews, 1 to 5, starting at 2; the arrows stop
// at both ends.
class MappingLevelChoice {
 public:
  static constexpr std::int64_t kLowest = 1;
  static constexpr std::int64_t kHighest = 5;
  static constexpr std::int64_t kStart = 2;

  void Up() { level_ = level_ >= kHighest ? kHighest : level_ + 1; }
  void Down() { level_ = level_ <= kLowest ? kLowest : level_ - 1; }
  std::int64_t Level() const { return level_; }
  std::string Answer() const { return std::to_string(level_); }

 private:
  std::int64_t level_ = kStart;
};

// The level a caller takes from an answer: its leading number, 0 for none.
std::int64_t MappingLevelFromAnswer(std::string_view answer);

// ---- two options ----

// A request "title|first option|second option"; fields beyond the third
// are ignored, missing ones are empty.
struct TwoOptionRequest {
  std::string title, first, second;
};
TwoOptionRequest ParseTwoOptionRequest(std::string_view request);
// "1" or "2".
std::string TwoOptionAnswer(bool first);

// ---- period kind ----

// "EM", "EW", "TM" or "TW": the date (effDate or trDt), then month or week.
std::string PeriodKindAnswer(bool effectiveDate, bool month);

}  // namespace sorvex::analysis
