#pragma once
// The text form of a saved filter: one compact JSON object with ten keys,
// every scalar a string, an empty list written as {}.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filters/filter_dialog_state.h"

namespace sorvex::filters {

// The dialog's definition as saved-filter text. The account-details option,
// the entry controls and the row positions are not part of it.
std::string SaveFilterJson(const DialogDefinition& d);

// What a saved text sets, key by key; a key that was missing, or that came
// after the step where reading stopped, stays empty.
struct LoadedFilter {
  std::optional<bool> filterMode;
  std::optional<bool> amt2saldo;
  std::optional<std::string> tableDisplay;
  std::optional<std::string> colField, rowField, valueField, aggregate;
  std::optional<std::vector<FilterCondition>> conditions;
  std::optional<std::vector<std::string>> selected, unselected;
  // Set when reading stopped early: the text is not a JSON object, or a
  // list or element has the wrong form. Earlier keys still apply.
  bool stopped = false;
};

// An empty text, or blanks only, sets nothing.
LoadedFilter LoadFilterJson(std::string_view text);

inline constexpr const char* kFilterUnreadable =
    "Het opgeslagen filter kon niet volledig worden gelezen; alleen het leesbare deel is geladen.";

}  // namespace sorvex::filters
