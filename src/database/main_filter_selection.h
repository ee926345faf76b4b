#pragma once
// An export writes what the main filter selects. A filter that selects no
// loaded administration (an existing company with a year it does not have)
// must not fall back to writing everything: the export refuses instead.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "core/guarded.h"
#include "database/administration_identity.h"

namespace DeclaratiesADF {

// The main filter as the administrations it selected when it was chosen,
// kept across loads: kind and company key of each identity with its fiscal
// year. sFILTERentity and sFILTERyear are made from these after each load.
inline sorvex::Guarded<std::vector<std::string>> sFILTERchosen;
// What was loaded when the filter was chosen (every identity; empty when no
// filter is kept by identity), and the codes and years ticked then.
inline sorvex::Guarded<std::string> sFILTERchosenOn;
inline sorvex::Guarded<std::vector<std::string>> sFILTERchosenCodes;
inline sorvex::Guarded<std::vector<std::string>> sFILTERchosenYears;
// The company codes and years the conditions now name (empty: that list is
// not narrowed), for the filter window's boxes.
inline sorvex::Guarded<std::vector<std::string>> sFILTERactiveCodes;
inline sorvex::Guarded<std::vector<std::string>> sFILTERactiveYears;
// Said on the main window after a load cleared the filter.
inline sorvex::Guarded<std::string> sFILTERnotice;

}  // namespace DeclaratiesADF

namespace sorvex::database {

inline constexpr std::string_view kFilterSelectsNothing =
    "Het hoofdfilter selecteert geen geladen administratie; er is niets geschreven.";

inline constexpr std::string_view kFilterCleared =
    "Het filter is gewist: de gefilterde administratie is niet meer geladen.";

// The kept administrations are loaded, but beside others that no company
// and year condition leaves out (another year of one, another company in
// the year of another): widened it would select administrations never
// chosen.
inline constexpr std::string_view kFilterNotExact =
    "Het filter is gewist: de gefilterde administraties zijn in de geladen gegevens niet apart te kiezen. Kies "
    "het filter opnieuw.";

// The filter window's choice: the ticked company codes and years of the
// loaded database (an empty list: every one). Kept as the identities of the
// administrations it selects, then applied as below; a choice that selects
// nothing stays as chosen (the writers refuse it) while that load lasts.
void ChooseMainFilter(db::Connection& conn, const std::vector<std::string>& companyCodes,
                      const std::vector<std::string>& years);

// The codes the named companies carry in this database, for a choice made
// outside the filter window: a value that is a stored code stands for
// itself; any other names a company by its identifier or else its name
// (trimmed, case-folded) as its identity records it, so that a name given
// once selects the same company whatever code a read gave it. A value that
// names nothing loaded is kept as it is (it then selects nothing).
std::vector<std::string> CodesOfCompanies(db::Connection& conn, const std::vector<std::string>& companies);

// The conditions on these codes and years alone, not kept by identity: for
// a choice when the database cannot be read. The filter window's boxes
// follow them.
void SetMainFilterConditions(const std::vector<std::string>& codes, const std::vector<std::string>& years);

// After every load: the filter selects the loaded administrations whose
// identities it kept, by the codes and years they carry in this database
// (in the form the user chose where that form selects them exactly). When
// none is loaded any more, or no company and year condition selects exactly
// those still loaded, the filter is cleared and sFILTERnotice says so; true
// then. A database whose kind cannot be told leaves the filter as it
// is.
bool ReapplyMainFilter(db::Connection& conn);

// " WHERE (entity condition) AND (year condition)" of the main filter for a
// table with companyIdent and fiscalYear columns; "" without a filter.
std::string MainFilterWhere();

// The identities of the loaded administrations the main filter selects (all
// of them without a filter), in the order they were read.
std::vector<AdministrationIdentity> SelectedAdministrations(db::Connection& conn);

// A file-name part for what a file holds: "code_year" of the one
// administration, or the codes and the years each joined by "-". A list
// too long for a file name (kMostNamePart bytes) is written as its first
// value and the number of the others ("K1+24"), so that the name keeps room
// for what the file is.
inline constexpr std::size_t kMostNamePart = 60;
std::string AdministrationsNamePart(const std::vector<AdministrationIdentity>& ids);

// Clears the filter in every form (no notice).
void ClearMainFilter();

// True when the main filter is set and no header row (Algemeen) of
// `database` meets it. A database that is not there, or cannot be read, is
// left to the writer to report.
bool MainFilterSelectsNothing(const std::filesystem::path& database);

// The refusal as a failure block of the write (sets bIsError).
void ReportFilterSelectsNothing(std::string_view adfType);

}  // namespace sorvex::database
