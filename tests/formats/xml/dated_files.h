#pragma once
// Small financial files with one date in every date field, and the check
// that a refused date is named at each of its places: the ground of the
// tests of the one date rule of the XML readers. `d` goes in every date
// field; `end` in the closing dates of the year and of the period, so a
// test can keep those a fixed day.
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/xaf4/xaf4_fixture.h"

namespace sorvex::test {

inline std::string Xaf3Dated(const std::string& d, const std::string& end, const std::string& version = "3.2") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAF/" + version +
         "\">\n<header><fiscalYear>2018</fiscalYear><startDate>" + d + "</startDate><endDate>" + end +
         "</endDate><curCode>EUR</curCode><dateCreated>" + d +
         "</dateCreated><softwareDesc>Boekhouder</softwareDesc></header>\n"
         "<company><companyIdent>C1</companyIdent><companyName>Test BV</companyName>\n"
         "<periods><period><periodNumber>1</periodNumber><startDatePeriod>" + d +
         "</startDatePeriod><endDatePeriod>" + end + "</endDatePeriod></period></periods>\n"
         "<openingBalance><opBalDate>" + d +
         "</opBalDate><linesCount>1</linesCount><obLine><nr>1</nr><accID>1000</accID><amnt>1.00</amnt>"
         "<amntTp>D</amntTp></obLine></openingBalance>\n"
         "<transactions><linesCount>1</linesCount><journal><jrnID>M</jrnID><desc>Memoriaal</desc>\n"
         "<transaction><nr>1</nr><periodNumber>1</periodNumber><trDt>" + d + "</trDt>\n"
         "<trLine><nr>1</nr><accID>1000</accID><effDate>" + d +
         "</effDate><amnt>1.00</amnt><amntTp>D</amntTp></trLine>\n"
         "</transaction></journal></transactions>\n</company>\n</auditfile>\n";
}

inline std::string Xaf4Dated(const std::string& d, const std::string& end) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"") + kXaf4Ns +
         "\">\n<header><fiscalYear>2018</fiscalYear><startDate>" + d + "</startDate><endDate>" + end +
         "</endDate><curCode>EUR</curCode><dateCreated>" + d +
         "</dateCreated><softwareDesc>Boekhouder</softwareDesc></header>\n"
         "<company><Commercenr>C1</Commercenr><companyName>Test BV</companyName>\n"
         "<periods><period><periodNumber>1</periodNumber><startDatePeriod>" + d +
         "</startDatePeriod><endDatePeriod>" + end + "</endDatePeriod></period></periods>\n"
         "<transactions><linesCount>1</linesCount><journal><jrnID>M</jrnID><desc>Memoriaal</desc>\n"
         "<transaction><nr>1</nr><periodNumber>1</periodNumber><trDt>" + d + "</trDt>\n"
         "<trLine><nr>1</nr><accID>1000</accID><effDate>" + d + "</effDate>\n<settDate>" + d +
         "</settDate><amnt>1.00</amnt><amntTp>D</amntTp></trLine>\n"
         "</transaction></journal></transactions>\n</company>\n</auditfile>\n";
}

inline std::string Xaf2Dated(const std::string& d, const std::string& end) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile>\n<header>"
         "<auditfileVersion>CLAIR2.00.00</auditfileVersion><companyID>T2</companyID><fiscalYear>2018</fiscalYear>"
         "<startDate>" + d + "</startDate><endDate>" + end + "</endDate><currencyCode>EUR</currencyCode>"
         "<dateCreated>" + d + "</dateCreated><productID>Boekhouder</productID></header>\n"
         "<transactions><numberEntries>1</numberEntries><journal><journalID>M</journalID>"
         "<description>Memoriaal</description><transaction><transactionID>1</transactionID><period>1</period>\n"
         "<transactionDate>" + d + "</transactionDate>\n<line><recordID>1</recordID><accountID>1000</accountID>"
         "<effectiveDate>" + d + "</effectiveDate><debitAmount>1.00</debitAmount></line>\n"
         "</transaction></journal></transactions>\n</auditfile>\n";
}

inline std::string SaftDated(const std::string& d, const std::string& end) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AuditFile xmlns=\"urn:StandardAuditFile-Taxation-Financial:NO\">"
         "\n<Header><AuditFileVersion>1.0</AuditFileVersion><AuditFileDateCreated>" + d +
         "</AuditFileDateCreated>\n<Company><RegistrationNumber>999</RegistrationNumber><Name>Noors AS</Name>"
         "</Company><SelectionCriteria>\n<SelectionStartDate>" + d + "</SelectionStartDate><SelectionEndDate>" + end +
         "</SelectionEndDate></SelectionCriteria></Header>\n"
         "<MasterFiles><GeneralLedgerAccounts><Account><AccountID>1920</AccountID></Account>"
         "</GeneralLedgerAccounts></MasterFiles>\n<GeneralLedgerEntries><Journal><JournalID>G</JournalID>\n"
         "<Transaction><TransactionID>1</TransactionID><TransactionDate>" + d +
         "</TransactionDate>\n<Line><RecordID>1</RecordID><AccountID>1920</AccountID><ValueDate>" + d +
         "</ValueDate><DebitAmount><Amount>1.00</Amount></DebitAmount></Line>\n"
         "</Transaction></Journal></GeneralLedgerEntries>\n</AuditFile>\n";
}

// One reader of a date test's table: its file with a given date, the query
// over every date field it reads, the rows that query gives, and the date
// fields with their line as the report names them.
struct DatedReader {
  const char* name;
  const char* code;
  std::function<std::string(const std::string&)> file;
  std::string query;
  std::vector<std::string> rows;
  std::vector<std::string> fields;
};

// The report names `form` as no date at every field of `fields` in `file`,
// and counts them.
inline void ExpectNamedAsNoDate(const std::string& report, const std::string& file,
                                const std::vector<std::string>& fields, const std::string& form) {
  EXPECT_THAT(report, ::testing::HasSubstr("Datums die geen bestaande datum zijn: niet overgenomen, de datum is leeg "
                                           "opgeslagen. Aantal: " + std::to_string(fields.size())));
  for (const auto& where : fields)
    EXPECT_THAT(report, ::testing::HasSubstr("  Bestand " + file + ", " + where + ": \"" + form + "\""));
}

}  // namespace sorvex::test
