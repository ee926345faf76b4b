/*
 * Ties the leaves of the main menu to handlers and keeps those by name. AddMenuHandlers walks the
 * leaves, takes the first lookup that knows the name and binds a closure over the services it
 * needs. Reports come from two constant tables here, other commands from helpers. Handlers beneath
 * Analyse are wrapped once more, so that the index build is waited for before they read. Run then
 * finds a handler by name and passes on its answer.
 */
#include "app/menu_commands.h"

#include <memory>

#include "analysis/choice_dialogs.h"
#include "analysis/index_build.h"
#include "app/account_picker.h"
#include "app/audit_file_merge.h"
#include "app/data_corrections.h"
#include "app/database_copy_import.h"
#include "app/fraud_commands.h"
#include "app/main_menu_table.h"
#include "app/repair_commands.h"
#include "app/report_cache.h"
#include "app/smart_filter.h"
#include "app/sourced_reports.h"
#include "core/dataset_cache.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "database/country_codes.h"
#include "viewer/drill_openers.h"
#include "viewer/ledger_chart.h"
#include "viewer/opener_pattern.h"

namespace sorvex::app {

namespace {

namespace ADF = DeclaratiesADF;

// The commands built apart from the reports.
constexpr std::string_view kOtherCommands[] = {
    "MIcheckRelaties", "MIopeninbalanceADF", "MuniekeCompanyID",       "MperiodeNummer",
    "MIDBcomprimeren", "MIbijMultipleSortFiles", "MICSVbestandSplitsen", "MIods",
    "MIxlsx",          "MIsetExcelSplit",    "MIexit",                 "MIcasheverwijderen",
    "MexportDatabase", "MimportDatabase", "MIadfMERGE", "MIfecFlat",
    "MIgrbkaart",      "MIverloopGRBgrafisch", "InfoM", "MIexportVisionplanner",
    "MIverwijderNulAccID", "MIcounties2ISO2",
    "MIsmartFilter",
};

// The pointer leads into a static table that does not change after it is built, so the bound
// handlers can keep it.
const ReportCommand* FindReport(std::string_view item) {
  for (const auto& r : ReportCommands())
    if (r.item == item) return &r;
  return nullptr;
}

const InputReportCommand* FindInputReport(std::string_view item) {
  for (const auto& r : InputReportCommands())
    if (r.item == item) return &r;
  return nullptr;
}

// Has to agree with the branches of AddMenuHandlers. A command bound there by its literal name
// needs an entry in kOtherCommands, or NotAvailableItems lists it although it works. For sourced
// reports and windows a place in the table is not enough: whether they can run is asked
// separately.
bool Built(std::string_view item, const MenuServices& services) {
  if (IsFraudCommand(item)) return true;
  if (const SourcedReportCommand* sourced = FindSourcedReport(item)) return SourcedReportAvailable(*sourced);
  if (const WindowCommand* window = FindWindowCommand(item)) return WindowAvailable(*window, services.windows);
  // The item has a handler in any case, but without a writer that handler just shows the message,
  // so it counts as not built.
  if (item == "MIexportGDPDU") return GdpduAvailable();
  if (FindReport(item) || FindInputReport(item) || FindDataCorrection(item) ||
      FindTaskCorrection(item) || IsFraudCommand(item))
    return true;
  for (auto name : kOtherCommands)
    if (name == item) return true;
  return false;
}

// The number has a meaning within its operation only, and RgsRatio ignores it. Numbered leaves the
// switch and takes the last return, which also gives the function a result for a value outside the
// enum.
Dataset Compute(ReportOperation operation, std::int64_t number, ADFanalyse& a) {
  switch (operation) {
    case ReportOperation::Basics: return a.DSbasics(number);
    case ReportOperation::Mapping: return a.DSanalyseMapping(number);
    case ReportOperation::RgsRatio: return a.DSrgsRATIO();
    case ReportOperation::Numbered: break;
  }
  return a.DSanalyse(number);
}

Dataset Compute(const ReportCommand& report, ADFanalyse& a) { return Compute(report.operation, report.number, a); }

// A missing callback gives the same empty text as an empty answer, so callers need one test for
// both.
std::string Ask(const std::function<std::string()>& ask) { return ask ? ask() : std::string(); }

// Climbs from the item to its parents until one of them hangs under MIAnalyse. MIbenford has
// parent MIFraude, and MIFraude has parent MIAnalyse, so the second step gives true.
// MIzoektermenSetup reaches SetupMenu, whose parent is empty, and gives false.
bool UnderAnalyseMenu(std::string_view name) {
  for (const MenuItemRow* item = FindMenuItem(name); item && !item->parent.empty();
       item = FindMenuItem(item->parent))
    if (item->parent == "MIAnalyse") return true;
  return false;
}

MenuHandler NotAvailable() {
  return [](std::int64_t) {
    Notifier().Message(kNotAvailable);
    return false;
  };
}

}  // namespace

// Binding a name again replaces its handler; AddMenuHandlers relies on this to put a wrapper in
// the place of an Analyse handler.
void MenuCommands::Bind(std::string name, MenuHandler handler) { handlers_[std::move(name)] = std::move(handler); }

bool MenuCommands::Bound(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

std::vector<std::string> MenuCommands::Names() const {
  std::vector<std::string> out;
  for (const auto& [name, handler] : handlers_) out.push_back(name);
  return out;
}

// Returns a copy, so a caller can hold the old handler while another is bound under the same name.
// An unknown name gives an empty handler, which must not be called.
MenuHandler MenuCommands::Handler(std::string_view name) const {
  const auto it = handlers_.find(name);
  return it == handlers_.end() ? MenuHandler() : it->second;
}

// An empty result means no such command, which is not the same as a handler that answered false.
std::optional<bool> MenuCommands::Run(std::string_view name, std::int64_t index) const {
  const auto it = handlers_.find(name);
  if (it == handlers_.end()) return std::nullopt;
  return it->second(index);
}

// Numbers repeat between operations: Numbered 1 is MIgrootboek, Basics 1 is MIprojecten. The last
// field is the cache key; the rows with PSB, DGB and REL keep their results, and an empty key
// means the report is computed each time.
const std::vector<ReportCommand>& ReportCommands() {
  using enum ReportOperation;
  static const std::vector<ReportCommand> reports{
      {"MIfinADFverglKOBAmetMUT", Numbered, 60, "Vergelijk kolommenbalans met mutaties", ""},
      {"MIRISKsummary", Numbered, 70, "Samenvatting risicoscore", ""},
      {"MIRISKflagsSUM", Numbered, 71, "Samenvatting per flag", ""},
      {"MIgrootboek", Numbered, 1, "Proefsaldi balans", "PSB"},
      {"MIperiodeBalans", Numbered, 7, "Periodebalans", ""},
      {"MIuitgebreidebalans", Numbered, 12, "Uitgebreide proefbalans", ""},
      {"MImeerjarenbalans", Numbered, 10, "Meerjarenbalans", ""},
      {"MImeerentiteitenBalans", Numbered, 11, "Multiple entiteiten balans", ""},
      {"MIdagboek", Numbered, 2, "Dagboek", "DGB"},
      {"MIgrbvsdagb", Numbered, 4, "Grootboek versus Dagboek", ""},
      {"MIrelaties", Numbered, 3, "Relaties", "REL"},
      {"MIrelatiesdetails", Numbered, 14, "Relatiesdetails", ""},
      {"MIboekingenNOTzero", Numbered, 18, "Boekingen niet in evenwicht", ""},
      {"MIboekingenDOUBLE", Numbered, 19, "(Mogelijke) dubbele boekingen", ""},
      {"MIstatistiek", Numbered, 17, "Statistiek", ""},
      {"MIsubADMoverzicht", Numbered, 52, "Subadministratie overzicht", ""},
      {"MIperioden", Basics, 6, "Perioden", ""},
      {"MIBTWcodes", Basics, 7, "BTW codes", ""},
      {"MIprojecten", Basics, 1, "Projecten", ""},
      {"MIproducts", Basics, 2, "Producten", ""},
      {"MIcostIDs", Basics, 3, "Kostendragers", ""},
      {"MIsourceID", Basics, 4, "Bronnen", ""},
      {"MIusers", Basics, 5, "Gebruikers", ""},
      {"MIratioRGS", RgsRatio, 0, "Ratioanalyse per periode", ""},
      {"MIkasverloop", Numbered, 30, "Verloop kas per eind periode", ""},
      {"MIverloopBank", Numbered, 31, "Verloop banken per eind periode", ""},
      {"MIdoubleBankAcc", Numbered, 15, "Dubbele bankrekeningnummers", ""},
  };
  return reports;
}

// run borrows the locals by reference, so it has to be called before RunReport returns. With a key
// it first looks for a stored result and computes only when there is none to use.
void RunReport(const ReportCommand& report) {
  auto a = viewer::NewAnalyse();
  const std::string key(report.cacheKey);
  auto run = [&]() -> Dataset {
    if (key.empty()) return Compute(report, *a);
    const auto file = database::WorkingDatabaseFile();
    // What the result is made from, taken before it is made.
    const std::string inputs = ReportCacheInputs(key);
    if (auto stored = CurrentReportResult(file, key, inputs)) return std::move(*stored);
    Dataset fresh = Compute(report, *a);
    // Filed under the inputs read before the computation. Reading them again here would record
    // data changed in the meantime as the source of a result made without it.
    KeepReportResult(file, key, inputs, fresh);
    return fresh;
  };
  viewer::OpenResult(run, std::string(report.title));
}

// The two subledger titles end in " - " because RunInputReport adds the chosen kind behind them.
const std::vector<InputReportCommand>& InputReportCommands() {
  using enum ReportOperation;
  using enum ReportInput;
  static const std::vector<InputReportCommand> reports{
      {"MIfinADFvergAANSbeginbalans", OpeningPeriod, Numbered, 61, "Vergelijk kolommenbalans met beginbalans"},
      {"MIfinADFverglMapping", MappingLevel, Mapping, 1, "Mappingsoverzicht"},
      {"MImappingPerEntiteit", MappingLevel, Mapping, 2, "Mappingsoverzicht per entiteit"},
      {"MImappingDGB", MappingLevel, Mapping, 3, "Mappingsoverzicht versus dagboek"},
      {"MIsubADMdebsaldo", SubledgerKind, Numbered, 50, "Subadministratie (saldo) - "},
      {"MIsubADMdetails", SubledgerKind, Numbered, 51, "Subadministratie (details) - "},
  };
  return reports;
}

// The answer must be in place before OpenResult, because Compute passes only the operation and its
// number. It travels in the analysis object or, for the subledger kind, in the shared slot sSHARE.
void RunInputReport(const InputReportCommand& report, const MenuServices& services) {
  auto a = viewer::NewAnalyse();
  std::string title(report.title);
  switch (report.input) {
    case ReportInput::SubledgerKind: {
      const std::string answer = Ask(services.askSubledgerKind);
      // The analysis reads the answer from the hand-over slot itself.
      ADF::sSHARE = answer;
      // The slot has been overwritten by now, so an empty answer also wipes what it held before.
      if (answer.empty()) return;
      // The part before the first "|" goes into the title: "A|1" adds "A". Without a bar find
      // gives npos and the whole answer is added.
      title += answer.substr(0, answer.find('|'));
      break;
    }
    case ReportInput::MappingLevel:
      // Unlike the subledger question, an empty answer does not stop the report here; it is passed
      // on as it stands, and so is an empty opening period.
      a->iMappingLevel = analysis::MappingLevelFromAnswer(Ask(services.askMappingLevel));
      break;
    case ReportInput::OpeningPeriod:
      a->period = Ask(services.askOpeningPeriod);
      break;
  }
  viewer::OpenResult([&] { return Compute(report.operation, report.number, *a); }, title);
}

// Asks Built and not the bound handlers, so it does not depend on AddMenuHandlers having run.
std::vector<std::string_view> NotAvailableItems(const MenuServices& services) {
  std::vector<std::string_view> out;
  for (auto name : LeafItemNames())
    if (!Built(name, services)) out.push_back(name);
  return out;
}

// The order of the branches decides when two lookups know the same name. Closures hold copies of
// the services they use, so replacing a member of services afterwards does not reach handlers
// already bound; they would have to be bound again.
void AddMenuHandlers(MenuCommands& commands, const MenuServices& services) {
  for (auto name : LeafItemNames()) {
    const std::string item(name);
    if (const ReportCommand* report = FindReport(name)) {
      commands.Bind(item, [report](std::int64_t) {
        RunReport(*report);
        return true;
      });
    } else if (const InputReportCommand* asking = FindInputReport(name)) {
      commands.Bind(item, [asking, services](std::int64_t) {
        RunInputReport(*asking, services);
        return true;
      });
    } else if (IsFraudCommand(name)) {
      commands.Bind(item, [item](std::int64_t) {
        RunFraudCommand(item);
        return true;
      });
    } else if (const DataCorrection* correction = FindDataCorrection(name)) {
      commands.Bind(item, [correction](std::int64_t) {
        // The data folder is read when the command runs, not when it is bound, so a later change
        // of fappDATA is followed.
        RunDataCorrection(*correction, DECLenFUNCTIES::fappDATA / "data.sqlite", Notifier());
        return false;
      });
    } else if (const SourcedReportCommand* sourced = FindSourcedReport(name)) {
      // Items of an indexed set get their index; it plays no part.
      commands.Bind(item, [sourced, run = services.runTask](std::int64_t) {
        RunSourcedReport(*sourced, run);
        return sourced->answer;
      });
    } else if (const WindowCommand* window = FindWindowCommand(name)) {
      commands.Bind(item, [window, openers = services.windows, refresh = services.refreshMainWindow](std::int64_t) {
        RunWindowCommand(*window, openers, refresh);
        return window->answer;
      });
    } else if (const TaskCorrection* task = FindTaskCorrection(name)) {
      // Stays empty without a runTask, so the missing service remains visible to
      // RunTaskCorrection. A wrapper around an empty callback would look present and fail when
      // called.
      std::function<bool()> completed;
      if (services.runTask)
        completed = [run = services.runTask] { return run() == database::TaskEnd::Completed; };
      const CorrectionDialogs dialogs{services.askTwoOption, services.askPeriodKind, completed};
      commands.Bind(item, [task, dialogs](std::int64_t) {
        RunTaskCorrection(*task, DECLenFUNCTIES::fappDATA / "data.sqlite", Notifier(), dialogs);
        return false;
      });
    } else if (IsOnOffSwitch(name)) {
      commands.Bind(item, [item, marks = services.marks](std::int64_t) {
        if (marks) ToggleSetting(item, *marks);
        return false;
      });
    } else if (name == "MIods" || name == "MIxlsx") {
      // One handler serves both formats; the captured item name tells which was chosen.
      commands.Bind(item, [item, marks = services.marks](std::int64_t) {
        if (marks) ChooseSpreadsheetFormat(item, *marks);
        return false;
      });
    } else if (name == "MIsetExcelSplit") {
      commands.Bind(item, [ask = services.askText](std::int64_t) {
        if (ask) SetExcelSplit(ask, Notifier());
        return false;
      });
    } else if (name == "MexportDatabase") {
      commands.Bind(item, [exportDb = services.exportDatabase](std::int64_t) {
        if (exportDb) exportDb();
        return false;
      });
    } else if (name == "MimportDatabase") {
      commands.Bind(item, [services](std::int64_t) {
        const std::string chosen = Ask(services.chooseDatabaseCopy);
        if (chosen.empty()) return false;
        // For any other outcome the database path and the window are left alone. On Imported the
        // path is set before the refresh, so that a refresh which reads it finds the new database.
        if (ImportDatabaseCopy(chosen, DECLenFUNCTIES::fappDATA, Notifier()) == CopyImportOutcome::Imported) {
          ADF::fADFdb = DECLenFUNCTIES::fappDATA / "data.sqlite";
          if (services.refreshMainWindow) services.refreshMainWindow();
        }
        return false;
      });
    } else if (name == "MIfecFlat") {
      commands.Bind(item, [run = services.runExportJob](std::int64_t) {
        // The FEC flat file; the menu does not look at the main window's
        // export choice.
        if (run) run("96");
        return false;
      });
    } else if (name == "MIadfMERGE") {
      commands.Bind(item, [refresh = services.refreshMainWindow, run = services.runTask](std::int64_t) {
        MergeAuditFiles(DECLenFUNCTIES::fappDATA / "data.sqlite", Notifier(), refresh, run);
        return false;
      });
    } else if (name == "MIverwijderNulAccID") {
      commands.Bind(item, [ask = services.askTwoOption](std::int64_t) {
        RunDeleteZeroAccounts(DECLenFUNCTIES::fappDATA / "data.sqlite", Notifier(), ask);
        return false;
      });
    } else if (name == "MIcounties2ISO2") {
      commands.Bind(item, [](std::int64_t) {
        RunCountryCodes(DECLenFUNCTIES::fappDATA / "data.sqlite", database::CountryAliasFile(), Notifier());
        return false;
      });
    } else if (name == "MIexportGDPDU") {
      commands.Bind(item, [run = services.runExportJob](std::int64_t) {
        RunGdpduExport(run);
        return false;
      });
    } else if (name == "MIexportVisionplanner") {
      commands.Bind(item, [choose = services.chooseSaveFile](std::int64_t) {
        RunPlanningSheetExport(choose);
        return false;
      });
    } else if (name == "MIexit") {
      commands.Bind(item, [end = services.endProgram](std::int64_t) {
        if (end) end();
        return false;
      });
    } else if (name == "MIgrbkaart") {
      commands.Bind(item, [pick = services.showAccountPicker](std::int64_t) {
        // Without an account no ledger is opened, yet the answer is true all the same.
        if (auto account = PickAccount(pick)) ADF::ShowLedger(*account, "", "");
        return true;
      });
    } else if (name == "MIverloopGRBgrafisch") {
      // The index of the item plays no part.
      commands.Bind(item, [pick = services.showAccountPicker](std::int64_t) {
        // PickedCompany is read after PickAccount has returned an account, so it belongs to the
        // choice just made.
        if (auto account = PickAccount(pick)) ADF::ShowGraph(*account, false, PickedCompany());
        return true;
      });
    } else if (name == "InfoM") {
      commands.Bind(item, [show = services.showAbout](std::int64_t) {
        if (show) show();
        return true;
      });
    } else if (name == "MIsmartFilter") {
      commands.Bind(item, [show = services.showSmartFilter](std::int64_t) {
        RunSmartFilter(show);
        return true;
      });
    } else if (name == "MIcasheverwijderen") {
      commands.Bind(item, [](std::int64_t) {
        if (DatasetCACHE::DatasetCacheDelete()) Notifier().Message("Cache verwijderd!");
        return false;
      });
    } else {
      // Leaves that no branch knows are bound too, so Run finds a handler for every leaf of the
      // menu.
      commands.Bind(item, NotAvailable());
    }
    // An analysis reads the database the index build after a read is still
    // writing: a read beside the build's write lock would block without a
    // word, so the wait (and its window) comes before anything is read.
    if (UnderAnalyseMenu(name))
      commands.Bind(item, [inner = commands.Handler(name)](std::int64_t index) {
        // inner was fetched before Bind stored this wrapper under the same name, so the call
        // reaches the original handler and not the wrapper itself. The wait is repeated on each
        // click and covers all leaves beneath Analyse, those that only show the not-available
        // message included.
        analysis::WaitForIndexBuild();
        return inner(index);
      });
  }
}

}  // namespace sorvex::app
