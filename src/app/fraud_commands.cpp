/*
 * Maps three menu names to analyses and opens each result in a viewer. kItems and the if chain
 * must stay in step: a name in kItems alone counts as served but opens nothing.
 */
#include "app/fraud_commands.h"

#include "analysis/adf_analyse.h"
#include "viewer/opener_pattern.h"

namespace sorvex::app {

namespace {

// Holidays, round amounts and the search terms run as sourced reports and
// tasks of the menu.
constexpr std::string_view kItems[] = {"MIbenford", "MIbenforddagb", "MIdayofweek"};

void Report(const std::function<Dataset(ADFanalyse&)>& op, const std::string& title) {
  // a is local and the lambda borrows it and op by reference, so the lambda must run before Report
  // returns.
  auto a = viewer::NewAnalyse();
  viewer::OpenResult([&] { return op(*a); }, title);
}

}  // namespace

bool IsFraudCommand(std::string_view item) {
  for (auto i : kItems)
    if (i == item) return true;
  return false;
}

void RunFraudCommand(std::string_view item) {
  if (item == "MIbenford")
    Report([](ADFanalyse& a) { return a.DSbenfordLaw(false, false); }, "Benfords Law - basis");
  else if (item == "MIbenforddagb")
    Report([](ADFanalyse& a) { return a.DSbenfordLaw(true, false); }, "Benfords Law - basis");
  else if (item == "MIdayofweek")
    Report([](ADFanalyse& a) { return a.DSdayoftheweek(); }, "Transacties per weekdag");
}

}  // namespace sorvex::app
