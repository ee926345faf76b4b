#include "app/ui/start_windows.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include "app/startup.h"
#include "app/ui/dialog_notifier.h"
#include "core/module_state.h"
#include "jobs/ui/job_starters_ui.h"

namespace sorvex::ui {

int StartWindows(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Sorvex");
  QApplication::setApplicationVersion("2.15");
  SetNotifier(std::make_shared<DialogNotifier>());
  QMainWindow window;
  window.setWindowTitle("Sorvex");
  window.resize(900, 600);
  window.show();
  const bool prepared = app::PrepareProgram(app::ExecutableFolder(), Notifier()).ok;
  // A file handed to the program at start is read as soon as the window is up.
  if (prepared && DECLenFUNCTIES::bOpenAppWithFile)
    QTimer::singleShot(0, &window, [&window] { DECLenFUNCTIES::OpenADF(&window); });
  return app.exec();
}

}  // namespace sorvex::ui
