// Reading an audit file, writing it as XAF 3.x and reading the result gives
// the same lines, relations, accounts and journals; the written files are
// valid against the official schemas.
#include <gtest/gtest.h>

#include <sstream>

#include <algorithm>
#include <cstdlib>

#include "formats/xaf3/xaf3_writer.h"
#include "formats/xml/import_fixture.h"
#include "support/test_data.h"
#include "formats/xml/round_trip_queries.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// Per line what the file carries of it: journal, transaction, number,
// account, amount to the cent, side, dates and descriptions, period,
// references, VAT and currency.
const std::string kLines =
    "SELECT " +
    NullAsEmptyColumns({"jrnID", "Trnr", "nr", "accID", "printf('%.2f', amnt)", "amntTp", "trDt", "effDate", "Trdesc",
                        "desc", "CAST(periodNumber AS INTEGER)", "docRef", "custSupID", "invRef", "costID", "prodID",
                        "projID", "artGrpID", "vatID", "printf('%.2f', vatPerc)", "printf('%.2f', vatAmnt)",
                        "vatAmntTp", "curCode", "printf('%.2f', curAmnt)"}) +
    " FROM Transactieregels";

class Xaf3RoundTrip : public XmlImportTest {
 protected:
  struct Tables {
    std::vector<std::string> lines, totals, relations, addresses, banks, accounts, journals, vat, periods, header;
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
    return {sorted(kLines),
            rows(kLineTotalsQuery),
            // The reader gives a relation without type the type B.
            sorted(select({"custSupID", "custSupName", "contact", "telephone", "fax", "eMail", "website",
                           "commerceNr", "taxRegistrationCountry", "taxRegIdent", "relationshipID",
                           "CASE WHEN ifnull(custSupTp, '') = '' THEN 'B' ELSE custSupTp END", "custSupGrpID"},
                          "Relaties")),
            sorted(select({"custSupID", "ADRESsoort", "streetname", "number", "numberExtension", "property", "city",
                           "postalCode", "region", "country"},
                          "Adressen")),
            sorted(select({"custSupID", "bankAccNr", "bankIdCd"}, "Bankrekeningen")),
            sorted(select({"accID", "accDesc", "accTp"}, "Grootboek")),
            sorted(select({"jrnID", "desc", "jrnTp", "offsetAccID", "bankAccNr"}, "Dagboek")),
            sorted(select({"vatID", "vatDesc", "vatToPayAccID", "vatToClaimAccID"}, "BTWcodes")),
            sorted(select({"periodNumber", "periodDesc", "startDatePeriod", "endDatePeriod"}, "Perioden")),
            // A company without a two-letter country is written as NL.
            rows(select({"fiscalYear", "startDate", "endDate", "curCode", "companyIdent", "companyName",
                         "CASE WHEN length(taxRegistrationCountry) = 2 THEN taxRegistrationCountry ELSE 'NL' END",
                         "taxRegIdent"},
                        "Algemeen"))};
  }

  // Imports `input`, writes it with `code`, checks it against `schema`,
  // imports the result; returns the tables of both imports.
  // An empty schema: the source breaks its own schema in what is written
  // again (missing currency, unknown codes), so only well-formedness counts.
  // `notes`: the report texts of what the writer fitted to the schema; none
  // means a file written without a change.
  std::pair<Tables, Tables> roundTrip(const fs::path& input, const std::string& code, const fs::path& schema,
                                      const std::vector<std::string>& notes = {}, const std::string& leftInvalid = "") {
    newDatabase();
    const auto first = importFiles({input});
    EXPECT_EQ(first.outcome, xmlimport::XmlImportOutcome::Finished) << input;
    const Tables before = tables();

    const auto written = dir_ / ("written" + code + ".xaf");
    DeclaratiesADF::sADFtype = code;
    ErrorModule::ResetERROR();
    EXPECT_TRUE(xaf3::WriteXAF3(database(), written, code)) << ErrorModule::ReportText();
    EXPECT_EQ(ErrorModule::bIsError.load(), !notes.empty()) << ErrorModule::ReportText();
    for (const auto& n : notes) EXPECT_NE(ErrorModule::ReportText().find(n), std::string::npos) << n;
    if (schema.empty()) {
      EXPECT_EQ(XmlWellFormedErrors(written), "") << input;
    } else if (leftInvalid.empty()) {
      EXPECT_EQ(XmlSchemaErrors(written, schema), "") << input;
    } else {
      // A required value the data lacks and nothing can fill: the only fault,
      // and named in the report.
      const std::string errors = XmlSchemaErrors(written, schema);
      EXPECT_NE(errors, "");
      std::istringstream lines(errors);
      for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.find("}" + leftInvalid + "'"), std::string::npos) << line;
    }

    newDatabase();
    ErrorModule::ResetERROR();
    const auto second = importFiles({written});
    EXPECT_EQ(second.outcome, xmlimport::XmlImportOutcome::Finished) << input;
    return {before, tables()};
  }

  // `fitted`: the tables the writer's fits change on purpose (named in the
  // report), not compared.
  static void expectSame(const Tables& a, const Tables& b, const std::string& what, const std::string& fitted = "") {
    const auto compared = [&](const char* t) { return fitted.find(t) == std::string::npos; };
    EXPECT_EQ(a.totals, b.totals) << what;
    if (compared("lines")) EXPECT_EQ(a.lines, b.lines) << what;
    if (compared("relations")) EXPECT_EQ(a.relations, b.relations) << what;
    if (compared("addresses")) EXPECT_EQ(a.addresses, b.addresses) << what;
    EXPECT_EQ(a.banks, b.banks) << what;
    EXPECT_EQ(a.accounts, b.accounts) << what;
    EXPECT_EQ(a.journals, b.journals) << what;
    if (compared("vat")) EXPECT_EQ(a.vat, b.vat) << what;
    if (compared("periods")) EXPECT_EQ(a.periods, b.periods) << what;
    if (compared("header")) EXPECT_EQ(a.header, b.header) << what;
  }
};

TEST_F(Xaf3RoundTrip, PublicSampleFilesComeBackUnchanged) {
  const fs::path schema32 = TestData("xaf32/XmlAuditfileFinancieel3.2.xsd");
  const fs::path schema31 = TestData("xaf31/AuditfileFinancieelVersie3.1.xsd");
  struct Sample {
    const char* file;
    const char* code;
    std::vector<std::string> notes;  // what the writer fitted, as the report names it
    const char* fitted;              // the tables those fits change
    const char* leftInvalid = "";    // an element that stays invalid, named in the report
  };
  const std::string periodAdded =
      "periode ontbrak in de periodelijst: toegevoegd met de eerste en laatste transactiedatum";
  const std::string osFinancialsNotes[] = {
      "curCode leeg en niet af te leiden", "custSupTp staat niet in de lijst van het schema: niet geschreven: 1 waarden",
      periodAdded + ": 2 perioden"};
  const std::vector<std::string> osFinancials(std::begin(osFinancialsNotes), std::end(osFinancialsNotes));
  const Sample samples[] = {
      // No currency (left empty, named), relation type "D", periods the list
      // lacks. Its opening lines without a side took theirs when read.
      {"xaf31/rxaf_osFinancials.xaf", "32", osFinancials, "relations,periods", "curCode"},
      {"xaf31/rxaf_osFinancials.xaf", "31", osFinancials, "relations,periods", "curCode"},
      // Its only schema fault is in the quantities, which XAF 3 output leaves out.
      {"xaf32/rxaf_ExactOnline.xaf", "32", {}, ""},
      // Basic type 30 exists in XAF 3.2 only.
      {"xaf32/rxaf_ExactOnline.xaf", "31", {"basicType 30 bestaat niet in XAF 3.1: basic niet geschreven: 1 basics"},
       ""},
      // A VAT code of the lines that the list lacks; the opening balance's period 0.
      {"xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml", "32",
       {"btw-code van de regels ontbrak in de btw-codelijst: toegevoegd met het percentage als omschrijving: 1 "
        "btw-codes",
        periodAdded + ": 1 perioden"},
       "vat,periods"},
      // XAF 3.1 allows shorter descriptions and fewer country codes.
      {"xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml", "31",
       {"country staat niet in de lijst van het schema: niet geschreven"}, "vat,periods,relations,addresses,lines"},
      // Its line names a relation the file lacks; the relation the import
      // adds for it has a name longer than the schema allows.
      {"xaf32/XmlAuditfileFinancieel3.2_test.xml", "32", {"custSupName langer dan 50 tekens: ingekort"},
       "relations,periods"},
  };
  for (const auto& s : samples) {
    const auto file = TestData(s.file);
    SORVEX_NEED_TEST_DATA(file);
    const std::string what = std::string(s.file) + " as " + s.code;
    const auto [before, after] =
        roundTrip(file, s.code, std::string(s.code) == "31" ? schema31 : schema32, s.notes, s.leftInvalid);
    EXPECT_FALSE(before.lines.empty()) << what;
    expectSame(before, after, what, s.fitted);
  }
}

TEST_F(Xaf3RoundTrip, TextsBeyondAsciiAndMarkupComeBackAsStored) {
  SORVEX_NEED_TEST_DATA(TestData("xaf32/XmlAuditfileFinancieel3.2.xsd"));
  const std::string name = "Caf\xC3\xA9 & Zn \xE2\x82\xAC <\"'>";
  const std::string body =
      "<customersSuppliers><customerSupplier><custSupID>R&amp;1</custSupID><custSupName>" +
      std::string("Caf\xC3\xA9 &amp; Zn \xE2\x82\xAC &lt;&quot;&apos;&gt;") +
      "</custSupName></customerSupplier></customersSuppliers>"
      "<generalLedger><ledgerAccount><accID>1000</accID><accDesc>Kas \xC5\x93 \xF0\x9F\x98\x80</accDesc>"
      "<accTp>B</accTp></ledgerAccount></generalLedger>"
      "<periods><period><periodNumber>1</periodNumber><startDatePeriod>2023-01-01</startDatePeriod>"
      "<endDatePeriod>2023-01-31</endDatePeriod></period></periods>" +
      Journal("M", "<transaction><nr>T1</nr><desc>Regel&#xA;twee</desc><periodNumber>1</periodNumber>"
                   "<trDt>2023-01-05</trDt><trLine><nr>1</nr><accID>1000</accID><docRef>d</docRef>"
                   "<effDate>2023-01-05</effDate><desc>\xC3\xA9\xC3\xA8 \xE2\x82\xAC</desc><amnt>12.34</amnt>"
                   "<amntTp>D</amntTp><custSupID>R&amp;1</custSupID></trLine></transaction>");
  const auto input = write("special.xaf", Xaf32(body));
  const auto [before, after] = roundTrip(input, "32", TestData("xaf32/XmlAuditfileFinancieel3.2.xsd"));
  expectSame(before, after, "special characters");
  ASSERT_EQ(after.relations.size(), 1u);
  EXPECT_EQ(after.relations[0].substr(0, after.relations[0].find('|', 4)), "R&1|" + name);
}

TEST_F(Xaf3RoundTrip, RequiredElementsStayWhenTheirValueIsEmpty) {
  const fs::path schema32 = TestData("xaf32/XmlAuditfileFinancieel3.2.xsd");
  const fs::path schema31 = TestData("xaf31/AuditfileFinancieelVersie3.1.xsd");
  SORVEX_NEED_TEST_DATA(schema32);
  SORVEX_NEED_TEST_DATA(schema31);
  // Valid as it stands: these elements are required but may be empty.
  const std::string body =
      "<generalLedger><ledgerAccount><accID/><accDesc/><accTp>B</accTp></ledgerAccount>"
      "<ledgerAccount><accID>1000</accID><accDesc></accDesc><accTp>B</accTp></ledgerAccount>"
      "<basics><basic><basicType>02</basicType><basicID/><basicDesc/></basic></basics></generalLedger>"
      "<vatCodes><vatCode><vatID>V0</vatID><vatDesc/></vatCode><vatCode><vatID/><vatDesc>Leeg</vatDesc></vatCode>"
      "</vatCodes>"
      "<periods><period><periodNumber>1</periodNumber><startDatePeriod>2023-01-01</startDatePeriod>"
      "<endDatePeriod>2023-01-31</endDatePeriod></period></periods>" +
      Journal("M", "<transaction><nr>T1</nr><periodNumber>1</periodNumber><trDt>2023-01-05</trDt>"
                   "<trLine><nr>1</nr><accID>1000</accID><docRef/><effDate>2023-01-05</effDate>"
                   "<amnt>12.34</amnt><amntTp>D</amntTp></trLine></transaction>");
  const auto input = write("empty-required.xaf", Xaf32(body));
  ASSERT_EQ(XmlSchemaErrors(input, schema32), "");
  for (const auto& [code, schema] : {std::pair{std::string("32"), schema32}, std::pair{std::string("31"), schema31}}) {
    const auto [before, after] = roundTrip(input, code, schema);
    expectSame(before, after, "empty required elements as " + code);
    const auto written = dir_ / ("written" + code + ".xaf");
    EXPECT_EQ(XmlElementTexts(written, "vatDesc"), (std::vector<std::string>{"", "Leeg"})) << code;
    EXPECT_EQ(XmlElementTexts(written, "vatID"), (std::vector<std::string>{"V0", ""})) << code;
    EXPECT_EQ(XmlElementTexts(written, "accDesc"), (std::vector<std::string>{"", ""})) << code;
    EXPECT_EQ(XmlElementTexts(written, "basicDesc"), (std::vector<std::string>{""})) << code;
  }
}

}  // namespace
}  // namespace sorvex::test
