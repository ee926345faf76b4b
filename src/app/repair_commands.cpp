/*
 * Runs two irreversible repairs on the working database in the same order: take the folder lock,
 * let background writes finish, confirm, count, change, count again and report. The lock is a
 * local object, so it is held through the question and the change until the function returns. Told
 * turns the task's end into the outcome, and anything but Done leaves before the second count and
 * the cache removal. The counts only feed the closing message; the repair itself does not depend
 * on them.
 */
#include "app/repair_commands.h"

#include <system_error>

#include "app/correction_scope.h"
#include "core/background_writes.h"
#include "core/dataset_cache.h"
#include "database/country_codes.h"
#include "database/task_control.h"
#include "database/zero_balance.h"
#include "jobs/data_folder_lock.h"

namespace sorvex::app {

namespace {

constexpr const char* kNotOpened = "De werkdatabase (data.sqlite) kon niet worden geopend; er is niets gewijzigd.";

// The error_code overload makes a failed lookup count as no file instead of throwing; a directory
// does not count either.
bool Exists(const std::filesystem::path& data) {
  std::error_code ec;
  return std::filesystem::is_regular_file(data, ec);
}

// Completed outcomes pass; the others are told and mapped.
CorrectionOutcome Told(const database::TaskOutcome& out, UserNotifier& user) {
  // Cancelled and Failed leave the switch for the shared message below, so a cancelled task is
  // also answered as Failed.
  switch (out.end) {
    case database::TaskEnd::Completed: return CorrectionOutcome::Done;
    case database::TaskEnd::NotOpened: user.Message(kNotOpened); return CorrectionOutcome::NoDatabase;
    case database::TaskEnd::Cancelled:
    case database::TaskEnd::Failed: break;
  }
  user.Message("De aanpassing is mislukt; er is niets gewijzigd.\n" + out.error);
  return CorrectionOutcome::Failed;
}

// CountPerAdministration on the working database, opened for this count
// only; nothing when it does not open.
std::optional<CountsPerAdministration> CountIn(const std::filesystem::path& data, const std::string& table,
                                               const std::string& where) {
  try {
    // Local to the call, so this connection is closed again before the change starts.
    db::Connection c(data, db::OpenMode::ReadOnly);
    return CountPerAdministration(c, table, where);
  } catch (const db::Error&) {
    // A missing count does not stop the repair; the closing message then gets no difference.
    // Exceptions other than db::Error pass through.
    return std::nullopt;
  }
}

}  // namespace

CorrectionOutcome RunDeleteZeroAccounts(const std::filesystem::path& data, UserNotifier& user,
                                        const std::function<std::string(const std::string& request)>& twoOption) {
  if (!Exists(data)) return CorrectionOutcome::NoDatabase;
  // No job may put another working database in place during the change.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) {
    user.Message(lock.problem());
    return CorrectionOutcome::Failed;
  }
  // Comes before the administrations are read and the rows counted, so both see what the pending
  // writes leave behind.
  db::WaitForBackgroundWrites(data);
  const LoadedAdministrations loaded = AdministrationsOf(data);
  if (!user.Confirm(ScopedQuestion(
          "Hiermee worden grootboekrekeningen verwijderd met 0 aan transacties. Dit kan niet ongedaan gemaakt "
          "worden. Weet u zeker dat u wilt doorgaan?",
          loaded)))
    return CorrectionOutcome::Declined;
  // Without a dialog function the answer is empty, which declines just as a cancelled dialog does.
  const std::string answer = twoOption ? twoOption(kZeroAccountsRequest) : std::string();
  if (answer != "1" && answer != "2") return CorrectionOutcome::Declined;
  const auto accounts = [&] { return CountIn(data, "Grootboek", ""); };
  const auto before = accounts();
  database::TaskControl control;
  // The answer follows the order of the choices in kZeroAccountsRequest: "1" passes false for all
  // lines, "2" passes true for the opening balance only.
  const database::TaskOutcome out = database::DeleteZeroBalanceAccounts(data, answer == "2", control);
  const CorrectionOutcome told = Told(out, user);
  if (told != CorrectionOutcome::Done) return told;
  // Nothing was removed, so the second count is skipped and the cached datasets stay; the outcome
  // is still Done.
  if (out.count == 0) {
    user.Message("Er zijn geen grootboekrekeningen zonder transacties gevonden; er is niets verwijderd.");
    return told;
  }
  const auto after = accounts();
  // The total comes from the task, the note from the two counts: 1 gives "1 rekening.", 3 gives "3
  // rekeningen.".
  user.Message("Succesvol overbodige grootboekrekeningnummers verwijderd: " + std::to_string(out.count) +
               (out.count == 1 ? " rekening." : " rekeningen.") +
               ChangedNote(loaded, before && after ? std::optional(Difference(*before, *after)) : std::nullopt));
  // Stored results may still contain the removed accounts.
  DatasetCACHE::DatasetCacheDelete();
  return told;
}

CorrectionOutcome RunCountryCodes(const std::filesystem::path& data, const std::filesystem::path& aliasFile,
                                  UserNotifier& user) {
  if (!Exists(data)) {
    user.Message(kNotOpened);
    return CorrectionOutcome::NoDatabase;
  }
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) {
    user.Message(lock.problem());
    return CorrectionOutcome::Failed;
  }
  db::WaitForBackgroundWrites(data);
  const LoadedAdministrations loaded = AdministrationsOf(data);
  // It changes data that cannot be changed back: asked first, as every
  // other correction is.
  if (!user.Confirm(ScopedQuestion(std::string(kCountryCodesQuestion), loaded))) return CorrectionOutcome::Declined;
  // Names still to be turned into codes, per administration: what is
  // changed is what is no longer such a name afterwards.
  const auto names = [&] { return CountIn(data, "Adressen", "length(trim(ifnull(country, ''))) NOT IN (0, 2)"); };
  // The filter counts "Nederland" (9 characters) but not "NL", " NL " or an empty or null country,
  // so an address changed from "Nederland" to "NL" drops out of the second count.
  const auto before = names();
  database::TaskControl control;
  const database::TaskOutcome out = database::UpdateCountriesToIso2(data, aliasFile, control);
  const CorrectionOutcome told = Told(out, user);
  if (told != CorrectionOutcome::Done) return told;
  const auto after = names();
  // Zero changes are reported here as well, as "0 records geupdate".
  user.Message(std::to_string(out.count) + " records geupdate" +
               ChangedNote(loaded, before && after ? std::optional(Difference(*before, *after)) : std::nullopt));
  // Cached reports may show the addresses' countries.
  if (out.count > 0) DatasetCACHE::DatasetCacheDelete();
  return told;
}

}  // namespace sorvex::app
