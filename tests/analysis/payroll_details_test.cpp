// The payroll details matrix: rows per income relation and kind, cells per
// period that add up, corrections by payment period, and totals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/adf_analyse.h"
#include "analysis/payroll_details.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/payroll_explanations.h"
#include "database/table_sets.h"
#include "support/dataset_lines.h"
#include "support/ledger_fixture.h"
#include "support/temp_dir.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class PayrollDetailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(database::CreateTableSet(file(), database::TableSetKind::Payroll),
              database::CreateOutcome::Complete);
    db::Connection c(file(), db::OpenMode::ReadWrite);
    c.exec(R"(
      INSERT INTO werknemer (Persnr, SignNm, Gebdat) VALUES ('1001','Jansen','1980-01-01'), ('9','Smit','1990-01-01');
      INSERT INTO inkomstenverhoudingVast (Persnr, inkVnr, BrpOms) VALUES ('1001','1','Kok'), ('1001','2','Hulp'),
        ('9','1','Ober'), ('555','1','Zonder werknemer');
      INSERT INTO loontijdvak (Persnr, inkVnr, Prdnr, AantSV) VALUES ('1001','1','1','20'), ('1001','1','2',''),
        ('1001','2','10','5');
      INSERT INTO VariabelDetailElement (Persnr, inkVnr, Prdnr, Element, Waarde) VALUES ('1001','1','1','PrWgf','10'),
        ('1001','1','2','prwgf','11'), ('1001','1','1','AantUrn','8'), ('1001','1','1','AantUrn','2');
      INSERT INTO looncomponent (IdLncmp, OmsLncmp) VALUES ('L1','Loon'), ('L3','Correctie');
      INSERT INTO wknrLooncomponent (Persnr, inkVnr, Prdnr, IdLncmp, LnOverPrdnr, Bdr) VALUES
        ('1001','1','1','L1',NULL,100), ('1001','1','1','L1','',50), ('1001','1','2','L1','2',200),
        ('1001','1','2','L3','1',30), ('1001','1','2','L3','7',5), ('1001','1','1','LX',NULL,9),
        ('1001','2','10','L1','10',70), ('9','1','3','L1',NULL,40);
      INSERT INTO wknrGrondslagPremieloon (Persnr, inkVnr, Prdnr, IdGrPrLn, Bdr) VALUES ('1001','1','1','10',1000),
        ('1001','1','1','9',900), ('1001','1','2','9',950);
    )");
  }
  std::filesystem::path file() const { return dir_ / "data.sqlite"; }
  TempDir dir_;
};

TEST_F(PayrollDetailsTest, RowsPerRelationAndKindAddUpToTheirTotals) {
  DeclaratiesADF::iADFtotal = -1;
  ADFanalyse a;
  a.fDatabase = file();
  const Dataset ds = a.DSxasDetails();
  // Every period that a line names has a column, so no line is lost.
  EXPECT_THAT(ds.sHead, ElementsAre("Persnr", "SignNm", "Gebdat", "inkVnr", "BrpOms", "Soort", "Element", "Uitleg",
                                    "Corr in Periode", "1", "2", "3", "7", "10", "Totaal"));
  EXPECT_EQ(Letters(ds), "CCDCCCCSCSSSSSS");
  EXPECT_EQ(ds.stype[9], kTypePerCell);
  const std::string kok = "1001|Jansen|1980-01-01|1|Kok|", hulp = "1001|Jansen|1980-01-01|2|Hulp|",
                    ober = "9|Smit|1990-01-01|1|Ober|";
  using DeclaratiesADF::sXASinfo;
  EXPECT_THAT(Lines(ds), ElementsAreArray(std::vector<std::string>{
                             kok + "VARD|AantUrn|" + sXASinfo("AantUrn", "**") + "||S8; 2|||||",
                             kok + "VARD|PrWgf|" + sXASinfo("PrWgf", "**") + "||S10|S11||||",
                             kok + "LNCP|L1|Loon||R150|R200.0||||R350",
                             kok + "LNCP|L3|Correctie|2|R30.0|||R5.0||R35",
                             kok + "SVDG|AantSV|Aantal sv dagen||I20|I||||I20",
                             kok + "PRGS|10|" + sXASinfo("IdGrPrLn", "10") + "||R1000.0|||||R1000",
                             kok + "PRGS|9|" + sXASinfo("IdGrPrLn", "9") + "||R900.0|R950.0||||R1850",
                             hulp + "LNCP|L1|Loon||||||R70.0|R70",
                             hulp + "SVDG|AantSV|Aantal sv dagen||||||I5|I5",
                             ober + "LNCP|L1|Loon||||R40.0|||R40",
                         }));
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 3);
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 3);
}

TEST_F(PayrollDetailsTest, EmptyCancelledAndUnreadable) {
  {
    db::Connection c(file(), db::OpenMode::ReadWrite);
    c.exec("DELETE FROM loontijdvak; DELETE FROM VariabelDetailElement; DELETE FROM wknrLooncomponent; "
           "DELETE FROM wknrGrondslagPremieloon; DELETE FROM inkomstenverhoudingVast;");
  }
  ADFanalyse a;
  a.fDatabase = file();
  const Dataset empty = a.DSxasDetails();
  EXPECT_EQ(empty.colcount, 10);
  EXPECT_EQ(empty.GetHead(10), "Totaal");
  EXPECT_EQ(empty.rowcount, 0);
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 0);

  {
    db::Connection c(file(), db::OpenMode::ReadWrite);
    c.exec("INSERT INTO inkomstenverhoudingVast (Persnr, inkVnr) VALUES ('1001','1')");
  }
  database::TaskControl control;
  control.RequestCancel();
  db::Connection c(file(), db::OpenMode::ReadOnly);
  EXPECT_THROW(analysis::BuildPayrollDetails(c, &control), database::TaskCancelled);

  ADFanalyse missing;
  missing.fDatabase = dir_ / "geen.sqlite";
  EXPECT_EQ(missing.DSxasDetails().colcount, 0);
}

}  // namespace
}  // namespace sorvex::test
