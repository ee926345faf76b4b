#include "database/main_filter_selection.h"

#include <string>
#include <system_error>

#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"

namespace sorvex::database {

namespace ADF = DeclaratiesADF;

bool MainFilterSelectsNothing(const std::filesystem::path& database) {
  const std::string entity = ADF::sFILTERentity.get(), year = ADF::sFILTERyear.get();
  if (entity.empty() && year.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(database, ec)) return false;
  try {
    db::Connection conn(database, db::OpenMode::ReadOnly);
    if (!conn.tableExists("Algemeen")) return true;
    if (!conn.columnExists("Algemeen", "companyIdent") || !conn.columnExists("Algemeen", "fiscalYear")) return false;
    std::string where;
    for (const std::string& condition : {entity, year})
      if (!condition.empty()) where += (where.empty() ? " WHERE (" : " AND (") + condition + ")";
    return !conn.queryInt("SELECT EXISTS (SELECT 1 FROM Algemeen" + where + ")");
  } catch (const db::Error&) {
    return false;
  }
}

void ReportFilterSelectsNothing(std::string_view adfType) {
  ErrorModule::AddFailureBlock("WRITE", adfType, ADF::sADFsoftware.get(), 0, kFilterSelectsNothing);
}

}  // namespace sorvex::database
