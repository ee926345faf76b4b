#pragma once
// A small, sound XAF 3.2 file: two ledger accounts and one balanced
// transaction of the given company and fiscal year.
#include <string>

#include "formats/xml/import_fixture.h"

namespace sorvex::test {

inline std::string CompanyAuditFile(const std::string& companyIdent, const std::string& year) {
  std::string lines;
  for (const char* line : {"<nr>1</nr><accID>1000</accID><amnt>10.00</amnt><amntTp>D</amntTp>",
                           "<nr>2</nr><accID>8000</accID><amnt>10.00</amnt><amntTp>C</amntTp>"})
    lines += "<trLine>" + std::string(line) + "</trLine>";
  return Xaf32(
      "<generalLedger><ledgerAccount><accID>1000</accID><accDesc>Kas</accDesc><accTp>B</accTp></ledgerAccount>"
      "<ledgerAccount><accID>8000</accID><accDesc>Omzet</accDesc><accTp>P</accTp></ledgerAccount></generalLedger>" +
          Journal("M", "<transaction><nr>1</nr><trDt>" + year + "-03-01</trDt>" + lines + "</transaction>"),
      companyIdent, year);
}

}  // namespace sorvex::test
