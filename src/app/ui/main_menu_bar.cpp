/*
 * Turns the table of menu rows into a Qt menu bar and passes each chosen item to the command
 * handlers. The constructor first completes the services the caller left empty and then registers
 * the handlers with them. Install creates the menus and records every row's action in a list,
 * which the lookups, check marks and enabling all work from. A click travels from the action to
 * Dispatch, which finds the command by the action's object name and optional index. Enabling is
 * recalculated from the current main type after installing and whenever a top-level menu opens.
 */
#include "app/ui/main_menu_bar.h"

#include "editors/ui/window_acctp.h"
#include "editors/ui/window_journal.h"
#include "editors/ui/window_koba_editor.h"
#include "export/ui/window_automatiseren.h"
#include "tools/privacy/ui/window_anoniem.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <exception>
#include <map>

#include "analysis/ui/choice_dialogs.h"
#include "analysis/ui/window_risk_score.h"
#include "app/main_menu_table.h"
#include "app/ui/hoofdscherm.h"
#include "app/ui/info_window.h"
#include "app/ui/window_select_grootboek.h"
#include "core/background_writes.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "core/ui/export_db.h"
#include "core/ui/pictures.h"
#include "core/ui/text_input_window.h"
#include "core/user_folders.h"
#include "core/user_notifier.h"
#include "editors/ui/window_eigen_mapping.h"
#include "editors/ui/window_rgs_add.h"
#include "editors/ui/window_zoektermen.h"
#include "filters/ui/filter_dialog.h"
#include "filters/ui/window_status_general.h"
#include "jobs/job_starters.h"
#include "jobs/ui/job_starters_ui.h"
#include "manualimport/ui/manual_import_windows.h"
#include "viewer/ui/adf_window_info.h"
#include "viewer/ui/window_country_update.h"

namespace app = sorvex::app;

namespace {

// Dynamic property that carries a row's index from Install to Dispatch.
constexpr const char* kIndexProperty = "menuIndex";

// The length is passed along because a string_view need not end in a null character.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A modal dialog goes first, so that a new dialog opens above it and not behind it. The result is
// null when the program has no active window.
QWidget* ActiveWindow() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

std::string AskText(const std::string& prompt, const std::string& start) {
  return sorvex::ui::AskTextInput(prompt, start);
}

// The open dialog of the database import; remembers the chosen folder.
std::string ChooseDatabaseCopy() {
  // The start folder is the remembered one if it still exists, else the documents folder, else the
  // home folder.
  QString start = QString::fromStdString(DECLenFUNCTIES::sGetALGEMEEN("OpenFolder"));
  if (start.isEmpty() || !QDir(start).exists()) {
    auto docs = sorvex::platform::DocumentsFolder();
    start = docs ? QString::fromStdString(docs->string()) : QDir::homePath();
  }
  const QString file = QFileDialog::getOpenFileName(ActiveWindow(), QStringLiteral("Selecteer een Sorvex database"),
                                                    start, QStringLiteral("Sorvex database (*.ADB *.adb)"));
  // Cancelling gives an empty string and leaves the remembered folder as it was.
  if (file.isEmpty()) return {};
  // Stored as soon as a file is chosen, so the folder is remembered whatever the import then does
  // with the file.
  DECLenFUNCTIES::SetALGEMEEN("OpenFolder", QDir::toNativeSeparators(QFileInfo(file).absolutePath()).toStdString());
  return QDir::toNativeSeparators(file).toStdString();
}

}  // namespace

// Gives the command handlers access to check marks by item name. Each call looks the action up
// again, so it keeps working after another Install; an unknown name reads as unchecked and setting
// it does nothing.
class QtMainMenuBar::MarkAccess : public app::MenuMarks {
 public:
  explicit MarkAccess(QtMainMenuBar& bar) : bar_(bar) {}
  bool Checked(std::string_view item) const override {
    QAction* a = bar_.Item(item);
    return a && a->isChecked();
  }
  void SetChecked(std::string_view item, bool checked) override {
    if (QAction* a = bar_.Item(item)) a->setChecked(checked);
  }

 private:
  QtMainMenuBar& bar_;
};

QtMainMenuBar::QtMainMenuBar(app::MenuServices services)
    : guard_(std::make_unique<QObject>()), marks_(std::make_unique<MarkAccess>(*this)) {
  if (!services.marks) services.marks = marks_.get();
  if (!services.askText) services.askText = AskText;
  // Only asks the event loop to stop; the running handler still finishes first.
  if (!services.endProgram) services.endProgram = [] { QCoreApplication::exit(0); };
  if (!services.askSubledgerKind) services.askSubledgerKind = sorvex::ui::AskSubledgerKind;
  if (!services.askMappingLevel) services.askMappingLevel = sorvex::ui::AskMappingLevel;
  if (!services.askOpeningPeriod) services.askOpeningPeriod = sorvex::ui::AskOpeningPeriod;
  if (!services.askTwoOption) services.askTwoOption = sorvex::ui::AskTwoOption;
  if (!services.askPeriodKind) services.askPeriodKind = sorvex::ui::AskPeriodKind;
  if (!services.exportDatabase) services.exportDatabase = [] { DECLenFUNCTIES::ExportDB(ActiveWindow()); };
  if (!services.chooseDatabaseCopy) services.chooseDatabaseCopy = ChooseDatabaseCopy;
  if (!services.refreshMainWindow)
    services.refreshMainWindow = [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = dynamic_cast<Hoofdscherm*>(w)) main->updateFileOpen();
    };
  // The main window is looked up when the job starts, not now, so one opened after this
  // constructor is found as well.
  if (!services.runExportJob)
    services.runExportJob = [](const std::string& code) {
      sorvex::jobs::ui::WindowStarterUi ui(Hoofdscherm::Current());
      sorvex::jobs::StartExportJob(ui, code);
    };
  if (!services.runTask) services.runTask = [] { return sorvex::filters::ui::RunTaskWindow(ActiveWindow()).end; };
  if (!services.chooseSaveFile)
    services.chooseSaveFile = [](const sorvex::jobs::FileDialogSpec& request) {
      sorvex::jobs::ui::WindowStarterUi ui(Hoofdscherm::Current());
      return ui.SaveFile(request);
    };
  if (!services.showAccountPicker) services.showAccountPicker = [] { WindowSelectgrootboek::ShowModal(); };
  if (!services.showAbout) services.showAbout = [] { info::ShowShared(); };
  // The main window is preferred as owner; the active window serves only when there is no main
  // window.
  if (!services.showSmartFilter)
    services.showSmartFilter = [] {
      QWidget* owner = ActiveWindow();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<Hoofdscherm*>(w)) owner = w;
      sorvex::filters::ui::Filter::ShowModal(owner);
    };
  // The windows of other parts, one line each.
  services.windows.try_emplace("WindowACCTP", [] { sorvex::ui::WindowACCTP::ShowModal(); });
  // try_emplace leaves an existing entry alone, so a window the caller registered under the same
  // name wins.
  services.windows.try_emplace("WindowAutomatiseren", [] { sorvex::ui::WindowAutomatiseren::ShowModal(); });
  services.windows.try_emplace("WindowJOURNAL", [] { sorvex::ui::WindowJOURNAL::ShowModal(); });
  services.windows.try_emplace("WindowANONIEM", [] { sorvex::tools::ui::WindowANONIEM::ShowModal(ActiveWindow()); });
  services.windows.try_emplace("WindowKOBAeditor", [] { sorvex::ui::WindowKOBAeditor::ShowModal(); });
  services.windows.try_emplace("ImportLOOP", [] {
    sorvex::manualimport::ui::RunManualImport(ActiveWindow(), QIcon(Pictures::arrowleftcirclefill()),
                                              QIcon(Pictures::arrowrightcirclefill()));
  });
  services.windows.try_emplace("WindowRGSadd", [] { sorvex::editors::ui::WindowRGSadd::ShowModal(); });
  services.windows.try_emplace("WindowZoektermen", [] { sorvex::editors::ui::WindowZoektermen::ShowModal(); });
  services.windows.try_emplace("WindowSETUPeigenMapping",
                               [] { sorvex::editors::ui::WindowSETUPeigenMapping::ShowModal(); });
  // This hook and the risk score one below belong to their window classes, not to this bar. They
  // are set only while empty, and they capture nothing, so they stay valid after the bar is gone.
  if (!sorvex::ui::WindowKOBAeditor::TrialBalanceImporter())
    sorvex::ui::WindowKOBAeditor::TrialBalanceImporter() = [](const std::filesystem::path& file,
                                                              const sorvex::TrialBalanceKey& key) {
      sorvex::manualimport::ui::RunTrialBalanceImport(ActiveWindow(), file.string(), key);
    };
  if (!sorvex::analysis::ui::WindowRiskScore::TaskWindowRunner())
    sorvex::analysis::ui::WindowRiskScore::TaskWindowRunner() = [](QWidget* parent) {
      sorvex::filters::ui::RunTaskWindow(parent);
    };
  services.windows.try_emplace("WindowRiskScore",
                               [] { sorvex::analysis::ui::WindowRiskScore::ShowModal(ActiveWindow()); });
  services.windows.try_emplace("ADFWindowINFO", [] { sorvex::viewer::ui::ADFWindowINFO::ShowModal(ActiveWindow()); });
  services.windows.try_emplace("WindowCountryUpdate",
                               [] { sorvex::viewer::ui::WindowCountryUpdate::ShowModal(ActiveWindow()); });
  // Must come last, when every default is in place.
  app::AddMenuHandlers(commands_, services);
}

QtMainMenuBar::~QtMainMenuBar() = default;

app::MenuMarks& QtMainMenuBar::Marks() { return *marks_; }

void QtMainMenuBar::Install(QMainWindow& window) {
  auto* bar = new QMenuBar(&window);
  bar->setObjectName("MainMenuBar");
  // Actions of an earlier bar must leave the list, since setMenuBar deletes the bar it replaces.
  entries_.clear();
  // The keys are views into the table's own names, so no strings are copied.
  std::map<std::string_view, QMenu*> menus;
  for (const auto& row : app::MainMenuItems()) {
    const auto kind = app::KindOf(row);
    QAction* action = nullptr;
    // A menu's row must precede the rows that name it as parent, otherwise at() throws. Only menus
    // may lack a parent; separators and commands are added to theirs directly.
    QMenu* parent = row.parent.empty() ? nullptr : menus.at(row.parent);
    // Only top-level menus trigger a refresh on opening: a submenu is reached through one of them,
    // and Refresh covers all entries anyway.
    if (kind == app::MenuItemKind::TopMenu || kind == app::MenuItemKind::Submenu) {
      auto* menu = new QMenu(Q(row.caption), parent ? static_cast<QWidget*>(parent) : bar);
      menu->setObjectName(Q(row.name));
      if (parent)
        parent->addMenu(menu);
      else
        bar->addMenu(menu);
      // The enabling follows the kind whenever a menu opens.
      if (!parent) QObject::connect(menu, &QMenu::aboutToShow, guard_.get(), [this] { Refresh(); });
      menus[row.name] = menu;
      // The menu's own action goes into the list, so whole menus can be found and disabled like
      // single items.
      action = menu->menuAction();
    } else if (kind == app::MenuItemKind::Separator) {
      action = parent->addSeparator();
    } else {
      action = parent->addAction(Q(row.caption));
      // Keeps macOS from moving items to the application menu because of their text.
      action->setMenuRole(QAction::NoRole);
      action->setCheckable(app::CarriesCheckMark(row.name));
      QObject::connect(action, &QAction::triggered, guard_.get(), [this, action] {
        // Qt flips a checkable item before it reports the choice; the
        // command decides the mark itself, from the state the user saw.
        if (action->isCheckable()) {
          // Example: clicking an unmarked item makes Qt mark it; this step unmarks it again, so
          // the command reads false and can set true itself. Signals are blocked so that the
          // correction sends no toggled signal, and the earlier blocking state is put back
          // afterwards.
          const bool blocked = action->blockSignals(true);
          action->setChecked(!action->isChecked());
          action->blockSignals(blocked);
        }
        Dispatch(action);
      });
    }
    // Dispatch runs the command under this name, so it must equal the name the handler was
    // registered with.
    action->setObjectName(Q(row.name));
    if (app::HasIndex(row)) action->setProperty(kIndexProperty, QVariant::fromValue<qlonglong>(row.index));
    entries_.push_back({std::string(row.name), row.index, action});
  }
  window.setMenuBar(bar);
  bar_ = bar;
  Refresh();
}

// Rows may share a name and differ by index; without an index the first match in table order is
// returned. Null when nothing matches.
QAction* QtMainMenuBar::Item(std::string_view name, std::optional<std::int64_t> index) const {
  for (const auto& e : entries_)
    if (e.name == name && (!index || e.index == *index)) return e.action;
  return nullptr;
}

void QtMainMenuBar::SetChecked(const std::string& item, bool checked) { marks_->SetChecked(item, checked); }

void QtMainMenuBar::Refresh() {
  // Everything is enabled first, because the rules that follow touch only the items they name; an
  // item switched off for the previous type would otherwise stay off.
  for (const auto& e : entries_)
    if (e.action) e.action->setEnabled(true);
  for (const auto& s : app::EnablingFor(DeclaratiesADF::sADFmainType.get()))
    if (QAction* a = Item(s.item)) a->setEnabled(s.enabled);
}

// Items without an index property run with 0. Exceptions are caught here and shown as a message,
// because they must not escape through Qt's signal delivery.
void QtMainMenuBar::Dispatch(QAction* item) {
  const QVariant index = item->property(kIndexProperty);
  try {
    commands_.Run(item->objectName().toStdString(), index.isValid() ? index.toLongLong() : 0);
  } catch (const std::exception& e) {
    sorvex::Notifier().Message(std::string("De opdracht kon niet worden uitgevoerd: ") + sorvex::db::UserCause(e));
  }
}
