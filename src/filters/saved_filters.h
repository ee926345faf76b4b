#pragma once
// The user's saved filters: rows of the table Filters in main.sqlite, each a
// generated code, the name as typed, the definition's JSON text and the date
// of adding. Every call opens its own connection to the settings database
// and throws sorvex::db::Error when it cannot be opened or a statement fails.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"

namespace sorvex::filters {

struct SavedFilterRow {
  std::string code;
  std::string name;
  std::string date;
};

// Every saved filter in the order of adding.
std::vector<SavedFilterRow> ListSavedFilters();

// The four-character prefix of a name's code: without spaces, "&", ".",
// "'", "-" and "_", the first four characters upper-cased, padded with "0".
std::string FilterCodePrefix(std::string_view name);

// The prefix and the lowest free number of at least two digits.
std::string NewFilterCode(db::Connection& settings, std::string_view name);

// Stores the definition under a new code, in one transaction with the
// search for a free code so two adds never share one; answers the code.
std::string AddSavedFilter(std::string_view name, std::string_view json, std::string_view date);

// The JSON text of the code; nullopt when no row has it.
std::optional<std::string> SavedFilterJson(std::string_view code);

void DeleteSavedFilter(std::string_view code);

// Today's local date as yyyy-mm-dd.
std::string TodayText();

inline constexpr const char* kFilterNameMissing = "Geef eerst een naam op van het filter!";

}  // namespace sorvex::filters
