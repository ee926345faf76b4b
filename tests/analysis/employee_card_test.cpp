// The employee card: the two employees of the 2025 payroll file as the
// reader stores them, and the layout rules (blank rows, group numbers,
// empty and blank values) on rows written in the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/payroll_explanations.h"
#include "database/table_sets.h"
#include "formats/payroll/xas_fixture.h"
#include "support/dataset_lines.h"
#include "support/ledger_fixture.h"
#include "support/payroll_tables_fixture.h"
#include "support/temp_dir.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Reads the card from the database that the import in the same test has filled, through a new
// ADFanalyse for each call.
class EmployeeCardFromFile : public PayrollImportTest {
 protected:
  Dataset card(const std::string& employee) const {
    ADFanalyse a;
    a.fDatabase = database();
    return a.DSxasWerknemer(employee);
  }
};

// Follows one payroll file from import to card, for an employee with nearly every section filled
// and for one with hardly any.
TEST_F(EmployeeCardFromFile, EveryStoredFieldOfBothEmployees) {
  // Nothing below means anything if the import fails, so the test stops here and shows the error
  // report.
  ASSERT_EQ(importAs("XAS", {fixture("xas2025_payroll.xml")}).outcome, xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  const std::string employee = "Loon/salaris niet onder te brengen onder 11, 13, of 17";
  const std::string noCar = "Geen auto ter beschikking gesteld";
  // Takes the explanation from the same lookup as the card. The lines using it check that the
  // right tag and value are passed on, while the texts written out in full check the wording
  // itself.
  auto code = [](const char* tag, const char* value) { return DeclaratiesADF::sXASinfo(tag, value); };

  const Dataset first = card("P001");
  EXPECT_THAT(first.sHead, ElementsAre("Element", "Inhoud", "Uitleg"));
  EXPECT_EQ(Letters(first), "SSS");
  // Each row is element, content and explanation joined by bars, so a blank row reads "||". Fields
  // without a value have no row at all, which is why the second address and the second car are
  // shorter or different in make-up.
  EXPECT_THAT(Lines(first),
              ElementsAreArray(std::vector<std::string>{
                  "Persnr|P001|", "SofiNr|123456782|", "Gebdatum|1980-05-17|", "Achternaam|Jansen|",
                  "Voorletters|J|", "Voorvoegsels|van|", "Geslacht|1|Mannelijk", "Nationaliteit|0001|",
                  // The Dutch address, then directly the one abroad.
                  "SoortAdres|NL|Binnen Nederland", "Ingangsdatum|2020-01-01|", "Straat|Oudegracht|", "Huisnr|12|",
                  "HuisToev|A|", "Postcode|3511AB|", "Woonplaats|Utrecht|",
                  "SoortAdres|BL|Buiten Nederland", "Ingangsdatum|2025-06-01|", "Locatieomschrijving|Appartement|",
                  "Straat|Meir|", "Huisnr|7b|", "Postcode|B-2000|", "Woonplaats|Antwerpen|", "Regio|Vlaanderen|",
                  "Land|BE|", "Landnaam|Belgie|",
                  // One blank row before the documents only.
                  "||", "SoortID bewijs 01|01|Nationaal paspoort", "Nr leg bewijs 01|AB1234567|",
                  "Datum afgifte 01|2020-01-01|", "Datum geldig tot 01|2030-01-01|", "Plaats van afgifte 01|Utrecht|",
                  "SoortID bewijs 02|02|Diplomatiek paspoort", "Nr leg bewijs 02|NX7654321|",
                  "Datum geldig tot 02|2031-06-30|",
                  // A blank row before each income relation.
                  "||", "Inkomstenverhoudingnr.|1|", "Unieke nummer IV.|1|", "Beroepsomschr.|Boekhouder|",
                  "Ingangsdatum|2020-01-01|", "Einddatum|2025-02-28|",
                  "CdRdnEindArbov|01|Opzegging/ontslag door de werkgever binnen de proeftijd",
                  "SrtInkCd|15|" + employee, "CAOCd|9999|" + code("CAOCd", "9999"),
                  "JrlnTbBzBel|45000.0|" + code("JrlnTbBzBel", "45000.0"),
                  "||", "Inkomstenverhoudingnr.|2|", "Unieke nummer IV.|2|", "Ingangsdatum|2025-03-01|",
                  "SrtInkCd|15|" + employee, "JrlnTbBzBel|12000.0|" + code("JrlnTbBzBel", "12000.0"),
                  // The cars of both relations follow without a blank row; a
                  // stored zero is a value.
                  "Kenteken01|AB-123-C|", "Start datum 01|2025-01-01|", "Land 01|NL|", "GebrAuto 01|1|" + noCar,
                  "CatprijsAuto 01|35000.0|", "Bijtelperc 01|22.0|", "WrdPrGebrAut 01|641.67|", "WrknBijdrAut 01|0.0|",
                  "Kenteken02|ZZ-999-Z|", "CatprijsAuto 02|20000.0|"}));

  // Without a citizen service number, addresses, documents or cars.
  EXPECT_THAT(Lines(card("P002")),
              ElementsAre("Persnr|P002|", "Gebdatum|1999-12-31|", "Achternaam|Bakker|", "||",
                          "Inkomstenverhoudingnr.|1|", "Unieke nummer IV.|1|", "Ingangsdatum|2025-01-01|",
                          "SrtInkCd|15|" + employee, "JrlnTbBzBel|24000.0|" + code("JrlnTbBzBel", "24000.0")));

  // The number as stored only: no trimming, no case folding.
  for (const char* other : {"p001", " P001", "P003", ""}) EXPECT_EQ(card(other).rowcount, 0) << other;

  // Citizen service numbers are shown, never reported.
  EXPECT_THAT(ErrorModule::ReportText(), Not(HasSubstr("123456782")));
}

// Works on payroll tables that the tests fill with their own SQL, so that each layout rule can be
// tried without a payroll file.
class EmployeeCardLayout : public PayrollTablesTest {
 protected:
  Dataset card(const std::string& employee) const { return analyse().DSxasWerknemer(employee); }
};

// n identity documents of employee 7 with only a document number.
std::string Documents(int n) {
  // The first document is written out so that each later one can begin with a comma: n = 3 gives
  // D1, D2 and D3. Any n below 2 still gives one document.
  std::string sql = "INSERT INTO legitimatiebewijs (Persnr, NrLegb) VALUES ('7','D1')";
  for (int i = 2; i <= n; ++i) sql += ", ('7','D" + std::to_string(i) + "')";
  return sql;
}

// Runs each small set of rows through the card and compares the whole list of lines, or only both
// ends for long cards.
TEST_F(EmployeeCardLayout, SectionsBlankRowsAndNumbers) {
  struct Case {
    const char* name;
    std::string rows;
    std::string employee;
    std::vector<std::string> lines;  // the whole card; "..." skips to the last lines given after it
  };
  // Documents and cars are numbered by stored row, not by printed row: an empty first document
  // prints nothing, yet the next is 02. Numbers are padded to two digits and simply grow after
  // that, as in 01, 10 and 100. The blank row before the documents appears once, and only if some
  // document has a value, whereas each income relation brings its own even when it is empty.
  const std::vector<Case> cases = {
      {"nothing stored", "", "7", {}},
      {"only the number", "INSERT INTO werknemer (Persnr, SofiNr, Nat) VALUES ('7', NULL, '')", "7", {"Persnr|7|"}},
      {"blanks are values, NULL and empty are not",
       "INSERT INTO werknemer (Persnr, SignNm, Voorl, Gesl) VALUES ('7', '  ', NULL, 'X')", "7",
       {"Persnr|7|", "Achternaam|  |", "Geslacht|X|"}},
      // An employee is stored once per administration; a number in two
      // shows each one's rows, an empty row between them.
      {"one number in two administrations",
       "INSERT INTO werknemer (Persnr, SignNm, administratie) VALUES ('7', 'Eerste', 1), ('7', 'Tweede', 2);"
       "INSERT INTO adressen (Persnr, SoortAdres, Wnpl) VALUES ('7', 'nl', 'Assen'), ('7', 'BL', NULL),"
       " ('7', 'xx', 'Gent'), ('7', NULL, 'Zonder soort')",
       "7",
       {"Persnr|7|", "Achternaam|Eerste|", "SoortAdres|nl|Binnen Nederland", "Woonplaats|Assen|",
        "SoortAdres|BL|Buiten Nederland", "SoortAdres|xx|Buiten Nederland", "Woonplaats|Gent|",
        "Woonplaats|Zonder soort|", "||", "Persnr|7|", "Achternaam|Tweede|"}},
      {"an empty first document still counts",
       "INSERT INTO legitimatiebewijs (Persnr, NrLegb, PltsAfg) VALUES ('7', NULL, ''), ('7', 'B2', 'Ede')", "7",
       {"||", "Nr leg bewijs 02|B2|", "Plaats van afgifte 02|Ede|"}},
      {"tenth document", Documents(10), "7", {"||", "Nr leg bewijs 01|D1|", "...", "Nr leg bewijs 10|D10|"}},
      {"hundredth document", Documents(100), "7", {"||", "...", "Nr leg bewijs 99|D99|", "Nr leg bewijs 100|D100|"}},
      {"empty documents and no relations: no trailing blank row",
       "INSERT INTO adressen (Persnr, Wnpl) VALUES ('7', 'Assen');"
       "INSERT INTO legitimatiebewijs (Persnr) VALUES ('7')",
       "7", {"Woonplaats|Assen|"}},
      {"an empty relation leaves its blank row before the next",
       "INSERT INTO werknemer (Persnr) VALUES ('7');"
       "INSERT INTO inkomstenverhoudingVast (Persnr, inkVnr, JrlnTbBzBel) VALUES ('7', NULL, NULL), ('7', '2', 0)",
       "7", {"Persnr|7|", "||", "||", "Inkomstenverhoudingnr.|2|", "JrlnTbBzBel|0.0|"}},
      {"cars numbered, directly after the relations",
       "INSERT INTO inkomstenverhoudingVast (Persnr, inkVnr) VALUES ('7', '1');"
       "INSERT INTO auto (Persnr, Kenteken, CatprijsAuto, Bijtelperc) VALUES ('7', 'A-1', 0, NULL),"
       " ('7', 'B-2', NULL, 22), ('7', 'C-3', NULL, NULL)",
       "7",
       {"||", "Inkomstenverhoudingnr.|1|", "Kenteken01|A-1|", "CatprijsAuto 01|0.0|", "Kenteken02|B-2|",
        "Bijtelperc 02|22.0|", "Kenteken03|C-3|"}},
      {"an empty number finds only empty numbers",
       "INSERT INTO werknemer (Persnr, SignNm) VALUES ('', 'Leeg'), (NULL, 'Null'), ('7', 'Zeven')", "",
       {"Achternaam|Leeg|"}},
  };
  for (const Case& k : cases) {
    // All cases share one database, so the five tables the card is read from are emptied first;
    // rows left by an earlier case would turn up in the next card.
    exec("DELETE FROM werknemer; DELETE FROM adressen; DELETE FROM legitimatiebewijs;"
         "DELETE FROM inkomstenverhoudingVast; DELETE FROM auto;");
    // The case with nothing stored has no SQL to run.
    if (!k.rows.empty()) exec(k.rows);
    const Dataset ds = card(k.employee);
    EXPECT_THAT(ds.sHead, ElementsAre("Element", "Inhoud", "Uitleg")) << k.name;
    const std::vector<std::string> lines = Lines(ds);
    // Without the "..." mark the card must match line for line, so an extra blank row at the end
    // fails too.
    const auto gap = std::find(k.lines.begin(), k.lines.end(), "...");
    if (gap == k.lines.end()) {
      EXPECT_THAT(lines, ElementsAreArray(k.lines)) << k.name;
      continue;
    }
    // Head and tail of a long card.
    const std::vector<std::string> head(k.lines.begin(), gap), tail(gap + 1, k.lines.end());
    // Guards the two slices below: on a shorter card the iterators could leave the vector or the
    // head and tail could overlap. A hundred documents give 101 lines against the 1 + 2 asked for.
    ASSERT_GE(lines.size(), head.size() + tail.size()) << k.name;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())), head) << k.name;
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(tail.size()), lines.end()), tail) << k.name;
  }
}

// Three different outcomes: no columns when the database does not exist, heads without rows when
// it holds other data, and an exception when a table is missing halfway.
TEST_F(EmployeeCardLayout, WhatCannotBeAnswered) {
  ADFanalyse missing;
  missing.fDatabase = dir_ / "nergens.sqlite";
  EXPECT_EQ(missing.DSxasWerknemer("7").colcount, 0);
  // SQLite by default creates a missing file when it is opened, so asking for a card must not
  // leave an empty database behind.
  EXPECT_FALSE(std::filesystem::exists(missing.fDatabase));

  // Trip data has no employees: the heads alone.
  TempDir other;
  // The set has to be complete, so that the empty card below comes from the kind of data and not
  // from a half-made database.
  ASSERT_EQ(database::CreateTableSet(other / "data.sqlite", database::TableSetKind::Trips),
            database::CreateOutcome::Complete);
  ADFanalyse trips;
  trips.fDatabase = other / "data.sqlite";
  const Dataset heads = trips.DSxasWerknemer("7");
  // Three columns and no rows tell this case apart from the missing file above, which has no
  // columns.
  EXPECT_EQ(heads.colcount, 3);
  EXPECT_EQ(heads.rowcount, 0);

  // A later section that cannot be read ends the card with the error.
  exec("INSERT INTO werknemer (Persnr) VALUES ('7'); DROP TABLE auto;");
  // The employee row itself can be read, but the cars come last and their table is gone. The call
  // has to throw, because a card that just stopped there would look like that of an employee
  // without a car.
  EXPECT_THROW(card("7"), db::Error);
}

}  // namespace
}  // namespace sorvex::test
