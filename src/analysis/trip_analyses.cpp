// The numbered trip-registration overviews: drivers and vehicles with their
// trip totals, and the trips with their addresses. A driver or vehicle meets
// the trips of its own administration only, so two files that share a code
// each keep their own row and totals.
#include <string>

#include "analysis/adf_analyse.h"
#include "analysis/numbered_analyses.h"

using namespace sorvex::analysis;

namespace {

const std::string kTripTotals =
    "COUNT(T.tripID) AS AantalRitten, SUM(T.tripDistance) AS TotaalKilometers, "
    "SUM(T.privateDistance) AS \"TotaalPriv\xC3\xA9\", SUM(T.businessDistance) AS TotaalZakelijk, "
    "SUM(T.commuteDistance) AS TotaalWoonWerk, "
    "SUM(CASE WHEN T.deviantIndicator = 1 THEN T.deviantDistance ELSE 0 END) AS TotaalAfwijkend";

std::string Address(const std::string& side) {
  return side + "Streetname || ' ' || " + side + "Number || COALESCE(" + side + "NumberExtension, '') || ', ' || " +
         side + "PostalCode || ' ' || " + side + "City";
}

Built Drivers() {
  Query q;
  q << "SELECT B.driverID, B.initials, B.prefix, B.familyName, B.fiscalStatusCode, B.bsn, B.city, B.country, "
    << kTripTotals
    << " FROM Bestuurders B LEFT JOIN Ritten T ON T.driverID = B.driverID AND "
       "T.administratie IS B.administratie GROUP BY B.driverID, B.initials, "
       "B.prefix, B.familyName, B.fiscalStatusCode, B.bsn, B.city, B.country, B.administratie";
  // A citizen service number and a place are no dates: code and text.
  q.letters = "CCCSCCSCIIIIII";
  return q;
}

Built Vehicles() {
  Query q;
  q << "SELECT V.vehicleID, V.vehicleRegistrationNr, V.VIN, V.vehicleName, V.vehicleMake, V.vehicleModel, "
       "V.country, "
    << kTripTotals
    << " FROM Voertuigen V LEFT JOIN Ritten T ON T.vehicleID = V.vehicleID AND "
       "T.administratie IS V.administratie GROUP BY V.vehicleID, V.vehicleRegistrationNr, V.VIN, V.vehicleName, "
       "V.vehicleMake, V.vehicleModel, V.country, V.administratie";
  q.letters = "CCSSCCCIIIIII";
  return q;
}

Built Trips() {
  Query q;
  q << "SELECT tripID, driverID, vehicleID, tripType, " << Address("start") << " AS beginpunt, " << Address("end")
    // A trip without a start reading of its own point shows the reading it
    // gives for the whole trip.
    << " AS eindpunt, tripDescription, ifnull(vehicleOdoMeterCountStart, vehicleOdoMeterCount) AS OdoMtrStart, "
       "vehicleOdoMeterCountEnd AS OdoMtrEnd, tripDistance, privateDistance, businessDistance, commuteDistance FROM Ritten";
  q.letters = "CCCCSSSIIIIII";
  return q;
}

}  // namespace

Dataset ADFanalyse::DSanalyseXAR(std::int64_t number) {
  return RunNumbered(fDatabase, [&](sorvex::db::Connection&) -> Built {
    switch (number) {
      case 1: return Drivers();
      case 2: return Vehicles();
      case 3: return Trips();
      default: return std::nullopt;
    }
  });
}
