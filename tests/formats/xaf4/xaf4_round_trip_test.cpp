// Reading an audit file, writing it as XAF 4.0 and reading the result gives
// the same lines, relations, accounts and journals; the written files are
// valid against the official schema.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/xaf4/xaf4_fixture.h"
#include "formats/xaf4/xaf4_writer.h"
#include "formats/xml/round_trip_queries.h"
#include "support/xml_check.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// Per line everything an XAF 4.0 line carries.
const std::string kXaf4Lines =
    "SELECT " +
    NullAsEmptyColumns({"jrnID", "Trnr", "nr", "accID", "printf('%.2f', amnt)", "amntTp", "trDt", "effDate",
                        "Settdate", "Trdesc", "desc", "CAST(periodNumber AS INTEGER)", "sourceID", "userID", "docRef",
                        "custSupID", "invRef", "receivingDocRef", "shipDocRef", "costID", "prodID", "projID",
                        "workCostArrRef", "bankAccNr", "offsetBankAccNr", "vatID", "printf('%.2f', vatPerc)",
                        "printf('%.2f', vatAmnt)", "vatAmntTp", "curCode", "printf('%.2f', curAmnt)"}) +
    " FROM Transactieregels";

class Xaf4RoundTrip : public Xaf4ImportTest {
 protected:
  struct Tables {
    std::vector<std::string> lines, totals, relations, addresses, accounts, journals, vat, periods, header;
  };

  Tables tables() const {
    const auto sorted = [&](const std::string& sql) {
      auto r = rows(sql);
      std::sort(r.begin(), r.end());
      return r;
    };
    const auto select = [](std::initializer_list<const char*> names, const char* from) {
      return "SELECT " + NullAsEmptyColumns(names) + " FROM " + from;
    };
    return {sorted(kXaf4Lines),
            rows(kLineTotalsQuery),
            // The readers give a relation without type the type B; the writer
            // leaves out types XAF 4.0 lacks and cuts names to its 50 characters.
            sorted(select({"custSupID", "substr(custSupName, 1, 50)", "eMail", "commerceNr", "taxRegistrationCountry",
                           "taxRegIdent", "CASE WHEN custSupTp IN ('B', 'C', 'S') THEN custSupTp ELSE 'B' END",
                           "printf('%.2f', opBalDesc)", "opBalTp", "printf('%.2f', clBalDesc)", "clBalTp"},
                          "Relaties")),
            // XAF 4.0 has street addresses only.
            sorted(select({"custSupID", "streetname", "number", "numberExtension", "city", "postalCode", "country"},
                          "Adressen WHERE ADRESsoort = 'S'")),
            sorted(select({"accID", "accDesc", "accTp", "leadReference"}, "Grootboek")),
            sorted(select({"jrnID", "desc", "jrnTp", "offsetAccID"}, "Dagboek")),
            sorted(select({"vatID", "vatDesc", "vatToPayAccID", "vatToClaimAccID"}, "BTWcodes")),
            sorted(select({"periodNumber", "startDatePeriod", "endDatePeriod"}, "Perioden")),
            // A company without a two-letter country is written as NL.
            rows(select({"fiscalYear", "startDate", "endDate", "curCode", "dateCreated", "softwareDesc",
                         "softwareVersion", "RGSVersion", "Commercenr", "companyName",
                         "CASE WHEN length(taxRegistrationCountry) = 2 THEN taxRegistrationCountry ELSE 'NL' END",
                         "taxRegIdent"},
                        "Algemeen"))};
  }

  // Imports `input` (code "40" or the XAF 3 reader), writes it as XAF 4.0,
  // checks it against the schema, imports the result; returns the tables of
  // both imports and the written file.
  std::pair<Tables, Tables> roundTrip(const fs::path& input, bool xaf4Input, const std::string& what,
                                      const std::vector<std::string>& reported = {}, bool valid = true) {
    newDatabase();
    const auto first = xaf4Input ? importFiles4({input}) : importFiles({input});
    EXPECT_EQ(first.outcome, xmlimport::XmlImportOutcome::Finished) << what;
    const Tables before = tables();

    written_ = dir_ / "written40.xaf";
    DeclaratiesADF::sADFtype = std::string("40");
    ErrorModule::ResetERROR();
    EXPECT_TRUE(xaf4::WriteXAF4(database(), written_, "40")) << ErrorModule::ReportText();
    // What the schema cannot hold is said, and nothing else.
    const std::string report = ErrorModule::ReportText();
    EXPECT_EQ(ErrorModule::bIsError.load(), !reported.empty()) << what << report;
    for (const auto& r : reported) EXPECT_NE(report.find(r), std::string::npos) << what << r << report;
    if (valid)
      EXPECT_EQ(XmlSchemaErrors(written_, TestData("xaf40/XmlAuditfileFinancieel4.0.xsd")), "") << what;
    else
      EXPECT_EQ(XmlWellFormedErrors(written_), "") << what;

    newDatabase();
    ErrorModule::ResetERROR();
    const auto second = importFiles4({written_});
    EXPECT_EQ(second.outcome, xmlimport::XmlImportOutcome::Finished) << what << ErrorModule::ReportText();
    return {before, tables()};
  }

  // `fitted`: tables the writer's fits change on purpose (named in the report).
  static void expectSame(const Tables& a, const Tables& b, const std::string& what, const std::string& fitted = "") {
    EXPECT_EQ(a.totals, b.totals) << what;
    if (fitted.find("lines") == std::string::npos) EXPECT_EQ(a.lines, b.lines) << what;
    EXPECT_EQ(a.relations, b.relations) << what;
    EXPECT_EQ(a.addresses, b.addresses) << what;
    EXPECT_EQ(a.accounts, b.accounts) << what;
    EXPECT_EQ(a.journals, b.journals) << what;
    EXPECT_EQ(a.vat, b.vat) << what;
    if (fitted.find("periods") == std::string::npos) EXPECT_EQ(a.periods, b.periods) << what;
    EXPECT_EQ(a.header, b.header) << what;
  }

  fs::path written_;
};

TEST_F(Xaf4RoundTrip, PublicSampleFilesComeBackUnchanged) {
  struct Sample {
    const char* file;
    bool xaf4;
    std::vector<std::string> reported;
    const char* fitted = "";  // the tables the fits change
  };
  // The opening balance's period 0 is not in the source's period list.
  const std::string periodAdded =
      "periode ontbrak in de periodelijst: toegevoegd met de eerste en laatste transactiedatum";
  const Sample samples[] = {
      {"xaf40/pyxaf_example_2024.xaf", true, {periodAdded + ": 1 perioden"}, "periods"},
      {"xaf32/rxaf_ExactOnline.xaf", false, {"custSupTp staat niet in de lijst van het schema: niet geschreven: 1 waarden"}},
      {"xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml", false,
       {"postadres(sen) niet geschreven", periodAdded + ": 1 perioden"}, "periods"},
      {"xaf32/XmlAuditfileFinancieel3.2_test.xml", false,
       {"custSupName langer dan 50 tekens: ingekort: 1 waarden", "postadres(sen) niet geschreven",
        periodAdded + ": 1 perioden"},
       "periods"},
      // Its cash debtor has the XAF 3.1 type D. It has no period list. Its
      // opening lines without a side took theirs when read.
      {"xaf31/rxaf_osFinancials.xaf", false,
       {"custSupTp staat niet in de lijst van het schema: niet geschreven: 1 waarden",
        periodAdded + ": 2 perioden"},
       "periods"},
  };
  SORVEX_NEED_TEST_DATA(TestData("xaf40/XmlAuditfileFinancieel4.0.xsd"));
  for (const auto& s : samples) {
    const auto file = TestData(s.file);
    SORVEX_NEED_TEST_DATA(file);
    const auto [before, after] = roundTrip(file, s.xaf4, s.file, s.reported);
    EXPECT_FALSE(before.lines.empty()) << s.file;
    expectSame(before, after, s.file, s.fitted);
  }
}


// Markup characters, an apostrophe and text beyond ASCII in every free text
// field of every section.
TEST_F(Xaf4RoundTrip, TextsWithMarkupAndBeyondAsciiComeBackAsStored) {
  SORVEX_NEED_TEST_DATA(TestData("xaf40/XmlAuditfileFinancieel4.0.xsd"));
  // As it stands in the file, and as the reader stores it.
  const std::string x = "&amp; &lt;O&apos;Br\xC3\xAB\xE2\x82\xAC&gt;";
  const std::string stored = "& <O'Br\xC3\xAB\xE2\x82\xAC>";
  const auto e = [&](const std::string& tag, const std::string& suffix = "") {
    return "<" + tag + ">" + x + suffix + "</" + tag + ">";
  };
  const std::string address = "<streetAddress>" + e("streetname") + "<number>1&amp;2</number>" +
                              "<numberExtension>" + x + "</numberExtension>" + e("city") +
                              "<postalCode>&lt;&apos;&amp;\xC3\xAB</postalCode><country>NL</country></streetAddress>";
  const std::string body =
      address + "<customersSuppliers><customerSupplier>" + e("custSupID") + e("custSupName") + e("eMail") +
      e("commerceNr") + "<taxRegistrationCountry>BE</taxRegistrationCountry>" + "<taxRegIdent>&amp;&lt;'\xC3\xAB</taxRegIdent>" +
      "<custSupTp>C</custSupTp><opBalDesc>12.50</opBalDesc><opBalTp>D</opBalTp>" + address +
      "</customerSupplier></customersSuppliers>"
      "<generalLedger><ledgerAccount>" + e("accID") + e("accDesc") + "<accTp>B</accTp>" + e("RGScode") +
      "</ledgerAccount></generalLedger>"
      "<vatCodes><vatCode>" + e("vatID") + e("vatDesc") + e("vatToPayAccID") + e("vatToClaimAccID") +
      "</vatCode></vatCodes>"
      "<periods><period><periodNumber>1</periodNumber><startDatePeriod>2024-01-01</startDatePeriod>"
      "<endDatePeriod>2024-01-31</endDatePeriod></period></periods>"
      "<transactions><linesCount>1</linesCount><totalDebit>10.00</totalDebit><totalCredit>0.00</totalCredit>"
      "<journal>" + e("jrnID") + e("desc") + "<jrnTp>M</jrnTp>" + e("offsetAccID") +
      "<transaction>" + e("nr") + e("desc") + "<periodNumber>1</periodNumber><trDt>2024-01-05</trDt>" +
      e("Source") + e("User") +
      "<trLine>" + e("nr") + e("accID") + e("docRef") + "<effDate>2024-01-05</effDate>"
      "<settDate>2024-02-05</settDate>" + e("desc") + "<amnt>10.00</amnt><amntTp>D</amntTp>" +
      e("custSupID") + e("invRef") + e("receivingDocRef") + e("shipDocRef") + e("cost") + e("product") +
      e("project") + e("workCostArrRef") + e("bankAccNr") + e("offsetBankAccNr") + "<vat>" + e("vatID") +
      "<vatPerc>21.00</vatPerc><vatAmnt>2.10</vatAmnt><vatAmntTp>D</vatAmntTp></vat>"
      "<currency><curCode>USD</curCode><curAmnt>11.00</curAmnt></currency>"
      "</trLine></transaction></journal></transactions>";
  std::string file = Xaf40(body, x);
  // Free texts of the header too.
  const auto replace = [&](const std::string& from, const std::string& to) {
    file.replace(file.find(from), from.size(), to);
  };
  replace("<softwareDesc>Boekhouder</softwareDesc>", e("softwareDesc"));
  replace("<softwareVersion>8.0</softwareVersion>", "<softwareVersion>&amp;&lt;'\xC3\xAB</softwareVersion>");
  replace("<RGSVersion>3.7</RGSVersion>", "<RGSVersion>&lt;3.7&amp;'\xC3\xAB</RGSVersion>");
  replace("<companyName>Test BV</companyName>", e("companyName"));
  replace("<taxRegIdent>NL001B01</taxRegIdent>", "<taxRegIdent>&amp;&lt;'\xC3\xAB</taxRegIdent>");

  const auto input = write("special.xaf", file);
  const auto [before, after] = roundTrip(input, true, "special characters");
  expectSame(before, after, "special characters");
  ASSERT_EQ(before.lines.size(), 1u);
  // The texts arrived as stored in the first place.
  EXPECT_NE(before.lines[0].find(stored + "|" + stored), std::string::npos) << before.lines[0];
  EXPECT_NE(after.accounts[0].find(stored), std::string::npos) << after.accounts[0];
  EXPECT_EQ(XmlElementTexts(written_, "companyName"), std::vector<std::string>{stored});
}

}  // namespace
}  // namespace sorvex::test
