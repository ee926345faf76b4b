// The payroll details matrix: rows per income relation and kind, cells per
// period that add up, corrections by payment period, and totals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/payroll_details.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/payroll_explanations.h"
#include "core/resources.h"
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
                                    "Corr in Periode", "1", "2", "3", "7", "10", "Totaal", "companyIdent",
                                    "fiscalYear"));
  EXPECT_EQ(Letters(ds), "CCDCCCCSCSSSSSSCC");
  EXPECT_EQ(ds.stype[9], kTypePerCell);
  const std::string kok = "1001|Jansen|1980-01-01|1|Kok|", hulp = "1001|Jansen|1980-01-01|2|Hulp|",
                    ober = "9|Smit|1990-01-01|1|Ober|";
  using DeclaratiesADF::sXASinfo;
  EXPECT_THAT(Lines(ds), ElementsAreArray(std::vector<std::string>{
                             kok + "VARD|AantUrn|" + sXASinfo("AantUrn", "**") + "||S8; 2|||||||",
                             kok + "VARD|PrWgf|" + sXASinfo("PrWgf", "**") + "||S10|S11||||||",
                             kok + "LNCP|L1|Loon||R150|R200.0||||R350||",
                             kok + "LNCP|L3|Correctie|2|R30.0|||R5.0||R35||",
                             kok + "SVDG|AantSV|Aantal sv dagen||I20|I||||I20||",
                             kok + "PRGS|10|" + sXASinfo("IdGrPrLn", "10") + "||R1000.0|||||R1000||",
                             kok + "PRGS|9|" + sXASinfo("IdGrPrLn", "9") + "||R900.0|R950.0||||R1850||",
                             hulp + "LNCP|L1|Loon||||||R70.0|R70||",
                             hulp + "SVDG|AantSV|Aantal sv dagen||||||I5|I5||",
                             ober + "LNCP|L1|Loon||||R40.0|||R40||",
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
  EXPECT_EQ(empty.colcount, 12);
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

// The matrix stored after the read: the same heads, types and cells in the
// same order as from the lines, after any change of what it reads, and with
// the explanations the reference file gives at the time it is shown.
TEST_F(PayrollDetailsTest, StoredMatrixIsTheMatrixOfTheLinesAfterEveryChange) {
  const std::filesystem::path reference = dir_ / "reference";
  std::filesystem::create_directories(reference);
  const std::filesystem::path previousFolder = ResourceFolder();
  SetResourceFolder(reference);
  struct Restore {
    std::filesystem::path folder;
    ~Restore() { SetResourceFolder(folder); }
  } restore{previousFolder};
  const auto explainAs = [&](const std::string& text) {
    db::Connection r(reference / "XASuitleg.sqlite", db::OpenMode::ReadWriteCreate);
    r.exec("CREATE TABLE IF NOT EXISTS uitleg (Tag TEXT, Antwoord TEXT, Toelichting TEXT); DELETE FROM uitleg");
    auto st = r.prepare("INSERT INTO uitleg VALUES (?, ?, ?)");
    for (const auto& [tag, value] : std::vector<std::pair<std::string, std::string>>{
             {"PrWgf", "**"}, {"AantUrn", "**"}, {"IdGrPrLn", "9"}}) {
      st.reset();
      st.bind(1, tag).bind(2, value).bind(3, text + " " + tag + " " + value);
      st.run();
    }
  };
  explainAs("Uitleg");

  // The matrix from the lines alone, on a copy without the stored rows.
  const auto fromTheLines = [&] {
    const std::filesystem::path copy = dir_ / "copy.sqlite";
    std::filesystem::copy_file(file(), copy, std::filesystem::copy_options::overwrite_existing);
    db::Connection c(copy, db::OpenMode::ReadWrite);
    c.exec("DROP TABLE IF EXISTS svx_pay_details");
    EXPECT_FALSE(analysis::PayrollDetailsCurrent(c));
    return analysis::BuildPayrollDetails(c, nullptr);
  };
  const auto expectSame = [](const Dataset& stored, const Dataset& live, const std::string& step) {
    EXPECT_EQ(stored.sHead, live.sHead) << step;
    EXPECT_EQ(stored.stype, live.stype) << step;
    EXPECT_EQ(Lines(stored), Lines(live)) << step;
    EXPECT_EQ(stored.rowcount, live.rowcount) << step;
  };

  {
    // Texts that need more than one length byte, letters outside ASCII and
    // a text with a zero byte come back as they were.
    db::Connection c(file(), db::OpenMode::ReadWrite);
    c.exec("UPDATE werknemer SET SignNm = printf('%.300c', 'x') || ' Müller' WHERE Persnr = '9'");
    c.exec("UPDATE inkomstenverhoudingVast SET BrpOms = 'a' || char(0) || 'b' WHERE Persnr = '9'");
  }

  // Each change is to one table the matrix reads, in each way a row changes.
  const std::vector<std::string> changes = {
      "",
      "INSERT INTO VariabelDetailElement (Persnr, inkVnr, Prdnr, Element, Waarde) VALUES ('9','1','3','PrWgf','7')",
      "UPDATE VariabelDetailElement SET Waarde = '12' WHERE Element = 'prwgf'",
      "UPDATE werknemer SET Gebdat = '1991-02-03' WHERE Persnr = '9'",
      "DELETE FROM wknrGrondslagPremieloon WHERE IdGrPrLn = '10'",
      "UPDATE looncomponent SET OmsLncmp = 'Salaris' WHERE IdLncmp = 'L1'",
      "INSERT INTO loontijdvak (Persnr, inkVnr, Prdnr, AantSV) VALUES ('9','1','3','21')",
      "UPDATE wknrLooncomponent SET LnOverPrdnr = '3' WHERE Persnr = '9'",
      "DELETE FROM inkomstenverhoudingVast WHERE Persnr = '1001' AND inkVnr = '2'",
      // Another administration with the same numbers meets only its own lines.
      "INSERT INTO werknemer (Persnr, SignNm, Gebdat, administratie) VALUES ('9','Smit','1990-01-01',2)",
      "INSERT INTO inkomstenverhoudingVast (Persnr, inkVnr, BrpOms, administratie) VALUES ('9','1','Kok',2)",
      "INSERT INTO looncomponent (IdLncmp, OmsLncmp, administratie) VALUES ('L1','Loon 2',2)",
      "INSERT INTO wknrLooncomponent (Persnr, inkVnr, Prdnr, IdLncmp, Bdr, administratie) VALUES "
      "('9','1','4','L1',15,2)",
  };
  for (const std::string& change : changes) {
    SCOPED_TRACE(change);
    db::Connection c(file(), db::OpenMode::ReadWrite);
    if (!change.empty()) {
      c.exec(change);
      EXPECT_FALSE(analysis::PayrollDetailsCurrent(c)) << "the stored matrix outlives a change";
    }
    const Dataset live = fromTheLines();
    ASSERT_GT(live.rowcount, 0);
    // Built twice: the second build finds it current and keeps it.
    for (int round = 0; round < 2; ++round) {
      analysis::CreateAnalysisIndexes(c);
      ASSERT_TRUE(analysis::PayrollDetailsCurrent(c));
    }
    DeclaratiesADF::iADFtotal = -1;
    DeclaratiesADF::iADFcurrent = -1;
    const Dataset stored = analysis::BuildPayrollDetails(c, nullptr);
    expectSame(stored, live, change);
    const std::int64_t relations = c.queryInt(
        "SELECT COUNT(*) FROM inkomstenverhoudingVast v JOIN werknemer w ON w.Persnr = v.Persnr AND "
        "w.administratie IS v.administratie");
    EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), relations);
    EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), relations);
  }

  // A table the matrix does not read leaves it current; the reference file
  // is read when the matrix is shown, so its new texts show without a build.
  db::Connection c(file(), db::OpenMode::ReadWrite);
  c.exec("INSERT INTO adressen DEFAULT VALUES");
  ASSERT_TRUE(analysis::PayrollDetailsCurrent(c));
  explainAs("Anders");
  const Dataset stored = analysis::BuildPayrollDetails(c, nullptr);
  expectSame(stored, fromTheLines(), "reference file changed");
  EXPECT_EQ(stored.Cell(stored.SearchRow("PrWgf", 7), 8), "Anders PrWgf **");
  EXPECT_EQ(std::count(stored.sData.begin(), stored.sData.end(), "Anders IdGrPrLn 9"), 1);

  // What is shown is read from the stored rows.
  c.exec("DELETE FROM svx_pay_details WHERE n > 1");
  EXPECT_EQ(analysis::BuildPayrollDetails(c, nullptr).rowcount, 1);

  // A cancel stops the stored matrix as it stops the lines.
  database::TaskControl control;
  control.RequestCancel();
  EXPECT_THROW(analysis::BuildPayrollDetails(c, &control), database::TaskCancelled);
}


// Stored rows that are not the matrix as it was stored (one missing before
// the last, one added after a gap, one damaged) are never shown: the matrix
// is read from the lines. A matrix larger than the batches it is read in comes back
// whole.
TEST_F(PayrollDetailsTest, StoredRowsOutOfTurnAreReadFromTheLines) {
  {
    db::Connection c(file(), db::OpenMode::ReadWrite);
    db::Transaction tx(c);
    auto emp = c.prepare("INSERT INTO werknemer (Persnr, SignNm, Gebdat) VALUES (?, ?, '1985-05-05')");
    auto rel = c.prepare("INSERT INTO inkomstenverhoudingVast (Persnr, inkVnr, BrpOms) VALUES (?, '1', ?)");
    auto line = c.prepare("INSERT INTO wknrLooncomponent (Persnr, inkVnr, Prdnr, IdLncmp, Bdr) VALUES (?, '1', ?, ?, ?)");
    auto detail = c.prepare(
        "INSERT INTO VariabelDetailElement (Persnr, inkVnr, Prdnr, Element, Waarde) VALUES (?, '1', ?, ?, ?)");
    // Long names and many elements: well over a megabyte of stored rows.
    for (int e = 0; e < 150; ++e) {
      const std::string persnr = std::to_string(20000 + e);
      emp.bindAll(persnr, std::string(1600, static_cast<char>('a' + e % 26)) + std::to_string(e));
      emp.run();
      rel.bindAll(persnr, "Functie " + std::to_string(e % 7));
      rel.run();
      for (int p = 1; p <= 12; ++p) {
        for (int k = 0; k < 3; ++k) {
          line.bindAll(persnr, std::to_string(p), k ? "L3" : "L1", 10.25 * (e + k) + p);
          line.run();
        }
        for (int d = 0; d < 8; ++d) {
          detail.bindAll(persnr, std::to_string(p), "Element" + std::to_string(d), std::to_string(e * p + d));
          detail.run();
        }
      }
    }
    tx.commit();
  }
  const std::filesystem::path copy = dir_ / "lines.sqlite";
  std::filesystem::copy_file(file(), copy);
  Dataset live;
  {
    db::Connection c(copy, db::OpenMode::ReadWrite);
    live = analysis::BuildPayrollDetails(c, nullptr);
  }
  ASSERT_GT(live.rowcount, 1500);
  {
    db::Connection c(file(), db::OpenMode::ReadWrite);
    analysis::StorePayrollDetails(c);
    ASSERT_GT(c.queryInt("SELECT SUM(LENGTH(CAST(cells AS BLOB))) FROM svx_pay_details"), 2 << 20);
  }
  const std::vector<std::string> damages = {
      "",
      "DELETE FROM svx_pay_details WHERE n = 2",
      "INSERT INTO svx_pay_details (n, cells) SELECT MAX(n) + 5, cells FROM svx_pay_details",
      "UPDATE svx_pay_details SET cells = CAST(x'05' AS BLOB) WHERE n = 3000",
      "UPDATE svx_pay_details SET cells = cells || char(1) || 'x' WHERE n = 1",
  };
  for (const std::string& damage : damages) {
    SCOPED_TRACE(damage);
    const std::filesystem::path damaged = dir_ / "damaged.sqlite";
    std::filesystem::copy_file(file(), damaged, std::filesystem::copy_options::overwrite_existing);
    db::Connection c(damaged, db::OpenMode::ReadWrite);
    if (!damage.empty()) c.exec(damage);
    ASSERT_TRUE(analysis::PayrollDetailsCurrent(c));
    const Dataset shown = analysis::BuildPayrollDetails(c, nullptr);
    EXPECT_EQ(shown.sHead, live.sHead);
    EXPECT_EQ(shown.stype, live.stype);
    EXPECT_EQ(shown.rowcount, live.rowcount);
    EXPECT_TRUE(shown.sData == live.sData);
  }
}

}  // namespace
}  // namespace sorvex::test
