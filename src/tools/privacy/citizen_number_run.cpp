#include "tools/privacy/citizen_number_run.h"

#include <exception>
#include <system_error>

#include "analysis/analysis_runner.h"
#include "core/background_writes.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "jobs/data_folder_lock.h"
#include "tools/privacy/citizen_number_check.h"
#include "tools/privacy/citizen_numbers.h"
#include "tools/privacy/lost_key.h"
#include "database/line_references.h"

namespace sorvex::tools {

namespace {

// The parked copies that still hold citizen service numbers: they are the
// user's own, named and not changed.
std::string ParkedNote(const std::filesystem::path& data) {
  const auto parked = ParkedCopiesWithCitizenNumbers(jobs::DataFolderOf(data));
  if (parked.empty()) return {};
  std::string note =
      "\n\nGeparkeerde kopieën van de database (Swap database) zijn niet gewijzigd en bevatten nog BSN nummers: ";
  for (std::size_t i = 0; i < parked.size(); ++i) note += (i ? ", " : "") + parked[i];
  return note + ".";
}

// Two unrelated numbers in one text can spell a known number: the user who
// knows the fields may keep them. Keeping is the answer that is not the
// default.
std::string KeepQuestion(const CitizenNumbersLeft& left) {
  return "In deze velden staan nog cijfers die samen een bekend BSN nummer vormen:" + CitizenNumberPlacesText(left) +
         "\n\nBevatten deze velden geen BSN nummer (bijvoorbeeld twee losse getallen)? Dan blijven ze op uw "
         "aanwijzing zoals ze zijn; bij een volgende keer worden ze opnieuw gecontroleerd.";
}

std::string KeptMessage(const CitizenNumbersLeft& left) {
  return "BSN nummers verwijderd, behalve in deze velden, die op uw aanwijzing zijn behouden omdat ze geen BSN "
         "nummer bevatten:" +
         CitizenNumberPlacesText(left) + "\nBij een volgende keer worden deze velden opnieuw gecontroleerd.";
}

}  // namespace

CitizenRunEnd RunCitizenNumberRemoval(const std::filesystem::path& data, UserNotifier& user,
                                      const std::string& question, const std::string& success) {
  std::error_code ec;
  if (!std::filesystem::exists(data, ec)) return CitizenRunEnd::NoDatabase;
  // A lost key file: said, with what the user can do, before anything else.
  if (!MakeCheckKeyReady(data, PrivacyCheck::CitizenNumbers, user)) return CitizenRunEnd::Declined;
  // Held before the connection opens: a job putting another working
  // database in place meanwhile would leave this change in the old one.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) {
    user.Message(lock.problem());
    return CitizenRunEnd::Failed;
  }
  db::Connection c;
  try {
    c = analysis::OpenWorkingDatabaseForChange(data);
  } catch (const std::exception&) {
    return CitizenRunEnd::NoDatabase;
  }
  if (!user.Confirm(question)) return CitizenRunEnd::Declined;
  bool committed = false;
  try {
    c.exec("PRAGMA secure_delete = ON");
    {
      db::Transaction t(c);
      // Remembered before the removal by the check's own code, where the
      // removal does not erase them: what the removal finds must not decide
      // what the check looks for, on this run or a later one.
      RememberCitizenNumbers(c);
      RemoveCitizenNumbers(c);
      t.commit();
    }
    committed = true;
    // Deleted text stays in free pages until they are reused.
    database::CompactKeepingLineReferences(c);
    c.close();
    DatasetCACHE::DatasetCacheDelete();
    if (const CitizenNumbersLeft left = CitizenNumbersLeftIn(data); !left.empty()) {
      if (left.UserMayKeep() && user.ConfirmAs(KeepQuestion(left), "Geen BSN, behouden", "Nee")) {
        user.Message(KeptMessage(left) + ParkedNote(data));
        return CitizenRunEnd::Kept;
      }
      user.Message(CitizenNumbersLeftText(left));
      return CitizenRunEnd::Failed;
    }
    // None left: nothing to remember any more.
    c = analysis::OpenWorkingDatabaseForChange(data);
    c.exec("PRAGMA secure_delete = ON");
    ForgetCitizenNumbers(c);
  } catch (const std::exception& e) {
    // After the commit the change stands; only what follows it failed.
    const std::string prefix = committed ? "De aanpassing is opgeslagen, maar de controle daarna is mislukt.\n"
                                         : "De aanpassing is mislukt; er is niets gewijzigd.\n";
    user.Message(prefix + db::UserCause(e));
    return CitizenRunEnd::Failed;
  }
  c.close();
  user.Message(success + ParkedNote(data));
  DatasetCACHE::DatasetCacheDelete();
  return CitizenRunEnd::Done;
}

}  // namespace sorvex::tools
