#pragma once
// The program speaks Dutch: Qt's own dialogs and buttons too, and the error
// report window labels itself in Dutch.
#include <QString>

class QCoreApplication;
class QTranslator;

namespace sorvex::ui {

// Qt's Dutch catalogue folder: the one Qt was built with, else Debian's.
QString QtTranslationsFolder();

// Installs Qt's Dutch translation (qtbase_nl) on the application and makes
// Dutch the error window's language. Returns the installed translator (owned
// by app), or null when the catalogue is missing: the standard dialogs then
// stay English but nothing else changes.
QTranslator* InstallDutchLanguage(QCoreApplication& app);

}  // namespace sorvex::ui
