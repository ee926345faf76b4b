/*
 * Builds the fixed-size main window and keeps its panel, export choices and menu in step with the
 * working database. Make creates the window and runs Event_Open, which prepares the folder and
 * settings, starts the update poll and does the first refresh. Buttons and dropped files then lead
 * to dialogs supplied through services_, and handlers that may change the data call updateFileOpen
 * afterwards. That refresh does not wait for a database in use: RefreshWhenFree arms a timer that
 * runs it again later. Dialogs and window exchange results through module state such as sSHARE.
 */
#include "app/ui/hoofdscherm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <exception>

#include "analysis/index_build.h"
#include "app/app_object.h"
#include "app/current_file.h"
#include "app/file_types.h"
#include "app/main_window_actions.h"
#include "app/opening_sequence.h"
#include "app/settings_database.h"
#include "app/startup.h"
#include "app/ui/main_menu_hook.h"
#include "app/ui/panel_shapes.h"
#include "app/ui/updatebeschikbaar.h"
#include "core/background_writes.h"
#include "core/module_state.h"
#include "core/platform.h"
#include "core/text.h"
#include "core/ui/pictures.h"
#include "core/user_notifier.h"
#include "jobs/data_folder_lock.h"

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;
namespace app = sorvex::app;

// A QPointer turns null by itself when the window is destroyed. The window deletes itself on
// closing, so a plain pointer would dangle and Instance could not tell that a new window is
// needed.
QPointer<Hoofdscherm> Hoofdscherm::instance_;

namespace {

constexpr const char* kFooterText = "Sorvex is een product van Varnoko Software";

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setGeometry(geometry);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

// Gives one style or the other: with italic true the bold is switched off, so the filter line is
// italic only.
void Bold(QLabel* l, bool italic = false) {
  QFont f = l->font();
  f.setBold(!italic);
  f.setItalic(italic);
  l->setFont(f);
}

void TextColour(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setGeometry(geometry);
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  c->setGeometry(geometry);
  c->setChecked(false);
  return c;
}

bool DefaultConfirmDelete(QWidget* parent, const QString& question) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), question, QMessageBox::NoButton, parent);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QStringLiteral("Annuleren"), QMessageBox::RejectRole);
  // Deleting is never what Enter or Escape does.
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == ok;
}

}  // namespace

// Gives a reference to one shared set that can be filled in before the first Instance call. Make
// takes the services by value, so a later change here does not reach a window that already exists.
HoofdschermServices& Hoofdscherm::DefaultServices() {
  static HoofdschermServices services;
  return services;
}

Hoofdscherm* Hoofdscherm::Instance() {
  if (!instance_) Make(DefaultServices());
  return instance_;
}

Hoofdscherm* Hoofdscherm::Make(HoofdschermServices services) {
  auto* w = new Hoofdscherm(std::move(services));
  // Set before show and Event_Open: a call to Instance from anything they start finds this window
  // instead of making a second one.
  instance_ = w;
  w->show();
  w->Event_Open();
  return w;
}

Hoofdscherm::Hoofdscherm(HoofdschermServices services) : QMainWindow(nullptr), services_(std::move(services)) {
  setObjectName("Hoofdscherm");
  setAttribute(Qt::WA_DeleteOnClose);
  // PBdeleteDB_Action calls confirmDelete without testing it, so it must be filled here. The
  // services that open dialogs may stay empty; their handlers test them first.
  if (!services_.confirmDelete) services_.confirmDelete = DefaultConfirmDelete;
  // Layout goes first, since CreateControls places its controls on the central widget made there.
  Layout();
  CreateControls();
}

Hoofdscherm::~Hoofdscherm() = default;

void Hoofdscherm::Layout() {
  MainMenuBar().Install(*this);
  setWindowTitle("Sorvex");
  // Close and minimise only; the size is fixed.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  auto* content = new QWidget(this);
  content->setObjectName("content");
  content->setFixedSize(kWidth, kHeight);
  setCentralWidget(content);
  // The window takes its size from the fixed content plus the menu bar, and the user cannot resize
  // it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The object names are keys: ExportRadio and updateOnOff look controls up by them among the direct
// children of the central widget, so a renamed or nested control would no longer be found.
// Creation order is also stacking order, so the two rectangles are made before the labels that lie
// on them.
void Hoofdscherm::CreateControls() {
  QWidget* c = centralWidget();
  exportGroup_ = new QButtonGroup(this);
  exportGroup_->setExclusive(true);
  auto radio = [&](const char* name, const char* caption, QRect geometry) {
    auto* r = new QRadioButton(caption, c);
    r->setObjectName(name);
    r->setGeometry(geometry);
    exportGroup_->addButton(r);
    return r;
  };

  PBopen = MakeButton(c, "PBopen", "Open auditfile", {9, 113, 372, 37});
  RBmultiple = MakeCheck(c, "RBmultiple", "Multiple auditfiles samenvoegen", {413, 146, 307, 20});
  RBrelatie = MakeCheck(c, "RBrelatie", "D/C type toevoegen aan relatie (ADF)", {413, 174, 307, 20});
  RectangleBodem = new EdgedRectangle(c);
  RectangleBodem->setObjectName("RectangleBodem");
  RectangleBodem->setGeometry(0, 428, 740, 31);
  LBbodem = MakeLabel(c, "LBbodem", kFooterText, {128, 434, 484, 20});
  LBbodem->setAlignment(Qt::AlignCenter);
  Bold(LBbodem);
  LBimp = MakeLabel(c, "LBimp", "Import opties:", {413, 115, 100, 20});
  Bold(LBimp);
  LBimp1 = MakeLabel(c, "LBimp1", "Export opties:", {413, 253, 100, 20});
  Bold(LBimp1);
  RB1adf = radio("RB1adf", "ADF", {413, 285, 100, 20});
  // The starting choice; Event_Open replaces it when the stored export code leads to a radio
  // button.
  RB1adf->setChecked(true);
  RBxaf2 = radio("RBxaf2", "XAF 2.0", {576, 285, 100, 20});
  RBxaf31 = radio("RBxaf31", "XAF 3.1", {576, 317, 100, 20});
  RBods = radio("RBods", "Excel / ODS", {413, 317, 100, 20});
  PBexport = MakeButton(c, "PBexport", "Exporteren", {9, 166, 372, 37});
  TimerUpdate = new QTimer(this);
  TimerUpdate->setObjectName("TimerUpdate");
  TimerUpdate->setInterval(services_.updatePollMs);
  TimerUpdate->setSingleShot(false);
  RRecHuidigeADF = new RoundRectangle(c);
  RRecHuidigeADF->setObjectName("RRecHuidigeADF");
  RRecHuidigeADF->setGeometry(9, 10, 649, 91);
  LBcurrentFile = MakeLabel(c, "LBcurrentFile", app::kNoAuditfile, {22, 45, 619, 20});
  LBcurrentFile->setAlignment(Qt::AlignCenter);
  Bold(LBcurrentFile);
  LBfilteractief = MakeLabel(c, "LBfilteractief", "", {22, 74, 619, 20});
  LBfilteractief->setAlignment(Qt::AlignCenter);
  LBfilteractief->setFont(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
  Bold(LBfilteractief, true);
  LBcurrentSoort = MakeLabel(c, "LBcurrentSoort", "", {22, 17, 619, 20});
  LBcurrentSoort->setAlignment(Qt::AlignCenter);
  Bold(LBcurrentSoort);
  // Explicit black instead of the theme's text colour, until ApplyDarkColours makes these lines
  // white together with the black panel.
  for (QLabel* l : {LBcurrentFile, LBfilteractief, LBcurrentSoort}) TextColour(l, Qt::black);
  PBdeleteDB = MakeButton(c, "PBdeleteDB", "Verwijder database", {9, 216, 168, 37});
  PBswap = MakeButton(c, "PBswap", "Swap database", {208, 216, 173, 37});
  RBspecial = MakeCheck(c, "RBspecial", "Speciale tekens verwijderen (XML)", {413, 203, 307, 20});
  BevelBfilter = MakeButton(c, "BevelBfilter", "", {670, 25, 57, 56});
  BevelBfilter->setIcon(QIcon(Pictures::iconfinder_filter_1608702()));
  BevelBfilter->setIconSize(QSize(40, 40));
  BevelBfilter->setCheckable(false);
  RBcsv = radio("RBcsv", "CSV", {413, 349, 100, 20});
  RBxaf32 = radio("RBxaf32", "XAF 3.2", {576, 349, 100, 20});
  RBdatabase = radio("RBdatabase", "Database", {413, 381, 100, 20});
  RBxaf40 = radio("RBxaf40", "XAF 4.0", {576, 381, 100, 20});

  const QWidget* order[] = {PBopen,   RBmultiple, RBrelatie,  RB1adf,  RBxaf2,       RBxaf31,
                            RBods,    PBexport,   PBdeleteDB, PBswap,  RBspecial,    BevelBfilter,
                            RBcsv,    RBxaf32,    RBdatabase, RBxaf40};
  // Links each control to its successor: 16 entries give 15 pairs. The test on i + 1 keeps the
  // last step from reading past the array.
  for (size_t i = 0; i + 1 < std::size(order); ++i)
    setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));

  connect(PBopen, &QPushButton::clicked, this, &Hoofdscherm::PBopen_Action);
  connect(PBexport, &QPushButton::clicked, this, &Hoofdscherm::PBexport_Action);
  connect(TimerUpdate, &QTimer::timeout, this, &Hoofdscherm::TimerUpdate_Action);
  connect(PBdeleteDB, &QPushButton::clicked, this, &Hoofdscherm::PBdeleteDB_Action);
  connect(PBswap, &QPushButton::clicked, this, &Hoofdscherm::PBswap_Action);
  connect(RBspecial, &QCheckBox::toggled, this, &Hoofdscherm::RBspecial_Action);
  connect(BevelBfilter, &QPushButton::clicked, this, &Hoofdscherm::BevelBfilter_Action);
}

// Gives null for a name that no export radio has. Event_Open tests for that; DisableExport does
// not, so the names it goes through must all exist here.
QRadioButton* Hoofdscherm::ExportRadio(const std::string& name) const {
  return centralWidget()->findChild<QRadioButton*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
}

std::string Hoofdscherm::SelectedExportRadio() const {
  auto* b = exportGroup_->checkedButton();
  return b ? b->objectName().toStdString() : std::string();
}

// The order matters: PrepareProgram fills the version texts, the data folder and the settings that
// the later steps use. A folder held elsewhere or a main.sqlite that could not be created ends the
// sequence early, before the update poll, the first refresh and file dropping are set up.
void Hoofdscherm::Event_Open() {
  auto& notifier = sorvex::Notifier();
  QApplication::setQuitOnLastWindowClosed(true);
  // Version texts, key, data folder (held by this window from here on),
  // main.sqlite, version walk, settings.
  sorvex::jobs::SetDataFolderHolderName("het Sorvex-venster", true);
  const app::Startup start = app::PrepareProgram(services_.exeFolder, notifier, true);
  setWindowTitle(QString::fromStdString(DF::sProgname + " " + DF::sProgvers));
  // The close is queued for the event loop, so Make and its caller finish with the window before
  // it goes away.
  if (start.heldElsewhere) {
    // Another program owns the working database: this window would show or
    // change data that is not its own.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  // Kept in a member so that the hold lasts as long as the window, and taken over before the test
  // of ok, so the folder stays held even when the settings file could not be created.
  folderHold_ = start.hold;
  if (!start.ok) return;

  for (const auto& mark : app::SettingsCheckMarks(start.settings.csvSplit))
    MainMenuBar().SetChecked(mark.item, mark.checked);
  // A name without a matching radio gives null, and the ADF choice from CreateControls then stays.
  if (auto* r = ExportRadio(app::RadioForExportCode(start.settings.lastExport))) r->setChecked(true);

  // A conversion on the command line ran before any window was made.
  app::LoadReferenceLists(notifier);
  if (sorvex::platform::darkMode.load()) ApplyDarkColours();

  ThreadUpdate.Start(services_.uptodate);
  TimerUpdate->start();

  updateFileOpen();
  // The built-in lists live in main.sqlite, which stays untouched when it
  // could not be opened (the user was told once).
  if (!start.settingsDefaulted) app::SyncBuiltInLists(notifier);
  AcceptFileDrop(AuditfileFTgroup::All());
  ADF::sRGSversie = app::kRGSVersion;

  // A file named on the command line (opened from the file manager) is read
  // once the window is up.
  if (DF::bOpenAppWithFile) {
    const std::filesystem::path file = DF::fOpenAppdirect;
    QTimer::singleShot(0, this, [this, file] { Event_OpenDocument(file); });
  }
}

void Hoofdscherm::ApplyDarkColours() {
  RRecHuidigeADF->FillColor = Qt::black;
  RRecHuidigeADF->update();
  // All three lines of the panel stay readable on the black panel.
  TextColour(LBcurrentFile, Qt::white);
  TextColour(LBcurrentSoort, Qt::white);
  TextColour(LBfilteractief, Qt::white);
  RectangleBodem->FillColor = Qt::black;
  RectangleBodem->update();
  TextColour(LBbodem, QColor(255, 251, 0));
}

void Hoofdscherm::AcceptFileDrop(const std::string&) {
  // The argument is not used: the window accepts the audit-file type.
  acceptDrops_ = true;
  setAcceptDrops(true);
}

void Hoofdscherm::dragEnterEvent(QDragEnterEvent* event) {
  const auto urls = event->mimeData()->urls();
  // Only the first file decides: with two files dragged together, the type of the second is not
  // looked at.
  if (acceptDrops_ && !urls.isEmpty() && urls.front().isLocalFile() &&
      AuditfileFTgroup::Auditfile().Matches(urls.front().toLocalFile().toStdString())) {
    event->acceptProposedAction();
    return;
  }
  event->ignore();
}

void Hoofdscherm::dropEvent(QDropEvent* event) {
  const auto urls = event->mimeData()->urls();
  if (!acceptDrops_ || urls.isEmpty() || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  const std::filesystem::path file = urls.front().toLocalFile().toStdString();
  // Reading runs in its own modal window; let the drag finish first.
  QTimer::singleShot(0, this, [this, file] { Event_DropObject(file); });
}

// HandOverDocument must accept the file before the open dialog is started, since the dialog gets
// only the parent window and no path. When it refuses, neither the dialog nor a refresh follows.
void Hoofdscherm::Event_DropObject(const std::filesystem::path& firstFile) {
  if (!app::HandOverDocument(firstFile)) return;
  if (services_.openADF) services_.openADF(this);
  updateFileOpen();
}

void Hoofdscherm::Event_OpenDocument(const std::filesystem::path& file) { Event_DropObject(file); }

// Reads the database and brings the labels first, then the export controls, up to date. A missing
// database disables exporting, a busy one arms the timer, and an incomplete read leaves the
// controls as they were. It can be called again at any moment from the interface thread, and the
// timer does so.
void Hoofdscherm::updateFileOpen() {
  // PrepareProgram returns before it sets the folder when another program holds it. With an empty
  // folder the path below would become a plain "data.sqlite" in the current directory.
  if (DF::fappDATA.empty()) return;
  // The window never waits for the index build after an import, nor for a
  // task of this window that is changing the database: it shows what it
  // can read now and refreshes in full (bringing the database up to date
  // too) once they have ended. A database in use is never a failure here.
  const bool building = sorvex::analysis::IndexBuildRunning();
  const bool occupied = building || sorvex::jobs::DataFolderJobRunning(DF::fappDATA);
  // Armed before the read, so the full refresh still follows when the read below fails or ends
  // early.
  if (occupied) RefreshWhenFree();
  try {
    const auto read = app::ReadCurrentFile(DF::fappDATA / "data.sqlite", false);
    // An absent line means no new text: the label keeps what it showed.
    if (read.kindLine) LBcurrentSoort->setText(QString::fromStdString(*read.kindLine));
    if (read.fileLine) {
      LBcurrentFile->setText(QString::fromStdString(*read.fileLine));
      // Every administration, also those the line has no room for.
      LBcurrentFile->setToolTip(QString::fromStdString(read.fileList.empty() ? *read.fileLine : read.fileList));
    }
    if (!read.databaseExists) {
      DisableExport();
      return;
    }
    // Covers a database that is locked although no job was seen above. If it is still locked at
    // the next attempt, this branch arms the timer again, which comes down to a new try about
    // every 100 ms.
    if (read.busy) {
      RefreshWhenFree();
      return;
    }
    if (!read.problem.empty())
      sorvex::Notifier().Message("De werkdatabase kon niet (volledig) worden gelezen: " + read.problem + ".");
    if (!read.completed) return;
    // The filter as this load left it (or the word that it was cleared).
    LBfilteractief->setText(QString::fromStdString(app::FilterPanelText()));
    // Migrating changes the database, so it is left out while a build or job is at work; the
    // refresh armed above comes back to it when they have ended.
    if (!occupied && app::MigratesOnRefresh(ADF::sADFmainType.get()) && services_.migrate) services_.migrate();
    updateOnOff();
  } catch (const sorvex::db::Error& e) {
    // A lock can also surface as an exception. It is treated like read.busy, with a later attempt
    // and no message, while other database errors are told to the user.
    if (sorvex::db::IsBusy(e)) {
      RefreshWhenFree();
      return;
    }
    sorvex::Notifier().Message("Het hoofdscherm kon niet worden bijgewerkt: " + sorvex::db::UserCause(e) + ".");
  } catch (const std::exception& e) {
    sorvex::Notifier().Message("Het hoofdscherm kon niet worden bijgewerkt: " + sorvex::db::UserCause(e) + ".");
  }
}

// Uses one timer for the whole life of the window, made at the first need and owned by the window.
// Repeated requests therefore lead to one pending refresh, not to several.
void Hoofdscherm::RefreshWhenFree() {
  if (!buildWatch_) {
    buildWatch_ = new QTimer(this);
    buildWatch_->setInterval(100);
    connect(buildWatch_, &QTimer::timeout, this, [this] {
      if (sorvex::analysis::IndexBuildRunning() || sorvex::jobs::DataFolderJobRunning(DF::fappDATA)) return;
      // Stopped before the refresh, because updateFileOpen may start this same timer again;
      // stopping afterwards would cancel that new wait.
      buildWatch_->stop();
      updateFileOpen();
    });
  }
  // Starting a timer that already runs only begins its 100 ms anew.
  buildWatch_->start();
}

void Hoofdscherm::DisableExport() {
  for (const auto& name : app::ExportRadioNames()) ExportRadio(name)->setEnabled(false);
  PBexport->setEnabled(false);
}

// Sets the controls for the kind of the data now loaded. An unknown kind returns at once, leaving
// the controls and the menu as they are.
void Hoofdscherm::updateOnOff() {
  const auto choices = app::ExportChoicesFor(ADF::sADFmainType.get());
  if (!choices.known) return;
  // The radios form an exclusive group, so checking this one releases a format that the loop below
  // may disable; otherwise a disabled format could remain the chosen one.
  if (choices.selectDatabase) RBdatabase->setChecked(true);
  for (const auto& name : app::KindBoundControls()) {
    // The result is used without a test, so a name in KindBoundControls must be the object name of
    // a direct child.
    auto* w = centralWidget()->findChild<QWidget*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
    w->setEnabled(choices.enableKindBound);
  }
  // With data present the copy of the database is always offered.
  RBdatabase->setEnabled(true);
  PBexport->setEnabled(true);
  MainMenuBar().Refresh();
}

bool Hoofdscherm::bBestaatKOLOMmain(const std::string& table, const std::string& column) {
  return app::bBestaatKOLOMmain(table, column);
}

void Hoofdscherm::PBopen_Action() {
  if (services_.openADF) services_.openADF(this);
  // Runs after a cancelled dialog too; the refresh then just reads the same database again.
  updateFileOpen();
}

void Hoofdscherm::PBexport_Action() {
  if (services_.saveADF) services_.saveADF(this);
}

void Hoofdscherm::TimerUpdate_Action() {
  // Waiting leaves the timer running for the next tick. The other two outcomes are final and reach
  // the stop below, so the notice is shown at most once per started poll.
  switch (app::UpdateWatch::Tick()) {
    case app::UpdateWatch::Poll::Waiting:
      return;
    case app::UpdateWatch::Poll::ShowNotice: {
      auto* notice = Updatebeschikbaar::Instance();
      // The plain text field gets single line feeds: "a\r\nb" is shown from "a\nb".
      notice->TAupdate->setPlainText(QString::fromStdString(DF::sUpdate.get()).replace("\r\n", "\n"));
      notice->show();
      notice->raise();
      break;
    }
    case app::UpdateWatch::Poll::Done:
      break;
  }
  TimerUpdate->stop();
}

void Hoofdscherm::PBdeleteDB_Action() {
  const auto file = DF::fappDATA / "data.sqlite";
  std::error_code ec;
  if (DF::fappDATA.empty() || !std::filesystem::exists(file, ec)) return;
  if (!services_.confirmDelete(this, QString::fromUtf8(app::kConfirmDelete))) return;
  const auto result = app::DeleteWorkingDatabase(file);
  // A failure is told, and the refresh below runs either way, so the panel follows what is really
  // on disk.
  if (result.outcome == app::DeleteResult::Outcome::Failed) sorvex::Notifier().Message(result.message);
  updateFileOpen();
}

void Hoofdscherm::PBswap_Action() {
  // The slot is shared with other dialogs. Emptied first, a code found afterwards can only have
  // been put there since this click, and closing the swap window without a choice records nothing.
  ADF::sSHARE = std::string();
  if (services_.swapWindow) services_.swapWindow(this);
  // Refreshed before the kind is recorded, so RecordRestoredKind gets the value sADFmainType has
  // after the swapped database was read.
  updateFileOpen();
  const std::string code = ADF::sSHARE.get();
  if (!code.empty()) app::RecordRestoredKind(code, ADF::sADFmainType.get());
}

void Hoofdscherm::RBspecial_Action() { ADF::bDeleteSpecial = RBspecial->isChecked(); }

void Hoofdscherm::BevelBfilter_Action() {
  if (services_.mainFilterWindow) services_.mainFilterWindow(this);
  // A company renamed in the filter window shows at once, with the filter.
  updateFileOpen();
  // Set here again because updateFileOpen can return before its own filter line, for instance when
  // there is no database or it is busy.
  LBfilteractief->setText(QString::fromStdString(app::FilterPanelText()));
}
