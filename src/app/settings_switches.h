#pragma once
// The option switches of the settings menu: each flips its item's check
// mark, sets the module property the imports and exports read and stores
// the new state at once. The split size asks for a number of rows.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/user_notifier.h"

namespace sorvex::app {

// The check marks of the menu items, reached by item name.
class MenuMarks {
 public:
  virtual ~MenuMarks() = default;
  virtual bool Checked(std::string_view item) const = 0;
  virtual void SetChecked(std::string_view item, bool checked) = 0;
};

// True for the items ToggleSetting switches.
bool IsOnOffSwitch(std::string_view item);
// An on/off switch (MIcheckRelaties, MIopeninbalanceADF, MuniekeCompanyID,
// MperiodeNummer, MIDBcomprimeren, MIbijMultipleSortFiles,
// MICSVbestandSplitsen): flips the mark, sets the property and stores
// "true" or "false". The state comes from the mark, not from the store.
void ToggleSetting(std::string_view item, MenuMarks& marks);

// "XLSX (excel)" (MIxlsx) or "ODS (open document)" (MIods) chosen: every
// choice moves the mark to the other item and selects the other format.
void ChooseSpreadsheetFormat(std::string_view item, MenuMarks& marks);

inline constexpr std::int64_t kSplitMinimum = 100000;
inline constexpr std::int64_t kSplitMaximum = 1048570;
inline constexpr const char* kSplitPrompt =
    "Geef op hoeveel regels maximaal per sheet (minimaal 100.000 en maximaal 1.048.570";

// The number of an answer: every "." removed, the leading number read and
// cut to a whole number (0 when there is none).
std::int64_t ReadSplitAnswer(std::string_view answer);
// A split size brought into the accepted range.
std::int64_t ClampSplitSize(std::int64_t rows);
// The split size of a stored "EXCELSPLIT" text: its leading number cut to
// a whole number, then clamped (a text without a number gives the minimum).
std::int64_t StoredSplitSize(std::string_view stored);

// Asks the rows per sheet (the asker gets the prompt and the start text and
// answers "" when cancelled), then sets ISplitSET and stores "EXCELSPLIT",
// or tells the user why the number was refused.
using TextAsker = std::function<std::string(const std::string& prompt, const std::string& start)>;
void SetExcelSplit(const TextAsker& ask, UserNotifier& notifier);

}  // namespace sorvex::app
