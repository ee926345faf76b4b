// The payroll, point-of-sale, trip and financial reports, a repair with its
// choice dialog, the window openers and the two exports of "Overige
// Exports", each chosen from the real menu bar with its real windows.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "analysis/ui/choice_dialogs.h"
#include "app/menu_commands.h"
#include "app/sourced_reports.h"
#include "app/ui/main_menu_bar.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "core/ui/window_show_error.h"
#include "database/format_registry.h"
#include "database/table_sets.h"
#include "export/form_module.h"
#include "support/dataset_cells.h"
#include "support/ledger_fixture.h"
#include "support/menu_report_scopes.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"
#include "support/when_modal.h"
#include "viewer/ui/adf_window_details.h"
#include "viewer/ui/drill_down_wiring.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;

using Cells = std::vector<std::vector<std::string>>;

// Gives a dataset as rows of text with the column heads as the first row, so one value under the
// head "taak" compares equal to {{"taak"}, {"details"}}.
const auto& CellsOf = test::DatasetCells;

using test::OnNextModal;

// Holds copies, because the viewer and its dataset may be gone by the time a test looks at them.
struct Seen {
  std::string title;
  Cells cells;
};

// Closes every result viewer that opens and notes what it showed.
class ViewerCatcher {
 public:
  // Has to exist before the item is triggered: the viewer blocks that call, and the timer ticks
  // inside the viewer's event loop. Closing the viewer is what lets the trigger return, so `seen`
  // is complete once it does. The slot keeps `this`, so the object must stay where it was made.
  ViewerCatcher() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* viewer = qobject_cast<ui::ADFWindowDetails*>(QApplication::activeModalWidget());
      if (!viewer) return;
      // A viewer without a dataset is still noted, with no cells, so a missing result shows up as
      // a wrong value and not as a crash.
      seen.push_back({viewer->windowTitle().toStdString(), viewer->DataSetAdd ? CellsOf(*viewer->DataSetAdd) : Cells{}});
      viewer->close();
    });
    timer_.start();
  }
  std::vector<Seen> seen;

 private:
  QTimer timer_;
};

// Points the program at a small ledger of its own with no filter and an empty dataset cache, and
// undoes that afterwards. The tests share the global data folder, filter and kind of data, so none
// of them may rely on what another left behind.
class SecondHalfMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept before the folder is changed, so TearDown can put it back. The settings database is
    // opened last, when the folder already points at the fixture.
    oldData_ = DF::fappDATA;
    DF::fappDATA = fx_.data().parent_path();
    test::LedgerFixture::SetFilter({}, {});
    ui::InstallDrillDownWindows();
    DatasetCACHE::DatasetCacheDelete();
    // The fixture's settings database, with room for the save folder.
    DF::OpenSettingsDatabase().exec("CREATE TABLE IF NOT EXISTS Algemeen (Tag TEXT, Info TEXT)");
  }
  void TearDown() override {
    // The cache outlives a test. It is emptied here as well, so results from this ledger are not
    // offered for the data of the next one.
    DatasetCACHE::DatasetCacheDelete();
    test::LedgerFixture::SetFilter({}, {});
    ADF::sADFmainType = std::string("FIN");
    DF::fappDATA = oldData_;
  }

  test::LedgerFixture fx_;
  std::filesystem::path oldData_;
};

// Every report of the second half, in the menu of its kind of data, opens a
// result viewer titled by its window name on what its analysis gave.
TEST_F(SecondHalfMenu, ReportsOfEachKindOpenTheirViewer) {
  // Replaces the analyses with one that echoes what it was asked for. The viewer's cells then
  // prove which operation and argument a menu item uses, without any data that would have to give
  // a result.
  test::ReportSourcesScope sources([](const std::string& operation, std::int64_t argument) {
    Dataset d;
    d.AddHead("analyse", kTypeText);
    d.AddHead("nummer", kTypeWhole);
    d.AddRow({operation, std::to_string(argument)});
    return d;
  });
  auto task = [](const std::string& name) {
    return [name](filters::TaskState& s) {
      s.control.iUITVtotaal = 1;
      Dataset d;
      d.AddHead("taak", kTypeText);
      d.AddRow({name});
      ADF::Dshare = std::make_shared<Dataset>(d);
      return database::TaskOutcome{};
    };
  };
  filters::TaskBodyScope t70(70, task("details")), t71(71, task("kassa")), t90(90, task("samenvatting")), t91(91, task("regels"));
  test::NotifierRecorder said;
  QtMainMenuBar bar;
  QMainWindow main;
  bar.Install(main);

  // The kind follows from the first five letters of the item name, and case counts, hence both
  // "MIxas" and "MIXAS". "MIxasNettoLoonPerMedewerker" gives SAL; a name with none of these starts
  // is a financial report.
  const std::map<std::string, std::string> kindOf = {{"MIxas", "SAL"}, {"MIXAS", "SAL"}, {"Mixaa", "POS"},
                                                     {"MIxar", "RIT"}};
  for (const auto& r : app::SourcedReportCommands()) {
    const std::string item(r.item);
    SCOPED_TRACE(item);
    const auto k = kindOf.find(item.substr(0, 5));
    ADF::sADFmainType = k == kindOf.end() ? std::string("FIN") : k->second;
    // The items are greyed out by kind, so the bar has to follow the new kind before the item can
    // be chosen.
    bar.Refresh();
    QAction* action = bar.Item(item);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    // A new catcher for each report, so exactly one viewer has to open for this item and earlier
    // ones do not count.
    ViewerCatcher viewers;
    action->trigger();
    ASSERT_EQ(viewers.seen.size(), 1u);
    EXPECT_EQ(viewers.seen[0].title, "Details - " + std::string(r.title));
    Cells want;
    if (r.taskCode == 70) want = {{"taak"}, {"details"}};
    else if (r.taskCode == 71) want = {{"taak"}, {"kassa"}};
    else if (r.taskCode == 90) want = {{"taak"}, {"samenvatting"}};
    else if (r.taskCode == 91) want = {{"taak"}, {"regels"}};
    else want = {{"analyse", "nummer"}, {std::string(r.source), std::to_string(r.argument)}};
    EXPECT_EQ(viewers.seen[0].cells, want);
  }
  EXPECT_TRUE(said.messages().empty());

  // With the main filter on, a payroll report covers the same data and its
  // title carries the filter mark.
  test::LedgerFixture::SetFilter({"A1"}, {});
  ADF::sADFmainType = std::string("SAL");
  ViewerCatcher viewers;
  bar.Item("MIxasNettoLoonPerMedewerker")->trigger();
  ASSERT_EQ(viewers.seen.size(), 1u);
  // The title goes on with the text of the filter, so only its start is compared. The cells still
  // name the same analysis and argument 21, which shows that the filter does not lead to another
  // report.
  EXPECT_EQ(viewers.seen[0].title.rfind("Details - Nettoloon per werknemer <Filter actief: ", 0), 0u)
      << viewers.seen[0].title;
  EXPECT_EQ(viewers.seen[0].cells, (Cells{{"analyse", "nummer"}, {"DSanalyseXAS", "21"}}));
}

// "Verwijderen accID zonder transacties" with the real two-option dialog:
// only the opening-balance lines go, and an account that keeps lines keeps
// its ledger row.
TEST_F(SecondHalfMenu, ZeroAccountsWithTheChoiceDialog) {
  test::TempDir dir;
  const auto data = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(data, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  {
    db::Connection c(data);
    c.exec("INSERT INTO Grootboek (accID, accDesc, companyIdent, fiscalYear) VALUES "
           "('1000', 'Kas', 'A', '2023'), ('2000', 'Bank', 'A', '2023'), ('3000', 'Memo', 'A', '2023')");
    // Three cases: 1000 has a real amount, 2000 has a zero opening line and a zero line in MEM,
    // and 3000 has just a zero opening line (journal *BB*). With the opening-balance option both
    // *BB* lines go, 2000 keeps its MEM line, and only 3000 is left without lines and loses its
    // ledger row.
    c.exec("INSERT INTO Transactieregels (accID, amnt, amntTp, jrnID, companyIdent, fiscalYear) VALUES "
           "('1000', 10, 'D', 'MEM', 'A', '2023'), ('2000', 0, 'D', '*BB*', 'A', '2023'), "
           "('2000', 0, 'C', 'MEM', 'A', '2023'), ('3000', 0, 'D', '*BB*', 'A', '2023')");
  }
  // Points the program at this table set and not at the fixture's ledger; TearDown sets the folder
  // back.
  DF::fappDATA = dir.path();
  test::NotifierRecorder said;
  QtMainMenuBar bar;
  QMainWindow main;
  bar.Install(main);
  std::string title, second;
  // Registered before the item is chosen, because the dialog blocks the trigger until it is
  // answered. The option is clicked before OK, since OK ends the dialog with whatever is selected
  // then.
  OnNextModal<ui::WindowSoortkeuze>([&](ui::WindowSoortkeuze& d) {
    title = d.windowTitle().toStdString();
    second = d.RBoptie2->text().toStdString();
    d.RBoptie2->click();
    d.PBok->click();
  });
  bar.Item("MIverwijderNulAccID")->trigger();
  EXPECT_EQ(title, "Verwijderen overbodige grootboekrekeningnummers");
  EXPECT_EQ(second, "Alleen beginbalans");
  // The message counts accounts, not lines: two lines were removed but just one account.
  EXPECT_EQ(said.messages(),
            std::vector<std::string>{"Succesvol overbodige grootboekrekeningnummers verwijderd: 1 rekening."});
  db::Connection c(data);
  std::vector<std::string> ledger, lines;
  for (auto st = c.prepare("SELECT accID FROM Grootboek ORDER BY rowid"); st.step();) ledger.push_back(st.getText(0));
  for (auto st = c.prepare("SELECT accID || ' ' || jrnID FROM Transactieregels ORDER BY rowid"); st.step();)
    lines.push_back(st.getText(0));
  // Ordered by rowid, that is in order of insertion, so the lists can be compared as they stand.
  EXPECT_EQ(ledger, (std::vector<std::string>{"1000", "2000"}));
  EXPECT_EQ(lines, (std::vector<std::string>{"1000 MEM", "2000 MEM"}));
}

TEST_F(SecondHalfMenu, WindowCommandsOpenTheirWindowOrSayItComesLater) {
  std::vector<std::string> opened;
  std::vector<std::int64_t> widths;
  int refreshes = 0;
  app::MenuServices services;
  services.refreshMainWindow = [&] { ++refreshes; };
  for (const auto& w : app::WindowCommands()) {
    const std::string name(w.window);
    // Each opener is replaced by one that notes its name and shows a plain dialog. The name is
    // copied into it because the loop variable is gone when it runs, while the lists are shared by
    // reference.
    services.windows[name] = [&, name] {
      opened.push_back(name);
      // Read at the moment of opening, so it shows whether the command set the form width before
      // it opened the window and not after.
      widths.push_back(FormModule::iFormwidth);
      QDialog dialog;
      dialog.setWindowTitle(QString::fromStdString(name));
      // Queued before exec, and carried out once the dialog's event loop runs; without it the
      // dialog would wait for a user.
      QTimer::singleShot(0, &dialog, &QDialog::reject);
      dialog.exec();
    };
  }
  // Starts at a value other than 390, so the later checks can tell that a command set it.
  FormModule::iFormwidth = 0;
  test::NotifierRecorder said;
  {
    QtMainMenuBar bar(services);
    QMainWindow main;
    bar.Install(main);
    for (const auto& w : app::WindowCommands()) {
      SCOPED_TRACE(std::string(w.item));
      opened.clear();
      widths.clear();
      const int before = refreshes;
      bar.Item(w.item)->trigger();
      EXPECT_EQ(opened, std::vector<std::string>{std::string(w.window)});
      // WindowAutomatiseren must find the width at 390 already. For the other windows the width
      // seen at opening is compared with the one now, so their command may not change it
      // afterwards.
      EXPECT_EQ(widths, std::vector<std::int64_t>{w.window == "WindowAutomatiseren" ? 390 : FormModule::iFormwidth});
      // Three windows have the main window refreshed once after their command; the others must
      // leave it alone.
      EXPECT_EQ(refreshes - before, w.window == "ImportLOOP" || w.window == "ADFWindowINFO" || w.window == "WindowANONIEM" ? 1 : 0);
    }
  }
  EXPECT_EQ(FormModule::iFormwidth, 390);
  EXPECT_TRUE(said.messages().empty());

  // The program's own bar: each item opens its window (closed here at once)
  // or says that it comes later.
  QtMainMenuBar plain;
  QMainWindow main;
  plain.Install(main);
  for (const auto& w : app::WindowCommands()) {
    SCOPED_TRACE(std::string(w.item));
    // The recorder keeps its messages over the whole loop, so each item is judged by what was
    // added after this count.
    const std::size_t before = said.messages().size();
    int opened = 0;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      // Counts the dialog and turns it down, so the trigger can return. A window may be counted
      // more than once; what matters below is whether the count is zero.
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++opened;
        d->reject();
      }
    });
    closer.start();
    plain.Item(w.item)->trigger();
    closer.stop();
    if (opened == 0) {
      // Without a window the user has to get exactly one message; an item that does nothing at all
      // would fail here.
      ASSERT_EQ(said.messages().size(), before + 1);
      EXPECT_EQ(said.messages().back(), app::kNotAvailable);
    } else {
      // The window may say what it finds; it never says it is not there.
      for (std::size_t i = before; i < said.messages().size(); ++i) EXPECT_NE(said.messages()[i], app::kNotAvailable);
    }
  }
}

// The GDPdU export runs as an export job: its save dialog, the progress
// window, the error report of a failed writer, and the folder remembered.
TEST_F(SecondHalfMenu, GdpduExportRunsAsAJobAndShowsItsErrorReport) {
  test::TempDir out;
  test::NotifierRecorder said;
  {
    // With no writer registered for the format, the item only says that it is not available. No
    // answer for a save dialog is prepared, so none may open.
    database::ScopedWriter none(database::writecode::kGDPdU, nullptr);
    QtMainMenuBar bar;
    QMainWindow main;
    bar.Install(main);
    bar.Item("MIexportGDPDU")->trigger();
    EXPECT_EQ(said.messages(), std::vector<std::string>{app::kNotAvailable});
  }

  // The writer refers to this flag, so one registered writer serves both the good and the failing
  // round.
  bool fail = false;
  std::vector<std::filesystem::path> written;
  database::ScopedWriter writer(database::writecode::kGDPdU, [&](RAVavide&, std::string_view code) {
    const auto target = ADF::fADFfile.get().front();  // also engine.fAuditfileOUT
    written.push_back(target);
    EXPECT_EQ(code, "98");
    if (fail) {
      // A failing writer leaves its text in the error rows, raises the error flag and returns
      // false. That text must turn up in the report window further down.
      ErrorModule::AddERRORrow("GDPdU: schijf vol");
      ErrorModule::bIsError = true;
      return false;
    }
    // The unnamed stream is closed at the end of the statement, so the file is on disk before the
    // writer reports success.
    std::ofstream(target) << "PK";
    return true;
  });
  QtMainMenuBar bar;
  QMainWindow main;
  bar.Install(main);

  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    fail = failing;
    written.clear();
    const auto target = out / (failing ? "mislukt.zip" : "GDPdU.ZIP");
    std::string suggested, filter;
    OnNextModal<QFileDialog>([&](QFileDialog& d) {
      // Read before another file is selected, so this is the name the program itself suggests,
      // without its folder.
      suggested = d.selectedFiles().isEmpty() ? "" : QFileInfo(d.selectedFiles().front()).fileName().toStdString();
      filter = d.nameFilters().join(";").toStdString();
      d.selectFile(QString::fromStdString(target.string()));
      // QFileDialog keeps its own accept protected. Called through the base class it is reachable,
      // and being virtual it still runs the file dialog's version.
      static_cast<QDialog&>(d).accept();
    });
    std::string report;
    // Prepared for the failing round alone, where the error window would otherwise block the
    // trigger.
    if (failing) {
      OnNextModal<WindowSHOWerror>([&](WindowSHOWerror& w) {
        report = w.TAerrorMessage->toPlainText().toStdString();
        w.PBok->click();
      });
    }
    bar.Item("MIexportGDPDU")->trigger();
    EXPECT_EQ(suggested, "GDPdU.ZIP");
    EXPECT_EQ(filter, "GDPdU auditfiles (*.zip)");
    EXPECT_EQ(written, std::vector<std::filesystem::path>{target});
    // Holds in both rounds: the chosen folder is remembered even when the writer fails.
    EXPECT_EQ(DF::sGetALGEMEEN("SaveFolder"), out.path().string());
    if (failing) {
      EXPECT_NE(report.find("GDPdU: schijf vol"), std::string::npos) << report;
    } else {
      EXPECT_TRUE(std::filesystem::exists(target));
    }
  }

  // Cancelled save dialog: no job, the folder stays.
  DF::SetALGEMEEN("SaveFolder", "/elders");
  written.clear();
  // Rejecting the dialog must end the command before the writer is called, so `written` stays
  // empty and the folder set just above is not replaced.
  OnNextModal<QFileDialog>([](QFileDialog& d) { d.reject(); });
  bar.Item("MIexportGDPDU")->trigger();
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(DF::sGetALGEMEEN("SaveFolder"), "/elders");
  // The one message is still that of the first block, so neither the exports nor the failed writer
  // spoke through the notifier.
  EXPECT_EQ(said.messages(), std::vector<std::string>{app::kNotAvailable});
}

TEST_F(SecondHalfMenu, PlanningSheetIsWrittenWhereTheUserSaysAndLeavesTheSaveFolder) {
  test::TempDir out;
  DF::SetALGEMEEN("SaveFolder", out.path().string());
  test::NotifierRecorder said;
  QtMainMenuBar bar;
  QMainWindow main;
  bar.Install(main);
  // Lies in a subfolder of the save folder, so a command that remembered the chosen folder would
  // change the setting and fail the last check.
  const auto target = out / "elders" / "mijn.xlsx";
  std::filesystem::create_directories(target.parent_path());
  std::string suggested, filter, folder;
  // Prepares the answer for one save dialog, so it has to be called again before each choice of
  // the item.
  auto answer = [&] {
    OnNextModal<QFileDialog>([&](QFileDialog& d) {
      // value(0) gives an empty text when nothing is selected, so a missing suggestion fails the
      // comparison below and does not read past the list.
      suggested = QFileInfo(d.selectedFiles().value(0)).fileName().toStdString();
      filter = d.nameFilters().join(";").toStdString();
      folder = d.directory().absolutePath().toStdString();
      d.selectFile(QString::fromStdString(target.string()));
      static_cast<QDialog&>(d).accept();
    });
  };
  // The item is found without naming an index although its own is 1, so leaving the index out is
  // not the same as asking for 0.
  EXPECT_EQ(bar.Item("MIexportVisionplanner")->property("menuIndex").toLongLong(), 1);

  // No administration to describe: said, and no file.
  answer();
  bar.Item("MIexportVisionplanner")->trigger();
  ASSERT_EQ(said.messages().size(), 1u);
  // Compares just the start of the message, because a reason may follow it.
  EXPECT_EQ(said.messages()[0].rfind("Het Visionplanner sjabloon is niet gemaakt", 0), 0u) << said.messages()[0];
  EXPECT_FALSE(std::filesystem::exists(target));

  {
    // One administration is enough for the sheet. The connection is closed at the end of this
    // block, before the export opens the same file.
    db::Connection c(fx_.data());
    c.exec("INSERT INTO Algemeen (companyIdent, companyName, fiscalYear) VALUES ('A1', 'Bakkerij', '2023')");
  }
  answer();
  bar.Item("MIexportVisionplanner")->trigger();
  EXPECT_EQ(suggested, "sjabloon.xlsx");
  EXPECT_EQ(filter, "Excel (*.xlsx)");
  EXPECT_EQ(folder, out.path().string());
  EXPECT_TRUE(std::filesystem::exists(target));
  // Still the single message of the first attempt: a sheet that was written is not announced.
  EXPECT_EQ(said.messages().size(), 1u);
  EXPECT_EQ(DF::sGetALGEMEEN("SaveFolder"), out.path().string());
}

}  // namespace
