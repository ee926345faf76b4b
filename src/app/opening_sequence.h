#pragma once
// Steps of the main window's opening sequence that need no window: the last
// export choice, the check marks of the settings menu items, the reference
// lists and the built-in lists of main.sqlite.
#include <string>
#include <string_view>
#include <vector>

#include "core/user_notifier.h"

namespace sorvex::app {

// The RGS reference chart in use.
inline constexpr const char* kRGSVersion = "37";

// The eight export radio buttons of the main window.
const std::vector<std::string>& ExportRadioNames();
// The radio button of a stored export code ("LASTEXPORT"), "" when the code
// has none of its own.
std::string RadioForExportCode(std::string_view code);

struct MenuCheck {
  std::string item;  // menu item name
  bool checked;
};
// The check marks the settings give the menu items, from the module state
// the settings were read into; of the pair MIxlsx/MIods only the one that
// gets its mark is listed.
std::vector<MenuCheck> SettingsCheckMarks(bool csvSplit);

// The country and currency lists; a failure is told, not passed on.
void LoadReferenceLists(UserNotifier& notifier);
// The built-in search-term groups and the standard mapping group; a failure
// is told, not passed on, so the rest of the start-up still runs.
void SyncBuiltInLists(UserNotifier& notifier);

}  // namespace sorvex::app
