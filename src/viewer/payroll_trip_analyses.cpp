/*
 * Forwards the drill-down analyses to ADFanalyse and VehicleLookup behind virtual methods, and
 * keeps the one replaceable instance that PayrollTrip hands out. Openers go through PayrollTrip,
 * so whatever SetPayrollTripAnalyses installed answers them.
 */
#include "viewer/payroll_trip_analyses.h"

#include "core/installable.h"

namespace sorvex::viewer {

Dataset PayrollTripAnalyses::DSanalyseXAS(const ADFanalyse& inputs, std::int64_t number) {
  // The analysis runs on a copy, so the caller's inputs stay as they were.
  ADFanalyse a = inputs;
  return a.DSanalyseXAS(number);
}
Dataset PayrollTripAnalyses::DSxasWerknemer(const ADFanalyse& inputs, const std::string& employee) {
  ADFanalyse a = inputs;
  return a.DSxasWerknemer(employee);
}
Dataset PayrollTripAnalyses::DSanalyseXAA(const ADFanalyse& inputs, std::int64_t number) {
  ADFanalyse a = inputs;
  return a.DSanalyseXAA(number);
}

Dataset PayrollTripAnalyses::DSGetKentekenGegevensViaRDW(const std::string& plate) {
  return ADFanalyse{}.DSGetKentekenGegevensViaRDW(plate);
}

VehicleLookupResult PayrollTripAnalyses::FetchKenteken(const std::string& plate) { return VehicleLookup{}.Fetch(plate); }

namespace {
Installable<PayrollTripAnalyses>& Slot() {
  // Built on the first call, so it exists whichever of Get or Set comes first.
  static Installable<PayrollTripAnalyses> s;
  return s;
}
}  // namespace

std::shared_ptr<PayrollTripAnalyses> PayrollTrip() { return Slot().Get(); }
void SetPayrollTripAnalyses(std::shared_ptr<PayrollTripAnalyses> analyses) { Slot().Set(std::move(analyses)); }

}  // namespace sorvex::viewer
