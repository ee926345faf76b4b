/*
 * Runs a menu report from a fixed table and opens a viewer on its result. RunSourcedReport first
 * looks for a stored copy, then runs either a numbered task or an installed source. In these three
 * cases the result travels through the shared slot Dshare; ShowViewer sets the title beside it and
 * opens the window. Because the slot is shared, it is emptied before a new analysis starts. Only
 * reports with a cache key, made without a main filter, are stored.
 */
#include "app/sourced_reports.h"

#include <memory>
#include <string>

#include "app/menu_commands.h"
#include "app/report_cache.h"
#include "app/report_sources.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "filters/task_runner.h"
#include "viewer/drill_windows.h"
#include "viewer/opener_pattern.h"

namespace sorvex::app {

namespace {

namespace ADF = DeclaratiesADF;

// Only the year and entity filters count here; with either one filled, RunSourcedReport does not
// store the fresh result.
bool NoMainFilter() { return ADF::sFILTERyear.get().empty() && ADF::sFILTERentity.get().empty(); }

void Store(const std::string& key, const std::string& inputs, const std::shared_ptr<Dataset>& result) {
  if (result) KeepReportResult(database::WorkingDatabaseFile(), key, inputs, *result);
}

void ShowViewer(const SourcedReportCommand& report) {
  // Should the slot be null after a run, an empty dataset takes its place, so the viewer opens on
  // a list without rows.
  if (!ADF::Dshare.get()) ADF::Dshare = std::make_shared<Dataset>();
  ADF::sInstruct = std::string("1");
  ADF::sWindowName = std::string(report.title);
  viewer::Windows()->ShowResultViewer();
}

}  // namespace

const std::vector<SourcedReportCommand>& SourcedReportCommands() {
  static const std::vector<SourcedReportCommand> reports{
      {"MIrgsBALRES", "DSrgsFS", 0, "RGS Balans en resultatenrekening", "RGSFS", 0, false},
      {"MIfeestdagen", "DSfeestdagen", 0, "Transacties per feestdag", "", 0, true},
      {"MIrondebedragen", "DSrondeBedragen", 1000, "Ronde bedragen", "", 0, true},
      {"MIzoektermen", "", 0, "Zoekterm analyse samenvatting", "ZOEKT", 90, false},
      {"MIzoektermenDETAILS", "", 0, "Zoekterm details", "", 91, false},
      {"MIxasInhoudingsplichtige", "DSxasInhoudingsplichtige", 0, "Inhoudingsplichtige details", "", 0, false},
      {"MIxasWerknemersDetails", "DSanalyseXAS", 6, "Werknemers details", "", 0, false},
      {"MIxasAUTOoverzicht", "DSanalyseXAS", 9, "Auto overzicht", "", 0, false},
      {"MIxasLoonstaat", "DSanalyseXAS", 1, "Loonstaat", "", 0, false},
      {"MIXASlooncomponenten", "DSanalyseXAS", 4, "Looncomponenten", "", 0, false},
      {"MIxasLoondetails", "", 0, "Loondetails per werknemer en periode", "", 70, false},
      {"MIxasPremiedruk", "DSxasPremies", 0, "Premiedruk", "", 0, false},
      {"MIxasSVdagen", "DSanalyseXAS", 7, "SV dagen", "", 0, false},
      {"MIxasNettoLoonperPeriode", "DSanalyseXAS", 2, "Nettoloon per periode", "", 0, false},
      {"MIxasNettoLoonPerMedewerker", "DSanalyseXAS", 21, "Nettoloon per werknemer", "", 0, false},
      {"MIxasNettoLoonDetails", "DSanalyseXAS", 29, "Nettoloon details", "", 0, false},
      {"MixaaTranRegels", "DSanalyseXAA", 10, "Transactieregels", "", 71, false},
      {"MixaaMedewerkers", "DSanalyseXAA", 1, "POS werknemers", "", 0, false},
      {"MixaaLocaties", "DSanalyseXAA", 3, "Locaties", "", 0, false},
      {"MixaaKassaregisters", "DSanalyseXAA", 2, "Kassaregisters", "", 0, false},
      {"MixaaArtikelen", "DSanalyseXAA", 4, "Artikelen", "", 0, false},
      {"MixaaRelaties", "DSanalyseXAA", 5, "Relaties", "", 0, false},
      {"MixaaPerUur", "DSanalyseXAA", 20, "Transacties per uur", "", 0, false},
      {"MIxarBestuurders", "DSanalyseXAR", 1, "Bestuurders overzicht", "", 0, false},
      {"MIxarVoertuigenOverzicht", "DSanalyseXAR", 2, "Voertuigen overzicht", "", 0, false},
      {"MIxarRittenOverzicht", "DSanalyseXAR", 3, "Ritten overzicht", "", 0, false},
  };
  return reports;
}

// Compares exactly, upper and lower case included: "MixaaLocaties" is found, "MIxaaLocaties" gives
// null. The pointer refers to the static table, so it stays valid after the call and must not be
// deleted.
const SourcedReportCommand* FindSourcedReport(std::string_view item) {
  for (const auto& r : SourcedReportCommands())
    if (r.item == item) return &r;
  return nullptr;
}

bool SourcedReportAvailable(const SourcedReportCommand& report) {
  // The task code goes before the source: MixaaTranRegels has both 71 and DSanalyseXAA, and only
  // task 71 is asked for.
  if (report.taskCode != 0) return filters::TaskAvailable(report.taskCode);
  return static_cast<bool>(FindReportSource(report.source));
}

void RunSourcedReport(const SourcedReportCommand& report, const std::function<database::TaskEnd()>& runTask) {
  const std::string key(report.cacheKey);
  // Noted before the run, so the decision to store follows the filters the analysis started with,
  // also when they change while a task runs.
  const bool unfiltered = NoMainFilter();
  // A stored copy spares the analysis, also one that is not built here.
  // What the result is made from, taken before it is made.
  const std::string inputs = key.empty() ? std::string() : ReportCacheInputs(key);
  if (!key.empty()) {
    if (auto stored = CurrentReportResult(database::WorkingDatabaseFile(), key, inputs)) {
      ADF::Dshare = std::make_shared<Dataset>(std::move(*stored));
      ShowViewer(report);
      return;
    }
  }
  if (!SourcedReportAvailable(report) || (report.taskCode != 0 && !runTask)) {
    Notifier().Message(kNotAvailable);
    return;
  }

  if (report.taskCode != 0) {
    // A cancelled task shows an empty list, never the previous result.
    ADF::Dshare = std::make_shared<Dataset>();
    // Set before runTask, because the task window takes its code from here.
    DECLenFUNCTIES::iTaskprogressBar = report.taskCode;
    const database::TaskEnd end = runTask();
    if (end == database::TaskEnd::Failed || end == database::TaskEnd::NotOpened) return;
    // A cancelled task still reaches ShowViewer but is not stored, or its incomplete list would
    // come back as the full report next time.
    if (!key.empty() && unfiltered && end == database::TaskEnd::Completed) Store(key, inputs, ADF::Dshare.get());
    ShowViewer(report);
    return;
  }

  const ReportSource source = FindReportSource(report.source);
  auto a = viewer::NewAnalyse();
  // Emptied in a step of its own, before the source runs: should that throw, the slot no longer
  // holds the previous report.
  ADF::Dshare = std::make_shared<Dataset>();
  ADF::Dshare = std::make_shared<Dataset>(source(*a, report.argument));
  if (!key.empty() && unfiltered) Store(key, inputs, ADF::Dshare.get());
  ShowViewer(report);
}

}  // namespace sorvex::app
