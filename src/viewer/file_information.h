#pragma once
// The header data of every loaded company and fiscal year, gathered into one
// table of four text columns ("companyID", "year", "veld", "omschr") with the
// import summary last (company and year "****"), and the edits of the file
// information window: four header fields and the company identifier.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dataset.h"

namespace sorvex::viewer {

// Reads the working database for the main kind ("FIN", "POS", "SAL", other).
// A database that does not open gives the four heads only; a failing query
// throws db::Error with the rows gathered so far lost to the caller.
Dataset LoadFileInformation(const std::filesystem::path& workingDb, std::string_view mainType);

// The rows (from 1) that open a folder row of the list: each change of
// company or year (ignoring case) from the row that opened the last one.
std::vector<std::int64_t> FolderRows(const Dataset& details);
// The rows listed under an opened folder row: same company and year
// (ignoring case), except the heading fields companyName and GENERIEK.
std::vector<std::int64_t> DetailRows(const Dataset& details, std::string_view company, std::string_view year);

// The canonical name of an editable header field (companyName, taxRegIdent,
// softwareDesc, Commercenr; any case), or nullopt.
std::optional<std::string> EditableField(std::string_view field);
// The value cells drawn shaded: companyName, taxRegIdent, softwareDesc.
bool ShadedField(std::string_view field);
// A company cell that can be renamed: not empty and not "****".
bool RenamableCompany(std::string_view company);

struct EditOutcome {
  bool ok = false;
  std::string message;  // what the user is told when not ok
};

// Sets the field of Algemeen for the company and year; not ok when the
// database cannot be changed or no row holds the field (payroll data has no
// companyName).
EditOutcome UpdateHeaderField(const std::filesystem::path& workingDb, std::string_view field,
                              const std::string& company, const std::string& year, const std::string& value);

// Renames the company identifier in every table that has the column, in one
// transaction; refuses an identifier that is already loaded.
EditOutcome RenameCompany(const std::filesystem::path& workingDb, const std::string& oldIdent,
                          const std::string& newIdent);

// The clipboard texts: the whole list (heads then rows, each line ended by
// CR LF) and one row (each cell followed by a TAB); characters outside ASCII
// become spaces.
std::string ListToClipboard(const std::vector<std::vector<std::string>>& rows);
std::string RowToClipboard(const std::vector<std::string>& row);

}  // namespace sorvex::viewer
