/*
 * Switches the error window and Qt's own texts to Dutch, taking the catalogue from the folder Qt
 * reports or else from a fixed system path.
 */
#include "app/ui/dutch_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include "core/error_report.h"

namespace sorvex::ui {

QString QtTranslationsFolder() {
  const QString built = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (QDir(built).exists(QStringLiteral("qtbase_nl.qm"))) return built;
  return QStringLiteral("/usr/share/qt6/translations");
}

QTranslator* InstallDutchLanguage(QCoreApplication& app) {
  // Set before the catalogue is tried, so the error window is Dutch even when loading fails.
  ErrorModule::sERRORLanguage.set("NL");
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_nl"), QtTranslationsFolder())) {
    delete translator;
    return nullptr;
  }
  QCoreApplication::installTranslator(translator);
  return translator;
}

}  // namespace sorvex::ui
