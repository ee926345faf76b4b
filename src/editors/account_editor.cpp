/*
 * Reads and changes the ledger accounts of one company and fiscal year in the working database.
 * Loading opens it read-only and answers a failure with empty lists. The three changes share one
 * path: take the data folder lock, open the database for change, write, and drop the dataset cache
 * once the write has succeeded. Two of them return a text on failure and nullopt on success;
 * renumbering speaks to the user itself and returns an outcome.
 */
#include "editors/account_editor.h"

#include <exception>

#include "analysis/analysis_runner.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/text.h"
#include "jobs/data_folder_lock.h"

namespace sorvex::editors {

CompanyYearChoices LoadAccountChoices(const std::filesystem::path& data) {
  return LoadCompanyYearChoices(data, "Grootboek");
}

LedgerAccountLists LoadLedgerAccounts(const std::filesystem::path& data, const std::string& companyIdent,
                                      const std::string& fiscalYear, bool untypedOnly) {
  LedgerAccountLists out;
  try {
    db::Connection c(data, db::OpenMode::ReadOnly);
    db::Statement st =
        c.prepare("SELECT accID, accDesc, accTp FROM Grootboek WHERE companyIdent = ? AND fiscalYear = ?");
    st.bindAll(companyIdent, fiscalYear);
    while (st.step()) {
      LedgerAccountRow row{st.getOptText(0).value_or(""), st.getOptText(1).value_or(""),
                           st.getOptText(2).value_or("")};
      // Type "p" goes to result; "B", "" and "X" go to balance. With untypedOnly, "P" and "B" are
      // both skipped, so result stays empty and balance holds only rows such as "" and "X".
      const bool result = EqualsNoCase(row.accTp, "P");
      const bool typed = result || EqualsNoCase(row.accTp, "B");
      if (untypedOnly && typed) continue;
      (result ? out.result : out.balance).push_back(std::move(row));
    }
  } catch (const std::exception&) {
    // Rows already read are dropped as well, so the caller never gets part of the accounts; a
    // failed read looks the same as a year without any.
    return {};
  }
  return out;
}

std::optional<std::string> WriteAccountTypes(const std::filesystem::path& data, const std::string& companyIdent,
                                             const std::string& fiscalYear, const std::vector<std::string>& balance,
                                             const std::vector<std::string>& result) {
  // Held until the function returns, so it also covers dropping the cache. Without the lock the
  // database isn't opened and the lock's own text is returned.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) return lock.problem();
  try {
    db::Connection c = analysis::OpenWorkingDatabaseForChange(data);
    db::Transaction tx(c);
    db::Statement st =
        c.prepare("UPDATE Grootboek SET accTp = ? WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?");
    // Balance goes first, so an id present in both lists ends as "P". An id without a matching row
    // updates nothing and is no error.
    for (const auto& [ids, type] : {std::pair{&balance, "B"}, std::pair{&result, "P"}}) {
      for (const auto& id : *ids) {
        st.bindAll(type, id, companyIdent, fiscalYear);
        st.run();
      }
    }
    tx.commit();
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  // Comes after the commit: a refused write has returned by now and leaves the cache as it was.
  DatasetCACHE::DatasetCacheDelete();
  return std::nullopt;
}

std::optional<std::string> UpdateAccountName(const std::filesystem::path& data, const std::string& accID,
                                             const std::string& companyIdent, const std::string& fiscalYear,
                                             const std::string& accDesc) {
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) return lock.problem();
  try {
    db::Connection c = analysis::OpenWorkingDatabaseForChange(data);
    // One statement is atomic by itself, so no transaction is opened here.
    c.execute("UPDATE Grootboek SET accDesc = ? WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?", accDesc,
              accID, companyIdent, fiscalYear);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  DatasetCACHE::DatasetCacheDelete();
  return std::nullopt;
}

RenumberOutcome RenumberAccount(const std::filesystem::path& data, const std::string& oldID, const std::string& newID,
                                const std::string& companyIdent, const std::string& fiscalYear, UserNotifier& user) {
  // Checked before the lock, so an unchanged number needs no lock and gives no message.
  if (newID == oldID) return RenumberOutcome::Unchanged;
  // Also held while the question below is on screen, so no other holder of this lock can change
  // the accounts between the count and the updates.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) {
    user.Message(lock.problem());
    return RenumberOutcome::Failed;
  }
  try {
    db::Connection c = analysis::OpenWorkingDatabaseForChange(data);
    // Asked before the transaction starts: no write is open while the user
    // thinks about the question.
    std::int64_t existing = 0;
    try {
      existing = c.queryInt("SELECT COUNT(*) FROM Grootboek WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?",
                            newID, companyIdent, fiscalYear);
    } catch (const db::Error&) {
      user.Message("Er is een fout opgetreden bij het controleren van het nieuwe rekeningnummer.");
    }
    // Declining returns Exists with nothing written; a free number goes on to the updates without
    // a question.
    if (existing > 0 && !user.Confirm("Het rekeningnummer bestaat al. Wilt u het accID echt aanpassen?")) {
      user.Message("Bijwerken geannuleerd door gebruiker.");
      return RenumberOutcome::Exists;
    }
    // The number is stored in three tables that must change together. If 1300 became 1310 in
    // Grootboek alone, the journals and transaction lines of that year would still point at 1300.
    db::Transaction tx(c);
    c.execute("UPDATE Grootboek SET accID = ? WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?", newID, oldID,
              companyIdent, fiscalYear);
    c.execute("UPDATE Dagboek SET offsetAccID = ? WHERE offsetAccID = ? AND companyIdent = ? AND fiscalYear = ?",
              newID, oldID, companyIdent, fiscalYear);
    c.execute("UPDATE Transactieregels SET accID = ? WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?", newID,
              oldID, companyIdent, fiscalYear);
    tx.commit();
  } catch (const std::exception& e) {
    user.Message(std::string("Er is een fout opgetreden bij het bijwerken: ") + e.what());
    return RenumberOutcome::Failed;
  }
  // Reached only after the commit; the declined and failed paths return earlier and keep the
  // cache.
  DatasetCACHE::DatasetCacheDelete();
  user.Message("Het accID is succesvol bijgewerkt.");
  return RenumberOutcome::Renumbered;
}

}  // namespace sorvex::editors
