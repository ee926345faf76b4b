#include "database/period_update.h"

#include <string>

#include "core/db.h"
#include "core/module_state.h"
#include "core/text.h"
#include "database/stored_day_sql.h"

namespace sorvex::database {

namespace {

// The recomputation for a choice, or "" for a choice that is not one of the four.
std::string PeriodExpression(std::string_view choice) {
  const auto c = ToUpperUtf8(choice);
  std::string format, date;
  if (c == "EM") format = "%Y%m", date = "effDate";
  else if (c == "EW") format = "%Y%W", date = "effDate";
  else if (c == "TM") format = "%Y%m", date = "trDt";
  else if (c == "TW") format = "%Y%W", date = "trDt";
  else return {};
  return "strftime('" + format + "', date(" + StoredDaySql(date) + "))";
}

}  // namespace

TaskOutcome UpdatePeriods(const std::filesystem::path& file, std::string_view choice, TaskControl& control) {
  return RunOnDatabase(file, control, [&](db::Connection& conn) {
    db::Transaction tx(conn);
    const auto expr = PeriodExpression(choice);
    // A date the database cannot read gives NULL, which becomes "00" like a
    // period number that was missing before.
    if (!expr.empty()) conn.exec("UPDATE Transactieregels SET periodNumber = coalesce(" + expr + ", '00')");
    else conn.exec("UPDATE Transactieregels SET periodNumber = '00' WHERE periodNumber IS NULL");
    const auto changed = conn.changes();
    ThrowIfCancelled(control);
    tx.commit();
    return TaskOutcome{TaskEnd::Completed, {}, changed};
  });
}

}  // namespace sorvex::database

namespace DeclaratiesADF {

sorvex::database::TaskOutcome FunctiePERIODENupdate(sorvex::database::TaskControl& control) {
  return sorvex::database::UpdatePeriods(sorvex::database::WorkingDatabaseFile(), sSHARE.get(), control);
}

}  // namespace DeclaratiesADF
