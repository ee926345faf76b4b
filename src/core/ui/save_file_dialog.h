#pragma once
// The program's save dialog: "Opslaan als" on its button, and the chosen
// type's extension added to a name typed without it, so that a file is
// written under the name its open dialog will list.
#include <QString>

class QFileDialog;
class QWidget;

namespace sorvex::ui {

// The extensions of a name filter such as "XLSX/Excel (*.xlsx)", as written
// there and without the dot; empty for "*" or "*.*".
QStringList FilterExtensions(const QString& filter);

// file with the filter's first extension added when its name ends in none
// of the filter's extensions (compared without regard to case).
QString WithFilterExtension(const QString& file, const QString& filter);

// Dutch captions, the Qt dialog (not the desktop's), and the default suffix
// following the chosen filter.
void ConfigureSaveDialog(QFileDialog& dialog);

// The file of an accepted save dialog with the chosen filter's extension.
QString ChosenSaveFile(const QFileDialog& dialog);

// Asks for a file to save; "" when cancelled. start is the folder and
// suggested name, filters are joined by ";;".
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& start, const QString& filters);

}  // namespace sorvex::ui
