/*
 * Supplies the filter text and the database actions behind the main window, without touching a
 * control. The filter text joins two stored conditions and falls back on a notice. Deleting keeps
 * the data folder locked while the file is removed and returns its outcome as a value; recording a
 * kind updates the settings database.
 */
#include "app/main_window_actions.h"

#include <system_error>

#include "core/db.h"
#include "core/file_error_text.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "core/text.h"
#include "database/main_filter_selection.h"
#include "jobs/data_folder_lock.h"

namespace sorvex::app {

namespace {

std::string WithoutFirstIn(const std::string& condition) {
  // Both spaces of " IN " go with it: "x IN (1)" becomes "x(1)".
  const size_t p = FindNoCase(condition, " IN ");
  if (p == std::string::npos) return condition;
  return condition.substr(0, p) + condition.substr(p + 4);
}

}  // namespace

std::string FilterLabelText(const std::string& entityCondition, const std::string& yearCondition) {
  const std::string entity = WithoutFirstIn(entityCondition);
  const std::string year = WithoutFirstIn(yearCondition);
  if (!entity.empty() && !year.empty()) return "Filter actief: " + entity + " | " + year;
  if (!entity.empty()) return "Filter actief: " + entity;
  if (!year.empty()) return "Filter actief: " + year;
  return "";
}

std::string FilterPanelText() {
  const std::string active = FilterLabelText(DeclaratiesADF::sFILTERentity.get(), DeclaratiesADF::sFILTERyear.get());
  return active.empty() ? DeclaratiesADF::sFILTERnotice.get() : active;
}

DeleteResult DeleteWorkingDatabase(const std::filesystem::path& dataFile) {
  DeleteResult r;
  std::error_code ec;
  // A check that fails counts as no file, and the lock is not taken.
  if (!std::filesystem::exists(dataFile, ec)) return r;
  // Not while a job reads into or writes from this data folder.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(dataFile));
  if (!lock.held()) {
    r.outcome = DeleteResult::Outcome::Failed;
    r.message = lock.problem();
    return r;
  }
  // remove returns false without an error when the file has vanished since the check; that is
  // Failed too, without a reason in brackets.
  if (std::filesystem::remove(dataFile, ec) && !ec) {
    r.outcome = DeleteResult::Outcome::Deleted;
    return r;
  }
  r.outcome = DeleteResult::Outcome::Failed;
  r.message = "De database kon niet verwijderd worden: " + dataFile.string() +
              (ec ? " (" + FileErrorText(ec) + ")" : std::string());
  return r;
}

void RecordRestoredKind(const std::string& swapCode, const std::string& mainType) {
  try {
    auto conn = DECLenFUNCTIES::OpenSettingsDatabase();
    conn.execute("UPDATE Swap SET Soort = ? WHERE Code = ?", mainType, swapCode);
  } catch (const db::Error&) {
  }
}

}  // namespace sorvex::app
