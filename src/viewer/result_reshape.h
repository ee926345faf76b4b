#pragma once
// The context-menu commands that derive a new result from a shown one:
// top and bottom N, a number range, a pivot by one column, ticking off
// amounts that cancel out and leaving out ticked rows, and the clipboard
// texts. Every one reads all rows of the result, also rows the list has not
// loaded yet, and leaves the shown result as it is.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dataset.h"

namespace sorvex::viewer {

// ---- top and bottom N ----

// The dialog's answer "1|0|10": highest, lowest, the count text.
struct TopBottomChoice {
  bool highest = false;
  bool lowest = false;
  std::int64_t count = 0;
};
std::optional<TopBottomChoice> ParseTopBottomAnswer(std::string_view answer);  // nullopt: cancelled

// The lowest part (ascending), then the highest part (ascending); same
// columns, no row tags. Equal values keep their row order.
Dataset TopBottom(const Dataset& shown, std::int64_t column, std::int64_t count, bool highest, bool lowest);
std::string TopBottomName(std::string_view heading);

// The count after the dialog's up or down arrow; never below 0.
std::string StepCount(std::string_view count, bool up);

// ---- number range ----

struct RangeChoice {
  std::string comparison;  // ">", "<" or "tussen"
  bool negate = false;
  double value1 = 0;
  double value2 = 0;
  // Why a typed value was not taken (Dutch, for the user); empty when both were.
  std::string refused;
};
// The dialog's answer ">|18.000,00|0", its values as a Dutch user types
// them; nullopt for a cancel or an unknown code.
std::optional<RangeChoice> ParseRangeAnswer(std::string_view answer);

// The rows whose value passes, in order, with their trimmed tags.
Dataset NumberRange(const Dataset& shown, std::int64_t column, const RangeChoice& choice);
std::string RangeName(const RangeChoice& choice, std::string_view heading);

// Whether the value field takes a typed character: digits and backspace
// always, points that group thousands before the one decimal comma, a "-"
// only at the start of a text without one.
bool RangeKeyAllowed(std::string_view text, std::int64_t caret, char key);

// ---- pivot by one column ----

// One row per distinct key text, in order of first appearance; the key as
// text (type 1), then the total of every amount and whole-number column.
// Where the rows carry a "companyIdent" or "fiscalYear" column and are of
// more than one administration, a row per key and administration: those
// columns follow the key (as text, never totalled).
Dataset PivotByColumn(const Dataset& shown, std::int64_t column);
std::string PivotName(std::int64_t column);

// ---- ticking off ----

// Amounts for ticking off, exact in decimal: units of 10^-9, so a cent is
// 10^7 units and amounts up to 10^28 are held without rounding.
using AmountUnits = __int128;
inline constexpr long kAmountScale = 9;
inline constexpr long kAmountDigits = 37;  // digits an AmountUnits holds safely
inline constexpr AmountUnits kCentUnits = 10000000;

// A cell text read as ReadNumber reads it, but in decimal: digits below 10^-9
// are cut off; nullopt for a value too large to hold.
std::optional<AmountUnits> ReadAmountUnits(std::string_view text);

// Whether two amounts cancel: |a + b| is less than one cent, in decimal.
bool AmountsCancel(AmountUnits a, AmountUnits b);

// Pairs each row, in row order, with the first later unpaired row whose
// amount cancels its own (AmountsCancel), within equal group texts
// (ignoring case) when groups are given. Amounts are bucketed by cents, so
// large results pair in O(n log n) with the same outcome as the plain
// row-by-row search. A value that cannot be held pairs with nothing.
std::vector<bool> TickOffFlags(const std::vector<std::optional<AmountUnits>>& amounts,
                               const std::vector<std::string>* groups = nullptr);
// The same for doubles, each taken as its shortest decimal text.
std::vector<bool> TickOffFlags(const std::vector<double>& amounts, const std::vector<std::string>* groups = nullptr);

// The shown rows with a yes/no column "Match" added; no row tags.
// groupColumn counts from 1; 0 for none.
Dataset TickOff(const Dataset& shown, std::int64_t amountColumn, std::int64_t groupColumn = 0);
inline constexpr const char* kTickOffName = "Grootboek: met MatchStatus";

// The rows of `rows` (result row numbers from 0, in list order) whose box
// is not ticked; no row tags.
Dataset WithoutTicked(const Dataset& shown, const std::vector<std::int64_t>& rows, const std::vector<bool>& ticked);
inline constexpr const char* kWithoutTickedName = "Dataset zonder geselecteerde regels";

// ---- clipboard ----

// Headings, then every row; Tab between cells, CR LF after each line, a Tab
// or line break inside a cell a space. "" when there are no rows.
std::string AllRowsText(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows);
// The same text for `rows` rows, `cellsOf(i, cells)` setting `cells` to the
// cells of the i-th row shown (one vector reused row after row). The
// text is built in one string sized by the first rows, so a large list
// takes little more than the text itself.
std::string AllRowsText(const std::vector<std::string>& headings, std::int64_t rows,
                        const std::function<void(std::int64_t, std::vector<std::string>&)>& cellsOf);
// Where the text goes chunk by chunk: told once how long it will be (an
// estimate from the first rows, a little over), then handed its chunks in
// order, so it can be built straight into the buffer that keeps it.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Reserve(std::size_t bytes) = 0;
  virtual void Append(std::string_view chunk) = 0;
};
void AllRowsTextTo(const std::vector<std::string>& headings, std::int64_t rows,
                   const std::function<void(std::int64_t, std::vector<std::string>&)>& cellsOf, TextSink& sink);
// The row's cells, each followed by a Tab, bytes above 127 as spaces.
std::string RowText(const std::vector<std::string>& cells);

}  // namespace sorvex::viewer
