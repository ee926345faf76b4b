#include "app/repair_commands.h"

#include <system_error>

#include "core/dataset_cache.h"
#include "database/country_codes.h"
#include "database/task_control.h"
#include "database/zero_balance.h"
#include "jobs/data_folder_lock.h"

namespace sorvex::app {

namespace {

constexpr const char* kNotOpened = "De werkdatabase (data.sqlite) kon niet worden geopend; er is niets gewijzigd.";

bool Exists(const std::filesystem::path& data) {
  std::error_code ec;
  return std::filesystem::is_regular_file(data, ec);
}

// Completed outcomes pass; the others are told and mapped.
CorrectionOutcome Told(const database::TaskOutcome& out, UserNotifier& user) {
  switch (out.end) {
    case database::TaskEnd::Completed: return CorrectionOutcome::Done;
    case database::TaskEnd::NotOpened: user.Message(kNotOpened); return CorrectionOutcome::NoDatabase;
    case database::TaskEnd::Cancelled:
    case database::TaskEnd::Failed: break;
  }
  user.Message("De aanpassing is mislukt; er is niets gewijzigd.\n" + out.error);
  return CorrectionOutcome::Failed;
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
  if (!user.Confirm(
          "Hiermee worden grootboekrekeningen verwijderd met 0 aan transacties. Dit kan niet ongedaan gemaakt "
          "worden. Weet u zeker dat u wilt doorgaan?"))
    return CorrectionOutcome::Declined;
  const std::string answer = twoOption ? twoOption(kZeroAccountsRequest) : std::string();
  if (answer != "1" && answer != "2") return CorrectionOutcome::Declined;
  database::TaskControl control;
  const database::TaskOutcome out = database::DeleteZeroBalanceAccounts(data, answer == "2", control);
  const CorrectionOutcome told = Told(out, user);
  if (told != CorrectionOutcome::Done) return told;
  if (out.count == 0) {
    user.Message("Er zijn geen grootboekrekeningen zonder transacties gevonden; er is niets verwijderd.");
    return told;
  }
  user.Message("Succesvol overbodige grootboekrekeningnummers verwijderd: " + std::to_string(out.count) +
               (out.count == 1 ? " rekening." : " rekeningen."));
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
  database::TaskControl control;
  const database::TaskOutcome out = database::UpdateCountriesToIso2(data, aliasFile, control);
  const CorrectionOutcome told = Told(out, user);
  if (told != CorrectionOutcome::Done) return told;
  user.Message(std::to_string(out.count) + " records geupdate");
  // Cached reports may show the addresses' countries.
  if (out.count > 0) DatasetCACHE::DatasetCacheDelete();
  return told;
}

}  // namespace sorvex::app
