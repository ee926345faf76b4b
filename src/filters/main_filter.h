#pragma once
// The main entity and fiscal-year filter: the option entries the window
// lists ("flag|companyIdent|companyName" and "flag|fiscalYear"), the two
// conditions its OK writes, and the rename of a company's identifier or
// name in the working database.
#include <filesystem>
#include <string>
#include <vector>

#include "core/db.h"

namespace sorvex::filters {

struct CompanyOption {
  bool ticked = false;
  std::string ident;
  std::string name;  // everything after the second "|", so a name may hold "|"
};
struct YearOption {
  bool ticked = false;
  std::string year;
};

CompanyOption ParseCompanyOption(const std::string& entry);
YearOption ParseYearOption(const std::string& entry);

// The entry with its flag set to the box's new state ("1" or "0" in place
// of the first character).
std::string WithFlag(const std::string& entry, bool ticked);

// The conditions OK writes: "" when every row is ticked (or there are no
// rows), else "companyIdent IN ('A' , 'C')" / "fiscalYear IN ('2022')". A
// list with rows of which none is ticked would select nothing: refusal then
// names it and the conditions must stay as they were.
struct MainFilterChoice {
  std::string entity;
  std::string year;
  std::string refusal;
  // The ticked codes and years; empty where every row is ticked.
  std::vector<std::string> codes;
  std::vector<std::string> years;
};
MainFilterChoice MainFilterConditions(const std::vector<std::string>& companyEntries,
                                      const std::vector<std::string>& yearEntries);

// One header row of the loaded data: the company and year its lines carry.
struct LoadedAdministrationRow {
  std::string ident, name, year;
};

// Every company and year of the header table, in the order read; empty
// when it has none or cannot be read.
std::vector<LoadedAdministrationRow> LoadedAdministrationRows(db::Connection& conn);

// The conditions that select exactly the administrations whose company row
// (identifier and name) and year row are ticked. The lines carry only the
// identifier and the year, so two names under one code are told apart by
// their years: the ticked codes and years when they select exactly those,
// else the codes and years of the selected administrations. When no such
// conditions exist (both names in one year) the choice is refused naming an
// administration the filter would wrongly take in. Without loaded rows it
// is MainFilterConditions.
MainFilterChoice MainFilterConditions(const std::vector<std::string>& companyEntries,
                                      const std::vector<std::string>& yearEntries,
                                      const std::vector<LoadedAdministrationRow>& loaded);

enum class RenameField { Ident, Name };

struct RenameOutcome {
  bool changed = false;
  std::string message;  // why nothing changed; "" after success or when nothing was to do
};

// Renames in data.sqlite: an identifier in Algemeen and in every table with
// a companyIdent column, a name only in the Algemeen rows of that
// identifier. All in one transaction that rolls back on any failure; an
// identifier that already exists or holds "|" is refused. After a change the
// result cache is dropped.
RenameOutcome RenameCompany(const std::filesystem::path& dataFile, RenameField field, const std::string& ident,
                            const std::string& oldValue, const std::string& newValue);

// The entry after a rename, its flag kept.
std::string RenamedEntry(const std::string& entry, RenameField field, const std::string& newValue);

// The input dialog's prompt for a rename.
std::string RenamePrompt(RenameField field);

}  // namespace sorvex::filters
