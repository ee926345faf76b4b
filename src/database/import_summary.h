#pragma once
// The import summary: key/value rows in Generiek that tell the rest of the
// program what was read (files, line count and totals or employees, several
// administrations, kind letter, program version).
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvex::db {
class Connection;
}

namespace sorvex::database {

// Replaces the key's rows with one row holding the value.
void SetGeneriek(db::Connection& conn, std::string_view key, std::string_view value);
// The value of the key, or "" when it is absent, repeated or unreadable.
std::string GetGeneriek(db::Connection& conn, std::string_view key);

enum class SummaryKind { Financial, Payroll, PointOfSale, Trips };

// Writes the summary of a kind into the database file. False when the
// database could not be opened or its count query failed (nothing written).
bool WriteImportSummary(const std::filesystem::path& file, SummaryKind kind);

}  // namespace sorvex::database

namespace DeclaratiesADF {

// One key of the summary in data.sqlite of the data folder.
void SetADFalgemeen(const std::string& key, const std::string& value);
std::string sGetADFalgemeen(const std::string& key);

}  // namespace DeclaratiesADF
