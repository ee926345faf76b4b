// The numbered trip-registration overviews: drivers and vehicles with their
// trip totals, and the trips with their addresses. A driver or vehicle meets
// the trips of its own administration only, so two files that share a code
// each keep their own row and totals; every row says whose it is (the
// employer's registration number, else its name, and the year the file
// reports on).
#include <string>

#include "analysis/adf_analyse.h"
#include "analysis/numbered_analyses.h"

using namespace sorvex::analysis;

namespace {

const std::string kTripTotals =
    "COUNT(T.tripID) AS AantalRitten, exact_sum(T.tripDistance) AS TotaalKilometers, "
    "exact_sum(T.privateDistance) AS \"TotaalPriv\xC3\xA9\", exact_sum(T.businessDistance) AS TotaalZakelijk, "
    "exact_sum(T.commuteDistance) AS TotaalWoonWerk, "
    "exact_sum(CASE WHEN T.deviantIndicator = 1 THEN T.deviantDistance ELSE 0 END) AS TotaalAfwijkend";

// One row per administration; parts of one set each bring a header row and
// the first one read names it.
constexpr const char* kAdministrations =
    "(SELECT x.administratie, (SELECT COALESCE(NULLIF(TRIM(IFNULL(g.registrationNr, '')), ''), "
    "NULLIF(TRIM(IFNULL(g.employerName, '')), '')) FROM Algemeen g WHERE g.administratie IS x.administratie "
    "ORDER BY g.rowid LIMIT 1) AS companyIdent, (SELECT NULLIF(SUBSTR(TRIM(IFNULL(g.reportingStartDateTime, '')), "
    "1, 4), '') FROM Algemeen g WHERE g.administratie IS x.administratie ORDER BY g.rowid LIMIT 1) AS fiscalYear "
    "FROM (SELECT DISTINCT administratie FROM Algemeen) x)";

std::string AdministrationOf(const char* table) { return AdministrationJoin(kAdministrations, table); }

std::string Address(const std::string& side) {
  return side + "Streetname || ' ' || " + side + "Number || COALESCE(" + side + "NumberExtension, '') || ', ' || " +
         side + "PostalCode || ' ' || " + side + "City";
}

Built Drivers() {
  Query q;
  q << "SELECT B.driverID, B.initials, B.prefix, B.familyName, B.fiscalStatusCode, B.bsn, B.city, B.country, "
    << kTripTotals << kAdministrationColumns
    << " FROM Bestuurders B LEFT JOIN Ritten T ON T.driverID = B.driverID AND "
       "T.administratie IS B.administratie"
    << AdministrationOf("B")
    << " GROUP BY B.driverID, B.initials, "
       "B.prefix, B.familyName, B.fiscalStatusCode, B.bsn, B.city, B.country, B.administratie "
       "ORDER BY B.driverID, adm.companyIdent, adm.fiscalYear, B.administratie";
  // A citizen service number and a place are no dates: code and text.
  q.letters = "CCCSCCSCIIIIIICC";
  return q;
}

Built Vehicles() {
  Query q;
  q << "SELECT V.vehicleID, V.vehicleRegistrationNr, V.VIN, V.vehicleName, V.vehicleMake, V.vehicleModel, "
       "V.country, "
    << kTripTotals << kAdministrationColumns
    << " FROM Voertuigen V LEFT JOIN Ritten T ON T.vehicleID = V.vehicleID AND "
       "T.administratie IS V.administratie"
    << AdministrationOf("V")
    << " GROUP BY V.vehicleID, V.vehicleRegistrationNr, V.VIN, V.vehicleName, "
       "V.vehicleMake, V.vehicleModel, V.country, V.administratie "
       "ORDER BY V.vehicleID, adm.companyIdent, adm.fiscalYear, V.administratie";
  q.letters = "CCSSCCCIIIIIICC";
  return q;
}

Built Trips() {
  Query q;
  q << "SELECT tripID, driverID, vehicleID, tripType, " << Address("start") << " AS beginpunt, " << Address("end")
    // A trip without a start reading of its own point shows the reading it
    // gives for the whole trip.
    << " AS eindpunt, tripDescription, ifnull(vehicleOdoMeterCountStart, vehicleOdoMeterCount) AS OdoMtrStart, "
       "vehicleOdoMeterCountEnd AS OdoMtrEnd, tripDistance, privateDistance, businessDistance, commuteDistance"
    << kAdministrationColumns << " FROM Ritten" << AdministrationOf("Ritten");
  q.letters = "CCCCSSSIIIIIICC";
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
