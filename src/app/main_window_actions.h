#pragma once
// The engine side of the main window's buttons: the text of the filter
// label, deleting the working database, and recording the kind of a
// restored parked copy.
#include <filesystem>
#include <string>

namespace sorvex::app {

// "Filter actief: " with the entity and year conditions (each without its
// first " IN "), joined by " | " when both are set; "" when neither is.
std::string FilterLabelText(const std::string& entityCondition, const std::string& yearCondition);

// The main window's filter line: the active filter, or the notice that a
// load cleared it.
std::string FilterPanelText();

inline constexpr const char* kConfirmDelete = "Weet u zeker dat u de database wilt verwijderen ?";

struct DeleteResult {
  enum class Outcome { NoFile, Deleted, Failed } outcome = Outcome::NoFile;
  std::string message;  // for Failed: what to tell the user
};

// Removes the working database file (only that file).
DeleteResult DeleteWorkingDatabase(const std::filesystem::path& dataFile);

// After a parked copy whose kind was not recorded ("ONB") was restored: sets
// Soort of the Swap row with that code in main.sqlite to the main kind just
// read. Failures are passed over (the restored data stays loaded).
void RecordRestoredKind(const std::string& swapCode, const std::string& mainType);

}  // namespace sorvex::app
