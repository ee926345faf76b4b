#pragma once
// XAF 4.0 files for the reader's tests: the header and a company whose parts
// are given, and the import under the format code "40".
#include <string>
#include <vector>

#include "formats/xml/import_fixture.h"

namespace sorvex::test {

inline constexpr const char* kXaf4Ns =
    "http://www.odb.belastingdienst.nl/Belastingdienst/BCPP/1.1/structures/XmlauditfileXAF_4.0";

class Xaf4ImportTest : public XmlImportTest {
 protected:
  xmlimport::XmlImportResult importFiles4(const std::vector<std::filesystem::path>& files) {
    return importAs("40", files);
  }
  xmlimport::XmlImportResult import4(const std::string& xml, const std::string& name = "audit.xaf") {
    return importFiles4({write(name, xml)});
  }
};

// An XAF 4.0 file: header and company, with `body` after the company's own
// fields.
inline std::string Xaf40(const std::string& body, const std::string& commercenr = "C1",
                         const std::string& fiscalYear = "2024") {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"") + kXaf4Ns +
         "\">\n<header><fiscalYear>" + fiscalYear + "</fiscalYear><startDate>" + fiscalYear +
         "-01-01</startDate><endDate>" + fiscalYear +
         "-12-31</endDate><curCode>EUR</curCode><dateCreated>2025-02-01</dateCreated>"
         "<softwareDesc>Boekhouder</softwareDesc><softwareVersion>8.0</softwareVersion>"
         "<RGSVersion>3.7</RGSVersion></header>\n"
         "<company><Commercenr>" + commercenr + "</Commercenr><companyName>Test BV</companyName>"
         "<taxRegistrationCountry>NL</taxRegistrationCountry><taxRegIdent>NL001B01</taxRegIdent>\n" +
         body + "\n</company>\n</auditfile>\n";
}

// The transactions part with one journal holding `inner`.
inline std::string Journal4(const std::string& jrnID, const std::string& inner) {
  return "<transactions><linesCount>0</linesCount><totalDebit>0</totalDebit><totalCredit>0</totalCredit>"
         "<journal><jrnID>" + jrnID + "</jrnID><desc>Memoriaal</desc><jrnTp>M</jrnTp>" + inner +
         "</journal></transactions>";
}

}  // namespace sorvex::test
