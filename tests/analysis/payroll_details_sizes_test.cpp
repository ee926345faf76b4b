// The payroll details as shown from the stored matrix against the matrix of
// the lines, for tables of every size, texts with separators and letters
// outside ASCII, two administrations, and cancels at any moment.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/payroll_details.h"
#include "core/db.h"
#include "database/table_sets.h"
#include "database/task_control.h"
#include "support/temp_dir.h"

namespace sorvex::test {
namespace {

// Employees in two administrations with the same numbers, each name
// `nameLength` long and full of tabs, line breaks and multibyte letters.
void FillPayroll(const std::filesystem::path& file, int employees, std::size_t nameLength) {
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Payroll), database::CreateOutcome::Complete);
  db::Connection c(file, db::OpenMode::ReadWrite);
  db::Transaction tx(c);
  c.exec("INSERT INTO Inhoudingsplichtige (Nm, Lhnr, administratie) VALUES ('Één\tBV', '123L01', 1), "
         "('Twee\nBV', '456L01', 2); INSERT INTO Algemeen (Bljr, administratie) VALUES ('2024', 1), ('2024', 2); "
         "INSERT INTO looncomponent (IdLncmp, OmsLncmp, administratie) VALUES ('L1', 'Loon\tbruto', 1), "
         "('L1', 'Lön ü', 2), ('L2', 'Toeslag\r\n', 1)");
  auto emp = c.prepare("INSERT INTO werknemer (Persnr, SignNm, Gebdat, administratie) VALUES (?, ?, '1980-01-01', ?)");
  auto rel = c.prepare("INSERT INTO inkomstenverhoudingVast (Persnr, inkVnr, BrpOms, administratie) VALUES (?, '1', ?, ?)");
  auto line = c.prepare(
      "INSERT INTO wknrLooncomponent (Persnr, inkVnr, Prdnr, IdLncmp, LnOverPrdnr, Bdr, administratie) VALUES "
      "(?, '1', ?, ?, ?, ?, ?)");
  auto detail = c.prepare(
      "INSERT INTO VariabelDetailElement (Persnr, inkVnr, Prdnr, Element, Waarde, administratie) VALUES "
      "(?, '1', ?, ?, ?, ?)");
  const std::string pattern = "ä\tb\nc€d\\e\r";
  for (int e = 0; e < employees; ++e) {
    const int administration = e % 2 + 1;
    const std::string persnr = std::to_string(100 + e / 2);
    std::string name;
    while (name.size() < nameLength) name += pattern;
    name += std::to_string(e);
    emp.reset();
    emp.bindAll(persnr, name, administration);
    emp.run();
    rel.reset();
    rel.bindAll(persnr, "Functie\t" + std::to_string(e % 5) + "\n€", administration);
    rel.run();
    for (int p = 1; p <= 4; ++p) {
      line.reset();
      line.bindAll(persnr, std::to_string(p), p % 2 ? "L1" : "L2", p == 3 ? "1" : "", 10.25 * e + p, administration);
      line.run();
      detail.reset();
      detail.bindAll(persnr, std::to_string(p), "Elem\t" + std::to_string(p % 3), "w\n" + std::to_string(e * p),
                     administration);
      detail.run();
    }
  }
  tx.commit();
}

void ExpectSameTable(const Dataset& shown, const Dataset& live, const std::string& what) {
  EXPECT_EQ(shown.sHead, live.sHead) << what;
  EXPECT_EQ(shown.stype, live.stype) << what;
  ASSERT_EQ(shown.rowcount, live.rowcount) << what;
  ASSERT_EQ(shown.CellCount(), live.CellCount()) << what;
  for (std::size_t i = 0; i < live.CellCount(); ++i)
    ASSERT_EQ(shown.CellAt(i), live.CellAt(i)) << what << " cell " << i;
}

}  // namespace

TEST(PayrollDetailsSizes, StoredMatrixIsTheLinesMatrixAtEverySize) {
  struct Case {
    int employees;
    std::size_t nameLength;
    std::int64_t minBytes, maxBytes;  // of the stored rows
  };
  // Empty, one relation, just past one batch, and more batches than are
  // read ahead.
  const std::vector<Case> cases = {
      {0, 0, 0, 0}, {1, 5, 1, 4000}, {60, 1700, 1 << 19, 1 << 20}, {160, 3000, 5 << 19, 8 << 20}};
  for (const Case& k : cases) {
    const std::string what = std::to_string(k.employees) + " employees";
    SCOPED_TRACE(what);
    TempDir dir;
    const std::filesystem::path file = dir / "data.sqlite";
    FillPayroll(file, k.employees, k.nameLength);
    const std::filesystem::path copy = dir / "lines.sqlite";
    std::filesystem::copy_file(file, copy);
    Dataset live;
    {
      db::Connection c(copy, db::OpenMode::ReadWrite);
      ASSERT_FALSE(analysis::PayrollDetailsCurrent(c));
      live = analysis::BuildPayrollDetails(c, nullptr);
    }
    // As the user sees it: the first showing stores the matrix, the next
    // ones read it, also after the program was closed in between.
    ADFanalyse a;
    a.fDatabase = file;
    for (int round = 0; round < 3; ++round) {
      const Dataset shown = a.DSxasDetails();
      ExpectSameTable(shown, live, what + " round " + std::to_string(round));
    }
    db::Connection c(file, db::OpenMode::ReadWrite);
    ASSERT_TRUE(analysis::PayrollDetailsCurrent(c));
    const std::int64_t bytes = c.queryInt("SELECT COALESCE(SUM(LENGTH(CAST(cells AS BLOB))), 0) FROM svx_pay_details WHERE n > 0");
    EXPECT_GE(bytes, k.minBytes);
    EXPECT_LE(bytes, k.maxBytes);
    ExpectSameTable(analysis::BuildPayrollDetails(c, nullptr), live, what + " read again");
  }
}

// A cancel at any moment of the read ends in a cancel or in the whole
// table, never in a part of it.
TEST(PayrollDetailsSizes, CancelDuringTheReadGivesAllOrNothing) {
  TempDir dir;
  const std::filesystem::path file = dir / "data.sqlite";
  FillPayroll(file, 160, 3000);
  Dataset live;
  {
    const std::filesystem::path copy = dir / "lines.sqlite";
    std::filesystem::copy_file(file, copy);
    db::Connection c(copy, db::OpenMode::ReadWrite);
    live = analysis::BuildPayrollDetails(c, nullptr);
  }
  db::Connection c(file, db::OpenMode::ReadWrite);
  analysis::StorePayrollDetails(c);
  int cancelled = 0, whole = 0;
  for (int delay : {0, 1, 2, 4, 8, 16, 32, 64, 128, 100000}) {
    SCOPED_TRACE(delay);
    database::TaskControl control;
    database::CancelScope scope(c, control);
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      control.RequestCancel();
    });
    try {
      const Dataset shown = analysis::BuildPayrollDetails(c, &control);
      ExpectSameTable(shown, live, "not cancelled");
      ++whole;
    } catch (const database::TaskCancelled&) {
      ++cancelled;
    } catch (const db::Error& e) {
      EXPECT_TRUE(control.CancelRequested()) << e.what();
      ++cancelled;
    }
    canceller.join();
    ASSERT_TRUE(analysis::PayrollDetailsCurrent(c));
  }
  EXPECT_EQ(cancelled + whole, 10);
  // Without a cancel the table is whole again.
  ExpectSameTable(analysis::BuildPayrollDetails(c, nullptr), live, "after the cancels");
}

}  // namespace sorvex::test
