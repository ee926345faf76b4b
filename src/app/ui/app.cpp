/*
 * Gives the application object its version data and turns the platform's file-open events into
 * documents for the main window.
 */
#include "app/ui/app.h"

#include <QFileOpenEvent>

#include "app/app_object.h"
#include "app/ui/hoofdscherm.h"

App::App(int& argc, char** argv) : QApplication(argc, argv) {
  const auto& v = sorvex::app::kVersionData;
  setApplicationName(v.PackageInfo);
  setApplicationDisplayName(v.PackageInfo);
  setApplicationVersion(v.LongVersion);
  setOrganizationName("Varnoko Software");
  setDesktopFileName("sorvex");
}

bool App::event(QEvent* e) {
  if (e->type() == QEvent::FileOpen) {
    Event_OpenDocument(static_cast<QFileOpenEvent*>(e)->file().toStdString());
    return true;
  }
  return QApplication::event(e);
}

void App::Event_OpenDocument(const std::filesystem::path& file) {
  if (file.empty()) return;
  std::error_code ec;
  // Tested before Instance(), which would otherwise make a main window for a file that is gone.
  if (!std::filesystem::is_regular_file(file, ec)) return;
  Hoofdscherm::Instance()->Event_OpenDocument(file);
}

App* TheApp() { return qobject_cast<App*>(QCoreApplication::instance()); }
