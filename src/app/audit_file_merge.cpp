#include "app/audit_file_merge.h"

#include <sqlite3.h>

#include <cstdint>
#include <exception>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "core/background_writes.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "database/administration_identity.h"
#include "database/import_summary.h"
#include "database/main_filter_selection.h"
#include "database/task_control.h"
#include "filters/task_runner.h"
#include "jobs/data_folder_lock.h"

namespace sorvex::app {

namespace {

constexpr const char* kQuestion =
    "Hiermee worden auditfiles samengevoegd als ware het één entiteit is. Gebruik dit bijvoorbeeld bij opgedeelde "
    "auditfiles waar grootboek, relatieschema, dagboeken etc gelijk zijn. Dit kan niet ongedaan gemaakt worden. "
    "Weet u zeker dat u wilt doorgaan?";

// Master data with (mostly) a uniqueness rule on its key within company and
// year; the names are fixed, never from data.
constexpr const char* kMasterTables[] = {"Adressen", "Relaties", "Grootboek", "BTWcodes", "Dagboek"};
constexpr const char* kEntryTables[] = {"Transacties", "Transactieregels"};

bool IsConstraintRefusal(const db::Error& e) { return (e.code() & 0xff) == SQLITE_CONSTRAINT; }

void Relabel(db::Connection& c, const std::string& table, const std::string& company, const std::string& year) {
  std::vector<std::int64_t> rows;
  {
    auto st = c.prepare("SELECT rowid FROM \"" + table + "\" ORDER BY rowid");
    while (st.step()) rows.push_back(st.getInt(0));
  }
  auto update = c.prepare("UPDATE \"" + table + "\" SET fiscalYear = ?, companyIdent = ? WHERE rowid = ?");
  auto remove = c.prepare("DELETE FROM \"" + table + "\" WHERE rowid = ?");
  for (auto rowid : rows) {
    try {
      update.bindAll(year, company, rowid);
      update.run();
    } catch (const db::Error& e) {
      update.reset();
      update.clearBindings();
      // The kept administration already holds this key: the row goes. Any
      // other error ends the merge and rolls everything back.
      if (!IsConstraintRefusal(e)) throw;
      remove.bindAll(rowid);
      remove.run();
    }
  }
  c.execute("DELETE FROM \"" + table + "\" WHERE fiscalYear IS NOT ?", year);
  c.execute("DELETE FROM \"" + table + "\" WHERE companyIdent IS NOT ?", company);
}

}  // namespace

MergeOutcome MergeAuditFiles(const std::filesystem::path& data, UserNotifier& user,
                             const std::function<void()>& refresh,
                             const std::function<database::TaskEnd()>& runTask) {
  std::error_code ec;
  if (!std::filesystem::exists(data, ec)) return MergeOutcome::NoDatabase;
  // A job on the same data folder could put another working database in
  // place while this one is being changed: the edit would be lost. The lock
  // comes before the connection, so it is the file in place that changes.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) {
    user.Message(lock.problem());
    return MergeOutcome::Failed;
  }
  try {
    db::Connection(data, db::OpenMode::ReadWrite).close();
  } catch (const std::exception&) {
    return MergeOutcome::NoDatabase;
  }
  if (!user.Confirm(kQuestion)) return MergeOutcome::Declined;

  // The work runs behind the task window when there is one: on a large
  // administration it takes a minute, and it may first wait for the index
  // build.
  MergeOutcome outcome = MergeOutcome::Failed;
  std::string failure;
  const auto work = [&](database::TaskControl& control) -> database::TaskOutcome {
    try {
      db::Connection c(data, db::OpenMode::ReadWrite);
      database::CancelScope cancel(c, control);
      control.iUITVtotaal = static_cast<std::int64_t>(std::size(kMasterTables) + std::size(kEntryTables)) + 1;
      control.iUITVcount = 0;
      db::Transaction t(c);
      std::int64_t keptRow = 0;
      std::string company, year;
      {
        auto st = c.prepare("SELECT rowid, companyIdent, fiscalYear FROM Algemeen ORDER BY rowid LIMIT 1");
        if (!st.step()) {
          outcome = MergeOutcome::NothingToMerge;
          return {};
        }
        keptRow = st.getInt(0);
        company = st.isNull(1) ? std::string() : st.getText(1);
        year = st.isNull(2) ? std::string() : st.getText(2);
      }
      c.execute("DELETE FROM Algemeen WHERE rowid <> ?", keptRow);
      ++control.iUITVcount;
      for (const char* table : kMasterTables) {
        database::ThrowIfCancelled(control);
        if (c.tableExists(table)) Relabel(c, table, company, year);
        ++control.iUITVcount;
      }
      for (const char* table : kEntryTables) {
        database::ThrowIfCancelled(control);
        if (c.tableExists(table)) {
          c.execute(std::string("UPDATE ") + table + " SET companyIdent = ?", company);
          c.execute(std::string("UPDATE ") + table + " SET fiscalYear = ?", year);
        }
        ++control.iUITVcount;
      }
      // The merged-away administrations are no longer loaded: their
      // identities go with their header rows, so that the filter, the
      // repeat checks and the writers see the one that remains.
      if (c.tableExists(database::kIdentityTable))
        c.execute(std::string("DELETE FROM ") + database::kIdentityTable + " WHERE headerRow IS NOT ?", keptRow);
      database::SetGeneriek(c, "Multiple", "false");
      database::ThrowIfCancelled(control);
      t.commit();
      // A filter on one merged away would select nothing: cleared, and said.
      database::ReapplyMainFilter(c);
      outcome = MergeOutcome::Merged;
      return {};
    } catch (const database::TaskCancelled&) {
      outcome = MergeOutcome::Cancelled;
      return {database::TaskEnd::Cancelled, {}, 0};
    } catch (const std::exception& e) {
      if (control.CancelRequested()) {
        outcome = MergeOutcome::Cancelled;
        return {database::TaskEnd::Cancelled, {}, 0};
      }
      failure = db::UserCause(e);
      return {};
    }
  };
  if (runTask) {
    const filters::TaskBodyScope body(filters::kMergeTask, [&](filters::TaskState& s) { return work(s.control); });
    DECLenFUNCTIES::iTaskprogressBar = filters::kMergeTask;
    // A cancel before the work began changed nothing either.
    if (runTask() == database::TaskEnd::Cancelled && outcome == MergeOutcome::Failed) outcome = MergeOutcome::Cancelled;
  } else {
    database::TaskControl control;
    work(control);
  }
  switch (outcome) {
    case MergeOutcome::NothingToMerge:
      user.Message("Er is geen administratie geladen om samen te voegen.");
      return outcome;
    case MergeOutcome::Cancelled:
      // The task window has said so; without one it is said here.
      if (!runTask) user.Message("Geannuleerd: de gegevens zijn niet gewijzigd.");
      return outcome;
    case MergeOutcome::Merged:
      break;
    default:
      user.Message("Het samenvoegen is mislukt; er is niets gewijzigd.\n" + failure);
      return MergeOutcome::Failed;
  }
  if (refresh) refresh();
  user.Message("Succesvol auditfiles samengevoegd");
  DatasetCACHE::DatasetCacheDelete();
  return MergeOutcome::Merged;
}

}  // namespace sorvex::app
