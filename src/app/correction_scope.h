#pragma once
// What a correction of the working database says of its reach: it acts on
// every loaded administration, whatever the main filter, so with several
// loaded the question names them all, and the success message names those
// changed (with a count each where the correction can count its changes).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/db.h"
#include "filters/main_filter.h"

namespace sorvex::app {

using LoadedAdministrations = std::vector<filters::LoadedAdministrationRow>;

// The administrations of the working database in the order read; empty
// when it is not there or cannot be read.
LoadedAdministrations AdministrationsOf(const std::filesystem::path& data);

// The question, with the administrations it changes when more than one is
// loaded.
std::string ScopedQuestion(const std::string& question, const LoadedAdministrations& loaded);

// Counts per company code and year.
using CountsPerAdministration = std::map<std::pair<std::string, std::string>, std::int64_t>;

// The line after a success message: the administrations changed, with
// their counts where given (an administration without changes is left
// out then); "" when one administration is loaded.
std::string ChangedNote(const LoadedAdministrations& loaded, const std::optional<CountsPerAdministration>& changes);

// Rows per company code and year that `where` takes in, in a table with
// companyIdent and fiscalYear; nullopt when the table lacks them.
std::optional<CountsPerAdministration> CountPerAdministration(db::Connection& conn, const std::string& table,
                                                              const std::string& where);

// What was counted before less what is counted after.
CountsPerAdministration Difference(const CountsPerAdministration& before, const CountsPerAdministration& after);

}  // namespace sorvex::app
