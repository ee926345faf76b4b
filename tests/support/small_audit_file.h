/*
 * Builds complete audit files as strings, each a fixed raw literal with the caller's few values
 * spliced in. One form carries a journal with a balanced transaction, the other an opening balance
 * and no transactions element. The values go in as they are, so an ampersand or angle bracket must
 * arrive already escaped for the XML to stay well formed. Counts and totals are written by hand,
 * not computed from the lines.
 */
#pragma once
// Small XAF 3.2 audit files for tests that read through the real readers.
#include <string>

namespace sorvex::test {

// A small XAF 3.2 file: two accounts, one journal, one transaction of two lines.
inline std::string SmallXaf32(const std::string& company) {
  // The XML declaration must be the very first characters of the document, so nothing may come
  // between it and the opening parenthesis. The totals follow from the lines: 12.50 debit on 1000
  // and 12.50 credit on 8000 give linesCount 2 and both totals 12.50. A changed amount or an added
  // line needs these changed with it.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<auditfile xmlns="http://www.auditfiles.nl/XAF/3.2">
 <header><fiscalYear>2024</fiscalYear><startDate>2024-01-01</startDate><endDate>2024-12-31</endDate>
  <curCode>EUR</curCode><dateCreated>2025-01-15</dateCreated><softwareDesc>Proef</softwareDesc>
  <softwareVersion>1</softwareVersion></header>
 <company><companyIdent>K1</companyIdent><companyName>)" +
         company + R"(</companyName><taxRegistrationCountry>NL</taxRegistrationCountry>
  <taxRegIdent>NL001</taxRegIdent>
  <generalLedger>
   <ledgerAccount><accID>1000</accID><accDesc>Kas</accDesc><accTp>B</accTp></ledgerAccount>
   <ledgerAccount><accID>8000</accID><accDesc>Omzet</accDesc><accTp>P</accTp></ledgerAccount>
  </generalLedger>
  <periods><period><periodNumber>1</periodNumber><startDatePeriod>2024-01-01</startDatePeriod>
   <endDatePeriod>2024-01-31</endDatePeriod></period></periods>
  <transactions><linesCount>2</linesCount><totalDebit>12.50</totalDebit><totalCredit>12.50</totalCredit>
   <journal><jrnID>KAS</jrnID><desc>Kasboek</desc><jrnTp>C</jrnTp>
    <transaction><nr>1</nr><desc>Verkoop</desc><periodNumber>1</periodNumber><trDt>2024-01-05</trDt>
     <amnt>12.50</amnt><amntTp>D</amntTp>
     <trLine><nr>1</nr><accID>1000</accID><docRef>A1</docRef><effDate>2024-01-05</effDate>
      <desc>Kas</desc><amnt>12.50</amnt><amntTp>D</amntTp></trLine>
     <trLine><nr>2</nr><accID>8000</accID><docRef>A1</docRef><effDate>2024-01-05</effDate>
      <desc>Omzet</desc><amnt>12.50</amnt><amntTp>C</amntTp></trLine>
    </transaction>
   </journal>
  </transactions>
 </company>
</auditfile>
)";
}

// A holding whose only bookings are its opening balance: two holdings can
// have the very same one. No company identifier where `ident` is empty.
inline std::string HoldingXaf32(const std::string& ident, const std::string& name,
                                const std::string& created = "2021-02-01") {
  // The opening balance is 18000.00 debit on 0100 and 18000.00 credit on 0900 whatever the
  // arguments, so two calls differ only in company identifier, name and creation date. An empty
  // ident leaves out the whole companyIdent element instead of writing an empty one.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<auditfile xmlns="http://www.auditfiles.nl/XAF/3.2">
 <header><fiscalYear>2020</fiscalYear><startDate>2020-01-01</startDate><endDate>2020-12-31</endDate>
  <curCode>EUR</curCode><dateCreated>)" +
         created + R"(</dateCreated><softwareDesc>Proef</softwareDesc>
  <softwareVersion>1</softwareVersion></header>
 <company>)" +
         (ident.empty() ? std::string() : "<companyIdent>" + ident + "</companyIdent>") + "<companyName>" + name +
         R"(</companyName><taxRegistrationCountry>NL</taxRegistrationCountry>
  <taxRegIdent>NL001</taxRegIdent>
  <generalLedger>
   <ledgerAccount><accID>0100</accID><accDesc>Deelnemingen</accDesc><accTp>B</accTp></ledgerAccount>
   <ledgerAccount><accID>0900</accID><accDesc>Eigen vermogen</accDesc><accTp>B</accTp></ledgerAccount>
  </generalLedger>
  <periods><period><periodNumber>1</periodNumber><startDatePeriod>2020-01-01</startDatePeriod>
   <endDatePeriod>2020-12-31</endDatePeriod></period></periods>
  <openingBalance><opBalDate>2020-01-01</opBalDate><linesCount>2</linesCount><totalDebit>18000.00</totalDebit>
   <totalCredit>18000.00</totalCredit>
   <obLine><nr>1</nr><accID>0100</accID><amnt>18000.00</amnt><amntTp>D</amntTp></obLine>
   <obLine><nr>2</nr><accID>0900</accID><amnt>18000.00</amnt><amntTp>C</amntTp></obLine>
  </openingBalance>
 </company>
</auditfile>
)";
}

}  // namespace sorvex::test
