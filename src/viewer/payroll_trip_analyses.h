#pragma once
// The payroll, point-of-sale and vehicle analyses that the drill-down
// openers run: the numbered payroll and point-of-sale analyses and the
// vehicle lookup and the employee card of ADFanalyse; tests install their
// own.
#include <cstdint>
#include <memory>
#include <string>

#include "analysis/adf_analyse.h"
#include "analysis/vehicle_lookup.h"
#include "core/dataset.h"

namespace sorvex::viewer {

class PayrollTripAnalyses {
 public:
  virtual ~PayrollTripAnalyses() = default;
  // Payroll analysis `number` on the inputs XASlooncomp, XASwknrNR, period.
  virtual Dataset DSanalyseXAS(const ADFanalyse& inputs, std::int64_t number);
  // The employee card.
  virtual Dataset DSxasWerknemer(const ADFanalyse& inputs, const std::string& employee);
  // Point-of-sale analysis `number` on the inputs Trnr, empID, registerID,
  // artGroupID, artID and uur.
  virtual Dataset DSanalyseXAA(const ADFanalyse& inputs, std::int64_t number);
  // The registration data of a vehicle: heads "Element" and "Inhoud".
  virtual Dataset DSGetKentekenGegevensViaRDW(const std::string& plate);
  // The same lookup telling nobody, for a worker thread: the messages come
  // back with the table.
  virtual VehicleLookupResult FetchKenteken(const std::string& plate);
};

std::shared_ptr<PayrollTripAnalyses> PayrollTrip();
// An empty pointer puts the stand-in back.
void SetPayrollTripAnalyses(std::shared_ptr<PayrollTripAnalyses> analyses);

}  // namespace sorvex::viewer
