#include "app/menu_commands.h"

#include <memory>

#include "app/main_menu_table.h"
#include "core/dataset_cache.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "viewer/opener_pattern.h"

namespace sorvex::app {

namespace {

namespace ADF = DeclaratiesADF;

// The commands built apart from the reports.
constexpr std::string_view kOtherCommands[] = {
    "MIcheckRelaties", "MIopeninbalanceADF", "MuniekeCompanyID",       "MperiodeNummer",
    "MIDBcomprimeren", "MIbijMultipleSortFiles", "MICSVbestandSplitsen", "MIods",
    "MIxlsx",          "MIsetExcelSplit",    "MIexit",                 "MIcasheverwijderen",
};

const ReportCommand* FindReport(std::string_view item) {
  for (const auto& r : ReportCommands())
    if (r.item == item) return &r;
  return nullptr;
}

bool Built(std::string_view item) {
  if (FindReport(item)) return true;
  for (auto name : kOtherCommands)
    if (name == item) return true;
  return false;
}

Dataset Compute(const ReportCommand& report, ADFanalyse& a) {
  return report.operation == ReportOperation::Basics ? a.DSbasics(report.number) : a.DSanalyse(report.number);
}

bool NoMainFilter() { return ADF::sFILTERyear.get().empty() && ADF::sFILTERentity.get().empty(); }

MenuHandler NotAvailable() {
  return [](std::int64_t) {
    Notifier().Message(kNotAvailable);
    return false;
  };
}

}  // namespace

void MenuCommands::Bind(std::string name, MenuHandler handler) { handlers_[std::move(name)] = std::move(handler); }

bool MenuCommands::Bound(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

std::vector<std::string> MenuCommands::Names() const {
  std::vector<std::string> out;
  for (const auto& [name, handler] : handlers_) out.push_back(name);
  return out;
}

std::optional<bool> MenuCommands::Run(std::string_view name, std::int64_t index) const {
  const auto it = handlers_.find(name);
  if (it == handlers_.end()) return std::nullopt;
  return it->second(index);
}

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
      {"MIkasverloop", Numbered, 30, "Verloop kas per eind periode", ""},
      {"MIverloopBank", Numbered, 31, "Verloop banken per eind periode", ""},
      {"MIdoubleBankAcc", Numbered, 15, "Dubbele bankrekeningnummers", ""},
  };
  return reports;
}

void RunReport(const ReportCommand& report) {
  auto a = viewer::NewAnalyse();
  const std::string key(report.cacheKey);
  auto run = [&]() -> Dataset {
    if (key.empty()) return Compute(report, *a);
    const bool unfiltered = NoMainFilter();
    if (DatasetCACHE::DatasetCacheJSONExists(key) && unfiltered) {
      if (auto stored = DatasetCACHE::LoadDatasetFromCacheAsJSON(key)) return std::move(*stored);
    }
    Dataset fresh = Compute(report, *a);
    // A table without columns is what a failed analysis leaves.
    if (unfiltered && fresh.colcount > 0) DatasetCACHE::SaveDatasetToCacheAsJSON(&fresh, key, "", "", "");
    return fresh;
  };
  viewer::OpenResult(run, std::string(report.title));
}

std::vector<std::string_view> NotAvailableItems() {
  std::vector<std::string_view> out;
  for (auto name : LeafItemNames())
    if (!Built(name)) out.push_back(name);
  return out;
}

void AddMenuHandlers(MenuCommands& commands, const MenuServices& services) {
  for (auto name : LeafItemNames()) {
    const std::string item(name);
    if (const ReportCommand* report = FindReport(name)) {
      commands.Bind(item, [report](std::int64_t) {
        RunReport(*report);
        return true;
      });
    } else if (IsOnOffSwitch(name)) {
      commands.Bind(item, [item, marks = services.marks](std::int64_t) {
        if (marks) ToggleSetting(item, *marks);
        return false;
      });
    } else if (name == "MIods" || name == "MIxlsx") {
      commands.Bind(item, [item, marks = services.marks](std::int64_t) {
        if (marks) ChooseSpreadsheetFormat(item, *marks);
        return false;
      });
    } else if (name == "MIsetExcelSplit") {
      commands.Bind(item, [ask = services.askText](std::int64_t) {
        if (ask) SetExcelSplit(ask, Notifier());
        return false;
      });
    } else if (name == "MIexit") {
      commands.Bind(item, [end = services.endProgram](std::int64_t) {
        if (end) end();
        return false;
      });
    } else if (name == "MIcasheverwijderen") {
      commands.Bind(item, [](std::int64_t) {
        if (DatasetCACHE::DatasetCacheDelete()) Notifier().Message("Cache verwijderd!");
        return false;
      });
    } else {
      commands.Bind(item, NotAvailable());
    }
  }
}

}  // namespace sorvex::app
