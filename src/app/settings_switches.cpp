/*
 * Carries out the choices of the settings menu: a choice updates the properties in memory and the
 * check marks where it has them, then stores its text through SetALGEMEEN. The on/off items share
 * one table, which also decides whether an item is such a switch. A split size typed by the user
 * is refused when out of range, while a stored one is clamped.
 */
#include "app/settings_switches.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/module_state.h"
#include "core/number_text.h"
#include "core/settings_store.h"

namespace sorvex::app {

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;

struct OnOffSwitch {
  std::string_view item;
  const char* key;
  std::atomic<bool>* property;  // null: the setting has no module property
  bool inverted;                // the mark shows the opposite of the property
};

const OnOffSwitch* FindSwitch(std::string_view item) {
  // Static, because callers receive a pointer into this table.
  static const OnOffSwitch switches[] = {
      {"MIcheckRelaties", "CheckRelations", &ADF::bCheckRelaties, true},
      {"MIopeninbalanceADF", "OnlyFirstOB", &ADF::bOBonlyFirstxaf, false},
      {"MuniekeCompanyID", "UniekeCompanyID", &ADF::bUniekeCompanyID, false},
      {"MperiodeNummer", "PrefixPeriode", &ADF::bPeriode, false},
      {"MIDBcomprimeren", "DBcompress", &DF::bComprimeren, false},
      {"MIbijMultipleSortFiles", "SortADFfiles", &DF::bSortADFfiles, false},
      // The CSV writer reads this setting itself.
      {"MICSVbestandSplitsen", "CSVsplit", nullptr, false},
  };
  for (const auto& s : switches)
    if (s.item == item) return &s;
  return nullptr;
}

const char* Text(bool value) { return value ? "true" : "false"; }

}  // namespace

bool IsOnOffSwitch(std::string_view item) { return FindSwitch(item) != nullptr; }

void ToggleSetting(std::string_view item, MenuMarks& marks) {
  const OnOffSwitch* s = FindSwitch(item);
  if (!s) return;
  const bool mark = !marks.Checked(item);
  marks.SetChecked(item, mark);
  // For the inverted MIcheckRelaties, an unmarked item becomes marked, so bCheckRelaties turns
  // false and "false" is stored under CheckRelations.
  const bool value = s->inverted ? !mark : mark;
  if (s->property) s->property->store(value);
  DF::SetALGEMEEN(s->key, Text(value));
}

void ChooseSpreadsheetFormat(std::string_view item, MenuMarks& marks) {
  const bool wasMarked = marks.Checked(item);
  // ODS chosen while unmarked, or XLSX chosen while marked, selects ODS.
  const bool ods = (item == "MIods") != wasMarked;
  marks.SetChecked("MIods", ods);
  marks.SetChecked("MIxlsx", !ods);
  ADF::bODS = ods;
  DF::SetALGEMEEN("ODS", Text(ods));
}

namespace {

std::int64_t WholeNumber(std::string_view text) {
  const double n = ReadNumber(text);
  if (!std::isfinite(n)) return 0;
  // Far outside the range either way; keeps the conversion defined.
  if (n >= 9.2e18) return kSplitMaximum + 1;
  if (n <= -9.2e18) return -1;
  // The cast cuts toward zero: 250000.7 becomes 250000.
  return static_cast<std::int64_t>(n);
}

}  // namespace

std::int64_t ReadSplitAnswer(std::string_view answer) {
  std::string digits;
  // Dots count as thousands separators here, so "250.000" is read as 250000. Stored sizes skip
  // this step, as SetExcelSplit writes them without dots.
  for (char c : answer)
    if (c != '.') digits += c;
  return WholeNumber(digits);
}

std::int64_t ClampSplitSize(std::int64_t rows) { return std::clamp(rows, kSplitMinimum, kSplitMaximum); }

std::int64_t StoredSplitSize(std::string_view stored) { return ClampSplitSize(WholeNumber(stored)); }

void SetExcelSplit(const TextAsker& ask, UserNotifier& notifier) {
  const std::string current = std::to_string(ADF::ISplitSET.load());
  const std::string answer = ask(kSplitPrompt, current);
  // An empty answer means cancelled: property and store both stay as they were.
  if (answer.empty()) return;
  const std::int64_t n = ReadSplitAnswer(answer);
  // Tested rather than clamped, so "50.000" is refused with a message instead of quietly becoming
  // 100000.
  if (n < kSplitMinimum || n > kSplitMaximum) {
    notifier.Message("Aantal regels moet minimaal 100.000 zijn en maximaal 1.048.570. Het aantal regels blijft nu op " +
                     current + " staan.");
    return;
  }
  ADF::ISplitSET = n;
  DF::SetALGEMEEN("EXCELSPLIT", std::to_string(n));
}

}  // namespace sorvex::app
