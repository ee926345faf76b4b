// The payroll analyses on the 2025 payroll file as the reader stores it: the
// file stays valid against the official schema, and every overview, card and
// the details matrix give whole rows that follow from the file by hand. The
// file has an employee with two income relations, a correction of an
// earlier period, net payments to two accounts and an employee without a
// citizen service number.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "analysis/adf_analyse.h"
#include "core/error_report.h"
#include "core/payroll_explanations.h"
#include "formats/payroll/xas_fixture.h"
#include "support/dataset_lines.h"
#include "support/ledger_fixture.h"
#include "support/test_data.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Imports one payroll XML file through the inherited fixture and compares what ADFanalyse returns
// with rows written out by hand. SetUp stores the file before each test body, analyse() then
// points a new ADFanalyse at that database with up to three filters, and Lines and Letters turn
// the resulting Dataset into text for comparison. The expected rows of the tests all rest on the
// same file, so an amount changed there has to be followed through several overviews and the
// details matrix. The schema test stands apart and needs no import.
constexpr const char* kSchema = "xas/AuditfileSalaris-Versie2025_1.0.xsd";
constexpr const char* kFile = "xas2025_payroll.xml";

// The schema is looked up through TestData and the payroll file in the fixtures folder.
// XmlSchemaErrors returns its findings as text, so comparing with an empty string puts those
// findings in the failure message.
TEST(PayrollFile, FixtureIsValidAgainstTheOfficialSchema) {
  SORVEX_NEED_TEST_DATA(TestData(kSchema));
  EXPECT_EQ(XmlSchemaErrors(std::filesystem::path(SORVEX_TEST_FIXTURES) / "formats" / kFile, TestData(kSchema)), "");
}

class PayrollFileAnalyses : public PayrollImportTest {
 protected:
  // The base SetUp runs first because importAs and database() come from that class. A failed
  // ASSERT here makes gtest skip the test body, so no overview is compared after a failed import,
  // and the report text tells why the import stopped.
  void SetUp() override {
    PayrollImportTest::SetUp();
    ASSERT_EQ(importAs("XAS", {fixture(kFile)}).outcome, xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
  }
  // An empty argument leaves that filter unset. The object is returned by value and built anew on
  // each call, so a filter of one case cannot linger into the next.
  ADFanalyse analyse(const std::string& component = "", const std::string& employee = "",
                     const std::string& period = "") const {
    ADFanalyse a;
    a.fDatabase = database();
    a.XASlooncomp = component;
    a.XASwknrNR = employee;
    a.period = period;
    return a;
  }
};

TEST_F(PayrollFileAnalyses, NumberedOverviews) {
  // The dates of periods 1 and 3 with their separators, ready to be placed between two other cells
  // of an expected row.
  const std::string p1 = "|2025-01-01|2025-01-31|", p3 = "|2025-03-01|2025-03-31|";
  const std::string iban1 = "NL91ABNA0417164300", iban2 = "NL20INGB0001234567";
  // One call of DSanalyseXAS with its filters and expected result. The lines leave out the
  // administration cells, which the loop below appends to each of them.
  struct Case {
    std::int64_t number;
    std::string component, employee, period;
    std::vector<std::string> heads;  // empty: not checked
    std::string letters;
    std::vector<std::string> lines;  // compared sorted
  };
  // The cases support each other. The wage 6950.0 of P001 in overview 1 is 3000 + 3000 - 50 + 1000
  // from overview 3, and with the 2000.5 of P002 it gives the 8950.5 over five lines in overview
  // 4. The net pay of period 1 is 2100 + 1500.25 = 3600.25. In overview 29 employee and period
  // narrow together, so P002 with period 3 gives no rows; overview 5 still lists P002 although the
  // employee is P001.
  const std::vector<Case> cases = {
      {1, "", "", "",
       {"Persnr", "SignNm", "Voorl", "03 - Loon in geld", "50 - Netto uitkeringen", "52 - Loonbetalingen"},
       "CCCRRR",
       {"P001|Jansen|J|6950.0|120.5|2800.0", "P002|Bakker||2000.5|0|1500.25"}},
      // Net pay: the two relations of P001 never meet each other's periods.
      {2, "", "", "", {"Prdnr", "Ingdat", "Enddat", "Nettoloon"}, "CCCR",
       {"1" + p1 + "3600.25", "3" + p3 + "700.0"}},
      {21, "", "", "", {"Persnr", "SignNm", "Nettoloon", "IbanRknr"}, "CSRS",
       {"P001|Jansen|2800.0|" + iban1, "P002|Bakker|1500.25|" + iban2}},
      {29, "", "", "", {}, "CSCCDDRSCS",
       {"P001|Jansen|1|" + p1 + "2100.0|" + iban1 + "||Nettoloon",
        "P001|Jansen|3|" + p3 + "700.0|" + iban1 + "||Nettoloon",
        "P002|Bakker|1|" + p1 + "1500.25|" + iban2 + "||Nettoloon"}},
      {29, "", "P002", "", {}, "CSCCDDRSCS", {"P002|Bakker|1|" + p1 + "1500.25|" + iban2 + "||Nettoloon"}},
      {29, "", "", "3", {}, "CSCCDDRSCS", {"P001|Jansen|3|" + p3 + "700.0|" + iban1 + "||Nettoloon"}},
      {29, "", "P002", "3", {}, "CSCCDDRSCS", {}},
      // Wage code 03 of one employee, the correction of period 1 included.
      {3, "03", "P001", "", {}, "CSCCCCSRC",
       {"P001|Jansen|J|1||L001|Salaris|3000.0|", "P001|Jansen|J|2||L001|Salaris|3000.0|",
        "P001|Jansen|J|2|1|L001|Salaris|-50.0|", "P001|Jansen|J|3||L001|Salaris|1000.0|"}},
      {4, "", "", "", {"IdLncmp", "OmsLncmp", "LinesCount", "Saldo", "WzBlCd", "BrutoNetto", "LncmpTypeCd"},
       "CSIRCCC",
       {"L001|Salaris|5|8950.5|B|J|01", "L002|Reiskosten|1|120.5|T|N|", "L052|Nettoloon|3|4300.25|B|N|"}},
      {5, "L052", "P001", "", {}, "CSCCCCSRCCCC",
       {"P001|Jansen|J|1||L052|Nettoloon|2100.0|B|N||" + iban1, "P001|Jansen|J|3||L052|Nettoloon|700.0|B|N||" + iban1,
        "P002|Bakker||1||L052|Nettoloon|1500.25|B|N||" + iban2}},
      {6, "", "", "", {}, "CCSCCCCCCSDDSCCCCRC",
       {"P001|123456782|Jansen|J|van|1980-05-17|1|0001|1|Boekhouder|2020-01-01|2025-02-28||01|15|9999||45000.0|",
        "P001|123456782|Jansen|J|van|1980-05-17|1|0001|2||2025-03-01||||15|||12000.0|",
        "P002||Bakker|||1999-12-31|||1||2025-01-01||||15|||24000.0|"}},
      // No period holds social-insurance days.
      {7, "", "", "", {"Persnr", "SignNm", "SVdagen"}, "CSI", {"P001|Jansen|", "P002|Bakker|"}},
      // Both cars run in the payroll year 2025.
      {9, "", "", "", {}, "CSCCCCCRRRRCC",
       {"P001|Jansen|2025-01-01||JA|AB-123-C|1|35000.0|22.0|641.67|0.0||NL",
        "P001|Jansen|||JA|ZZ-999-Z||20000.0|||||"}},
  };
  // Every row ends in its administration: the employer's payroll tax
  // number and the payroll year.
  for (const Case& k : cases) {
    // Identifies the failing case, since several share a number: overview 29 for P002 in period 3
    // reads 29//P002/3.
    const std::string name = std::to_string(k.number) + "/" + k.component + "/" + k.employee + "/" + k.period;
    const Dataset ds = analyse(k.component, k.employee, k.period).DSanalyseXAS(k.number);
    std::vector<std::string> heads = k.heads, lines;
    // The two administration heads are added only to a list that is checked. Added to an empty
    // list they would make it look like a real expectation.
    if (!heads.empty()) heads.insert(heads.end(), {"companyIdent", "fiscalYear"});
    for (const auto& line : k.lines) lines.push_back(line + "|001234567L01|2025");
    if (!k.heads.empty()) EXPECT_THAT(ds.sHead, ElementsAreArray(heads)) << name;
    // Checked for every case, also one without rows: the columns keep their types when a filter
    // matches nothing.
    EXPECT_EQ(Letters(ds), k.letters + "CC") << name;
    // Both sides are sorted, so row order is not tested here, but a missing, extra or doubled row
    // still fails.
    EXPECT_THAT(Sorted(Lines(ds)), ElementsAreArray(Sorted(lines))) << name;
  }
}

// The card gives rows of field, value and explanation in a fixed order, without administration
// cells. Where the explanation is written out, its wording is tested; where sXASinfo supplies it,
// the test only asks that the card uses the same text.
TEST_F(PayrollFileAnalyses, EmployerCardAndPremiumBurden) {
  using DeclaratiesADF::sXASinfo;
  EXPECT_THAT(Lines(analyse().DSxasInhoudingsplichtige()),
              ElementsAreArray(std::vector<std::string>{
                  "Nm|Voorbeeld Loon BV|Naam", "TwDlNm|Vestiging Zuid|Tweede deel naam",
                  "Lhnr|001234567L01|Loonheffingennummer: Een door de Belastingdienst toegekende identificatie "
                  "voor de administratieve eenheid waaronder de werkgever bekend is en loonheffingen afdraagt. Zie "
                  "voor verdere uitleg: Loonaangifte specificaties Belastingdienst",
                  "KlntnrLsb|K123|Klantnummer loonservicebureau: Het klantnummer van de inhoudingsplichtige "
                  "waaronder de loonadministratie gevoerd wordt bij het loonservicebureau.",
                  "ValCd|EUR|Valuta, code: De soort valuta waarin de loonadministratie gevoerd wordt.",
                  "RelNr|R42|Relatienummer: Het (relatie)nummer waaronder de softwareontwikkelaar als abonnee "
                  "bekend is bij de Belastingdienst. Het relatienummer wordt door OSWO verstrekt en heeft het "
                  "patroon 'SWOxxxxx', waarbij 'x' een numeriek teken is.",
                  "NmAppl|Loonpakket|Naam applicatie: De naam van het salarispakket waarmee de Auditfile wordt "
                  "aangemaakt.",
                  "VerAppl|2025.1|Versie applicatie: De versie van het salarispakket waarmee de Auditfile wordt "
                  "aangemaakt.",
                  "IndERDWGA|J|Ja",
                  "IngdatERDWGA|2025-01-01|Ingangsdatum ERD WGA: Datum vanaf wanneer de Inhoudingsplichtige "
                  "eigenrisicodrager (ERD) is voor de WGA. Verplicht indien deze datum valt binnen de periode "
                  "waarop de Auditfile betrekking heeft.",
                  "IndERDZW|N|Nee", "number|10|", "numberExtension|B|", "postalCode|1234AB|", "||", "EHPubUitk|125.5|" + sXASinfo("EHPubUitk", "**"),
                  "AVZeev|0.0|" + sXASinfo("AVZeev", "**")}));

  // Four pay periods; an element that is zero throughout still shows.
  const Dataset premiums = analyse().DSxasPremies();
  std::vector<std::string> expected;
  // Each pair is an element and its sum over the periods. The explanation is looked up under the
  // value "**", and the administration cells close the row as in the numbered overviews.
  for (const auto& [element, sum] : std::vector<std::pair<std::string, std::string>>{
           {"PrAofLg", "0.0"}, {"PrAofHg", "601.0"}, {"PrAofUit", "0.0"}, {"PrAwfLg", "320.4"},
           {"PrAwfHg", "0.0"}, {"PrAwfHz", "0.0"}, {"PrAwfUit", "0.0"}, {"PrUFO", "80.0"},
           {"PrlnAofAnwLg", "0.0"}, {"PrlnAofAnwHg", "9000.5"}, {"PrlnAofAnwUit", "0.0"},
           {"PrlnWhkAnw", "9000.5"}, {"PrlnAwfAnwLg", "9000.5"}, {"PrlnAwfAnwHg", "0.0"},
           {"PrlnAwfAnwHz", "0.0"}, {"PrlnAwfAnwUit", "0.0"}})
    expected.push_back(element + "|" + sXASinfo(element, "**") + "|" + sum + "|001234567L01|2025");
  EXPECT_THAT(Sorted(Lines(premiums)), ElementsAreArray(Sorted(expected)));
}

// Looks at the wage rows of the matrix, built from the imported file instead of inserted lines.
TEST_F(PayrollFileAnalyses, DetailsMatrixWageRows) {
  const Dataset ds = analyse().DSxasDetails();
  // Periods 1 to 3 each have a column, between the correction column and the total.
  EXPECT_THAT(ds.sHead, ElementsAre("Persnr", "SignNm", "Gebdat", "inkVnr", "BrpOms", "Soort", "Element", "Uitleg",
                                    "Corr in Periode", "1", "2", "3", "Totaal", "companyIdent", "fiscalYear"));
  // Keeps the rows of kind LNCP in the order of the matrix; the other kinds are not compared here.
  std::vector<std::string> wages;
  for (const auto& line : Lines(ds))
    if (line.find("|LNCP|") != std::string::npos) wages.push_back(line);
  // The second relation of P001 has no job description, hence the empty cell before LNCP. The
  // correction has a row of its own, so L001 of relation 1 totals 6000 and -50 apart; with the
  // 1000 of relation 2 that is the 6950 of overview 1.
  const std::string kok = "P001|Jansen|1980-05-17|1|Boekhouder|LNCP|", second = "P001|Jansen|1980-05-17|2||LNCP|",
                    other = "P002|Bakker|1999-12-31|1||LNCP|";
  // After the wages paid in their own period, the correction paid in
  // period 2 stands in the column of period 1.
  EXPECT_THAT(wages, ElementsAreArray(std::vector<std::string>{
                         kok + "L001|Salaris||R3000.0|R3000.0||R6000|001234567L01|2025",
                         kok + "L002|Reiskosten||R120.5|||R120.5|001234567L01|2025",
                         kok + "L052|Nettoloon||R2100.0|||R2100|001234567L01|2025",
                         kok + "L001|Salaris|2|R-50.0|||R-50|001234567L01|2025",
                         second + "L001|Salaris||||R1000.0|R1000|001234567L01|2025",
                         second + "L052|Nettoloon||||R700.0|R700|001234567L01|2025",
                         other + "L001|Salaris||R2000.5|||R2000.5|001234567L01|2025",
                         other + "L052|Nettoloon||R1500.25|||R1500.25|001234567L01|2025",
                     }));
  // The number is the citizen service number of P001, which overview 6 does show. It must stay out
  // of the error report, also after the import and the matrix have run.
  EXPECT_THAT(ErrorModule::ReportText(), Not(HasSubstr("123456782")));
}

}  // namespace
}  // namespace sorvex::test
