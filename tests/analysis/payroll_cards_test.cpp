// The employer card and the premium burden on small payroll tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "core/payroll_explanations.h"
#include "database/table_sets.h"
#include "support/dataset_lines.h"
#include "support/ledger_fixture.h"
#include "support/payroll_tables_fixture.h"
#include "support/temp_dir.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using PayrollCardsTest = PayrollTablesTest;

// The card lists the filled employer fields, then, if there are levies, an empty row followed by
// the levies. Fields that are NULL or '' are skipped, but a single space counts as filled.
TEST_F(PayrollCardsTest, EmployerCardShowsFilledValuesThenTheLevies) {
  // Typed from the payroll definitions 2025: the label, then ": " and the
  // definition where there is one; a code's own text where the element has codes.
  const std::string lhnr =
      "Loonheffingennummer: Een door de Belastingdienst toegekende identificatie voor de administratieve eenheid "
      "waaronder de werkgever bekend is en loonheffingen afdraagt. Zie voor verdere uitleg: Loonaangifte "
      "specificaties Belastingdienst";
  const std::string ingdatErdZw =
      "Ingangsdatum ERD ZW: Datum vanaf wanneer de de ZW. Verplicht indien deze datum valt binnen de periode waarop "
      "de Auditfile betrekking heeft.";
  struct Case {
    const char* name;
    // Both hold a whole SQL statement; an empty string means that nothing is inserted into that
    // table.
    std::string employers, levies;
    std::vector<std::string> lines;
  };
  // With two employer rows just the first is shown, so Tweede appears nowhere. Fields follow the
  // order of the card, not that of the INSERT: Nm comes first though it is named last. A levy with
  // an empty kind and a NULL amount still gets a row, unlike an empty employer field.
  const std::vector<Case> cases = {
      {"nothing", "", "", {}},
      {"empty employer", "INSERT INTO Inhoudingsplichtige (Nm) VALUES ('')", "", {}},
      {"three values, no levies",
       "INSERT INTO Inhoudingsplichtige (Nm, Lhnr, city) VALUES ('Bakkerij', '123456789L01', 'Utrecht')", "",
       {"Nm|Bakkerij|Naam", "Lhnr|123456789L01|" + lhnr, "city|Utrecht|"}},
      {"only levies", "INSERT INTO Inhoudingsplichtige (Nm) VALUES (NULL)",
       "INSERT INTO InhoudingsplichtigeHeffing (SoortHeffing, InhAmt) VALUES ('LH', 1234.5), ('', NULL)",
       {"||", "LH|1234.5|" + DeclaratiesADF::sXASinfo("LH", "**"), "||" + DeclaratiesADF::sXASinfo("", "**")}},
      {"card order, a blank counts, every element explained",
       "INSERT INTO Inhoudingsplichtige (country, IngdatERDZW, IndERDZW, TwDlNm, Nm) "
       "VALUES ('NL', '2024-01-01', 'J', ' ', 'Eerste'), ('NL', NULL, NULL, NULL, 'Tweede')",
       "INSERT INTO InhoudingsplichtigeHeffing (SoortHeffing, InhAmt) VALUES ('ZVW', 10)",
       {"Nm|Eerste|Naam", "TwDlNm| |Tweede deel naam", "IndERDZW|J|Ja", "IngdatERDZW|2024-01-01|" + ingdatErdZw,
        "country|NL|", "||",
        "ZVW|10.0|" + DeclaratiesADF::sXASinfo("ZVW", "**")}},
      {"no employer row", "", "INSERT INTO InhoudingsplichtigeHeffing (SoortHeffing, InhAmt) VALUES ('LH', 5)",
       {"||", "LH|5.0|" + DeclaratiesADF::sXASinfo("LH", "**")}},
  };
  for (const Case& k : cases) {
    // The cases share one database, so the rows of the previous case must go first.
    exec("DELETE FROM Inhoudingsplichtige; DELETE FROM InhoudingsplichtigeHeffing;");
    if (!k.employers.empty()) exec(k.employers);
    if (!k.levies.empty()) exec(k.levies);
    const Dataset ds = analyse().DSxasInhoudingsplichtige();
    EXPECT_THAT(ds.sHead, ElementsAre("Element", "Inhoud", "Uitleg")) << k.name;
    EXPECT_EQ(Letters(ds), "SSS");
    // Compared unsorted, because the order of the rows is part of what the card promises.
    EXPECT_THAT(Lines(ds), ElementsAreArray(k.lines)) << k.name;
  }
}

TEST_F(PayrollCardsTest, PremiumBurdenSumsElementsBeginningWithPr) {
  // Sums run over employees, periods and relations: PrWgf is 10.50 + 2 = 12.5. The prefix matches
  // in any case, so PRAof and prZvw count and LnSV does not. PrLeeg has only a NULL value and
  // keeps its row with an empty sum.
  exec(R"(INSERT INTO VariabelDetailElement (SofiNr, Persnr, Prdnr, inkVnr, Element, Waarde) VALUES
      ('1','1001','1','1','PrWgf','10.50'), ('1','1001','2','1','PrWgf','2'), ('2','20','1','1','LnSV','100'),
      ('2','20','1','1','PRAof','3'), ('2','20','2','2','prZvw','4'), ('2','20','2','2','PrLeeg',NULL))");
  const Dataset ds = analyse().DSxasPremies();
  // With the administration's company and year (no employer, no header here).
  EXPECT_THAT(ds.sHead, ElementsAre("Element", "Uitleg", "Waarde", "companyIdent", "fiscalYear"));
  EXPECT_EQ(Letters(ds), "SSRCC");
  // The two closing separators stand for the empty company and year fields.
  auto line = [](const std::string& element, const std::string& sum) {
    return element + "|" + DeclaratiesADF::sXASinfo(element, "**") + "|" + sum + "||";
  };
  EXPECT_THAT(Sorted(Lines(ds)), ElementsAreArray(Sorted(
                                     {line("PRAof", "3"), line("PrLeeg", ""), line("PrWgf", "12.5"), line("prZvw", "4")})));

  // Leaves rows in the table but none with the prefix, so the result must keep its five columns
  // and have no rows.
  exec("DELETE FROM VariabelDetailElement WHERE Element <> 'LnSV'");
  const Dataset none = analyse().DSxasPremies();
  EXPECT_EQ(none.colcount, 5);
  EXPECT_EQ(none.rowcount, 0);
}

TEST_F(PayrollCardsTest, OtherDataGivesHeadsAndNoDatabaseNothing) {
  TempDir other;
  ASSERT_EQ(database::CreateTableSet(other / "data.sqlite", database::TableSetKind::Trips),
            database::CreateOutcome::Complete);
  ADFanalyse trips;
  trips.fDatabase = other / "data.sqlite";
  // Unlike the numbered analyses, these two keep their heads when the database holds another kind
  // of data.
  EXPECT_EQ(trips.DSxasInhoudingsplichtige().colcount, 3);
  EXPECT_EQ(trips.DSxasInhoudingsplichtige().rowcount, 0);
  EXPECT_EQ(trips.DSxasPremies().colcount, 5);
  ADFanalyse missing;
  // Only a database file that is not there gives a table without columns.
  missing.fDatabase = other / "geen.sqlite";
  EXPECT_EQ(missing.DSxasInhoudingsplichtige().colcount, 0);
  EXPECT_EQ(missing.DSxasPremies().colcount, 0);
}

}  // namespace
}  // namespace sorvex::test
