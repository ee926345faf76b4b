/*
 * Changes the loaded administration after the user has agreed to it. Two fixed tables describe the
 * work: one holds SQL statements that run here on an open connection, the other holds task codes
 * that are handed to the task window. A caller looks up an entry by its item text and passes it to
 * the matching run function. That function takes the data folder lock, checks the kind of data,
 * asks, changes and reports; the removal of citizen service numbers branches off before all of
 * this. The task route passes its input through globals, so the choice and the task code must be
 * set before the task starts.
 */
#include "app/data_corrections.h"

#include <exception>
#include <set>
#include <string>
#include <system_error>

#include "analysis/analysis_runner.h"
#include "app/correction_scope.h"
#include "core/background_writes.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/module_state.h"
#include "database/import_summary.h"
#include "jobs/data_folder_lock.h"
#include "tools/privacy/citizen_number_run.h"

namespace sorvex::app {

namespace {

constexpr const char* kOnlyFlatFile = "Deze functie is alleen voor ADF bestanden bedoeld.";
// Ends in a line break, so the database's own cause, which is appended to it, starts on a new
// line.
constexpr const char* kFailed = "De aanpassing is mislukt; er is niets gewijzigd.\n";

// A header field of the first loaded file; "" when there is none.
std::string FirstFileField(db::Connection& c, const char* column) {
  // A column name cannot be bound as a parameter, so it is pasted into the SQL text; pass only
  // literals from the code here. A database without the table Algemeen makes this throw, and both
  // routes catch that.
  auto st = c.prepare(std::string("SELECT ") + column + " FROM Algemeen LIMIT 1");
  if (!st.step() || st.isNull(0)) return {};
  return st.getText(0);
}

std::string FirstFileType(db::Connection& c) { return FirstFileField(c, "ADFtype"); }

// The refusal when the first loaded file is not of the guard's kind; ""
// when it is. A database without header table is of no kind.
std::string Refusal(db::Connection& c, CorrectionGuard guard) {
  // Stays empty when the header cannot be read. An empty value matches none of the three kinds, so
  // those guards refuse, while None still lets the correction through.
  std::string value;
  try {
    value = FirstFileField(c, guard == CorrectionGuard::Twinfield ? "softwareDesc" : "ADFtype");
  } catch (const std::exception&) {
    value.clear();
  }
  switch (guard) {
    case CorrectionGuard::None: return {};
    // The whole text is compared, so "1.0" passes and "1" or "1.1" would be refused.
    case CorrectionGuard::FlatFile: return value == "1.0" ? std::string() : kOnlyFlatFile;
    case CorrectionGuard::Xaf20:
      return value == "2.0" ? std::string() : "Deze functie is alleen voor Epicor XAF 2.0 bestanden bedoeld.";
    case CorrectionGuard::Twinfield:
      // The whole name: "Twinfield 2024" is another product's text.
      return ToLowerUtf8(value) == "twinfield" ? std::string()
                                                 : "Deze functie is alleen voor Twinfield auditfiles bedoeld.";
  }
  return {};
}

// Recomputes both totals from the lines as they now stand, so it must run after the statements and
// inside the same transaction. Lines of D 100, D 50 and C 150 give 150 and 150; a line with
// another amntTp counts in neither total.
void RewriteTotals(db::Connection& c) {
  auto st = c.prepare(
      "SELECT COUNT(amnt), exact_sum(CASE WHEN amntTp = 'D' THEN amnt ELSE 0 END), "
      "exact_sum(CASE WHEN amntTp = 'C' THEN amnt ELSE 0 END) FROM Transactieregels");
  if (!st.step()) return;
  // The sum may come back as NULL, for instance without lines, and is then stored as a zero total.
  const double debit = st.isNull(1) ? 0.0 : st.getDouble(1);
  const double credit = st.isNull(2) ? 0.0 : st.getDouble(2);
  // Ends the read before the summary is written over the same connection.
  st.reset();
  database::SetGeneriek(c, "totaldebit", AmountForScreen(debit));
  database::SetGeneriek(c, "totalcredit", AmountForScreen(credit));
}

}  // namespace

// The statements of an entry run in the order listed, and that order can matter. For Epicor the
// accounts with a dash go first, because the update then gives the remaining ones a dash: 1000200
// becomes 200-1000. Turned round, the delete would also remove the accounts just rewritten.
const std::vector<DataCorrection>& DataCorrections() {
  // The date entry keeps the first five characters and swaps the two parts after them: 2024-25-03
  // becomes 2024-03-25, and a second run restores it. Swapping trDt and effDate needs no temporary
  // column, since SQL reads both old values before it assigns. The last entry has no statements
  // because its flag sends it to the separate removal run.
  static const std::vector<DataCorrection> corrections{
      {"MIcentenNAAReuro", CorrectionGuard::FlatFile,
       "Hiermee worden alle bedragen gedeeld door 100. Dit kan niet ongedaan gemaakt worden. Weet u zeker dat u "
       "wilt doorgaan?",
       {"UPDATE Transactieregels SET amnt = amnt / 100"},
       "Succesvol alle bedragen gedeeld door 100!",
       true},
      {"MIUSAtoEURdatumADF", CorrectionGuard::FlatFile,
       "Hiermee wordt de datum van USA naar NL notatie gebracht. Dit kan ongedaan gemaakt worden door deze "
       "conversie weer te doen. Weet u zeker dat u wilt doorgaan?",
       {"UPDATE Transactieregels SET trDt = substr(trDt,1,5)||substr(trDt,9,2)||substr(trDt,5,3)",
        "UPDATE Transactieregels SET effDate = substr(effDate,1,5)||substr(effDate,9,2)||substr(effDate,5,3)"},
       "Succesvol datumnotatie aangepast",
       false},
      {"MIvoorloopnullen", CorrectionGuard::None,
       "Hiermee worden voorloopnullen grootboekrekening verwijderd. Dit kan niet ongedaan gemaakt worden. Weet u "
       "zeker dat u wilt doorgaan?",
       {"UPDATE Transactieregels SET accID = ltrim(accID, '0')", "UPDATE Grootboek SET accID = ltrim(accID, '0')"},
       "Succesvol voorloopnullen verwijderd",
       false},
      {"MItranIDfill", CorrectionGuard::None,
       "Hiermee wordt Trnr vervangen door docRef. Dit kan niet ongedaan gemaakt worden. Weet u zeker dat u wilt "
       "doorgaan?",
       {"UPDATE Transactieregels SET Trnr = docRef"},
       "Succesvol Trnr vervangen door docRef",
       false},
      {"MItranWisseldatums", CorrectionGuard::None,
       "Hiermee wordt trDt en effDate omgedraaid. Dit kan niet ongedaan gemaakt worden. Weet u zeker dat u wilt "
       "doorgaan?",
       {"UPDATE Transactieregels SET trDt = effDate, effDate = trDt"},
       "Succesvol trDt en effDate omgedraaid.",
       false,
       "Fout bij updaten: "},
      {"MIEpicor", CorrectionGuard::Xaf20,
       "Hiermee wordt Epicor grootboekschema gerepareerd. Dit kan  niet ongedaan gemaakt worden. Weet u zeker dat u "
       "wilt doorgaan?",
       {"DELETE FROM Grootboek WHERE accID LIKE '%-%'",
        "UPDATE Grootboek SET accID = substr(accID,-3,3)||'-'||substr(accID,1,4)"},
       "Succesvol grootboekschema Epicor aangepast"},
      {"MITwinfieldJaareinde", CorrectionGuard::Twinfield,
       "Hiermee wordt jaarafsluiting (periode 56) verwijderd. Dit kan niet ongedaan gemaakt worden. Weet u zeker dat "
       "u wilt doorgaan?",
       {"DELETE FROM Transactieregels WHERE periodNumber = '56'", "DELETE FROM Transacties WHERE periodNumber = '56'"},
       "Succesvol jaarafsluiting (periode 56) verwijderd."},
      {"MIxasREMOVEbsn", CorrectionGuard::None,
       "Hiermee worden BSN nummers verwijderd. Dit kan niet ongedaan gemaakt worden. Weet u zeker dat u wilt "
       "doorgaan?",
       {},
       "Succesvol BSN nummers verwijderd",
       false,
       "",
       true,
       true},
  };
  return corrections;
}

// The match is exact, including letter case; an unknown item gives nullptr. The pointer refers to
// the static table and stays valid while the program runs.
const DataCorrection* FindDataCorrection(std::string_view item) {
  for (const auto& c : DataCorrections())
    if (c.item == item) return &c;
  return nullptr;
}

CorrectionOutcome RunDataCorrection(const DataCorrection& correction, const std::filesystem::path& data,
                                    UserNotifier& user) {
  // This run gets the path and the texts and does its own asking, so neither the guard nor the
  // lock below applies to it here.
  if (correction.citizenNumbers) {
    switch (tools::RunCitizenNumberRemoval(data, user, std::string(correction.question),
                                           std::string(correction.success))) {
      case tools::CitizenRunEnd::NoDatabase: return CorrectionOutcome::NoDatabase;
      case tools::CitizenRunEnd::Declined: return CorrectionOutcome::Declined;
      case tools::CitizenRunEnd::Done: return CorrectionOutcome::Done;
      case tools::CitizenRunEnd::Failed: return CorrectionOutcome::Failed;
      case tools::CitizenRunEnd::Kept: return CorrectionOutcome::Kept;
    }
    return CorrectionOutcome::Failed;
  }
  std::error_code ec;
  // An error while looking for the file counts as no database, as does a failure to open it below;
  // neither shows a message.
  if (!std::filesystem::exists(data, ec)) return CorrectionOutcome::NoDatabase;
  // Held before the connection opens: a job putting another working
  // database in place meanwhile would leave this change in the old one.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) {
    user.Message(lock.problem());
    return CorrectionOutcome::Failed;
  }
  db::Connection c;
  try {
    c = analysis::OpenWorkingDatabaseForChange(data);
  } catch (const std::exception&) {
    return CorrectionOutcome::NoDatabase;
  }
  // Checked before the question, so the user is not asked to confirm something that would then be
  // refused.
  if (const std::string refusal = Refusal(c, correction.guard); !refusal.empty()) {
    user.Message(refusal);
    return CorrectionOutcome::WrongKind;
  }
  // Read before the change, so the question and the closing note speak of the same
  // administrations.
  const LoadedAdministrations loaded = filters::LoadedAdministrationRows(c);
  if (!user.Confirm(ScopedQuestion(std::string(correction.question), loaded))) return CorrectionOutcome::Declined;
  try {
    // Must be on before the deletes run, since it governs how the pages they free are treated.
    if (correction.secureDelete) c.exec("PRAGMA secure_delete = ON");
    // All statements or none: a refusal halfway (two accounts that become
    // the same number) must not leave the lines changed and the ledger not.
    db::Transaction t(c);
    for (auto sql : correction.statements) c.exec(sql);
    // Before the commit, so the amounts and the totals in the summary change together or not at
    // all.
    if (correction.rewriteTotals) RewriteTotals(c);
    t.commit();
  } catch (const std::exception& e) {
    // The transaction object has already gone out of scope here, so the uncommitted changes are
    // rolled back before the user reads that nothing was changed.
    const std::string prefix = correction.failure.empty() ? std::string(kFailed) : std::string(correction.failure);
    user.Message(prefix + db::UserCause(e));
    return CorrectionOutcome::Failed;
  }
  c.close();
  user.Message(std::string(correction.success) + ChangedNote(loaded, std::nullopt));
  // Stored reports were computed from the old data. The refusals and failures above return earlier
  // and leave the cache alone.
  DatasetCACHE::DatasetCacheDelete();
  return CorrectionOutcome::Done;
}

// An empty request selects the period dialog; otherwise the text goes to the two-option dialog as
// it stands, title and options separated by bars. The number is the code the task window receives.
const std::vector<TaskCorrection>& TaskCorrections() {
  static const std::vector<TaskCorrection> corrections{
      {"MENUrelatiecodeTransactie", TaskGuard::Xaf23Silent,
       "Hiermee worden bij alle mutatieregels van een transactie een relatiecode toegevoegd als deze maar 1 keer "
       "voorkomt per transactie. Dit kan niet ongedaan gemaakt worden. Weet u zeker dat u wilt doorgaan?",
       "Verrijken op basis van|Op basis TransID|Op basis TransID en docRef", 50,
       "Succesvol alle relatiecodes toegevoegd"},
      {"MENUbtwVerrijk", TaskGuard::Xaf23WithMessage,
       "Hiermee worden bij alle mutatieregels van een transactie een BTW-code toegevoegd als deze maar 1 keer "
       "voorkomt per transactie. Dit kan niet ongedaan gemaakt worden. Weet u zeker dat u wilt doorgaan?",
       "Verrijken op basis van|Op basis TransID|Op basis TransID en docRef", 51,
       "Succesvol alle BTW-codes toegevoegd"},
      {"MIperiodeNRupdate", TaskGuard::None,
       "Hiermee worden bij alle mutatieregels de periodenummers aangepast. Dit kan niet ongedaan gemaakt worden. "
       "Weet u zeker dat u wilt doorgaan?",
       "", 52, "Succesvol alle periodes aangepast toegevoegd"},
  };
  return corrections;
}

const TaskCorrection* FindTaskCorrection(std::string_view item) {
  for (const auto& c : TaskCorrections())
    if (c.item == item) return &c;
  return nullptr;
}

CorrectionOutcome RunTaskCorrection(const TaskCorrection& correction, const std::filesystem::path& data,
                                    UserNotifier& user, const CorrectionDialogs& dialogs) {
  std::error_code ec;
  // Without a guard a missing file is not caught here, and the run goes on to the lock and the
  // question.
  if (correction.guard != TaskGuard::None && !std::filesystem::exists(data, ec)) return CorrectionOutcome::NoDatabase;
  // The task rewrites the working database; no job may replace it meanwhile.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) {
    user.Message(lock.problem());
    return CorrectionOutcome::Failed;
  }
  if (correction.guard != TaskGuard::None) {
    // The guard reads the data: never under the lock of the index build
    // (a busy read would pass for data of another kind).
    db::WaitForBackgroundWrites(data);
    std::string type;
    // Two failures are kept apart: a database that will not open ends as NoDatabase, while one
    // without a readable header leaves the type empty and ends as WrongKind.
    try {
      // The guard's statement is done and the connection closed before the
      // task rebuilds the line table.
      db::Connection c(data, db::OpenMode::ReadOnly);
      try {
        type = FirstFileType(c);
      } catch (const std::exception&) {
        // No header table: not XAF 2/3 data.
      }
    } catch (const std::exception&) {
      return CorrectionOutcome::NoDatabase;
    }
    // Only the first character decides, so "2.0" and "3.2" pass alike. A type starting with 1
    // passes as well, after a notice, and an empty one is refused.
    const char first = type.empty() ? '\0' : type.front();
    if (first != '1' && first != '2' && first != '3') {
      if (correction.guard == TaskGuard::Xaf23WithMessage)
        user.Message("Deze functie is alleen voor XAF 2/3 bestanden bedoeld.");
      return CorrectionOutcome::WrongKind;
    }
    if (first == '1') user.Message("Deze functie werkt niet altijd voor ADF bestanden. U kunt wel verder.");
  }
  // The guarded route has already waited above; this one must still do so before the
  // administrations are read.
  if (correction.guard == TaskGuard::None) db::WaitForBackgroundWrites(data);
  const LoadedAdministrations loaded = AdministrationsOf(data);
  if (!user.Confirm(ScopedQuestion(std::string(correction.question), loaded))) return CorrectionOutcome::Declined;

  std::string answer;
  if (correction.request.empty()) {
    // Cleared first, so the period dialog does not start with the answer of an earlier task.
    DeclaratiesADF::sSHARE = std::string();
    if (dialogs.periodKind) answer = dialogs.periodKind();
  } else if (dialogs.twoOption) {
    answer = dialogs.twoOption(std::string(correction.request));
  }
  // Written even when the answer is empty, so a cancelled choice leaves no older one behind. A
  // dialog that was not supplied counts as cancelled too.
  DeclaratiesADF::sSHARE = answer;
  if (answer.empty()) return CorrectionOutcome::Declined;

  // The task window finds its task through this global, so it must be set before runTask is
  // called.
  DECLenFUNCTIES::iTaskprogressBar = correction.taskCode;
  if (!dialogs.runTask || !dialogs.runTask()) return CorrectionOutcome::Failed;
  user.Message(std::string(correction.success) + ChangedNote(loaded, std::nullopt));
  DatasetCACHE::DatasetCacheDelete();
  return CorrectionOutcome::Done;
}

}  // namespace sorvex::app
