// The numbered payroll overviews on a small payroll administration: an
// employee with two income relations, a wage line without its pay period,
// codes with and without a label and a code with quotes in it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "database/table_sets.h"
#include "support/dataset_lines.h"
#include "support/ledger_fixture.h"
#include "support/temp_dir.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Fields 1 and 3 of each line (employee and period).
std::vector<std::string> Keys(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    // The three searches run left to right, so each starts just past the separator found before
    // it. "100|Klaas|2||2024-02-01" has separators at 3, 9 and 11 and gives "100/2". A line needs
    // at least two separators for this to hold.
    const auto a = l.find('|'), b = l.find('|', a + 1), c = l.find('|', b + 1);
    out.push_back(l.substr(0, a) + "/" + l.substr(b + 1, c - b - 1));
  }
  return out;
}

// Builds a fresh payroll database in its own temporary directory for each test, so a test may
// delete rows without touching the others.
class PayrollAnalysesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here ends SetUp, and gtest then skips the test body, so no analysis runs on
    // a half-made table set.
    ASSERT_EQ(database::CreateTableSet(file(), database::TableSetKind::Payroll),
              database::CreateOutcome::Complete);
    db::Connection c(file(), db::OpenMode::ReadWrite);
    // The expected tables below are worked out by hand from these rows, so a changed amount or
    // period shifts several tests. Employee 300 has neither wage lines nor pay periods. Employee
    // 100 has a wage line of 99 in period 3 but a pay period only for 2. Employee 1001 has two
    // relations in period 10. In SQL the doubled quote makes the code of L6 the three characters
    // 7'".
    c.exec(R"(
      INSERT INTO Algemeen (Bljr) VALUES ('2024');
      INSERT INTO looncomponent (IdLncmp, OmsLncmp, LncmpCd, WzBlCd, BrutoNetto, LncmpTypeCd) VALUES ('L1','Loon','03','J','B','1'), ('L2','Loonheffing','15','N','N','2'),
        ('L3','Netto','52','N','N','3'), ('L4','Zorg','12','J','B','4'), ('L5','Overig','06','N','B','5'),
        ('L6','Vreemd','7''"','N','N','6');
      INSERT INTO werknemer (SofiNr, Persnr, Gebdat, SignNm, Voorl, Voorv, Gesl, Nat) VALUES ('111','1001','1980-01-01','Jansen','J','van','M','NL'),
        ('222','20','1990-02-02','Pietersen','P',NULL,'V','NL'), ('333','100','1970-03-03','Klaas','K',NULL,'M','BE'),
        ('444','300','2000-04-04','Zonder','Z',NULL,'V','NL');
      INSERT INTO loontijdvak (SofiNr, Persnr, Prdnr, inkVnr, Ingdat, Enddat, AantSV) VALUES ('111','1001','2','1','2024-02-01','2024-02-29','20'),
        ('111','1001','10','1','2024-10-01','2024-10-31','22'), ('111','1001','10','2','2024-10-01','2024-10-31','5'),
        ('222','20','2','1','2024-02-01','2024-02-29','21'), ('333','100','2','1','2024-02-01','2024-02-29','19');
      INSERT INTO wknrLooncomponent (SofiNr, Persnr, Prdnr, inkVnr, IdLncmp, LnOverPrdnr, IbanRknr, Bdr) VALUES ('111','1001','2','1','L1',NULL,'NL01',3000),
        ('111','1001','2','1','L3',NULL,'NL01',2000), ('111','1001','10','1','L3','9','NL01',2100),
        ('111','1001','10','2','L3',NULL,'NL01',500), ('222','20','2','1','L3',NULL,'NL20',1000),
        ('222','20','2','1','L5',NULL,'NL20',10), ('222','20','2','1','L4',NULL,'NL20',7),
        ('222','20','2','1','L6',NULL,'NL20',1), ('333','100','2','1','L2',NULL,'NL100',-400),
        ('333','100','2','1','L3',NULL,'NL100',1500), ('333','100','3','1','L3',NULL,'NL100',99);
      INSERT INTO inkomstenverhoudingVast (SofiNr, Persnr, inkVnr, Ingdat, Enddat, BrpOms, JrlnTbBzBel)
        VALUES ('111','1001','1','2020-01-01',NULL,'Kok',40000), ('111','1001','2','2024-10-01',NULL,'Hulp',5000),
        ('222','20','1','2021-01-01','2024-12-31','Ober',30000);
      INSERT INTO auto (Persnr, Ingdat, Enddat, Kenteken, CatprijsAuto) VALUES ('1001','2020-01-01',NULL,'AB-12-CD',40000),
        ('20','2023-01-01','2024-06-30','EF-34-GH',30000), ('100','2022-01-01','2023-01-31','IJ-56-KL',20000),
        ('100','2023-02-01','','MN-78-OP',25000);
    )");
  }
  std::filesystem::path file() const { return dir_ / "data.sqlite"; }
  // Uses a new ADFanalyse for each call, so no filter carries over from an earlier one. An empty
  // employee or period means no filter on it; an empty component is different, as analysis 3 then
  // finds nothing.
  Dataset xas(std::int64_t number, const std::string& component = "", const std::string& employee = "",
              const std::string& period = "") const {
    ADFanalyse a;
    a.fDatabase = file();
    a.XASlooncomp = component;
    a.XASwknrNR = employee;
    a.period = period;
    return a.DSanalyseXAS(number);
  }
  TempDir dir_;
};

TEST_F(PayrollAnalysesTest, PayrollSheetHasAColumnPerCodeHeadedByItsLabel) {
  // Nine of the eleven columns follow from the data: three for the employee and one for each of
  // the six codes in use, sorted as text, which puts 7'" after 52. Codes 06 and 7'" have no label,
  // so their heads end after the dash. A code the employee has no line for shows 0, while a summed
  // amount shows as 4600.0.
  const Dataset ds = xas(1);
  EXPECT_THAT(ds.sHead, ElementsAre("Persnr", "SignNm", "Voorl", "03 - Loon in geld", "06 - ",
                                    "12 -  loon voor zorgverzek", "15 - ingh. loonbelasting", "52 - Loonbetalingen",
                                    "7'\" - ", "companyIdent", "fiscalYear"));
  EXPECT_EQ(Letters(ds), "CCCRRRRRRCC");
  // The line of period 3 has no pay period, yet counts here.
  EXPECT_THAT(Sorted(Lines(ds)), ElementsAre("1001|Jansen|J|3000.0|0|0|0|4600.0|0||2024", "100|Klaas|K|0|0|0|-400.0|1599.0|0||2024",
                                             "20|Pietersen|P|0|10.0|7.0|0|1000.0|1.0||2024"));
}

TEST_F(PayrollAnalysesTest, NetPayCountsEachRelationOnce) {
  // Period 2 adds 2000, 1000 and 1500 to 4500; period 10 adds 2100 and 500 to 2600. Matching wage
  // lines to pay periods without the relation number would pair both lines of 1001 with both
  // relations and give 5200. Period 2 comes before 10, so the order is numeric.
  const Dataset perPeriod = xas(2);
  EXPECT_THAT(perPeriod.sHead, ElementsAre("Prdnr", "Ingdat", "Enddat", "Nettoloon", "companyIdent", "fiscalYear"));
  EXPECT_EQ(Letters(perPeriod), "CCCRCC");
  EXPECT_THAT(Lines(perPeriod), ElementsAre("2|2024-02-01|2024-02-29|4500.0||2024", "10|2024-10-01|2024-10-31|2600.0||2024"));

  // Employee numbers sort as text here: 100, 1001, 20. Employee 100 has 1500 and not the 1599 of
  // the payroll sheet, because the line of 99 has no pay period to match.
  const Dataset perEmployee = xas(21);
  EXPECT_THAT(perEmployee.sHead, ElementsAre("Persnr", "SignNm", "Nettoloon", "IbanRknr", "companyIdent", "fiscalYear"));
  EXPECT_EQ(Letters(perEmployee), "CSRSCC");
  EXPECT_THAT(Lines(perEmployee), ElementsAre("100|Klaas|1500.0|NL100||2024", "1001|Jansen|4600.0|NL01||2024", "20|Pietersen|1000.0|NL20||2024"));
}

TEST_F(PayrollAnalysesTest, NetPayLinesByEmployeeAndPeriod) {
  struct Case {
    std::string employee, period;
    std::vector<std::string> lines;
  };
  // Both fragments begin with a separator. "2|" + a therefore leaves the field for LnOverPrdnr
  // empty, while "10|9" + b fills it with 9.
  const std::string a = "|2024-02-01|2024-02-29|", b = "|2024-10-01|2024-10-31|";
  const std::vector<Case> cases = {
      {"", "",
       {"100|Klaas|2|" + a + "1500.0|NL100|3|Netto||2024", "1001|Jansen|2|" + a + "2000.0|NL01|3|Netto||2024",
        "1001|Jansen|10|9" + b + "2100.0|NL01|3|Netto||2024", "1001|Jansen|10|" + b + "500.0|NL01|3|Netto||2024",
        "20|Pietersen|2|" + a + "1000.0|NL20|3|Netto||2024"}},
      {"1001", "2", {"1001|Jansen|2|" + a + "2000.0|NL01|3|Netto||2024"}},
      {"", "10", {"1001|Jansen|10|9" + b + "2100.0|NL01|3|Netto||2024", "1001|Jansen|10|" + b + "500.0|NL01|3|Netto||2024"}},
      {"100", "3", {}},  // no pay period
      {"20", "10", {}},
  };
  for (const Case& k : cases) {
    const Dataset ds = xas(29, "", k.employee, k.period);
    EXPECT_EQ(Letters(ds), "CSCCDDRSCSCC");
    // Fatal, unlike the check above it, so that lines of another width are not compared field by
    // field.
    ASSERT_EQ(ds.colcount, 12);
    // The content is compared sorted because the two lines of 1001 in period 10 share employee and
    // period, and their mutual order is left open. The check on the keys below then covers the
    // order that is fixed.
    EXPECT_THAT(Sorted(Lines(ds)), ElementsAreArray(Sorted(k.lines))) << k.employee << "/" << k.period;
    // Employee as text first, then the period as a number.
    EXPECT_EQ(Keys(Lines(ds)), Keys(k.lines)) << k.employee << "/" << k.period;
  }
}

TEST_F(PayrollAnalysesTest, ComponentSummaryAndItsLines) {
  // Only wage lines with a pay period count here: L3 has five lines, 2000 + 2100 + 500 + 1000 +
  // 1500 = 7100, without the 99 of period 3.
  const Dataset summary = xas(4);
  EXPECT_THAT(summary.sHead, ElementsAre("IdLncmp", "OmsLncmp", "LinesCount", "Saldo", "WzBlCd", "BrutoNetto", "LncmpTypeCd",
                                         "companyIdent", "fiscalYear"));
  EXPECT_EQ(Letters(summary), "CSIRCCCCC");
  EXPECT_THAT(Sorted(Lines(summary)),
              ElementsAre("L1|Loon|1|3000.0|J|B|1||2024", "L2|Loonheffing|1|-400.0|N|N|2||2024", "L3|Netto|5|7100.0|N|N|3||2024",
                          "L4|Zorg|1|7.0|J|B|4||2024", "L5|Overig|1|10.0|N|B|5||2024", "L6|Vreemd|1|1.0|N|N|6||2024"));

  // By identifier: every employee's lines, whatever employee is set.
  const Dataset lines = xas(5, "L3", "20");
  // The line of 99 is absent here too. In the sorted list 1001 precedes 100, since the character
  // '1' sorts before the separator '|'; for the same reason the line with 9 in LnOverPrdnr
  // precedes the one where it is empty.
  EXPECT_EQ(Letters(lines), "CSCCCCSRCCCCCC");
  EXPECT_THAT(Sorted(Lines(lines)),
              ElementsAre("1001|Jansen|J|10|9|L3|Netto|2100.0|N|N|3|NL01||2024", "1001|Jansen|J|10||L3|Netto|500.0|N|N|3|NL01||2024",
                          "1001|Jansen|J|2||L3|Netto|2000.0|N|N|3|NL01||2024", "100|Klaas|K|2||L3|Netto|1500.0|N|N|3|NL100||2024",
                          "20|Pietersen|P|2||L3|Netto|1000.0|N|N|3|NL20||2024"));

  // By code, from a cell of the payroll sheet; the quotes stay a value.
  struct Case {
    std::string code, employee;
    std::vector<std::string> lines;
  };
  // The code is matched here, not the identifier: 52 finds L3. Code 15 without an employee
  // searches all employees. Employee 300 exists but has no lines, and an empty code gives no rows
  // instead of every component.
  const std::vector<Case> cases = {
      {"52", "20", {"20|Pietersen|P|2||L3|Netto|1000.0|NL20||2024"}},
      {"15", "", {"100|Klaas|K|2||L2|Loonheffing|-400.0|NL100||2024"}},
      {"7'\"", "20", {"20|Pietersen|P|2||L6|Vreemd|1.0|NL20||2024"}},
      {"52", "300", {}},
      {"", "", {}},
  };
  for (const Case& k : cases) {
    const Dataset ds = xas(3, k.code, k.employee);
    // Checked for the cases without rows as well: the columns and their types must not depend on
    // finding a line.
    EXPECT_EQ(Letters(ds), "CSCCCCSRCCC");
    // Compared unsorted, which works because no case expects more than one line. A case with more
    // would need an order.
    EXPECT_THAT(Lines(ds), ElementsAreArray(k.lines)) << k.code;
  }
}

TEST_F(PayrollAnalysesTest, EmployeesDaysAndCars) {
  // There is one row per income relation, so 1001 appears twice, and employees 100 and 300, who
  // have none in inkomstenverhoudingVast, are left out.
  const Dataset employees = xas(6);
  EXPECT_EQ(Letters(employees), "CCSCCCCCCSDDSCCCCRCCC");
  // GetHead counts from 1: the ninth field holds the relation number, 1 or 2 for employee 1001.
  EXPECT_EQ(employees.GetHead(9), "inkVastnr");
  EXPECT_THAT(Sorted(Lines(employees)),
              ElementsAre("1001|111|Jansen|J|van|1980-01-01|M|NL|1|Kok|2020-01-01|||||||40000.0|||2024",
                          "1001|111|Jansen|J|van|1980-01-01|M|NL|2|Hulp|2024-10-01|||||||5000.0|||2024",
                          "20|222|Pietersen|P||1990-02-02|V|NL|1|Ober|2021-01-01|2024-12-31||||||30000.0|||2024"));

  // Days are summed over periods and relations: 20 + 22 + 5 = 47 for 1001. Employee 300 has no pay
  // period and gets no row.
  const Dataset days = xas(7);
  EXPECT_THAT(days.sHead, ElementsAre("Persnr", "SignNm", "SVdagen", "companyIdent", "fiscalYear"));
  EXPECT_EQ(Letters(days), "CSICC");
  EXPECT_THAT(Sorted(Lines(days)), ElementsAre("1001|Jansen|47||2024", "100|Klaas|19||2024", "20|Pietersen|21||2024"));

  // The current year is the payroll year of the loaded file (2024).
  const Dataset cars = xas(9);
  // InCurYear is JA when the car's dates touch 2024: a NULL end counts as still running, and an
  // end on 2024-06-30 still falls in the year. The car with '' as its end gives NEE, although both
  // kinds of end show as an empty field.
  EXPECT_EQ(Letters(cars), "CSCCCCCRRRRCCCC");
  EXPECT_EQ(cars.GetHead(5), "InCurYear");
  EXPECT_THAT(Sorted(Lines(cars)),
              ElementsAre("1001|Jansen|2020-01-01||JA|AB-12-CD||40000.0|||||||2024",
                          "100|Klaas|2022-01-01|2023-01-31|NEE|IJ-56-KL||20000.0|||||||2024",
                          "100|Klaas|2023-02-01||NEE|MN-78-OP||25000.0|||||||2024",
                          "20|Pietersen|2023-01-01|2024-06-30|JA|EF-34-GH||30000.0|||||||2024"));
}

TEST_F(PayrollAnalysesTest, WhatCannotBeAnsweredIsAnEmptyTable) {
  {
    // The inner block ends this connection before the analysis opens the same file.
    db::Connection c(file(), db::OpenMode::ReadWrite);
    c.exec("DELETE FROM wknrLooncomponent");
  }
  // Without wage lines there are no codes to make columns from, so just the fixed heads remain,
  // with no rows.
  const Dataset sheet = xas(1);
  EXPECT_THAT(sheet.sHead, ElementsAre("Persnr", "SignNm", "Voorl", "companyIdent", "fiscalYear"));
  EXPECT_EQ(sheet.rowcount, 0);
  EXPECT_TRUE(sheet.sData.empty());
  // A number without an analysis gives a table without even columns, which differs from the sheet
  // above, where the heads stay.
  for (std::int64_t n : {0, 8, 10, 22, -1}) EXPECT_EQ(xas(n).colcount, 0) << n;

  ADFanalyse missing;
  missing.fDatabase = dir_ / "nergens.sqlite";
  EXPECT_EQ(missing.DSanalyseXAS(2).colcount, 0);
  // SQLite can create a file on opening it; asking for an analysis must not leave an empty
  // database behind.
  EXPECT_FALSE(std::filesystem::exists(missing.fDatabase));

  // Point-of-sale data has no payroll tables.
  TempDir other;
  ASSERT_EQ(database::CreateTableSet(other / "data.sqlite", database::TableSetKind::PointOfSale),
            database::CreateOutcome::Complete);
  ADFanalyse pos;
  pos.fDatabase = other / "data.sqlite";
  // The tables these analyses read do not exist here, and the outcome is a table without columns,
  // not an exception.
  for (std::int64_t n : {1, 2, 4, 29}) EXPECT_EQ(pos.DSanalyseXAS(n).colcount, 0) << n;
}

}  // namespace
}  // namespace sorvex::test
