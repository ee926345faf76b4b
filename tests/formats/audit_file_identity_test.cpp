// Whose data a file holds and over which period, read from the file's own
// header before anything is read: the public samples of every format, typed
// from their headers.
#include "formats/audit_file_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

struct Case {
  fs::path file;
  std::string code, kind;
  std::string id, name, period, software;
};

std::vector<std::string> Parts(const xmlimport::FileIdentity& i) {
  return {i.companyId, i.companyName, i.period, i.software};
}

TEST(AuditFileIdentity, EveryFormatsHeaderAsTheFileWritesIt) {
  const std::vector<Case> cases = {
      {TestData("xaf20/banana_auditFile_xaf20.xml"), "20", "FIN", "123-456-789", "Banana.ch SA", "2015",
       "Banana Accounting 8.0.3.151112"},
      {TestData("xaf31/rxaf_osFinancials.xaf"), "30", "FIN", "VOORBEELD 20XX", "VOORBEELD 20XX", "2004",
       "osFinancials 4.0.0.981"},
      // No company identifier (an empty element) and no software version.
      {TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml"), "30", "FIN", "", "Banana.ch SA", "2018",
       "Banana Accounting 9.0.3.181221"},
      {TestData("xaf32/rxaf_ExactOnline.xaf"), "30", "FIN", "1", "Toro Rosso BV", "2016", "Exact Online"},
      {TestData("xaf40/pyxaf_example_2024.xaf"), "40", "FIN", "12345678", "Voorbeeld & Zonen B.V.", "2024",
       "pyxaf-testgen 1.0"},
      {TestData("saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml"), "saft", "FIN", "999999999",
       "Selskapet AS", "2015", "Regnskapssystemet 3.14"},
      {TestData("clair/synthetic_CLAIR1.00.00.adf"), "10", "FIN", "ADM01", "Voorbeeld Handel B.V.", "2024",
       "Sorvex-synthetic fixture"},
      {fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml", "XAS", "SAL", "001234567L01",
       "Voorbeeld Loon BV", "2025", "Loonpakket 2025.1"},
      {TestData("xaa/XmlAuditfileAfrekensystemen3.2_example.xml"), "XAA", "POS", "String", "String",
       "String - 1967-08-13 - 1967-08-13", "String String"},
      {TestData("xar/XmlAuditfileEnvelopeRrs1.2_example.xml"), "XAR", "RIT", "Stringaaaaaa", "String",
       "2001-12-17T09:30:47-05:00 - 2001-12-17T09:30:47-05:00", ""},
  };
  for (const auto& c : cases) {
    SORVEX_NEED_TEST_DATA(c.file);
    EXPECT_EQ(Parts(formats::ReadAuditFileIdentity(c.file, c.code, c.kind)),
              (std::vector<std::string>{c.id, c.name, c.period, c.software}))
        << c.file;
  }
}

// A single-byte file gives its names as UTF-8; a file cut off in its header
// gives what stood before the cut; a relation's name is never the company's.
TEST(AuditFileIdentity, EncodingsCutsAndNamesElsewhere) {
  TempDir dir;
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\">"
      "<header><fiscalYear> 2023 </fiscalYear><softwareDesc>Pakket</softwareDesc></header><company>";
  WriteFile(dir / "latin1.xaf", head + "<companyName>Caf\xE9 De Hoek</companyName><customersSuppliers>"
                                       "<customerSupplier><companyIdent>X</companyIdent></customerSupplier>"
                                       "</customersSuppliers></company></auditfile>");
  EXPECT_EQ(Parts(formats::ReadAuditFileIdentity(dir / "latin1.xaf", "30", "FIN")),
            (std::vector<std::string>{"", "Café De Hoek", "2023", "Pakket"}));
  WriteFile(dir / "cut.xaf", head + "<companyIdent>K7</companyIdent><companyNa");
  EXPECT_EQ(Parts(formats::ReadAuditFileIdentity(dir / "cut.xaf", "30", "FIN")),
            (std::vector<std::string>{"K7", "", "2023", "Pakket"}));
  EXPECT_EQ(Parts(formats::ReadAuditFileIdentity(dir / "missing.xaf", "30", "FIN")),
            (std::vector<std::string>{"", "", "", ""}));
}

}  // namespace
}  // namespace sorvex::test
