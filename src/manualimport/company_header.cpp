/*
 * Writes the two rows that identify the company in a manual import, on the connection the caller
 * passes in. The values come from the ModuleManualImport globals, so those must be filled before
 * the call.
 */
#include "manualimport/company_header.h"

#include <chrono>
#include <ctime>

#include "core/db.h"
#include "core/stored_date.h"
#include "manualimport/manual_import_state.h"

namespace sorvex::manualimport {

std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0: 5 March 2024 arrives as 124, 2, 5.
  return IsoDateText({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

void MISchrijfBedrijfsgegevens(db::Connection& conn) {
  namespace M = ModuleManualImport;
  conn.execute(
      "INSERT INTO Algemeen (fiscalYear, startDate, endDate, curCode, dateCreated, softwareDesc, softwareVersion, "
      "RGSVersion, ADFtype, companyIdent, Commercenr, companyName, taxRegistrationCountry, taxRegIdent, "
      "sourceFileName) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      M::sMIFiscalYear, M::sMIStartDate, M::sMIEndDate, M::sMICurrency, TodayText(), M::sMIsoftware, "", "", "",
      M::sMICompanyID, M::sMICompanyKvK, M::sMICompanyName, M::sMIcountry, M::sMIfiscalID, "");
  // A row that would break a uniqueness rule is skipped here and the existing one stays, whereas
  // the plain INSERT above fails.
  conn.execute(
      "INSERT OR IGNORE INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, number, numberExtension, "
      "property, city, postalCode, region, country, companyIdent, fiscalYear) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
      "****", "S", "C", M::sMIstreetname, "", "", "", M::sMIcity, M::sMIpc, "", M::sMIcountry, M::sMICompanyID,
      M::sMIFiscalYear);
}

}  // namespace sorvex::manualimport
