#include "app/ui/start_windows.h"

#include <QApplication>
#include <QMainWindow>

namespace sorvex::ui {

int StartWindows(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Sorvex");
  QApplication::setApplicationVersion("2.15");
  QMainWindow window;
  window.setWindowTitle("Sorvex");
  window.resize(900, 600);
  window.show();
  return app.exec();
}

}  // namespace sorvex::ui
