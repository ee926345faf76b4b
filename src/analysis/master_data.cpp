/*
 * Returns one of seven fixed master-data lists, chosen by number. DSbasics takes the statement and
 * its column letters from kLists, runs them on the working database and adds a note when several
 * administrations are loaded. A number outside the table or a std::exception gives an empty
 * Dataset.
 */
#include "analysis/adf_analyse.h"
#include "core/module_state.h"
#include "analysis/analysis_runner.h"

namespace {

// `letters` has one letter per column of `sql`, in the same order, so the two must change
// together: four columns go with CSCC.
struct MasterList {
  const char* sql;
  const char* letters;
};

// Lists 1 to 7: projects, products, cost units, sources, users, periods and
// VAT codes, of every loaded company and year.
constexpr MasterList kLists[] = {
    {"SELECT basicID, basicDesc, companyIdent, fiscalYear FROM Basics WHERE basicType='04'", "CSCC"},
    {"SELECT basicID, basicDesc, companyIdent, fiscalYear FROM Basics WHERE basicType='03'", "CSCC"},
    {"SELECT basicID, basicDesc, companyIdent, fiscalYear FROM Basics WHERE basicType='02'", "CSCC"},
    {"SELECT basicID, basicDesc, companyIdent, fiscalYear FROM Basics WHERE basicType='29'", "CSCC"},
    {"SELECT basicID, basicDesc, companyIdent, fiscalYear FROM Basics WHERE basicType='30'", "CSCC"},
    {"SELECT periodNumber as Period, periodDesc, startDatePeriod as Startdate, endDatePeriod as Enddate, "
     "companyIdent, fiscalYear FROM Perioden",
     "CSCCCC"},
    {"SELECT vatID, vatDesc, vatToPayAccID, vattoClaimAccID, companyIdent, fiscalYear FROM BTWcodes",
     "CSCCCC"},
};

}  // namespace

Dataset ADFanalyse::DSbasics(std::int64_t list) {
  // Numbers start at 1 and the array at 0, so list 7 reads kLists[6] and 8 is refused. Reordering
  // kLists would change what a number returns.
  if (list < 1 || list > static_cast<std::int64_t>(std::size(kLists))) return Dataset{};
  try {
    sorvex::db::Connection c = sorvex::analysis::OpenWorkingDatabase(fDatabase);
    sorvex::analysis::Query q;
    q.sql = kLists[list - 1].sql;
    q.letters = kLists[list - 1].letters;
    // The rows are fetched before the note is set, so a query that throws adds no note here.
    Dataset ds = sorvex::analysis::RunQuery(c, q);
    // The lists hold every loaded administration, whatever the filter keeps.
    if (c.tableExists("Transactieregels") && sorvex::analysis::SeveralAdministrationsLoaded(c))
      DeclaratiesADF::sExtraInfo = std::string(sorvex::analysis::kEveryAdministrationNote);
    return ds;
  } catch (const std::exception&) {
    return Dataset{};
  }
}
