#include "app/ui/start_windows.h"

#include <QPalette>
#include <QTimer>

#include "analysis/index_build.h"
#include "app/current_file.h"
#include "app/startup.h"
#include "app/ui/app.h"
#include "app/ui/dialog_notifier.h"
#include "app/ui/dutch_language.h"
#include "app/ui/hoofdscherm.h"
#include "app/ui/main_menu_bar.h"
#include "app/ui/main_menu_hook.h"
#include "core/platform.h"
#include "core/update_check.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "database/migration.h"
#include "filters/ui/main_filter_window.h"
#include "filters/ui/window_status_general.h"
#include "jobs/ui/job_starters_ui.h"
#include "tools/ui/swap_window.h"

namespace sorvex::ui {

namespace {

// Qt has no colour-scheme query here: a dark window background says it.
bool ShowsDarkAppearance() { return QPalette().color(QPalette::Window).lightness() < 128; }

}  // namespace

int StartWindows(int argc, char** argv) {
  // High-resolution scaling is on by default in Qt 6; the windows follow the
  // desktop's palette, light or dark.
  App app(argc, argv);
  InstallDutchLanguage(app);
  SetNotifier(std::make_shared<DialogNotifier>());
  platform::darkMode = ShowsDarkAppearance();

  // The one menu bar; the main window installs it while it is laid out.
  SetMainMenuBar(std::make_shared<QtMainMenuBar>());

  auto& services = Hoofdscherm::DefaultServices();
  services.exeFolder = app::ExecutableFolder();
  services.openADF = [](QWidget* w) { DECLenFUNCTIES::OpenADF(w); };
  services.saveADF = [](QWidget* w) { DECLenFUNCTIES::SaveADF(w); };
  services.uptodate = [] { return DECLenFUNCTIES::Uptodate(); };
  services.migrate = [] {
    const std::string notice =
        app::BringShownDatabaseUpToDate(database::WorkingDatabaseFile(), DeclaratiesADF::sADFmainType.get());
    if (!notice.empty()) Notifier().Message(notice);
  };
  services.mainFilterWindow = [](QWidget* w) { sorvex::filters::ui::WindowMultipleFilter::ShowModal(w); };
  services.swapWindow = [](QWidget* w) { tools::ui::SWAPwindow::ShowModal(w); };

  filters::ui::InstallIndexWaitWindow();

  // The late start-up: the main window, made once; closing it ends the run.
  QTimer::singleShot(0, &app, [&app] {
    QObject::connect(Hoofdscherm::Instance(), &QObject::destroyed, &app, &QCoreApplication::quit);
  });
  const int code = app.exec();
  // Closing stops the build: what it had not finished is made again later.
  analysis::SetIndexWaitDisplay({});
  analysis::StopIndexBuild();
  return code;
}

}  // namespace sorvex::ui
