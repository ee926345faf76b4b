#pragma once
// The windows of a manual import run put together: the wizard, the task
// window and the mapping window, shown modally over the main window.
#include <QIcon>
#include <string>

#include "core/trial_balance_key.h"

class QWidget;

namespace sorvex::manualimport::ui {

// True when a new working database is in place.
bool RunManualImport(QWidget* parent, const QIcon& left = {}, const QIcon& right = {});

// The trial-balance editor's import of one file over the key's trial balance.
void RunTrialBalanceImport(QWidget* parent, const std::string& file, const TrialBalanceKey& key);

}  // namespace sorvex::manualimport::ui
