#pragma once
// Parked copies of the working database: data.sqlite copied aside as
// "<code>.swap" in the data folder with a row in the table Swap of
// main.sqlite, restored over data.sqlite later, or deleted.
#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/like_filter.h"
#include "core/working_db_copy.h"

namespace sorvex::tools {

// A new code for the name: its first four letters or digits, upper-cased
// and padded with "0", then a counter of at least two digits that no row of
// the table ("Swap" or "Filters") has. "NIL" when main.sqlite cannot be
// opened. Only A-Z and 0-9 occur, so a code is always a plain file name.
std::string sUniekID(std::string_view name, std::string_view table);

struct ParkedCopy {
  std::string Code, Naam, Jaar, Datum, Soort;
  bool operator==(const ParkedCopy&) const = default;
};

// The filter row over Code, Naam, Jaar, Datum and Soort.
using SwapFilter = LikeFilter;
SwapFilter BuildSwapFilter(const std::array<std::string, 5>& cells);

// The rows of Swap that pass the filter, in the order they were added;
// nothing when main.sqlite cannot be opened.
std::optional<std::vector<ParkedCopy>> ListParked(const SwapFilter& filter);

// The file of a code in the data folder, whatever characters the code
// holds; nothing for an empty code or one with a path separator, so no path
// leaves the folder.
std::optional<std::filesystem::path> ParkedFile(const std::filesystem::path& folder, std::string_view code);

enum class ParkEnd { Parked, NoSettings, NoWorkingDatabase, CopyFailed, Cancelled };
struct ParkOutcome {
  ParkEnd end = ParkEnd::Parked;
  std::string code;
  std::string error;
};
// Copies data.sqlite of the folder to a new code's file and adds its row:
// one consistent state taken through SQLite once the index build has ended,
// checked and renamed into place (SnapshotDatabase); a failed copy leaves no
// file and no row, and error says why in Dutch. With a control it reports
// its progress and stops when asked (Cancelled: no file, no row).
ParkOutcome Park(const std::filesystem::path& folder, const std::string& name, const std::string& year,
                 const std::string& kind, const std::string& today, CopyControl* control = nullptr);

enum class RestoreEnd { Restored, NoSettings, Missing, NotADatabase, CopyFailed, Cancelled };
struct RestoreOutcome {
  RestoreEnd end = RestoreEnd::Restored;
  std::string error;
};
// Puts the copy in place of data.sqlite, holding the data folder's lock:
// copied beside it under a temporary name, checked whole (integrity_check),
// then renamed over it. Any failure
// leaves data.sqlite as it was. A copy whose file is gone loses its row; one
// whose file cannot be read keeps it. With a control it reports its progress
// and stops when asked (Cancelled: data.sqlite as it was, no file left).
RestoreOutcome Restore(const std::filesystem::path& folder, const std::string& code, CopyControl* control = nullptr);

// What the window shows of the loaded administration: the name (with its
// identifier in brackets), the year, and the kind as given. Without a
// working database the name says "geen auditfile geopend". Several
// financial or point-of-sale administrations are each named with their
// year, joined by " + " (beyond kMostNamedParked the first and the count
// of the others), and the years listed.
inline constexpr std::size_t kMostNamedParked = 3;
struct LoadedAdministration {
  std::string name, year, kind;
  bool operator==(const LoadedAdministration&) const = default;
};
LoadedAdministration DescribeLoaded(const std::filesystem::path& data, const std::string& kind);

// Removes the copy's file and its row; false when main.sqlite cannot be
// opened or the file cannot be removed (the row then stays).
bool DeleteParked(const std::filesystem::path& folder, const std::string& code);

}  // namespace sorvex::tools
