/*
 * Starts the real main window on a temporary data folder and checks what its user sees: layout,
 * settings, current-file panel, export choices, main filter and notices. Blocking dialogs are
 * replaced by functions in services_, filled before Start makes the window; the members they read,
 * such as onOpen_, chosen_ and answer_, may change during a test. A click thus runs through the
 * window into such a function, often a real read job, and back to the refreshed panel. Much of the
 * state is global, so StartTest and the tests themselves put it back.
 */
#include "app/ui/hoofdscherm.h"
#include "app/ui/info_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <thread>

#include "analysis/adf_analyse.h"
#include "analysis/index_build.h"
#include "app/startup.h"
#include "app/ui/main_menu_hook.h"
#include "app/ui/panel_shapes.h"
#include "app/ui/updatebeschikbaar.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/iso_lists.h"
#include "core/module_state.h"
#include "core/platform.h"
#include "core/settings_store.h"
#include "core/user_notifier.h"
#include "database/main_filter_selection.h"
#include "database/ravavide.h"
#include "database/table_sets.h"
#include "database/task_control.h"
#include "filters/ui/main_filter_window.h"
#include "jobs/job_worker.h"
#include "support/file_checksum.h"
#include "support/small_audit_file.h"
#include "support/temp_dir.h"
#include "tools/ui/swap_window.h"
#include "tools/privacy/ui/window_anoniem.h"
#include "tools/privacy/anonymise.h"
#include "app/ui/main_menu_bar.h"
#include "app/menu_commands.h"
#include "start_scope.h"

using namespace sorvex;
namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;

namespace {

// The start and the tests open the same encrypted settings database with this key, so both sides
// must use one value.
constexpr const char* kKey = "UiTestKey123456789";

// Stands in for the menu bar and records the calls made to it. For each item the last mark is
// kept; an item that is missing from the map was not set at all.
class RecordingMenu : public MainMenuHook {
 public:
  std::map<std::string, bool> checks;
  int installs = 0, refreshes = 0;
  void Install(QMainWindow&) override { ++installs; }
  void SetChecked(const std::string& item, bool checked) override { checks[item] = checked; }
  void Refresh() override { ++refreshes; }
};

// Environment and module state of one start, put back afterwards.
class StartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_.emplace(dir_ / "share", kKey);
    std::filesystem::create_directories(dir_ / "bin");
    notifier_ = std::make_shared<RecordingNotifier>();
    SetNotifier(notifier_);
    menu_ = std::make_shared<RecordingMenu>();
    SetMainMenuBar(menu_);
    services_.exeFolder = dir_ / "bin";
    services_.uptodate = [] { return true; };
    services_.openADF = [this](QWidget*) {
      // Records the file the window asks for, or "(dialog)" when none was named in advance. The
      // flag is cleared so that the next click on the open button counts as a plain one, and
      // onOpen_ then plays the read.
      opened_.push_back(DF::bOpenAppWithFile ? DF::fOpenAppdirect : std::filesystem::path("(dialog)"));
      DF::bOpenAppWithFile = false;
      if (onOpen_) onOpen_();
    };
    services_.migrate = [this] { ++migrations_; };
    // Keeps the question and replies with the current answer_, so a test can change its mind
    // between two clicks.
    services_.confirmDelete = [this](QWidget*, const QString& q) {
      questions_.push_back(q.toStdString());
      return answer_;
    };
  }
  void TearDown() override {
    // The window goes first, while the notifier, the menu and the start's environment it may use
    // are still there. The pointer is null if a test has already deleted the window.
    if (window_) delete window_.data();
    if (auto* n = Updatebeschikbaar::Current()) delete n;
    SetNotifier(nullptr);
    SetMainMenuBar(nullptr);
    platform::darkMode = false;
    start_.reset();
  }

  // Makes the window from services_ as filled so far. A test that starts twice must delete the
  // first window itself, as only the latest one is tracked.
  Hoofdscherm* Start() {
    window_ = Hoofdscherm::Make(services_);
    return window_;
  }
  std::filesystem::path DataFolder() const { return dir_ / "share" / "Sorvex"; }
  // A settings database made before the start, with the given rows.
  void StoredSettings(const std::vector<std::pair<std::string, std::string>>& rows) {
    // The folder normally comes into being during the start, which has not happened yet here.
    std::filesystem::create_directories(DataFolder());
    auto c = db::Connection::openEncrypted(DataFolder() / "main.sqlite", kKey);
    c.exec("CREATE TABLE Algemeen (Tag TEXT,Info TEXT)");
    for (const auto& [tag, info] : rows) c.execute("INSERT INTO Algemeen VALUES (?, ?)", tag, info);
  }
  // Replaces the working database as a whole with an empty table set of the given kind, then fills
  // it with `sql`. An open window does not notice this until it refreshes its panel.
  void WorkingDatabase(database::TableSetKind kind, const std::string& sql) {
    const auto file = DataFolder() / "data.sqlite";
    std::filesystem::remove(file);
    ASSERT_EQ(database::CreateTableSet(file, kind), database::CreateOutcome::Complete);
    db::Connection c(file);
    c.exec(sql);
  }
  // A real read job of the file into the data folder, without its window;
  // returns once the index build after it has ended too.
  jobs::JobEnd ReadJob(const std::filesystem::path& file) {
    ADF::sADFactie = std::string("READ");
    ADF::fADFfile = std::vector<std::filesystem::path>{file};
    // One file opened, as the open button does without "Multiple auditfiles
    // samenvoegen" (whatever an earlier test left).
    ADF::bMultipleOpgedeeld = true;
    ADF::bOPTIONmultiple = false;
    ADF::fADFdb = DataFolder() / "data.sqlite";
    // Clears what an earlier job reported, so that the error flag and the report text speak of
    // this read only.
    ErrorModule::ResetERROR();
    job::BeginJob();
    RAVavide engine;
    const jobs::JobEnd end = jobs::RunJob(engine, [] {}).end;
    // The index build goes on after RunJob has returned and works on the same file. Without the
    // wait, a checksum or a look at the panel would race with it.
    analysis::WaitForIndexBuild();
    return end;
  }
  // A small administration of its own: no company identifier where `ident`
  // is empty.
  static std::string CompanyFile(const std::string& ident, const std::string& name, const std::string& year,
                                 const std::string& amount) {
    // Starts from the small XAF 3.2 sample, which carries company K1, the year 2024 and the amount
    // 12.50, and swaps in the requested values.
    std::string text = test::SmallXaf32(name);
    // The search continues behind the text just inserted. A replacement that contains its own
    // search text therefore cannot make the loop run forever.
    const auto swap = [&](const std::string& from, const std::string& to) {
      for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    };
    // An empty `ident` leaves an empty element, for which the read hands out a code of its own,
    // such as SVX001.
    swap("<companyIdent>K1</companyIdent>",
         ident.empty() ? "<companyIdent/>" : "<companyIdent>" + ident + "</companyIdent>");
    // Each occurrence of the year is replaced, so whatever else in the sample carries 2024 moves
    // along with it.
    swap("2024", year);
    swap("12.50", amount);
    return text;
  }
  // The open button reads `chosen_` as "Meerdere entiteiten"; the filter
  // window as the user meets it: what it shows in `shown_`, then the company
  // named `untick_` unticked and OK (none named: closed without OK).
  void ReadAndFilterAsTheUser() {
    // Looks at chosen_ at the moment of the click, so a test picks other files by assigning to it
    // between clicks.
    onOpen_ = [this] {
      ADF::sADFactie = std::string("READ");
      ADF::fADFfile = chosen_;
      ADF::bMultipleOpgedeeld = false;
      // One file is read as a plain import; two or more switch the multiple option on.
      ADF::bOPTIONmultiple = chosen_.size() > 1;
      ADF::fADFdb = DataFolder() / "data.sqlite";
      ErrorModule::ResetERROR();
      job::BeginJob();
      RAVavide engine;
      outcome_ = jobs::RunJob(engine, [] {}).end;
      analysis::WaitForIndexBuild();
    };
    services_.mainFilterWindow = [this](QWidget*) {
      // The window is built, read and clicked without being shown, so nothing blocks here.
      filters::ui::WindowMultipleFilter f(nullptr);
      shown_.clear();
      for (int r = 0; r < f.LBentity->rowCount(); ++r) {
        QTableWidgetItem* box = f.LBentity->item(r, 0);
        const std::string name = f.LBentity->item(r, 2)->text().toStdString();
        // One line for each company: "x " when ticked or "- " when not, then the identifier of
        // column 1 and the name, as in "x SVX001 Appel BV".
        shown_.push_back((box->checkState() == Qt::Checked ? "x " : "- ") +
                         f.LBentity->item(r, 1)->text().toStdString() + " " + name);
        // Unticked only after the line was recorded, so shown_ holds the state in which the window
        // opened.
        if (name == untick_) box->setCheckState(Qt::Unchecked);
      }
      // With untick_ empty OK is not pressed, so the visit only looks and leaves the filter as it
      // was.
      if (!untick_.empty()) QTest::mouseClick(f.PBok, Qt::LeftButton);
    };
  }
  // The loaded data written as XAF 3.2 by a job; the file's text.
  std::string ExportedText() {
    const auto file = dir_ / "uit.xaf";
    // An export left by an earlier call must not be mistaken for this one if the job writes
    // nothing.
    std::filesystem::remove(file);
    ADF::sADFactie = std::string("WRITE");
    ADF::sADFtype = std::string("32");
    ADF::fADFfile = std::vector<std::filesystem::path>{file};
    ADF::fADFdb = DataFolder() / "data.sqlite";
    ErrorModule::ResetERROR();
    job::BeginJob();
    RAVavide engine;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void. If
    // no file was written the result is an empty string.
    EXPECT_EQ(jobs::RunJob(engine, [] {}).end, jobs::JobEnd::Completed) << ErrorModule::ReportText();
    return std::filesystem::exists(file) ? test::ReadFile(file) : std::string();
  }
  // "Anonimiseren" chosen from the window's own menu and run to its end.
  void AnonymiseFromTheMenu(Hoofdscherm& w) {
    app::MenuServices services;
    // Takes the place of the menu's own way of opening this window: it makes the window and
    // presses its run button at once.
    services.windows["WindowANONIEM"] = [] {
      tools::ui::WindowANONIEM a;
      a.PBuitvoeren->click();
    };
    QtMainMenuBar bar(services);
    bar.Install(w);
    bar.Item("MIxafANONIEM")->trigger();
    // Checked before back() is used on the list. The last message must be the one that reports
    // success, or the tests that follow would look at data that was not anonymised.
    ASSERT_FALSE(notifier_->messages.empty());
    EXPECT_EQ(notifier_->messages.back(), tools::kAnonDone);
  }
  // The companies of the test files an export holds, joined by "+".
  std::string ExportedCompanies() {
    const std::string text = ExportedText();
    std::string names;
    // The names are tried in this fixed order, so the result does not depend on their order in the
    // file: Banana before Appel still gives "Appel BV+Banana BV".
    for (const char* name : {"Appel BV", "Banana BV", "Citroen BV"})
      if (text.find(name) != std::string::npos) names += std::string(names.empty() ? "" : "+") + name;
    return names;
  }

  // Finds a control by its object name. A name that is missing, or that belongs to another type
  // than asked for, fails the test and returns null.
  template <typename T = QWidget>
  T* Control(const char* name) {
    auto* w = window_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Declared first and therefore destroyed last, after the members that may still refer to files
  // in it.
  test::TempDir dir_;
  // Optional, so that SetUp can create it with the folder and TearDown can end it at a chosen
  // moment, after the window is gone.
  std::optional<test::StartScope> start_;
  std::shared_ptr<RecordingNotifier> notifier_;
  std::shared_ptr<RecordingMenu> menu_;
  HoofdschermServices services_;
  // A QPointer becomes null when the window is deleted elsewhere, which keeps TearDown from
  // deleting it twice.
  QPointer<Hoofdscherm> window_;
  std::vector<std::filesystem::path> opened_;
  std::function<void()> onOpen_;
  int migrations_ = 0;
  std::vector<std::string> questions_;
  bool answer_ = true;
  std::vector<std::filesystem::path> chosen_;
  jobs::JobEnd outcome_ = jobs::JobEnd::Nothing;
  std::vector<std::string> shown_;
  std::string untick_;
};

// The least that makes the panel show a loaded administration: the kind 'A' for financial data and
// one row with year, identifier and name.
const char* const kFinancial =
    "INSERT INTO Generiek VALUES ('Type','A');"
    "INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES ('2023','12345','Bakkerij Jansen');";

}  // namespace

TEST_F(StartTest, FirstStartCreatesTheDataFolderAndLaysOutEveryControl) {
  Hoofdscherm* w = Start();
  ASSERT_TRUE(std::filesystem::is_directory(DataFolder()));
  {
    auto c = db::Connection::openEncrypted(DataFolder() / "main.sqlite", kKey);
    std::vector<std::string> tables;
    // Ordering by rowid gives the tables in the order they were created, which is the order
    // expected below.
    auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    while (st.step()) tables.push_back(st.getText(0));
    EXPECT_EQ(tables, (std::vector<std::string>{"Algemeen", "Swap", "Filters", "Zoektermen", "Zoekgroep",
                                                "Mappinggroep", "Mappings", "Formdata"}));
    // A new settings database holds the version and no other setting, so the defaults come from
    // the code and not from stored rows.
    EXPECT_EQ(c.queryInt("SELECT count(*) FROM Algemeen"), 1);
    EXPECT_EQ(c.queryText("SELECT Info FROM Algemeen WHERE Tag = 'Progversion'"), "2.15a");
    EXPECT_GT(c.queryInt("SELECT count(*) FROM Zoekgroep"), 0);
  }
  EXPECT_EQ(w->windowTitle(), "Sorvex 2.15a");
  EXPECT_EQ(DF::fappDATA, DataFolder());
  EXPECT_EQ(ADF::fSWAPfolder, DataFolder());
  EXPECT_EQ(ADF::sRGSversie, "37");
  EXPECT_FALSE(ISOloader::sLANDISOCODE.empty());
  EXPECT_TRUE(w->acceptDrops());
  EXPECT_EQ(menu_->installs, 1);
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(notifier_->messages.empty()) << notifier_->messages.front();

  EXPECT_EQ(w->centralWidget()->size(), QSize(740, 460));
  // Equal minimum and maximum sizes make the window fixed, in line with the missing maximise
  // button.
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);

  // The expected geometry is relative to the central widget, which must also be the direct parent
  // of each control.
  struct Expect {
    const char* name;
    const char* className;
    QString caption;
    QRect geometry;
  };
  const std::vector<Expect> controls = {
      {"RRecHuidigeADF", "RoundRectangle", "", {9, 10, 649, 91}},
      {"LBcurrentSoort", "QLabel", "", {22, 17, 619, 20}},
      {"LBcurrentFile", "QLabel", "geen auditfile geopend", {22, 45, 619, 20}},
      {"LBfilteractief", "QLabel", "", {22, 74, 619, 20}},
      {"BevelBfilter", "QPushButton", "", {670, 25, 57, 56}},
      {"PBopen", "QPushButton", "Open auditfile", {9, 113, 372, 37}},
      {"PBexport", "QPushButton", "Exporteren", {9, 166, 372, 37}},
      {"PBdeleteDB", "QPushButton", "Verwijder database", {9, 216, 168, 37}},
      {"PBswap", "QPushButton", "Swap database", {208, 216, 173, 37}},
      {"LBimp", "QLabel", "Import opties:", {413, 115, 100, 20}},
      {"RBmultiple", "QCheckBox", "Multiple auditfiles samenvoegen", {413, 146, 307, 20}},
      {"RBrelatie", "QCheckBox", "D/C type toevoegen aan relatie (ADF)", {413, 174, 307, 20}},
      {"RBspecial", "QCheckBox", "Speciale tekens verwijderen (XML)", {413, 203, 307, 20}},
      {"LBimp1", "QLabel", "Export opties:", {413, 253, 100, 20}},
      {"RB1adf", "QRadioButton", "ADF", {413, 285, 100, 20}},
      {"RBxaf2", "QRadioButton", "XAF 2.0", {576, 285, 100, 20}},
      {"RBods", "QRadioButton", "Excel / ODS", {413, 317, 100, 20}},
      {"RBxaf31", "QRadioButton", "XAF 3.1", {576, 317, 100, 20}},
      {"RBcsv", "QRadioButton", "CSV", {413, 349, 100, 20}},
      {"RBxaf32", "QRadioButton", "XAF 3.2", {576, 349, 100, 20}},
      {"RBdatabase", "QRadioButton", "Database", {413, 381, 100, 20}},
      {"RBxaf40", "QRadioButton", "XAF 4.0", {576, 381, 100, 20}},
      {"RectangleBodem", "EdgedRectangle", "", {0, 428, 740, 31}},
      {"LBbodem", "QLabel", "Sorvex is een product van Varnoko Software", {128, 434, 484, 20}},
  };
  for (const auto& e : controls) {
    SCOPED_TRACE(e.name);
    QWidget* c = Control(e.name);
    ASSERT_NE(c, nullptr);
    // findChild would also accept a derived class, so the exact class name is compared as well.
    EXPECT_STREQ(c->metaObject()->className(), e.className);
    EXPECT_EQ(c->geometry(), e.geometry);
    EXPECT_EQ(c->parentWidget(), w->centralWidget());
    // Labels and buttons have different text functions. A control that is neither keeps the empty
    // caption, as the table expects for the two drawn shapes.
    QString caption;
    if (auto* l = qobject_cast<QLabel*>(c)) caption = l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(c)) caption = b->text();
    EXPECT_EQ(caption, e.caption);
  }
  EXPECT_TRUE(Control<QLabel>("LBcurrentFile")->font().bold());
  EXPECT_TRUE(Control<QLabel>("LBfilteractief")->font().italic());
  EXPECT_EQ(Control<QLabel>("LBcurrentFile")->alignment(), Qt::AlignCenter);
  EXPECT_FALSE(Control<QPushButton>("BevelBfilter")->icon().isNull());
  EXPECT_NE(w->findChild<QTimer*>("TimerUpdate"), nullptr);
  EXPECT_EQ(w->findChild<QTimer*>("TimerUpdate")->interval(), 1000);

  // Stacking follows the creation order: the panel lies above the footer,
  // the panel's labels above the panel.
  const auto kids = w->centralWidget()->children();
  EXPECT_LT(kids.indexOf(Control("RectangleBodem")), kids.indexOf(Control("LBbodem")));
  EXPECT_LT(kids.indexOf(Control("RRecHuidigeADF")), kids.indexOf(Control("LBcurrentFile")));
  EXPECT_LT(kids.indexOf(Control("PBexport")), kids.indexOf(Control("RRecHuidigeADF")));

  // Exactly one export format, ADF; the three import options unticked.
  EXPECT_TRUE(Control<QRadioButton>("RB1adf")->isChecked());
  EXPECT_EQ(w->SelectedExportRadio(), "RB1adf");
  for (const char* c : {"RBmultiple", "RBrelatie", "RBspecial"}) EXPECT_FALSE(Control<QCheckBox>(c)->isChecked());
  // Ticking another format must release the first one, which shows that the radio buttons form one
  // group although they stand in two columns.
  Control<QRadioButton>("RBcsv")->setChecked(true);
  EXPECT_FALSE(Control<QRadioButton>("RB1adf")->isChecked());
  EXPECT_EQ(w->SelectedExportRadio(), "RBcsv");

  // Focus order.
  const std::vector<std::string> order = {"PBopen",     "RBmultiple", "RBrelatie", "RB1adf",       "RBxaf2",
                                          "RBxaf31",    "RBods",      "PBexport",  "PBdeleteDB",   "PBswap",
                                          "RBspecial",  "BevelBfilter", "RBcsv",   "RBxaf32",      "RBdatabase",
                                          "RBxaf40"};
  std::vector<std::string> walked;
  QWidget* f = Control("PBopen");
  // Walks Qt's focus chain from PBopen. Unnamed widgets and those that take no focus are also in
  // that chain, so the inner loop passes over them. The chain is circular, which makes any
  // starting point possible.
  for (size_t i = 0; i < order.size(); ++i, f = f->nextInFocusChain()) {
    while (f->objectName().isEmpty() || f->focusPolicy() == Qt::NoFocus) f = f->nextInFocusChain();
    walked.push_back(f->objectName().toStdString());
  }
  EXPECT_EQ(walked, order);

  // No working database: the panel says so and nothing can be exported.
  EXPECT_EQ(Control<QLabel>("LBcurrentFile")->text(), "geen auditfile geopend");
  // Without a working database there is nothing to bring up to date, so the migration service is
  // not called.
  EXPECT_EQ(migrations_, 0);
  EXPECT_FALSE(Control("PBexport")->isEnabled());
  EXPECT_FALSE(Control("RB1adf")->isEnabled());
}

TEST_F(StartTest, DefaultsWithoutSettingRows) {
  Start();
  // The menu mark belonging to this setting is its inverse. The default true leaves
  // MIcheckRelaties unticked, and a stored "false" ticks it, as the next test shows.
  EXPECT_TRUE(ADF::bCheckRelaties);
  EXPECT_FALSE(ADF::bUniekeCompanyID);
  EXPECT_TRUE(ADF::bPeriode);
  EXPECT_TRUE(ADF::bOBonlyFirstxaf);
  EXPECT_FALSE(ADF::bODS);
  EXPECT_TRUE(DF::bComprimeren);
  EXPECT_FALSE(DF::bSortADFfiles);
  const std::map<std::string, bool> marks = {
      {"MIcheckRelaties", false}, {"MuniekeCompanyID", false},    {"MperiodeNummer", true},
      {"MIopeninbalanceADF", true}, {"MIxlsx", true},             {"MIDBcomprimeren", true},
      {"MIbijMultipleSortFiles", false}, {"MICSVbestandSplitsen", false}};
  // The whole map is compared, so a mark set on an unexpected item fails too. MIods, for example,
  // must be absent while ODS is off.
  EXPECT_EQ(menu_->checks, marks);
}

TEST_F(StartTest, StoredSettingsReachStateMenuAndExportChoice) {
  // The values are irregular on purpose: "TRUE" in capitals must count as true, "250000.7" must
  // lose its decimals and become 250000, and "40" must select the XAF 4.0 button. The older
  // version number must be replaced by the running one.
  StoredSettings({{"Progversion", "2.14"},
                  {"CheckRelations", "false"},
                  {"UniekeCompanyID", "TRUE"},
                  {"ODS", "true"},
                  {"EXCELSPLIT", "250000.7"},
                  {"CSVsplit", "true"},
                  {"LASTEXPORT", "40"}});
  Hoofdscherm* w = Start();
  EXPECT_FALSE(ADF::bCheckRelaties);
  EXPECT_TRUE(menu_->checks["MIcheckRelaties"]);
  EXPECT_TRUE(ADF::bUniekeCompanyID);
  EXPECT_TRUE(ADF::bODS);
  EXPECT_TRUE(menu_->checks["MIods"]);
  // Uses count because operator[] would add the item to the map. With ODS on, the xlsx item gets
  // no mark at all, not even a false one.
  EXPECT_EQ(menu_->checks.count("MIxlsx"), 0u);
  EXPECT_EQ(ADF::ISplitSET, 250000);
  EXPECT_TRUE(menu_->checks["MICSVbestandSplitsen"]);
  EXPECT_EQ(w->SelectedExportRadio(), "RBxaf40");
  EXPECT_EQ(DF::sGetALGEMEEN("Progversion"), "2.15a");
}

TEST_F(StartTest, LastExportWithoutRadioLeavesAdf) {
  // A stored code for which no radio button exists leaves the initial choice alone.
  StoredSettings({{"LASTEXPORT", "96"}});
  EXPECT_EQ(Start()->SelectedExportRadio(), "RB1adf");
}

TEST_F(StartTest, LokatieIniIsTrimmedAndMustBeAbsolute) {
  const auto chosen = dir_ / "elders" / "data";
  // The spaces and the Windows line end around the path must be cut off, or the folder would get
  // another name. The folder does not exist yet, so the start has to create it.
  test::WriteFile(dir_ / "bin" / "lokatie.ini", "  " + chosen.string() + "\r\n");
  Start();
  EXPECT_EQ(DF::fappDATA, chosen);
  EXPECT_TRUE(std::filesystem::exists(chosen / "main.sqlite"));
  EXPECT_TRUE(notifier_->messages.empty());
  // The first window has to go before the second start, which would otherwise overwrite the only
  // pointer to it.
  delete window_.data();

  test::WriteFile(dir_ / "bin" / "lokatie.ini", "relatief/pad\n");
  Start();
  // A relative path is refused: the start falls back on the usual folder and names the refused
  // path in one message.
  EXPECT_EQ(DF::fappDATA, DataFolder());
  ASSERT_EQ(notifier_->messages.size(), 1u);
  EXPECT_NE(notifier_->messages[0].find("relatief/pad"), std::string::npos);
}

TEST_F(StartTest, SettingsDatabaseThatCannotBeCreatedStopsTheStart) {
  // On Linux no folder can be made below /proc, not even by root, so creating the settings
  // database is bound to fail.
  test::WriteFile(dir_ / "bin" / "lokatie.ini", "/proc/sorvex-kan-niet\n");
  Hoofdscherm* w = Start();
  ASSERT_EQ(notifier_->messages.size(), 1u);
  EXPECT_EQ(notifier_->messages[0].rfind("Fout met aanmaken database. Fout : ", 0), 0u);
  EXPECT_EQ(w->windowTitle(), "Sorvex 2.15a");
  EXPECT_TRUE(w->isVisible());
  // The window does appear, but the steps after the failure are not taken: no dropping of files,
  // no RGS version, no country list and no menu marks. The export button has not been switched off
  // either, as it is after a normal start without data.
  EXPECT_FALSE(w->acceptDrops());
  EXPECT_EQ(ADF::sRGSversie, "");
  EXPECT_TRUE(ISOloader::sLANDISOCODE.empty());
  EXPECT_TRUE(menu_->checks.empty());
  EXPECT_TRUE(Control("PBexport")->isEnabled());
  EXPECT_EQ(Control<QLabel>("LBcurrentFile")->text(), "geen auditfile geopend");
}

TEST_F(StartTest, SettingsThatCannotBeOpenedAreSaidOnceAndLeftAlone) {
  StoredSettings({{"ODS", "true"}, {"LASTEXPORT", "40"}});
  const auto file = DataFolder() / "main.sqlite";
  // Keeps the bytes of the file, to prove at the end that it was neither rewritten nor replaced by
  // a new one.
  const std::string before = test::ReadFile(file);
  ::setenv("SORVEX_SETTINGS_KEY", "NotTheKeyOfThisFile0123", 1);
  // The key in the environment now differs from the one the file was written with, so the start
  // cannot read it and must go on with the defaults.
  Hoofdscherm* w = Start();
  EXPECT_EQ(notifier_->messages, std::vector<std::string>{app::SettingsUnavailableMessage(file)});
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(ADF::bODS);
  EXPECT_EQ(w->SelectedExportRadio(), "RB1adf");
  EXPECT_EQ(test::ReadFile(file), before);
}

TEST_F(StartTest, DarkAppearanceColoursThePanelAndFooter) {
  // Set before Start, because the colours checked here are those the window is made with.
  platform::darkMode = true;
  Hoofdscherm* w = Start();
  EXPECT_EQ(w->RRecHuidigeADF->FillColor, QColor(Qt::black));
  EXPECT_EQ(w->RectangleBodem->FillColor, QColor(Qt::black));
  EXPECT_EQ(w->LBcurrentFile->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_EQ(w->LBbodem->palette().color(QPalette::WindowText), QColor(255, 251, 0));
}

TEST_F(StartTest, PanelFollowsTheWorkingDatabase) {
  WorkingDatabase(database::TableSetKind::Financial, kFinancial);
  Hoofdscherm* w = Start();
  EXPECT_EQ(w->LBcurrentSoort->text(), "Financiele auditfile :");
  // Two spaces separate the identifier from the year in this text.
  EXPECT_EQ(w->LBcurrentFile->text(), "Ingelezen: Bakkerij Jansen (12345)  2023");
  // One migration for the database found at the start. Each later refresh that finds a database
  // adds one, which the counts of 2 and 3 below confirm.
  EXPECT_EQ(migrations_, 1);
  EXPECT_EQ(menu_->refreshes, 1);
  for (const char* c : {"RB1adf", "RBxaf2", "RBxaf31", "RBxaf32", "RBxaf40", "RBods", "RBcsv", "RBdatabase",
                        "BevelBfilter", "PBexport"})
    EXPECT_TRUE(Control(c)->isEnabled()) << c;

  // Point-of-sale data: only the copy of the database, selected; brought up
  // to date as every kind.
  WorkingDatabase(database::TableSetKind::PointOfSale,
                  "INSERT INTO Generiek VALUES ('Type','P');"
                  "INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES ('2020','K1','Kassa');");
  // The database was replaced outside the window's view, so the refresh is asked for by hand.
  w->updateFileOpen();
  EXPECT_EQ(w->LBcurrentSoort->text(), "Auditfile Afrekensystemen :");
  EXPECT_EQ(w->LBcurrentFile->text(), "Ingelezen: Kassa (K1)  2020");
  EXPECT_EQ(migrations_, 2);
  EXPECT_EQ(w->SelectedExportRadio(), "RBdatabase");
  EXPECT_TRUE(Control("RBdatabase")->isEnabled());
  EXPECT_TRUE(Control("PBexport")->isEnabled());
  for (const char* c : {"RB1adf", "RBxaf2", "RBxaf31", "RBxaf32", "RBxaf40", "RBods", "RBcsv", "BevelBfilter"})
    EXPECT_FALSE(Control(c)->isEnabled()) << c;

  // Financial data again: everything back on, "Database" stays selected.
  WorkingDatabase(database::TableSetKind::Financial, kFinancial);
  w->updateFileOpen();
  EXPECT_EQ(w->SelectedExportRadio(), "RBdatabase");
  EXPECT_TRUE(Control("RBxaf40")->isEnabled());
  EXPECT_EQ(migrations_, 3);
}

TEST_F(StartTest, DeletingTheWorkingDatabase) {
  WorkingDatabase(database::TableSetKind::Financial, kFinancial);
  Hoofdscherm* w = Start();
  // First the refusal: the question is asked, but the file and the panel stay as they were.
  answer_ = false;
  QTest::mouseClick(w->PBdeleteDB, Qt::LeftButton);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "Weet u zeker dat u de database wilt verwijderen ?");
  EXPECT_TRUE(std::filesystem::exists(DataFolder() / "data.sqlite"));
  EXPECT_EQ(w->LBcurrentFile->text(), "Ingelezen: Bakkerij Jansen (12345)  2023");

  answer_ = true;
  QTest::mouseClick(w->PBdeleteDB, Qt::LeftButton);
  EXPECT_FALSE(std::filesystem::exists(DataFolder() / "data.sqlite"));
  // Only the working database goes; the settings database in the same folder must survive.
  EXPECT_TRUE(std::filesystem::exists(DataFolder() / "main.sqlite"));
  EXPECT_EQ(w->LBcurrentFile->text(), "geen auditfile geopend");
  // The kind label keeps its last text, unlike at a first start without data, where it is empty.
  EXPECT_EQ(w->LBcurrentSoort->text(), "Financiele auditfile :");
  // No writer may run on a database that is gone.
  EXPECT_FALSE(w->PBexport->isEnabled());
  for (const char* c : {"RB1adf", "RBxaf40", "RBdatabase"}) EXPECT_FALSE(Control(c)->isEnabled()) << c;

  // Nothing left to delete: no question at all.
  QTest::mouseClick(w->PBdeleteDB, Qt::LeftButton);
  EXPECT_EQ(questions_.size(), 2u);
}

// The real confirmation, answered with keys: neither Enter nor Escape
// deletes, and the buttons are Dutch.
TEST_F(StartTest, EnterOrEscapeOnTheDeleteQuestionKeepsTheDatabase) {
  WorkingDatabase(database::TableSetKind::Financial, kFinancial);
  // Without a replacement the window asks with its own message box.
  services_.confirmDelete = nullptr;
  Hoofdscherm* w = Start();
  struct Step {
    std::optional<Qt::Key> key;  // none: click "OK"
    bool deleted;
  };
  // The step that deletes comes last, because without a database the window would no longer ask
  // and the steps after it would have no box to answer.
  for (const Step& step : {Step{Qt::Key_Return, false}, Step{Qt::Key_Enter, false}, Step{Qt::Key_Escape, false},
                           Step{std::nullopt, true}}) {
    QStringList buttons;
    QString focused, byDefault;
    // Tries again every 5 ms until the box is up, notes its captions, default button and focus,
    // and then answers it with the key or the mouse.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&, poll] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) {
        QTimer::singleShot(5, *poll);
        return;
      }
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      if (box->defaultButton()) byDefault = box->defaultButton()->text();
      if (auto* f = qobject_cast<QAbstractButton*>(QApplication::focusWidget())) focused = f->text();
      if (step.key) {
        // Where the keyboard is: the focused control of the box.
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target && box->isAncestorOf(target) ? target : box, *step.key);
      } else {
        for (QAbstractButton* b : box->buttons())
          if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
      }
    };
    // Started before the click, since the click does not return until the box has been answered.
    QTimer::singleShot(0, *poll);
    QTest::mouseClick(w->PBdeleteDB, Qt::LeftButton);
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Annuleren", "OK"}));
    EXPECT_EQ(byDefault, "Annuleren");
    // The focus text may be empty when no button holds the focus, so the check only rules out OK.
    EXPECT_NE(focused, "OK");
    EXPECT_EQ(std::filesystem::exists(DataFolder() / "data.sqlite"), !step.deleted);
  }
}

TEST_F(StartTest, OpenButtonRefreshesAlsoWhenCancelled) {
  Hoofdscherm* w = Start();
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  EXPECT_EQ(opened_, std::vector<std::filesystem::path>{"(dialog)"});
  // This time the service read nothing, as when the user cancels, and the panel still shows that
  // no file is open.
  EXPECT_EQ(w->LBcurrentFile->text(), "geen auditfile geopend");

  // Now the service leaves a database behind. The panel must be refreshed after the service
  // returns, or it would still show the old state.
  onOpen_ = [this] { WorkingDatabase(database::TableSetKind::Financial, kFinancial); };
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  EXPECT_EQ(w->LBcurrentFile->text(), "Ingelezen: Bakkerij Jansen (12345)  2023");
  EXPECT_TRUE(w->PBexport->isEnabled());
}

TEST_F(StartTest, DroppingFilesReadsTheFirstOnly) {
  // The files are not really read, since the open service is replaced. Only their names and their
  // existence count.
  for (const char* f : {"a.xaf", "b.xaf", "c.adf", "d.txt"}) test::WriteFile(dir_ / f, "x");
  onOpen_ = [this] { WorkingDatabase(database::TableSetKind::Financial, kFinancial); };
  Hoofdscherm* w = Start();

  // Sends the events in the order a desktop does: first the drag entering, then the drop, but only
  // if the window accepted the drag. The result is that acceptance.
  auto drop = [&](const std::vector<std::filesystem::path>& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    const bool accepted = enter.isAccepted();
    if (accepted) {
      QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(w, &dropped);
      // Runs work that the window may have queued for after the drop, before the test looks at
      // opened_.
      QCoreApplication::processEvents();
    }
    return accepted;
  };

  // An extension the program does not read is refused while dragging, so no drop follows.
  EXPECT_FALSE(drop({dir_ / "d.txt"}));
  EXPECT_TRUE(opened_.empty());
  // A missing file is accepted by its extension, but the drop then opens nothing.
  EXPECT_TRUE(drop({dir_ / "gone.xaf"}));
  EXPECT_TRUE(opened_.empty());

  EXPECT_TRUE(drop({dir_ / "a.xaf", dir_ / "b.xaf", dir_ / "c.adf"}));
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], dir_ / "a.xaf");
  EXPECT_FALSE(DF::bOpenAppWithFile);
  EXPECT_EQ(w->LBcurrentFile->text(), "Ingelezen: Bakkerij Jansen (12345)  2023");
}

TEST_F(StartTest, FileNamedAtStartIsReadOnceTheWindowIsUp) {
  test::WriteFile(dir_ / "start.xaf", "x");
  DF::bOpenAppWithFile = true;
  DF::fOpenAppdirect = dir_ / "start.xaf";
  Start();
  // Making the window does not read the file yet. That happens when the event loop first turns,
  // with the window already up.
  EXPECT_TRUE(opened_.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(opened_, std::vector<std::filesystem::path>{dir_ / "start.xaf"});
}

TEST_F(StartTest, ImportOptionAndFilterLabel) {
  // Plays the filter window by setting the conditions it would leave behind. The label shortens
  // each "field IN (...)" to "field(...)" and joins them with " | ".
  services_.mainFilterWindow = [](QWidget*) {
    ADF::sFILTERentity = "companyIdent IN ('A' , 'B')";
    ADF::sFILTERyear = "fiscalYear IN ('2023')";
  };
  Hoofdscherm* w = Start();
  w->RBspecial->setChecked(true);
  EXPECT_TRUE(ADF::bDeleteSpecial);
  w->RBspecial->setChecked(false);
  EXPECT_FALSE(ADF::bDeleteSpecial);

  QTest::mouseClick(w->BevelBfilter, Qt::LeftButton);
  EXPECT_EQ(w->LBfilteractief->text(), "Filter actief: companyIdent('A' , 'B') | fiscalYear('2023')");
}

TEST_F(StartTest, RestoredCopyWithUnknownKindGetsTheKindJustRead) {
  // Plays a restore from the swap window: payroll data becomes the working database and sSHARE
  // names the copy it came from.
  services_.swapWindow = [this](QWidget*) {
    WorkingDatabase(database::TableSetKind::Payroll,
                    "INSERT INTO Generiek VALUES ('Type','S'); INSERT INTO Algemeen (Bljr) VALUES ('2024');"
                    "INSERT INTO Inhoudingsplichtige (Nm) VALUES ('Loon');");
    ADF::sSHARE = std::string("c1");
  };
  Hoofdscherm* w = Start();
  {
    auto c = db::Connection::openEncrypted(DataFolder() / "main.sqlite", kKey);
    // Inserted after the start, which creates the Swap table. The second row has the same kind and
    // must keep it, so an update that is not limited to the restored code would show.
    c.exec("INSERT INTO Swap (Code, Soort) VALUES ('c1','ONB'); INSERT INTO Swap (Code, Soort) VALUES ('c2','ONB');");
  }
  QTest::mouseClick(w->PBswap, Qt::LeftButton);
  EXPECT_EQ(w->LBcurrentFile->text(), "Ingelezen: Loon 2024");
  auto c = db::Connection::openEncrypted(DataFolder() / "main.sqlite", kKey);
  // The kind 'S' of the data just read is stored as "SAL" for the restored copy.
  EXPECT_EQ(c.queryText("SELECT Soort FROM Swap WHERE Code = 'c1'"), "SAL");
  EXPECT_EQ(c.queryText("SELECT Soort FROM Swap WHERE Code = 'c2'"), "ONB");
}

namespace {

// Receives the addresses the program wants to open, so that no browser starts. QDesktopServices
// calls its handler by slot name, which is why this needs Q_OBJECT and a slot named open.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

}  // namespace

TEST_F(StartTest, NewerVersionShowsOneNoticeWithPlainText) {
  // Polls every 5 ms instead of the usual 1000, to keep the test short.
  services_.updatePollMs = 5;
  // Plays the version check: it leaves the text for the notice in a global and reports that the
  // program is not up to date.
  services_.uptodate = [] {
    DF::sUpdate = std::string("Regel 1\r\n<b>Regel 2</b>");
    return false;
  };
  Hoofdscherm* w = Start();
  auto* timer = w->findChild<QTimer*>("TimerUpdate");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Updatebeschikbaar::Current() != nullptr; }, 5000));
  Updatebeschikbaar* n = Updatebeschikbaar::Current();
  // Once the notice is there the timer must stop, or each tick could bring up another one.
  EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(n->windowTitle(), "Nieuwe versie");
  EXPECT_EQ(n->size(), QSize(536, 297));
  // The Windows line end becomes a single newline and the tags stay readable as text, so the
  // notice does not interpret the received text as markup.
  EXPECT_EQ(n->TAupdate->toPlainText(), "Regel 1\n<b>Regel 2</b>");
  EXPECT_EQ(n->Label1->text(), "Een nieuwe versie van de Sorvex is beschikbaar!");
  EXPECT_EQ(n->Label1->geometry(), QRect(13, 8, 503, 19));
  EXPECT_EQ(n->TAupdate->geometry(), QRect(13, 39, 513, 150));
  EXPECT_EQ(n->Button1->geometry(), QRect(175, 201, 203, 32));
  EXPECT_EQ(n->Button1->text(), "Ga naar website");
  EXPECT_EQ(n->Button2->geometry(), QRect(175, 245, 203, 32));
  EXPECT_EQ(n->Button2->text(), "Annuleren");
  // Time enough for about six more polls. The same notice must still be the current one.
  QTest::qWait(30);
  EXPECT_EQ(Updatebeschikbaar::Current(), n);

  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "open");
  DF::SetALGEMEEN("ProductPage", "https://www.example.org/sorvex");
  QTest::mouseClick(n->Button1, Qt::LeftButton);
  // Clicked twice to show that going to the website does not close the notice and works again.
  QTest::mouseClick(n->Button1, Qt::LeftButton);
  // The handler is taken off before `catcher` goes out of scope, as Qt would otherwise call an
  // object that no longer exists.
  QDesktopServices::unsetUrlHandler("https");
  EXPECT_EQ(catcher.urls, (QList<QUrl>{QUrl("https://www.example.org/sorvex"), QUrl("https://www.example.org/sorvex")}));
  EXPECT_EQ(Updatebeschikbaar::Current(), n);

  QTest::mouseClick(n->Button2, Qt::LeftButton);
  // The notice is deleted through the event queue, so the deletion has to be carried out before
  // Current is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Updatebeschikbaar::Current(), nullptr);
  EXPECT_TRUE(w->isVisible());
}

TEST_F(StartTest, NothingNewShowsNothingAndStopsTheTimer) {
  services_.updatePollMs = 5;
  Hoofdscherm* w = Start();
  auto* timer = w->findChild<QTimer*>("TimerUpdate");
  // With an up-to-date program the timer stops as well, here without a notice.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }, 5000));
  EXPECT_EQ(Updatebeschikbaar::Current(), nullptr);
}

#include "hoofdscherm_test.moc"

TEST_F(StartTest, PanelShowsWhatIsLoadedAfterAFailedAndASucceededImport) {
  WorkingDatabase(database::TableSetKind::Financial, kFinancial);
  std::string broken = test::SmallXaf32("Nieuw BV");
  // Misspells the first closing tag with one of the same length, nine characters. The file is then
  // no longer well-formed XML.
  broken.replace(broken.find("</trLine>"), 9, "</trLien>");
  test::WriteFile(dir_ / "broken.xaf", broken);
  test::WriteFile(dir_ / "good.xaf", test::SmallXaf32("Nieuw BV"));
  // The open button reads the chosen file.
  std::filesystem::path chosen;
  jobs::JobEnd outcome = jobs::JobEnd::Nothing;
  // Captures `chosen` by reference, so the same button reads whichever file the test has put
  // there.
  onOpen_ = [&] { outcome = ReadJob(chosen); };
  Hoofdscherm* w = Start();
  // Taken after the start, so that a change made while starting does not count as one made by the
  // failed import.
  const std::string before = test::FileChecksum(DataFolder() / "data.sqlite");

  chosen = dir_ / "broken.xaf";
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  EXPECT_EQ(outcome, jobs::JobEnd::Failed);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  // A failed read must leave the loaded database unchanged to the byte, with the panel still
  // naming the old administration and the export still on.
  EXPECT_EQ(test::FileChecksum(DataFolder() / "data.sqlite"), before);
  EXPECT_EQ(w->LBcurrentSoort->text(), "Financiele auditfile :");
  EXPECT_EQ(w->LBcurrentFile->text(), "Ingelezen: Bakkerij Jansen (12345)  2023");
  EXPECT_TRUE(w->PBexport->isEnabled());

  chosen = dir_ / "good.xaf";
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  EXPECT_EQ(outcome, jobs::JobEnd::Completed);
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  EXPECT_EQ(w->LBcurrentFile->text().toStdString(), "Ingelezen: Nieuw BV (K1)  2024");
  EXPECT_TRUE(w->PBexport->isEnabled());
}

// The main filter in the window, load after load: it stays on the company
// it was set on whatever code a read gives it, the filter window shows that
// choice, and an export holds that company only; once it is no longer
// loaded the panel says the filter was cleared and the trial balance is the
// loaded client's whole.
TEST_F(StartTest, TheMainFilterFollowsItsCompanyLoadAfterLoad) {
  const auto appel = dir_ / "a_appel.xaf", banana = dir_ / "b_banana.xaf", citroen = dir_ / "c_citroen.xaf";
  // Two companies without an identifier get codes in the order of reading, so Banana is SVX002 in
  // the first load and SVX001 in the second. Citroen brings its own code.
  test::WriteFile(appel, CompanyFile("", "Appel BV", "2018", "111.11"));
  test::WriteFile(banana, CompanyFile("", "Banana BV", "2018", "222.22"));
  test::WriteFile(citroen, CompanyFile("C9", "Citroen BV", "2019", "333.33"));
  ReadAndFilterAsTheUser();
  Hoofdscherm* w = Start();

  chosen_ = {appel, banana};
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  ASSERT_EQ(outcome_, jobs::JobEnd::Completed) << ErrorModule::ReportText();
  // Unticking Appel leaves Banana as the filtered company.
  untick_ = "Appel BV";
  QTest::mouseClick(w->BevelBfilter, Qt::LeftButton);
  // Both are ticked because shown_ was filled before the untick.
  EXPECT_EQ(shown_, (std::vector<std::string>{"x SVX001 Appel BV", "x SVX002 Banana BV"}));
  EXPECT_EQ(w->LBfilteractief->text().toStdString(), "Filter actief: companyIdent('SVX002')");
  EXPECT_EQ(ExportedCompanies(), "Banana BV");

  // The other order: Banana now carries SVX001.
  chosen_ = {banana, appel};
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  ASSERT_EQ(outcome_, jobs::JobEnd::Completed) << ErrorModule::ReportText();
  // The filter was set as SVX002 and now reads SVX001, without a visit to the filter window.
  // Keeping the old code would have moved it silently to Appel.
  EXPECT_EQ(w->LBfilteractief->text().toStdString(), "Filter actief: companyIdent('SVX001')");
  // From here on the visits to the filter window only look, as nothing is unticked and OK is not
  // pressed.
  untick_.clear();
  QTest::mouseClick(w->BevelBfilter, Qt::LeftButton);
  EXPECT_EQ(shown_, (std::vector<std::string>{"x SVX001 Banana BV", "- SVX002 Appel BV"}));
  EXPECT_EQ(w->LBfilteractief->text().toStdString(), "Filter actief: companyIdent('SVX001')");
  EXPECT_EQ(ExportedCompanies(), "Banana BV");

  // Another client: the filter is gone, and said to be.
  chosen_ = {citroen};
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  ASSERT_EQ(outcome_, jobs::JobEnd::Completed) << ErrorModule::ReportText();
  EXPECT_EQ(w->LBfilteractief->text().toStdString(),
            "Het filter is gewist: de gefilterde administratie is niet meer geladen.");
  QTest::mouseClick(w->BevelBfilter, Qt::LeftButton);
  EXPECT_EQ(shown_, (std::vector<std::string>{"x C9 Citroen BV"}));
  ADFanalyse analysis;
  analysis.fDatabase = DataFolder() / "data.sqlite";
  // Run directly on the loaded database. A filter left over from Banana would leave Citroen's rows
  // out of the result.
  const Dataset balance = analysis.DSanalyse(1);
  std::vector<std::string> rows;
  // Rows and columns count from 1. The cells of a row are joined by "|", without one in front of
  // the first.
  for (std::int64_t r = 1; r <= balance.rowcount; ++r) {
    std::string row;
    for (std::int64_t c = 1; c <= balance.colcount; ++c) row += (c > 1 ? "|" : "") + balance.GetCell(r, c);
    rows.push_back(row);
  }
  // The last figure is debit minus credit: 333.33 - 0 = 333.33 for Kas and 0 - 333.33 = -333.33
  // for Omzet.
  EXPECT_EQ(rows, (std::vector<std::string>{"1000|Kas|B||1|333.33|0|333.33", "8000|Omzet|P||1|0|333.33|-333.33"}));
  EXPECT_EQ(ExportedCompanies(), "Citroen BV");
  // The filter and its notice are globals, so they are cleared for the tests that follow.
  database::ClearMainFilter();
  ADF::sFILTERnotice = std::string();
}

// A point-of-sale namespace over the content of a financial file: the read
// fails, saying what was expected and what was found, and the loaded data
// stays as it was.
TEST_F(StartTest, AFileWhoseNamespaceAndContentDisagreeLeavesTheLoadedDataAlone) {
  WorkingDatabase(database::TableSetKind::Financial, kFinancial);
  std::string foreign = test::SmallXaf32("Nieuw BV");
  // Changes seven characters of the namespace and nothing else, so the content remains that of a
  // financial file.
  foreign.replace(foreign.find("XAF/3.2"), 7, "XAA/3.2");
  test::WriteFile(dir_ / "kassa.xml", foreign);
  jobs::JobEnd outcome = jobs::JobEnd::Nothing;
  onOpen_ = [&] { outcome = ReadJob(dir_ / "kassa.xml"); };
  Hoofdscherm* w = Start();
  const std::string before = test::FileChecksum(DataFolder() / "data.sqlite");
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  EXPECT_EQ(outcome, jobs::JobEnd::Failed);
  EXPECT_EQ(test::FileChecksum(DataFolder() / "data.sqlite"), before);
  // The report has to name both sides: the kind the namespace announces with the elements it
  // lacks, and the kind to which the elements found belong.
  EXPECT_NE(ErrorModule::ReportText().find(
                "Het bestand is herkend als auditfile afrekensystemen (XAA) (met de namespace "
                "\"http://www.auditfiles.nl/XAA/3.2\"), maar bevat geen <location>, <employees> of <articles> in "
                "<company>; wel <transactions> in <company>, dat hoort bij een financiële auditfile (XAF 3.x of "
                "4.0)."),
            std::string::npos)
      << ErrorModule::ReportText();
  EXPECT_EQ(w->LBcurrentFile->text(), "Ingelezen: Bakkerij Jansen (12345)  2023");
}

// The about window opens centred over the main window, wherever that stands,
// with the version in its band and title; light or dark background.
TEST_F(StartTest, AboutWindowCentresOnTheMainWindowWithTheVersion) {
  Hoofdscherm* w = Start();
  struct Case {
    QPoint mainAt;
    bool dark;
  };
  // Two positions, so that a window placed at a fixed point or in the middle of the screen cannot
  // pass both.
  for (const Case& c : {Case{{100, 80}, false}, Case{{333, 47}, true}}) {
    platform::darkMode = c.dark;
    w->move(c.mainAt);
    const QRect g = w->geometry();
    info::ShowShared();
    info* about = info::Current();
    ASSERT_NE(about, nullptr);
    // Half of the space left over is added to the main window's corner. For a main window of 740
    // by 460 at 100, 80 this gives 82 + 100 = 182 and 55 + 80 = 135.
    EXPECT_EQ(about->pos(), QPoint(static_cast<int>((g.width() - 576) / 2.0 + g.x()),
                                   static_cast<int>((g.height() - 350) / 2.0 + g.y())));
    EXPECT_EQ(about->windowTitle().toStdString(), "Sorvex " + DF::sProgvers);
    EXPECT_EQ(about->Label1->text(), about->windowTitle());
    EXPECT_FALSE(DF::sProgvers.empty());
    EXPECT_EQ(about->palette().color(QPalette::Window), c.dark ? QColor(Qt::black) : QColor(Qt::white));
    about->OKknop->click();
    // The closed window has to be gone before the next case, which would otherwise get the old one
    // with its old colours and position.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(info::Current(), nullptr);
  }
}

// Starting without data, an import whose index build holds the database's
// write lock (as a build over many lines does) leaves the window free at
// once; when the build has ended the panel shows the new data, the exports
// are on and the database is brought up to date, without a word of a
// locked database.
TEST_F(StartTest, ExportsComeOnOnceTheIndexBuildOfAnImportHasEnded) {
  test::WriteFile(dir_ / "good.xaf", test::SmallXaf32("Nieuw BV"));
  // Shared between the hook, which runs during the index build, and the test: `locked` says the
  // lock is held, `release` asks the hook to let go.
  std::atomic<bool> locked{false}, release{false};
  // Takes the database's exclusive lock on a connection of its own and holds it until the test
  // releases it. The wait also ends when the build is cancelled, so it does not depend on the test
  // alone.
  analysis::SetIndexBuildStartHook([&](const database::TaskControl& control) {
    db::Connection writer(DataFolder() / "data.sqlite", db::OpenMode::ReadWrite);
    writer.exec("BEGIN EXCLUSIVE");
    writer.exec("CREATE TABLE build_scratch (x)");
    locked = true;
    while (!release.load() && !control.CancelRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Undoes build_scratch, so the hook leaves no trace in the database.
    writer.exec("ROLLBACK");
  });
  // Unlike the other reads in these tests this one does not wait for the index build. It returns
  // as soon as the lock is held, so that the window's refresh is certain to meet a locked
  // database.
  onOpen_ = [&] {
    ADF::sADFactie = std::string("READ");
    ADF::fADFfile = std::vector<std::filesystem::path>{dir_ / "good.xaf"};
    ADF::bMultipleOpgedeeld = true;
    ADF::fADFdb = DataFolder() / "data.sqlite";
    ErrorModule::ResetERROR();
    job::BeginJob();
    RAVavide engine;
    ASSERT_EQ(jobs::RunJob(engine, [] {}).end, jobs::JobEnd::Completed);
    while (!locked.load()) std::this_thread::yield();
  };
  Hoofdscherm* w = Start();
  ASSERT_FALSE(std::filesystem::exists(DataFolder() / "data.sqlite"));
  EXPECT_FALSE(w->PBexport->isEnabled());
  const int migrationsBefore = migrations_;

  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  // The click has returned while the build is still running, which shows that the window did not
  // wait for it. The migration must not have been tried yet either.
  EXPECT_TRUE(analysis::IndexBuildRunning());
  EXPECT_EQ(migrations_, migrationsBefore);
  release = true;
  // qWaitFor keeps the event loop running, so that the window can hear of the end of the build and
  // refresh itself.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->PBexport->isEnabled(); }, 10000));
  EXPECT_FALSE(analysis::IndexBuildRunning());
  EXPECT_EQ(w->LBcurrentSoort->text(), "Financiele auditfile :");
  EXPECT_EQ(w->LBcurrentFile->text().toStdString(), "Ingelezen: Nieuw BV (K1)  2024");
  for (const char* name : {"RBxaf32", "RBcsv", "RBdatabase"}) EXPECT_TRUE(w->ExportRadio(name)->isEnabled()) << name;
  // One migration for this import, so the refresh put off by the build was made up for once and
  // not repeated.
  EXPECT_EQ(migrations_, migrationsBefore + 1);
  EXPECT_EQ(notifier_->messages, std::vector<std::string>{});
  // The hook refers to local variables of this test, so it must be removed before they go out of
  // scope.
  analysis::SetIndexBuildStartHook({});
}

// Parking and restoring under the main filter, through the window's swap
// button: a copy parked when Banana carried SVX002 and restored after a
// load that gave it SVX001 keeps the filter on Banana, in the panel, the
// filter window and an export; a copy restored over another client's load
// (the filter then cleared) brings no filter back.
TEST_F(StartTest, ARestoredParkedCopyKeepsTheFilterOnItsCompany) {
  const auto appel = dir_ / "a_appel.xaf", banana = dir_ / "b_banana.xaf";
  test::WriteFile(appel, CompanyFile("", "Appel BV", "2018", "111.11"));
  test::WriteFile(banana, CompanyFile("", "Banana BV", "2018", "222.22"));
  ReadAndFilterAsTheUser();
  // The swap window: park under a name, or restore the parked copy.
  bool park = true;
  // Works on the real swap window without showing it. What it does depends on `park`, which the
  // test changes between clicks.
  services_.swapWindow = [&](QWidget* parent) {
    tools::ui::SWAPwindow s(parent);
    if (park) {
      s.TFnaam->setText("Fruit");
      s.PBaddSWAP->click();
      return;
    }
    // Two rows are expected, and the parked copy is the second of them.
    ASSERT_EQ(s.LBswapFiles->rowCount(), 2);
    s.LBswapFiles->selectRow(1);
    s.PBchooseSWAP->click();
  };
  Hoofdscherm* w = Start();

  chosen_ = {appel, banana};
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  ASSERT_EQ(outcome_, jobs::JobEnd::Completed) << ErrorModule::ReportText();
  untick_ = "Appel BV";
  QTest::mouseClick(w->BevelBfilter, Qt::LeftButton);
  // Emptied so that later visits to the filter window record its state without changing the
  // filter.
  untick_.clear();
  EXPECT_EQ(w->LBfilteractief->text().toStdString(), "Filter actief: companyIdent('SVX002')");
  park = true;
  QTest::mouseClick(w->PBswap, Qt::LeftButton);
  // Parking stores a copy and must not disturb the filter on the data that stays loaded.
  EXPECT_EQ(w->LBfilteractief->text().toStdString(), "Filter actief: companyIdent('SVX002')");

  chosen_ = {banana, appel};
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  ASSERT_EQ(outcome_, jobs::JobEnd::Completed) << ErrorModule::ReportText();
  EXPECT_EQ(w->LBfilteractief->text().toStdString(), "Filter actief: companyIdent('SVX001')");

  // From here on the notifier says yes to whatever the restore may ask.
  notifier_->answer = true;
  park = false;
  QTest::mouseClick(w->PBswap, Qt::LeftButton);
  // In the parked copy Banana still carries SVX002, so the filter has to go back from SVX001 to
  // that code.
  EXPECT_EQ(w->LBfilteractief->text().toStdString(), "Filter actief: companyIdent('SVX002')");
  QTest::mouseClick(w->BevelBfilter, Qt::LeftButton);
  EXPECT_EQ(shown_, (std::vector<std::string>{"- SVX001 Appel BV", "x SVX002 Banana BV"}));
  EXPECT_EQ(ExportedCompanies(), "Banana BV");
  // Restored again over itself: nothing moves.
  QTest::mouseClick(w->PBswap, Qt::LeftButton);
  EXPECT_EQ(w->LBfilteractief->text().toStdString(), "Filter actief: companyIdent('SVX002')");
  EXPECT_EQ(ExportedCompanies(), "Banana BV");
  database::ClearMainFilter();
  ADF::sFILTERnotice = std::string();
}

// "Anonimiseren" from the menu of the real window: once it has run, the
// current-file panel no longer shows the client's name it replaced.
TEST_F(StartTest, ThePanelShowsTheAnonymisedNameOnceAnonymisingHasRun) {
  WorkingDatabase(database::TableSetKind::Financial, kFinancial);
  Hoofdscherm* w = Start();
  EXPECT_EQ(w->LBcurrentFile->text().toStdString(), "Ingelezen: Bakkerij Jansen (12345)  2023");
  AnonymiseFromTheMenu(*w);
  // Only the name is replaced; the identifier and the year stay, so the panel still tells which
  // data are loaded.
  EXPECT_EQ(w->LBcurrentFile->text().toStdString(), "Ingelezen: Anoniem (12345)  2023");
}

// The main filter through "Anonimiseren" from the window's menu: the names
// it replaces were part of the filtered administration's identity, yet it
// is still loaded, so the filter stays on it (panel, filter window, export)
// instead of being cleared as if it were gone.
TEST_F(StartTest, AnonymisingKeepsTheMainFilterOnItsAdministration) {
  const auto appel = dir_ / "a_appel.xaf", banana = dir_ / "b_banana.xaf";
  test::WriteFile(appel, CompanyFile("", "Appel BV", "2018", "111.11"));
  test::WriteFile(banana, CompanyFile("", "Banana BV", "2018", "222.22"));
  ReadAndFilterAsTheUser();
  Hoofdscherm* w = Start();
  chosen_ = {appel, banana};
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  untick_ = "Appel BV";
  QTest::mouseClick(w->BevelBfilter, Qt::LeftButton);
  untick_.clear();
  ASSERT_EQ(w->LBfilteractief->text().toStdString(), "Filter actief: companyIdent('SVX002')");
  AnonymiseFromTheMenu(*w);
  EXPECT_EQ(w->LBfilteractief->text().toStdString(), "Filter actief: companyIdent('SVX002')");
  QTest::mouseClick(w->BevelBfilter, Qt::LeftButton);
  // Both companies now have the same name, so only the codes show that the tick stayed on the
  // right one.
  EXPECT_EQ(shown_, (std::vector<std::string>{"- SVX001 Anoniem", "x SVX002 Anoniem"}));
  EXPECT_EQ(w->LBfilteractief->text().toStdString(), "Filter actief: companyIdent('SVX002')");
  // The export holds Banana's amounts only.
  const std::string text = ExportedText();
  // The name can no longer identify the company in the export, so its amount does: 222.22 belongs
  // to Banana and 111.11 to Appel.
  EXPECT_NE(text.find("222.22"), std::string::npos);
  EXPECT_EQ(text.find("111.11"), std::string::npos);
  database::ClearMainFilter();
  ADF::sFILTERnotice = std::string();
}

// The panel after a load of several: how many administrations there are and
// which; after a rename in the filter window (a real double-click on the
// identifier), the new identifier at once.
TEST_F(StartTest, ThePanelListsTheLoadedAdministrationsAndShowsARenameAtOnce) {
  const auto appel = dir_ / "appel.xaf", banana = dir_ / "banana.xaf", citroen = dir_ / "citroen.xaf";
  test::WriteFile(appel, CompanyFile("A1", "Appel BV", "2018", "111.11"));
  test::WriteFile(banana, CompanyFile("B2", "Banana BV", "2018", "222.22"));
  test::WriteFile(citroen, CompanyFile("C3", "Citroen BV", "2019", "333.33"));
  ReadAndFilterAsTheUser();
  // The filter window: Banana's identifier double-clicked and renamed.
  services_.mainFilterWindow = [](QWidget*) {
    // The second argument takes the place of the prompt for a new identifier and answers "BANAAN"
    // at once.
    filters::ui::WindowMultipleFilter f(nullptr, [](const std::string&, const std::string&) { return std::string("BANAAN"); });
    // Shown for real, unlike in the other tests, because the mouse events need cells that have
    // been laid out on a visible window.
    f.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
    int row = 0;
    while (row < f.LBentity->rowCount() && f.LBentity->item(row, 1)->text() != "B2") ++row;
    // Stops here if B2 is not in the list, as item() would give null for the row behind the last
    // one.
    ASSERT_LT(row, f.LBentity->rowCount());
    QTableWidgetItem* cell = f.LBentity->item(row, 1);
    // A click, then the second press the system reports as a double-click.
    const QPoint at = f.LBentity->visualItemRect(cell).center();
    QTest::mouseClick(f.LBentity->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f.LBentity->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(f.LBentity->item(row, 1)->text().toStdString(), "BANAAN");
    f.close();
  };
  Hoofdscherm* w = Start();
  chosen_ = {appel, banana, citroen};
  QTest::mouseClick(w->PBopen, Qt::LeftButton);
  ASSERT_EQ(outcome_, jobs::JobEnd::Completed) << ErrorModule::ReportText();
  EXPECT_EQ(w->LBcurrentFile->text().toStdString(),
            "3 administraties: Appel BV (A1) 2018; Banana BV (B2) 2018; Citroen BV (C3) 2019");
  // The tooltip gives each administration a line of its own; three lines have two line breaks
  // between them.
  EXPECT_EQ(w->LBcurrentFile->toolTip().count('\n'), 2);

  QTest::mouseClick(w->BevelBfilter, Qt::LeftButton);
  // While the index build of the renamed data holds the database, the panel
  // is refreshed as soon as it ends.
  const QString renamed = "3 administraties: Appel BV (A1) 2018; Banana BV (BANAAN) 2018; Citroen BV (C3) 2019";
  analysis::WaitForIndexBuild();
  // The refresh reaches the window through the event loop, so the events are handled by hand
  // between short sleeps. The loop gives up after 200 rounds of 20 ms, about four seconds, and the
  // check below then fails with the text as it stands.
  for (int i = 0; i < 200 && w->LBcurrentFile->text() != renamed; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(w->LBcurrentFile->text(), renamed);
  database::ClearMainFilter();
  ADF::sFILTERnotice = std::string();
}
