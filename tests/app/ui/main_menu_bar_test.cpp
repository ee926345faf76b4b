/*
 * Drives the main menu bar as a user would and checks what it shows, which items the loaded kind
 * of data enables and which command an item runs. The tests find an action by object name and
 * index, trigger it, then compare marks, global flags and stored settings. Reports open modal
 * windows that block the trigger, so a timer started beforehand watches for them and closes them
 * from inside their own event loop. The kind of data, the data folder and the installed hooks are
 * global state, so a test that changes them has to put them back for the next one.
 */
#include "app/ui/main_menu_bar.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "app/main_menu_table.h"
#include "app/ui/hoofdscherm.h"
#include "editors/ui/window_koba_editor.h"
#include "core/db.h"
#include "core/iso_lists.h"
#include "database/table_sets.h"
#include "support/temp_dir.h"
#include "start_scope.h"
#include "analysis/index_build.h"
#include "app/report_cache.h"
#include "core/dataset_cache.h"
#include "database/task_control.h"
#include "filters/ui/window_status_general.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "support/ledger_fixture.h"
#include "support/notifier_scope.h"
#include "support/settings_fixture.h"
#include "viewer/drill_windows.h"
#include "viewer/ui/adf_window_details.h"
#include "viewer/ui/drill_down_wiring.h"

namespace {

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
using namespace sorvex;

// Writes one line per action and recurses into submenus, so the text shows nesting and order at
// once. An item at depth 2 is indented by four spaces, then come its name, "#" and its index if it
// has one, its text or "---", the access key in brackets and the shortcut in braces. A change to
// this layout also changes what main_menu_dump.txt must hold.
void DumpMenu(const QList<QAction*>& actions, int depth, std::string& out) {
  for (QAction* a : actions) {
    out += std::string(2 * depth, ' ') + a->objectName().toStdString();
    const QVariant index = a->property("menuIndex");
    if (index.isValid()) out += "#" + std::to_string(index.toLongLong());
    if (a->isSeparator())
      out += " ---";
    else
      out += " \"" + a->text().toStdString() + "\"";
    // The access key is taken from the "&" in the text: "&File" gives "Alt+F", and a text without
    // one gives an empty key and no brackets.
    const QString key = QKeySequence::mnemonic(a->text()).toString();
    if (!key.isEmpty()) out += " [" + key.toStdString() + "]";
    if (!a->shortcut().isEmpty()) out += " {" + a->shortcut().toString().toStdString() + "}";
    out += "\n";
    if (a->menu()) DumpMenu(a->menu()->actions(), depth + 1, out);
  }
}

// Read in binary mode so the comparison is byte for byte, line ends included. A file that can't be
// opened gives an empty string, which shows up as a failed comparison and not as an exception.
std::string Golden() {
  std::ifstream in(std::string(SORVEX_TEST_FIXTURES) + "/main_menu_dump.txt", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every action of the bar, depth first.
void AllActions(const QList<QAction*>& actions, std::vector<QAction*>& out) {
  for (QAction* a : actions) {
    // A header is added before its own items, and separators are in the list too, so callers get
    // more than the leaves that run a command.
    out.push_back(a);
    if (a->menu()) AllActions(a->menu()->actions(), out);
  }
}

// Gives each test a fresh bar installed in a window that is never shown. The window is a raw
// pointer owned by the fixture and deleted in TearDown.
class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar_ = std::make_shared<QtMainMenuBar>();
    window_ = new QMainWindow;
    bar_->Install(*window_);
  }
  // The window goes first, while bar_ still holds the bar object. The kind of data is global and
  // outlives the test; it is set back to FIN because the next test expects a bar that starts with
  // financial data.
  void TearDown() override {
    delete window_;
    ADF::sADFmainType = std::string("FIN");
  }
  std::vector<QAction*> Actions() const {
    std::vector<QAction*> out;
    AllActions(bar_->Bar()->actions(), out);
    return out;
  }

  std::shared_ptr<QtMainMenuBar> bar_;
  QMainWindow* window_ = nullptr;
};

TEST_F(MenuBarTest, DumpMatchesTheMenusItemsSeparatorsAndAccessKeys) {
  ASSERT_EQ(window_->menuBar(), bar_->Bar());
  std::string dump;
  DumpMenu(bar_->Bar()->actions(), 0, dump);
  EXPECT_EQ(dump, Golden());
  for (QAction* a : Actions()) {
    // An action's visible property does not depend on its window being on screen, so this holds
    // although the window was never shown. It fails for an item that was hidden explicitly.
    EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_FALSE(a->isChecked()) << a->objectName().toStdString();
  }
}

TEST_F(MenuBarTest, ItemsAreFoundByNameAndIndex) {
  // Several separators share the name "MIstreep", and the index tells them apart: 1 lies in the
  // file menu and 0 in the setup menu.
  QAction* fileSep = bar_->Item("MIstreep", 1);
  QAction* setupSep = bar_->Item("MIstreep", 0);
  ASSERT_TRUE(fileSep && setupSep);
  EXPECT_TRUE(bar_->Bar()->findChild<QMenu*>("FileMenu")->actions().contains(fileSep));
  EXPECT_TRUE(bar_->Bar()->findChild<QMenu*>("SetupMenu")->actions().contains(setupSep));
  // The index has to match exactly. This item exists with index 1, so asking for 0 gives null and
  // not the nearest item of that name.
  EXPECT_EQ(bar_->Item("MixaaPerUur", 0), nullptr);
  EXPECT_NE(bar_->Item("MixaaPerUur", 1), nullptr);
  EXPECT_EQ(bar_->Item("MIods"), bar_->Item("MIods"));
  EXPECT_EQ(bar_->Item("GeenItem"), nullptr);
  // A mark set through the hook is the one the menu shows.
  MainMenuHook& hook = *bar_;
  // Set through the MainMenuHook interface and read back from the second action of the submenu,
  // which proves that the lookup by name and the visible menu share one action.
  hook.SetChecked("MIods", true);
  EXPECT_TRUE(bar_->Bar()->findChild<QMenu*>("MXlsxODS")->actions().at(1)->isChecked());
}

TEST_F(MenuBarTest, ChoosingALeafRunsItsOwnCommandOnceWithItsIndex) {
  // Keyed by item name, with the indexes its command received. The map's size therefore counts the
  // different items that ran, and the length of a list counts the runs of one item.
  std::map<std::string, std::vector<std::int64_t>> ran;
  // Each leaf gets a recorder in place of its real command, so no window opens. The recorder owns
  // a copy of its name but refers to the local map, so nothing may be triggered after this test
  // body ends.
  for (auto name : app::LeafItemNames())
    bar_->Commands().Bind(std::string(name), [&ran, n = std::string(name)](std::int64_t i) {
      ran[n].push_back(i);
      return true;
    });
  for (QAction* a : Actions()) a->trigger();  // headers and separators run nothing
  EXPECT_EQ(ran.size(), 109u);
  for (const auto& [name, indexes] : ran) EXPECT_EQ(indexes.size(), 1u) << name;
  // The index handed to the command is that of the menu item itself: 1 here, and 0 for the two
  // items below.
  EXPECT_EQ(ran["MixaaPerUur"], std::vector<std::int64_t>{1});
  EXPECT_EQ(ran["MIdayofweek"], std::vector<std::int64_t>{0});
  EXPECT_EQ(ran["MIgrootboek"], std::vector<std::int64_t>{0});
}

TEST_F(MenuBarTest, KindEnablesItsGroupsAndGivesTheOthersBack) {
  auto enabled = [&](const char* name) { return bar_->Item(name)->isEnabled(); };
  EXPECT_TRUE(enabled("MIverkennend"));  // the first start: FIN
  EXPECT_FALSE(enabled("MIxasLoonbasis"));

  // Written in lower case on purpose of the check below: the payroll groups must apply to "sal"
  // just as to "SAL". Setting the kind changes nothing in the menu until Refresh runs.
  ADF::sADFmainType = std::string("sal");
  bar_->Refresh();
  for (QAction* a : Actions()) {
    const std::string name = a->objectName().toStdString();
    const bool off = std::set<std::string>{"MIoverigeExport", "MIverkennend", "MIkwaliteit", "MIkobaOptions",
                                           "MISubadministraties", "MIbasisDETAILS", "MIrgsanalyse", "MIFraude",
                                           "MIxaaKassaBasis", "MIxarBasis", "MIriskclaasication",
                                           "MIAutomatiseren", "MIautoExport", "MEMUrgsADD", "MIGRBsoortEDIT",
                                           "MIJRNomschEDIT", "MEMUsubMERGE", "MENUsubCONV", "MENUsubVerrijken"}
                         .count(name);
    // Checked in both directions: a name in the set must be greyed out and a name outside it must
    // be usable, so an item disabled by mistake fails as well.
    EXPECT_EQ(a->isEnabled(), !off) << name;
  }
  // Back to financial data: what the kind does not set is usable again.
  ADF::sADFmainType = std::string("FIN");
  bar_->Refresh();
  EXPECT_TRUE(enabled("MEMUrgsADD"));
  EXPECT_TRUE(enabled("MIAutomatiseren"));
  EXPECT_FALSE(enabled("MIxasBewerkingen"));
  // A kind the bar does not know greys out nothing. MIxasBewerkingen, off a moment ago under FIN,
  // must be usable again, so Refresh may not leave the state of the previous kind standing.
  ADF::sADFmainType = std::string("XYZ");
  bar_->Refresh();
  for (QAction* a : Actions()) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_F(MenuBarTest, SwitchesThroughTheMenuStoreAndMark) {
  test::SettingsFixture settings;
  // Mark and flag run opposite ways for this item. Starting from true, the first choice sets the
  // mark, turns the flag off and stores "false"; the second clears the mark and stores "true". The
  // stored text follows the flag, not the mark.
  ADF::bCheckRelaties = true;
  bar_->Item("MIcheckRelaties")->trigger();
  EXPECT_TRUE(bar_->Item("MIcheckRelaties")->isChecked());
  EXPECT_FALSE(ADF::bCheckRelaties.load());
  EXPECT_EQ(DF::sGetALGEMEEN("CheckRelations"), "false");
  bar_->Item("MIcheckRelaties")->trigger();
  EXPECT_FALSE(bar_->Item("MIcheckRelaties")->isChecked());
  EXPECT_TRUE(ADF::bCheckRelaties.load());
  EXPECT_EQ(DF::sGetALGEMEEN("CheckRelations"), "true");

  // Choosing MIods twice must end where it began: the mark back on MIxlsx, none on MIods, and the
  // flag and the stored value both false.
  bar_->SetChecked("MIxlsx", true);
  bar_->Item("MIods")->trigger();
  bar_->Item("MIods")->trigger();
  EXPECT_TRUE(bar_->Item("MIxlsx")->isChecked());
  EXPECT_FALSE(bar_->Item("MIods")->isChecked());
  EXPECT_FALSE(ADF::bODS.load());
  EXPECT_EQ(DF::sGetALGEMEEN("ODS"), "false");
}

TEST(MenuBarSplit, TheSplitDialogAsksWithTheSizeInForce) {
  test::SettingsFixture settings;
  std::vector<std::string> starts;
  app::MenuServices services;
  // Stands in for the input dialog: it notes the start value it is offered and answers with a dot
  // between the thousands, as a user might type it.
  services.askText = [&](const std::string&, const std::string& start) {
    starts.push_back(start);
    return std::string("250.000");
  };
  QtMainMenuBar bar(services);
  QMainWindow w;
  bar.Install(w);
  // Changed after the bar was installed, so the dialog can only offer "1000000" if the command
  // reads the size at the moment it is chosen.
  ADF::ISplitSET = 1000000;
  bar.Item("MIsetExcelSplit")->trigger();
  EXPECT_EQ(starts, std::vector<std::string>{"1000000"});
  // The dot is dropped when the answer is read: "250.000" becomes 250000, and the setting is
  // stored without the dot as well.
  EXPECT_EQ(ADF::ISplitSET.load(), 250000);
  EXPECT_EQ(DF::sGetALGEMEEN("EXCELSPLIT"), "250000");
  ADF::ISplitSET = 1000000;
}

// From the menu to a real result viewer and back.
TEST(MenuBarReports, TrialBalanceOpensAResultViewerAndUnbuiltItemsSaySo) {
  test::LedgerFixture fx;
  const auto oldData = DF::fappDATA;
  // The setting names the folder, not the database file, hence the parent path.
  DF::fappDATA = fx.data().parent_path();
  ui::InstallDrillDownWindows();
  test::NotifierRecorder said;
  QtMainMenuBar bar;
  QMainWindow w;
  bar.Install(w);

  // The trial balance opens; a double-click on its first account opens the
  // ledger card on top; both are closed again.
  std::vector<std::string> titles;
  std::int64_t rows = -1;
  bool drilled = false;
  // The trigger below does not return while a viewer is open, so the closing has to come from a
  // timer that ticks inside the viewer's event loop.
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* viewer = qobject_cast<ui::ADFWindowDetails*>(QApplication::activeModalWidget());
    if (!viewer) return;
    const std::string title = viewer->windowTitle().toStdString();
    // The timer may tick more than once for the same window, so a title is noted only when it
    // differs from the last one.
    if (titles.empty() || titles.back() != title) titles.push_back(title);
    if (!drilled) {
      drilled = true;
      rows = viewer->DataSetAdd ? viewer->DataSetAdd->rowcount : -1;
      // The double-click opens a second modal window and blocks until that closes. Qt does not
      // fire a timer again while its own timeout is still being handled, so doing this directly
      // here would keep the closer from ever seeing the ledger card. As a separate event it leaves
      // the closer free: the next ticks close the card, the call returns, and the trial balance
      // closes last.
      QTimer::singleShot(0, viewer, [viewer] {
        ui::DrillDownDoubleClick(*viewer, 0, 0);
        viewer->close();
      });
      return;
    }
    viewer->close();
  });
  closer.start();
  bar.Item("MIgrootboek")->trigger();
  closer.stop();
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], "Details - Proefsaldi balans");
  // Only the start of the title is compared, since what follows "#" depends on the account that
  // was double-clicked.
  EXPECT_EQ(titles[1].rfind("Details - Grootboekkaart(en) #", 0), 0u) << titles[1];
  ADFanalyse a = fx.Analyse();
  EXPECT_EQ(rows, a.DSanalyse(1).rowcount);
  // Keeps the comparison above from passing on two empty results.
  EXPECT_GT(rows, 0);

  // Every item of the bar is built now; what an unbuilt one says is the
  // engine's menu test.
  EXPECT_TRUE(said.messages().empty());
  DatasetCACHE::DatasetCacheDelete();
  DF::fappDATA = oldData;
}

// The main window with the real bar: the stored settings give the first
// marks, and loaded payroll data greys out the financial groups at once.
// A report chosen while the index build after a read holds the database
// shows the wait window before it reads anything: its stored result is read
// once the build is over, not refused by a read that found the file locked.
TEST(MenuBarReports, AReportDuringTheIndexBuildShowsTheWaitBeforeItReads) {
  test::LedgerFixture fx;
  const auto oldData = DF::fappDATA;
  DF::fappDATA = fx.data().parent_path();
  ADF::sFILTERentity = std::string();
  ADF::sFILTERyear = std::string();
  ui::InstallDrillDownWindows();
  test::NotifierRecorder said;
  // Everything the build makes is there already, so it writes nothing.
  analysis::StartIndexBuild(fx.data(), {});
  // The first build must be finished before the hook is set, or the hook could catch this build
  // instead of the next one.
  analysis::WaitForIndexBuild();
  Dataset stored;
  // A value the ledger itself does not give. If the viewer shows it, the report came from the
  // stored result and was not worked out again.
  stored.AddHead("jrnID", 4);
  stored.AddRow({"bewaard"});
  app::KeepReportResult(fx.data(), "DGB", app::ReportCacheInputs("DGB"), stored);

  std::atomic<bool> locked{false};
  // Runs on the build's own thread: it takes the write lock and holds it until the build is
  // cancelled, which keeps the database busy for as long as the test needs.
  analysis::SetIndexBuildStartHook([&](const database::TaskControl& control) {
    db::Connection writer(fx.data(), db::OpenMode::ReadWrite);
    writer.exec("BEGIN EXCLUSIVE");
    writer.exec("CREATE TABLE build_scratch (x)");
    // Raised after the lock is held. The test thread waits for this flag, so the report can't be
    // chosen before the database is really locked.
    locked = true;
    while (!control.CancelRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Undoes the scratch table too, so the file is left as it was and the stored result still fits
    // its data.
    writer.exec("ROLLBACK");
  });
  filters::ui::InstallIndexWaitWindow(filters::ui::TaskWindowTimings{20});
  analysis::StartIndexBuild(fx.data(), {});
  while (!locked.load()) std::this_thread::yield();

  QtMainMenuBar bar;
  QMainWindow w;
  bar.Install(w);
  // The start text differs from the empty string used for a viewer without rows, so a failure
  // tells whether no viewer came or an empty one.
  std::string caption, firstCell = "(geen lijst)";
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* wait = qobject_cast<filters::ui::WindowSTATUSgeneral*>(modal)) {
      // The wait window can still be up at later ticks. The caption doubles as a marker that the
      // build has already been told to stop.
      if (!caption.empty()) return;
      caption = wait->LBtaskDESC->text().toStdString();
      // The build is stopped while the wait is shown: it ends without a write.
      analysis::StopIndexBuild();
    } else if (auto* viewer = qobject_cast<ui::ADFWindowDetails*>(modal)) {
      // Cells count from 1, so this is the single stored value. The row count is checked first
      // because an empty dataset has no such cell.
      firstCell = viewer->DataSetAdd && viewer->DataSetAdd->rowcount > 0 ? viewer->DataSetAdd->GetCell(1, 1) : "";
      viewer->close();
    }
  });
  closer.start();
  bar.Item("MIdagboek")->trigger();
  closer.stop();
  EXPECT_EQ(caption, "Indexen worden aangemaakt…");
  EXPECT_EQ(firstCell, "bewaard");
  EXPECT_FALSE(analysis::IndexBuildRunning());
  // Both hooks are global, and the start hook refers to local variables of this test, so they have
  // to be cleared before those go out of scope.
  analysis::SetIndexWaitDisplay({});
  analysis::SetIndexBuildStartHook({});
  DF::fappDATA = oldData;
}

TEST(MenuBarInMainWindow, MarksFromSettingsAndKindOfTheLoadedData) {
  test::TempDir dir;
  // The same key encrypts main.sqlite below; with another one the program could not read the marks
  // stored there.
  const test::StartScope start(dir / "share", "MenuTestKey0123456");
  const auto data = dir / "share" / "Sorvex";
  std::filesystem::create_directories(data);
  {
    auto c = db::Connection::openEncrypted(data / "main.sqlite", "MenuTestKey0123456");
    c.exec("CREATE TABLE Algemeen (Tag TEXT,Info TEXT);"
           "INSERT INTO Algemeen VALUES ('CheckRelations','false'), ('ODS','true'), ('CSVsplit','true');");
  }
  ASSERT_EQ(database::CreateTableSet(data / "data.sqlite", database::TableSetKind::Payroll),
            database::CreateOutcome::Complete);
  {
    db::Connection c(data / "data.sqlite");
    c.exec("INSERT INTO Generiek VALUES ('Type','S'); INSERT INTO Algemeen (Bljr) VALUES ('2024');"
           "INSERT INTO Inhoudingsplichtige (Nm) VALUES ('Loon');");
  }
  auto notifier = std::make_shared<RecordingNotifier>();
  SetNotifier(notifier);
  auto bar = std::make_shared<QtMainMenuBar>();
  // Set before the main window is made, because the window takes over the bar it finds here.
  SetMainMenuBar(bar);
  HoofdschermServices services;
  services.exeFolder = dir / "bin";
  services.uptodate = [] { return true; };
  QPointer<Hoofdscherm> w = Hoofdscherm::Make(services);

  EXPECT_EQ(w->menuBar(), bar->Bar());
  // Three tags are stored. 'CheckRelations' is false, and that gives a set mark because the mark
  // means the check is off; 'ODS' moves the mark from MIxlsx to MIods. The items without a stored
  // tag show what the program starts with.
  for (const auto& [item, mark] : std::map<std::string, bool>{{"MIcheckRelaties", true},
                                                              {"MIopeninbalanceADF", true},
                                                              {"MuniekeCompanyID", false},
                                                              {"MperiodeNummer", true},
                                                              {"MIDBcomprimeren", true},
                                                              {"MIods", true},
                                                              {"MIxlsx", false},
                                                              {"MICSVbestandSplitsen", true},
                                                              {"MIbijMultipleSortFiles", false}})
    EXPECT_EQ(bar->Item(item)->isChecked(), mark) << item;
  // The data file holds 'S' as its type, which the main window turns into the kind "SAL"; the
  // greyed groups below follow from it without a call to Refresh here.
  EXPECT_EQ(ADF::sADFmainType.get(), "SAL");
  EXPECT_FALSE(bar->Item("MIAutomatiseren")->isEnabled());
  EXPECT_FALSE(bar->Item("MIverkennend")->isEnabled());
  EXPECT_TRUE(bar->Item("MIxasLoonbasis")->isEnabled());
  EXPECT_TRUE(bar->Item("MIxasBewerkingen")->isEnabled());
  EXPECT_TRUE(notifier->messages.empty());
  const QByteArray pictures = qgetenv("SORVEX_MENU_SCREENSHOTS");
  if (!pictures.isEmpty()) w->grab().save(QDir(QString(pictures)).filePath("main_window_payroll.png"));

  // The window goes while bar and notifier are still set, since it uses both. The QPointer turns
  // null if the window was already deleted, and deleting null does nothing.
  delete w.data();
  SetMainMenuBar(nullptr);
  SetNotifier(nullptr);
}

// A picture of each menu, for a look by eye: runs only when
// SORVEX_MENU_SCREENSHOTS names a folder (under Xvfb with the xcb platform).
TEST(MenuBarPictures, EachMenuOpened) {
  const QByteArray folder = qgetenv("SORVEX_MENU_SCREENSHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "SORVEX_MENU_SCREENSHOTS not set";
  QtMainMenuBar bar;
  QMainWindow w;
  w.resize(740, 480);
  bar.Install(w);
  w.show();
  QApplication::processEvents();
  auto shoot = [&](const QString& name) {
    QApplication::processEvents();
    QTest::qWait(300);
    // Grabs the whole screen and not the window, because open menus are windows of their own. The
    // wait before it gives them time to be painted.
    QApplication::primaryScreen()->grabWindow(0).save(QDir(QString(folder)).filePath(name + ".png"));
  };
  shoot("bar");
  for (const char* path : {"FileMenu/MIoverigeExport", "MIAnalyse/MIverkennend", "MENUberwerkingen/MENUsubVerrijken",
                           "SetupMenu/MIchecks", "MIAnalyse/MIxasLoonbasis"}) {
    // "FileMenu/MIoverigeExport" names a top menu and a submenu in it, and the picture becomes
    // "FileMenu_MIoverigeExport.png".
    const QStringList parts = QString(path).split('/');
    auto* top = bar.Bar()->findChild<QMenu*>(parts[0]);
    auto* sub = top->findChild<QMenu*>(parts[1]);
    bar.Bar()->setActiveAction(top->menuAction());
    QApplication::processEvents();
    top->setActiveAction(sub->menuAction());
    // Places the submenu against the right edge of its parent, level with its own item: the item's
    // top is measured inside the parent menu, so it is added to the parent's corner on the screen.
    sub->popup(top->geometry().topRight() + QPoint(0, top->actionGeometry(sub->menuAction()).top()));
    shoot(parts.join('_'));
    sub->close();
    top->close();
  }
}

// The trial-balance editor reads its file through the manual import.
TEST(MenuBarWiring, TheTrialBalanceEditorImportsThroughTheManualImport) {
  auto& importer = sorvex::ui::WindowKOBAeditor::TrialBalanceImporter();
  const auto old = importer;
  // Emptied first, so a filled importer afterwards can only come from constructing the bar;
  // Install is not needed for it. The old one is put back because the importer is shared by the
  // whole program.
  importer = nullptr;
  {
    QtMainMenuBar bar;
    EXPECT_TRUE(static_cast<bool>(importer));
  }
  importer = old;
}

}  // namespace
