// An XAF 2.0 export through the progress window, cancelled with its button
// while it runs: the window ends the job as cancelled and the file chosen
// keeps what it held, with nothing beside it; an export that ended first
// wrote the whole file.
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "database/table_sets.h"
#include "formats/xaf2/xaf2_writer.h"
#include "jobs/ui/status_adf.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;

// Bare names, one level deep, sorted because directory iteration has no fixed order.
std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The click races the export, so two ends are accepted, each with its own exact content: the old
// text after a cancel, or the same bytes as an undisturbed export. A partly written target fails
// either way.
TEST(Xaf2ExportWindow, CancelLeavesTheChosenFileAsItWas) {
  sorvex::test::TempDir dir;
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "out");
  const fs::path working = dir / "data" / "data.sqlite";
  ASSERT_EQ(sorvex::database::CreateTableSet(working, sorvex::database::TableSetKind::Financial),
            sorvex::database::CreateOutcome::Complete);
  {
    // The block closes this connection before the export opens the same file.
    sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadWrite);
    // The recursive query makes 60000 lines, which gives the export real work to be interrupted
    // in. For i = 5 it yields Trnr 1, nr 0, 2023-01-06 and C. Trnr wraps to 0 at i = 36000. Debits
    // and credits of 1 alternate, 30000 each, so the lines balance.
    c.exec("INSERT INTO Algemeen (ADFtype, fiscalYear, startDate, endDate, curCode, companyIdent, companyName) "
           "VALUES ('3.2', '2023', '2023-01-01', '2023-12-31', 'EUR', '1', 'Test B.V.');"
           "INSERT INTO Grootboek (accID, accDesc, accTp) VALUES ('1000', 'Kas', 'B');"
           "INSERT INTO Dagboek (jrnID, desc, jrnTp) VALUES ('M', 'Memoriaal', 'M');"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
           "INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, periodNumber, accID, amnt, amntTp) "
           "SELECT 'M', i / 4 % 9000, i % 5, '2023-01-' || printf('%02d', 1 + i % 28), '01', '1000', 1, "
           "CASE i % 2 WHEN 0 THEN 'D' ELSE 'C' END FROM n");
  }
  const fs::path target = dir / "out" / "export.xaf";
  ErrorModule::ResetERROR();
  sorvex::job::BeginJob();
  // The reference is written directly, without the window, and outside the out folder so that the
  // listing at the end is not disturbed.
  ASSERT_TRUE(sorvex::xaf2::WriteXAF2(working, dir / "whole.xaf")) << ErrorModule::ReportText();
  const std::string whole = sorvex::test::ReadFile(dir / "whole.xaf");

  sorvex::test::WriteFile(target, "vorige versie");
  ErrorModule::ResetERROR();
  sorvex::job::BeginJob();
  ADF::bADFklaar = false;
  // The window is given no job argument: action, type, target and database are set in module state
  // before it is opened.
  ADF::sADFactie = std::string("WRITE");
  ADF::sADFtype = std::string("20");
  ADF::fADFfile = std::vector<fs::path>{target};
  ADF::fADFdb = working;
  sorvex::jobs::ui::StatusADF w(nullptr, std::make_unique<RAVavide>(), {60, 150, 100});
  w.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.LBstatinfo->text().isEmpty(); }, 30000));
  QTest::mouseClick(w.PBannuleren, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 60000));
  if (w.Outcome().end == JobEnd::Cancelled) {
    EXPECT_EQ(sorvex::test::ReadFile(target), "vorige versie");
  } else {
    EXPECT_EQ(w.Outcome().end, JobEnd::Completed) << ErrorModule::ReportText();
    EXPECT_EQ(sorvex::test::ReadFile(target), whole);
  }
  // Holds for both ends: no temporary or partial file may stay beside the target.
  EXPECT_EQ(filesIn(dir / "out"), std::vector<std::string>{"export.xaf"});
  sorvex::job::BeginJob();
}

}  // namespace
