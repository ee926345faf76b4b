#pragma once
// The import sheet for the Visionplanner planning product: the signed balance
// of every ledger account of one company and fiscal year, balance-sheet
// accounts first, profit-and-loss accounts after them.
#include <filesystem>
#include <optional>
#include <string>

namespace DECLenFUNCTIES {

// Writes the sheet for data.sqlite in the data folder to the chosen file.
// A failure is told to the user through the notifier; returns true on success.
bool WriteVisionPlanner(const std::filesystem::path& outFile);

// The same on an explicit working database; returns the Dutch failure text,
// or nothing on success. Shows nothing.
std::optional<std::string> WriteVisionPlannerSheet(const std::filesystem::path& workingDb,
                                                   const std::filesystem::path& outFile);

}  // namespace DECLenFUNCTIES
