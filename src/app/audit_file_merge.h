#pragma once
// Merges the administrations of several audit files read together into the
// one whose general information was stored first: master data and entries
// take its company identifier and fiscal year, master-data rows that would
// then be duplicates go, and the data no longer counts as several files.
// Everything happens in one transaction, behind the task window when one
// is given (progress by table, a cancel rolls everything back).
#include <filesystem>
#include <functional>

#include "core/user_notifier.h"
#include "database/task_control.h"

namespace sorvex::app {

enum class MergeOutcome { NoDatabase, Declined, NothingToMerge, Merged, Failed, Cancelled };

// `refresh` runs after a merge, before the success message. `runTask` shows
// the task window for the code in iTaskprogressBar and returns how it
// ended; without it the merge runs on the calling thread.
MergeOutcome MergeAuditFiles(const std::filesystem::path& data, UserNotifier& user,
                             const std::function<void()>& refresh = {},
                             const std::function<database::TaskEnd()>& runTask = {});

}  // namespace sorvex::app
