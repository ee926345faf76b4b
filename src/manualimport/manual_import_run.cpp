#include "manualimport/manual_import_run.h"

#include "analysis/analysis_indexes.h"
#include "analysis/index_build.h"
#include "core/background_writes.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/text.h"
#include "core/user_notifier.h"
#include "database/import_summary.h"
#include "database/table_sets.h"
#include "jobs/administration_repeats.h"
#include "jobs/data_folder_lock.h"
#include "jobs/job_codes.h"
#include "jobs/new_working_database.h"
#include "manualimport/company_header.h"
#include "manualimport/line_readers.h"
#include "manualimport/manual_import_state.h"
#include "manualimport/table_writers.h"

namespace sorvex::manualimport {

namespace {

namespace M = ModuleManualImport;
namespace ADF = DeclaratiesADF;
using database::TaskEnd;
using database::TaskOutcome;

filters::TaskResult RunTaskCode(std::int64_t code, filters::TaskBody body,
                                const std::function<filters::TaskResult()>& runTask) {
  filters::TaskBodyScope task(code, std::move(body));
  DECLenFUNCTIES::iTaskprogressBar = code;
  return runTask();
}

}  // namespace

bool ImportLoopHulp(const ManualImportWindows& windows, UserNotifier& notifier) {
  M::DSdata = std::make_shared<Dataset>();
  M::DSsources = std::make_shared<const RowSources>();
  if (M::fManualFiles.empty()) return true;
  // The first file names the task window's caption; each file is read by
  // the reader of its own kind.
  const bool excel = KindOfLineFile(M::fManualFiles.front()) == LineFileKind::Xls ||
                     KindOfLineFile(M::fManualFiles.front()) == LineFileKind::Xlsx;
  const std::int64_t code = excel ? 80 : 81;
  const filters::TaskResult read = RunTaskCode(
      code, [excel](filters::TaskState& s) { return excel ? ImportEXCELdata(s.control) : ImportCSVdata(s.control); },
      windows.runTask);
  // The task window has told the user of a failed or cancelled reading.
  if (read.end != TaskEnd::Completed) return false;
  if (M::DSdata.get()->rowcount == 0) {
    notifier.Message("De gekozen bestanden bevatten geen regels; er is niets ingelezen.");
    return true;
  }
  M::bPassWritten = false;
  windows.showMapping();
  return M::bPassWritten;
}

void ImportTrialBalance(const ManualImportWindows& windows, const std::filesystem::path& file,
                        const TrialBalanceKey& key, UserNotifier& notifier) {
  // The pass writes into the loaded data.sqlite; no job may replace it
  // between the reading and the writing.
  const std::filesystem::path folder = DECLenFUNCTIES::fappDATA;
  const jobs::DataFolderLock lock(folder);
  if (!lock.held()) {
    notifier.Message(lock.problem());
    return;
  }
  M::fTargetDatabase.clear();
  M::fManualFiles = {file};
  M::sIMPtype = "KOB";
  M::sSHAREkoba = key;
  ImportLoopHulp(windows, notifier);
}

bool WritePass(const std::function<filters::TaskResult()>& runTask, UserNotifier& notifier) {
  const auto table = M::DSdata.get();
  const auto sources = M::DSsources.get();
  // A message names rows the mapping window does not show as rows to fix in the file.
  const WriteInput in{*table, M::sHEAD, M::sMICompanyID, M::sMIFiscalYear, sources.get(), M::iManualImpMaxRow};
  const std::filesystem::path target =
      M::fTargetDatabase.empty() ? DECLenFUNCTIES::fappDATA / "data.sqlite" : M::fTargetDatabase;
  TaskOutcome out;
  if (EqualsNoCase(M::sIMPtype, "MUT")) {
    std::int64_t written = 0;
    const filters::TaskResult r = RunTaskCode(
        82,
        [&](filters::TaskState& s) {
          TaskOutcome o = SchrijfTransactieData(target, in, s.control);
          written = o.count;
          return o;
        },
        runTask);
    // The task window has shown what went wrong.
    if (r.end == TaskEnd::Completed) {
      M::iRowsWritten += written;
      M::bPassWritten = true;
    }
    return r.end != TaskEnd::Failed;
  }
  if (EqualsNoCase(M::sIMPtype, "GRB")) out = SchrijfGrootboekTabel(target, in);
  else if (EqualsNoCase(M::sIMPtype, "REL")) out = SchrijfRelatietabel(target, in);
  else if (EqualsNoCase(M::sIMPtype, "KOB")) out = SchrijfKolommenbalansTabel(target, *table, M::sHEAD, M::sSHAREkoba, sources.get(), M::iManualImpMaxRow);
  else return true;
  if (out.ok()) {
    M::iRowsWritten += out.count;
    M::bPassWritten = true;
    // A trial balance read with a word to say: cells read on their side,
    // accounts stored at zero, a sheet that does not balance.
    if (!out.error.empty()) notifier.Message(out.error);
    // Outside a run the loaded data changed: cached reports are stale.
    if (M::fTargetDatabase.empty()) DatasetCACHE::DatasetCacheDelete();
    return true;
  }
  notifier.Message(out.error);
  return out.end != TaskEnd::Failed;
}

bool ImportLOOP(const ManualImportWindows& windows, UserNotifier& notifier) {
  ADF::sSHARE = std::string();
  windows.showWizard();
  if (!EqualsNoCase(ADF::sSHARE.get(), "ok")) return false;

  const std::filesystem::path folder = DECLenFUNCTIES::fappDATA;
  jobs::DataFolderLock lock(folder);
  if (!lock.held()) {
    notifier.Message(lock.problem());
    return false;
  }
  // The analyses' index build of the database being replaced stops first.
  analysis::StopIndexBuild();
  const std::filesystem::path target = folder / "data.sqlite";
  jobs::NewWorkingDatabase fresh(target);
  if (!fresh.refused().empty()) {
    notifier.Message(fresh.refused());
    return false;
  }
  if (database::CreateTableSet(fresh.path(), database::TableSetKind::Financial) != database::CreateOutcome::Complete) {
    notifier.Message("Fout met aanmaken database. De geopende gegevens zijn niet gewijzigd.");
    return false;
  }
  try {
    db::Connection conn(fresh.path(), db::OpenMode::ReadWrite);
    db::Transaction tx(conn);
    MISchrijfBedrijfsgegevens(conn);
    tx.commit();
  } catch (const db::Error& e) {
    notifier.Message(std::string("Fout bij verbinden met database: ") + e.what());
    return false;
  }

  struct Reset {
    ~Reset() { M::fTargetDatabase.clear(); }
  } reset;
  M::fTargetDatabase = fresh.path();
  M::iRowsWritten = 0;
  std::vector<std::filesystem::path> files;
  // A pass that is cancelled or fails ends the run: the passes before it
  // wrote only into the new database, which is then thrown away.
  bool stopped = false;
  const auto pass = [&](const char* kind, std::vector<std::filesystem::path> list) {
    if (stopped) return;
    files.insert(files.end(), list.begin(), list.end());
    M::fManualFiles = std::move(list);
    M::sIMPtype = kind;
    stopped = !ImportLoopHulp(windows, notifier);
  };
  if (M::fLedgerFilelocation) pass("GRB", {*M::fLedgerFilelocation});
  if (M::fCustSuplFilelocation) pass("REL", {*M::fCustSuplFilelocation});
  pass("MUT", M::fMutationFilelocation);

  if (stopped && M::iRowsWritten > 0) {
    notifier.Message("De import is afgebroken; er is niets ingelezen en de geopende gegevens zijn niet gewijzigd.");
    return false;
  }
  if (M::iRowsWritten == 0) {
    notifier.Message("Er is niets ingelezen; de geopende gegevens zijn niet gewijzigd.");
    return false;
  }
  // The summary names the files of this run.
  ADF::fADFfile = files;
  ADF::iImportFileCount = static_cast<std::int64_t>(M::fMutationFilelocation.size()) - 1;
  if (!database::WriteImportSummary(fresh.path(), database::SummaryKind::Financial)) {
    notifier.Message("De samenvatting van de import kon niet worden geschreven; de geopende gegevens zijn niet gewijzigd.");
    return false;
  }
  // Whose lines these are, decided here once: the company as the user named it.
  xmlimport::FileIdentity named;
  named.companyId = M::sMICompanyID;
  named.companyName = M::sMICompanyName;
  if (const std::string problem = jobs::RecordReadIdentities(fresh.path(), std::string(jobs::kKindFIN), named);
      !problem.empty()) {
    notifier.Message(problem + " De geopende gegevens zijn niet gewijzigd.");
    return false;
  }
  try {
    db::Connection conn(fresh.path(), db::OpenMode::ReadWrite);
    analysis::CreateAnalysisIndexes(conn);
  } catch (const db::Error&) {
    // The analyses make their indexes themselves when these are missing.
  }
  if (const std::string problem = fresh.Commit(); !problem.empty()) {
    notifier.Message(problem);
    return false;
  }
  ADF::sADFmainType = std::string("FIN");
  ADF::fADFdb = target;
  return true;
}

}  // namespace sorvex::manualimport
