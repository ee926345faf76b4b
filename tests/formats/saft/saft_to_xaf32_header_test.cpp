// A Norwegian SAF-T file written as XAF 3.2: the header's country and
// currency are the source's own, or taken from its company address and
// named in the report, never a Dutch default put in without a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "formats/xaf3/xaf3_writer.h"
#include "support/sample_import.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// The first text of an element of the source's header, read here with a
// pattern of its own (the reader is what is checked).
std::string SaftHeaderText(const fs::path& file, const std::string& element) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  const std::string header = text.substr(0, text.find("</n1:Header>"));
  std::smatch m;
  const std::regex pattern("<(?:\\w+:)?" + element + ">([^<]*)</");
  return std::regex_search(header, m, pattern) ? m[1].str() : std::string();
}

TEST(SaftToXaf32Header, CountryAndCurrencyAreTheSourcesOrNamed) {
  const fs::path source = TestData("saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml");
  const fs::path schema = TestData("xaf32/XmlAuditfileFinancieel3.2.xsd");
  SORVEX_NEED_TEST_DATA(source);
  SORVEX_NEED_TEST_DATA(schema);
  const std::string fileCountry = SaftHeaderText(source, "AuditFileCountry");
  const std::string addressCountry = SaftHeaderText(source, "Country");
  const std::string currency = SaftHeaderText(source, "DefaultCurrencyCode");
  ASSERT_EQ(fileCountry, "NO");
  ASSERT_EQ(addressCountry, "NO");
  ASSERT_EQ(currency, "NOK");

  struct SaftHeaderCase {
    const char* name;
    const char* change;     // on the working database before the write; "" for none
    std::string country;    // written
    const char* reported;   // a text the report holds; "" for no note on the country
  };
  const SaftHeaderCase cases[] = {
      {"as read", "", fileCountry, ""},
      {"no header country", "UPDATE Algemeen SET taxRegistrationCountry = NULL", addressCountry,
       "het land van het adres van het bedrijf geschreven"},
      {"no country at all",
       "UPDATE Algemeen SET taxRegistrationCountry = NULL; UPDATE Adressen SET country = NULL WHERE custSupID = '****'",
       "NL", "NL ingevuld"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    const fs::path db = dir / "data.sqlite";
    ASSERT_TRUE(ReadSampleInto(source, db)) << ErrorModule::ReportText();
    if (*k.change) {
      db::Connection c(db, db::OpenMode::ReadWrite);
      c.exec(k.change);
    }
    ErrorModule::ResetERROR();
    job::BeginJob();
    const fs::path out = dir / "written.xaf";
    ASSERT_TRUE(xaf3::WriteXAF3(db, out, "32")) << ErrorModule::ReportText();
    EXPECT_EQ(XmlSchemaErrors(out, schema), "");
    const auto countries = XmlElementTexts(out, "taxRegistrationCountry");
    ASSERT_FALSE(countries.empty());
    EXPECT_EQ(countries.front(), k.country);  // the company's comes before any relation's
    EXPECT_EQ(XmlElementTexts(out, "curCode").front(), currency);
    const std::string report = ErrorModule::ReportText();
    if (*k.reported) {
      EXPECT_NE(report.find(k.reported), std::string::npos) << report;
    } else {
      EXPECT_EQ(report.find("taxRegistrationCountry"), std::string::npos) << report;
    }
  }
}

}  // namespace
}  // namespace sorvex::test
