#pragma once
// One audit file holds one administration. With several loaded (or the
// main filter set) the XAF writers write the administrations the main
// filter selects, each into its own file, its connection seeing only that
// administration's rows.
#include <filesystem>
#include <string>
#include <vector>

#include "core/db.h"

namespace sorvex::xafwrite {

struct Administration {
  std::string company, year, name;
  std::string software;  // of its own header: name and version
};

// "K1 2023 (Bakkerij Jansen)": how the report names the administration.
std::string AdministrationLabel(const Administration& admin);

struct AdministrationChoice {
  std::vector<Administration> chosen;
  bool filtered = false;  // the main filter is set
  // Per company with two or more chosen years: its journal lines without a
  // year, which go into the file of each of those years; report rows.
  std::vector<std::string> linesInEveryYear;
  bool several() const { return chosen.size() > 1; }
  // A filter that selects no administration: nothing may be written.
  bool selectsNothing() const { return filtered && chosen.empty(); }
  // Whether the writer must scope its rows (several, or a filter).
  bool scoped() const { return !chosen.empty() && (filtered || several()); }
};

// The header rows the main filter selects, in company and year order.
AdministrationChoice ChooseAdministrations(db::Connection& conn);

// "<stem>_<company>_<year><ext>" beside `output`, the parts reduced to
// letters, digits, "-" and ".".
std::filesystem::path AdministrationOutput(const std::filesystem::path& output, const Administration& admin);

// The files of `chosen`, in that order, each AdministrationOutput: where two
// would get one name (also when they differ only in letter case, as on a
// file system that ignores it), the later gets "_2", "_3", ... before the
// extension, so no administration's file replaces another's.
std::vector<std::filesystem::path> AdministrationOutputs(const std::filesystem::path& output,
                                                         const std::vector<Administration>& chosen);

// The first problem of any of `outputs` as a target (OutputTargetProblem,
// with the working database guarded); empty when all can be written. A split
// write checks its files with this before the first is written, so a name
// the split made too long (a "_2" added) never stops it half-way.
std::string AdministrationOutputsProblem(const std::vector<std::filesystem::path>& outputs,
                                         const std::filesystem::path& database);

// Of `written`, the files that are there, each once, in their order: what
// the report lists after a split write.
std::vector<std::filesystem::path> ExistingFiles(const std::vector<std::filesystem::path>& written);

// Shadows every table with companyIdent and fiscalYear columns with a
// temporary view of this administration's rows (a row without a year
// belongs to every year of its company; identical such rows, stored once per
// year read, are seen once, except journal lines).
void ScopeToAdministration(db::Connection& conn, const Administration& admin);

}  // namespace sorvex::xafwrite
