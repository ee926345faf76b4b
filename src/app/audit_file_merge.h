#pragma once
// Merges the administrations of several audit files read together into the
// one whose general information was stored first: master data and entries
// take its company identifier and fiscal year, master-data rows that would
// then be duplicates go, and the data no longer counts as several files.
// Everything happens in one transaction.
#include <filesystem>
#include <functional>

#include "core/user_notifier.h"

namespace sorvex::app {

enum class MergeOutcome { NoDatabase, Declined, NothingToMerge, Merged, Failed };

// `refresh` runs after a merge, before the success message.
MergeOutcome MergeAuditFiles(const std::filesystem::path& data, UserNotifier& user,
                             const std::function<void()>& refresh = {});

}  // namespace sorvex::app
