#pragma once
// The database export: asks where the copy of the working database goes,
// then copies it.
#include <QString>

class QFileDialog;
class QWidget;

namespace DECLenFUNCTIES {

// Shows the save dialog modally and, unless it is cancelled, exports.
void ExportDB(QWidget* parent = nullptr);

// The save dialog of the export: file types, start folder and texts.
void ConfigureExportDialog(QFileDialog& dialog);

}  // namespace DECLenFUNCTIES
