#pragma once
// The word a pivot of the result viewer carries when its rows may come from
// several administrations that it cannot keep apart.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/dataset.h"

namespace sorvex::viewer {

inline constexpr std::string_view kPivotMergesAdministrations =
    "Let op: deze draaitabel kan regels van meer dan één administratie optellen; de tabel zegt niet van welke "
    "administratie een regel is. Kies met het filter één entiteit en boekjaar om ze apart te zien.";

// The note when the main filter selects more than one administration of
// `data` and the pivot's own company and year columns do not tell those
// apart; "" otherwise (also when the database cannot be read).
std::string PivotNote(const Dataset& pivot, const std::filesystem::path& data);

}  // namespace sorvex::viewer
