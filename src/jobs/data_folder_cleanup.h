#pragma once
// What a killed run leaves in the data folder (a new working database of a
// read or manual import, the temporary file of a copy with its journal, a
// restore or a database import, an export's spreadsheet content) is removed
// by the next run into that folder. Only files the program itself names as
// scratch go; data.sqlite, main.sqlite and parked copies never. A journal
// that a killed change of data.sqlite left is played back (the change rolled
// back), so that a reader that may not write (the main window's panel) finds
// the database whole.
#include <filesystem>

namespace sorvex::jobs {

// Takes the data folder's lock for the removal: false, and nothing removed,
// when another job holds it (its scratch files are in use).
bool RemoveLeftoversOfKilledRuns(const std::filesystem::path& dataFolder);

// The same for a caller that holds the lock already.
void RemoveLeftoversWhileLocked(const std::filesystem::path& dataFolder);

}  // namespace sorvex::jobs
