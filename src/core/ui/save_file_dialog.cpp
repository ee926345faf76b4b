/*
 * Runs a Qt save dialog and makes sure the returned name carries an extension of the chosen
 * filter. AskSaveFileName sets the filters first, because ConfigureSaveDialog reads the selected
 * one for its default suffix; ChosenSaveFile then checks the accepted name once more through
 * WithFilterExtension. Both paths take their extensions from FilterExtensions, where the first one
 * listed is the one that gets added.
 */
#include "core/ui/save_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace sorvex::ui {

QStringList FilterExtensions(const QString& filter) {
  QStringList out;
  // The filter "Excel (*.xlsx *.xls)" gives xlsx and xls; "*.*" gives nothing, since the star
  // after the dot is outside the character class.
  static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
  for (auto it = pattern.globalMatch(filter); it.hasNext();) out << it.next().captured(1);
  return out;
}

QString WithFilterExtension(const QString& file, const QString& filter) {
  const QStringList extensions = FilterExtensions(filter);
  if (file.isEmpty() || extensions.isEmpty()) return file;
  const QString name = QFileInfo(file).fileName();
  // The size test wants something before the dot: ".ods" has 4 characters, not more than 3 + 1, so
  // it becomes ".ods.ods".
  for (const QString& e : extensions)
    if (name.endsWith("." + e, Qt::CaseInsensitive) && name.size() > e.size() + 1) return file;
  return file + "." + extensions.front();
}

void ConfigureSaveDialog(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Opslaan als"));
  dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Annuleren"));
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Zoeken in:"));
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Bestandsnaam:"));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Bestandstype:"));
  // The dialog's own suffix lets it ask before replacing "naam.ods" too.
  auto follow = [&dialog](const QString& filter) {
    const QStringList extensions = FilterExtensions(filter);
    dialog.setDefaultSuffix(extensions.isEmpty() ? QString() : extensions.front());
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
  // The signal reports later changes only, so the filter selected now is applied by hand.
  follow(dialog.selectedNameFilter());
}

QString ChosenSaveFile(const QFileDialog& dialog) {
  if (dialog.selectedFiles().isEmpty()) return {};
  return WithFilterExtension(dialog.selectedFiles().front(), dialog.selectedNameFilter());
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& start, const QString& filters) {
  QFileDialog dialog(parent, title);
  dialog.setNameFilters(filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
  ConfigureSaveDialog(dialog);
  const QFileInfo info(start);
  if (!start.isEmpty()) {
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  return ChosenSaveFile(dialog);
}

}  // namespace sorvex::ui
