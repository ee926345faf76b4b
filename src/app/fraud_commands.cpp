#include "app/fraud_commands.h"

#include <cstdint>
#include <cstdio>

#include "analysis/adf_analyse.h"
#include "core/dataset_cache.h"
#include "core/module_state.h"
#include "viewer/opener_pattern.h"

namespace sorvex::app {

namespace {

namespace ADF = DeclaratiesADF;

constexpr std::string_view kItems[] = {"MIbenford",       "MIbenforddagb", "MIdayofweek",         "MIfeestdagen",
                                       "MIrondebedragen", "MIzoektermen",  "MIzoektermenDETAILS"};

bool NoMainFilter() { return ADF::sFILTERyear.get().empty() && ADF::sFILTERentity.get().empty(); }

void Report(const std::function<Dataset(ADFanalyse&)>& op, const std::string& title) {
  auto a = viewer::NewAnalyse();
  viewer::OpenResult([&] { return op(*a); }, title);
}

// Runs the search-term task and returns its table; null when it did not
// complete (the task window has told why).
std::shared_ptr<Dataset> SearchTermTask(std::int64_t code, const std::function<bool()>& runTask) {
  DECLenFUNCTIES::iTaskprogressBar = code;
  if (!runTask || !runTask()) return nullptr;
  return ADF::Dshare.get();
}

void SearchTermSummary(const std::function<bool()>& runTask) {
  const bool unfiltered = NoMainFilter();
  std::string key;
  if (unfiltered) {
    auto a = viewer::NewAnalyse();
    a->LaadZoektermenFraude();
    key = SearchTermCacheKey(a->sZoektermen);
    if (DatasetCACHE::DatasetCacheJSONExists(key))
      if (auto stored = DatasetCACHE::LoadDatasetFromCacheAsJSON(key)) {
        viewer::OpenResult([&] { return *stored; }, "Zoekterm analyse samenvatting");
        return;
      }
  }
  const auto table = SearchTermTask(90, runTask);
  if (!table) return;
  if (unfiltered) DatasetCACHE::SaveDatasetToCacheAsJSON(table.get(), key, "", "", "");
  viewer::OpenResult([&] { return *table; }, "Zoekterm analyse samenvatting");
}

}  // namespace

std::string SearchTermCacheKey(const std::vector<std::string>& terms) {
  // FNV-1a over the terms with a separator no term holds.
  std::uint64_t h = 1469598103934665603ULL;
  for (const std::string& t : terms) {
    for (unsigned char ch : t) h = (h ^ ch) * 1099511628211ULL;
    h = (h ^ 0x1fU) * 1099511628211ULL;
  }
  char mark[24];
  std::snprintf(mark, sizeof mark, "%016llx", static_cast<unsigned long long>(h));
  return std::string("ZOEKT.") + mark;
}

bool IsFraudCommand(std::string_view item) {
  for (auto i : kItems)
    if (i == item) return true;
  return false;
}

void RunFraudCommand(std::string_view item, const std::function<bool()>& runTask) {
  if (item == "MIbenford")
    Report([](ADFanalyse& a) { return a.DSbenfordLaw(false, false); }, "Benfords Law - basis");
  else if (item == "MIbenforddagb")
    Report([](ADFanalyse& a) { return a.DSbenfordLaw(true, false); }, "Benfords Law - basis");
  else if (item == "MIdayofweek")
    Report([](ADFanalyse& a) { return a.DSdayoftheweek(); }, "Transacties per weekdag");
  else if (item == "MIfeestdagen")
    Report([](ADFanalyse& a) { return a.DSfeestdagen(); }, "Transacties per feestdag");
  else if (item == "MIrondebedragen")
    Report([](ADFanalyse& a) { return a.DSrondeBedragen(1000); }, "Ronde bedragen");
  else if (item == "MIzoektermen")
    SearchTermSummary(runTask);
  else if (item == "MIzoektermenDETAILS") {
    if (const auto table = SearchTermTask(91, runTask))
      viewer::OpenResult([&] { return *table; }, "Zoekterm details");
  }
}

}  // namespace sorvex::app
