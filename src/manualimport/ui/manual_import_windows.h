#pragma once
// The windows of a manual import run put together: the wizard, the task
// window and the mapping window, shown modally over the main window.
#include <QIcon>

class QWidget;

namespace sorvex::manualimport::ui {

// True when a new working database is in place.
bool RunManualImport(QWidget* parent, const QIcon& left = {}, const QIcon& right = {});

}  // namespace sorvex::manualimport::ui
