// Two holdings whose only bookings are the same opening balance, read side
// by side through the progress window with the program's own dialogs: the
// window asks whether to read both, naming both files, and the button the
// user clicks decides. The side that reads nothing is the default.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "analysis/index_build.h"
#include "app/ui/dialog_notifier.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "database/ravavide.h"
#include "jobs/ui/status_adf.h"
#include "support/query_rows.h"
#include "support/small_audit_file.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;
using sorvex::test::Rows;

// Runs the whole read twice in one folder, once for each answer, with a timer playing the user.
TEST(SameBookingsQuestion, TheWindowAsksAndTheClickedButtonDecides) {
  sorvex::test::TempDir dir;
  fs::create_directories(dir / "data");
  const fs::path working = dir / "data" / "data.sqlite";
  sorvex::test::WriteFile(dir / "holding_noord.xaf",
                          sorvex::test::HoldingXaf32("H100", "Holding Noord BV", "2021-02-01"));
  sorvex::test::WriteFile(dir / "holding_zuid.xaf",
                          sorvex::test::HoldingXaf32("H200", "Holding Zuid BV", "2021-02-02"));
  // The notifier is shared by the whole process, so it is taken away again at the end of the test.
  sorvex::SetNotifier(std::make_shared<sorvex::ui::DialogNotifier>());
  ADF::bCheckRelaties = true;
  ADF::bUniekeCompanyID = false;
  DECLenFUNCTIES::bSortADFfiles = false;
  // Refusing comes first: no database exists yet, so its absence afterwards shows that this round
  // made none.
  for (const std::string click : {"Niet inlezen", "Beide inlezen"}) {
    ErrorModule::ResetERROR();
    sorvex::job::BeginJob();
    ADF::sADFactie = std::string("READ");
    ADF::fADFfile = std::vector<fs::path>{dir / "holding_noord.xaf", dir / "holding_zuid.xaf"};
    ADF::bOPTIONmultiple = true;
    ADF::bMultipleOpgedeeld = false;
    ADF::fADFdb = working;
    QString question, byDefault;
    QStringList buttons;
    // Looks every 5 ms for a visible message box and schedules itself again until there is one. It
    // works from timers because the test's own code is waiting further down while the box is open.
    // The locals it captures by reference live until the end of the round.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&, poll] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) {
        QTimer::singleShot(5, *poll);
        return;
      }
      // Text, buttons and default are noted before the click, since the box may be gone after it.
      question = box->text();
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      if (box->defaultButton()) byDefault = box->defaultButton()->text();
      for (QAbstractButton* b : box->buttons())
        if (b->text().toStdString() == click) QTest::mouseClick(b, Qt::LeftButton);
    };
    // Scheduled before the window opens, so the poll is already pending when the question appears.
    QTimer::singleShot(0, *poll);
    sorvex::jobs::ui::StatusADF w(nullptr, std::make_unique<RAVavide>(), {60, 150, 100});
    w.open();
    // Keeps the event loop running until the window has closed itself, for at most a minute.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 60000)) << click;
    // The index build must be done before the database is opened here.
    sorvex::analysis::WaitForIndexBuild();
    // Searching backwards from position 0 can match only at the start, so this checks the opening
    // words and leaves the rest of the question free.
    EXPECT_EQ(question.toStdString().rfind("De bestanden holding_noord.xaf en holding_zuid.xaf bevatten dezelfde "
                                           "boekingen (2 regels), maar hun koppen noemen twee verschillende "
                                           "bedrijven: H100 (Holding Noord BV) en H200 (Holding Zuid BV).",
                                           0),
              0u)
        << question.toStdString();
    // Sorted because the order in which a message box returns its buttons depends on the
    // platform's layout.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Beide inlezen", "Niet inlezen"}));
    EXPECT_EQ(byDefault, "Niet inlezen");
    if (click == "Niet inlezen") {
      EXPECT_EQ(w.Outcome().end, JobEnd::Failed);
      EXPECT_FALSE(fs::exists(working));
      EXPECT_NE(ErrorModule::ReportText().find("U koos \"Niet inlezen\": er is niets ingelezen"), std::string::npos)
          << ErrorModule::ReportText();
      // The button the user did not press is not advised afterwards.
      EXPECT_EQ(ErrorModule::ReportText().find("Beide inlezen"), std::string::npos) << ErrorModule::ReportText();
      // The checks below need a database, and refusing leaves none.
      continue;
    }
    EXPECT_EQ(w.Outcome().end, JobEnd::Completed) << ErrorModule::ReportText();
    sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
    // Lines are counted per administration by companyIdent and year. Two each shows that both sets
    // were stored apart; under one shared key each count would be 4.
    EXPECT_EQ(sorvex::test::QueryRows(c, "SELECT a.companyName, a.ownIdent, (SELECT count(*) FROM Transactieregels t "
                                         "WHERE t.companyIdent = a.companyIdent AND t.fiscalYear = a.fiscalYear) "
                                         "FROM Administraties a ORDER BY 1"),
              (Rows{{"Holding Noord BV", "H100", "2"}, {"Holding Zuid BV", "H200", "2"}}));
  }
  // Stopped before the temporary folder is removed at the end of the test. The notifier and job
  // state are then reset for tests that run later in the same process.
  sorvex::analysis::StopIndexBuild();
  sorvex::SetNotifier(nullptr);
  sorvex::job::BeginJob();
}

}  // namespace
