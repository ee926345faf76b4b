#include "jobs/data_folder_cleanup.h"

#include <system_error>

#include "core/staged_file.h"
#include "core/working_db_copy.h"
#include "jobs/data_folder_lock.h"
#include "jobs/new_working_database.h"

namespace sorvex::jobs {

namespace fs = std::filesystem;

void RemoveLeftoversWhileLocked(const fs::path& dataFolder) {
  const fs::path data = dataFolder / "data.sqlite";
  // New working databases: only a job holding the lock writes one.
  NewWorkingDatabase::RemoveLeftovers(data);
  // Copies and exports into the folder name their temporary files after
  // their process: those of processes that no longer run.
  RemoveStaleStagingFiles(data);
  // The temporary copy of a restore or a database import: both hold the
  // lock while theirs exists.
  for (const char* name : {"data.sqlite.restore", "data.sqlite.import-tmp"}) {
    const fs::path file = dataFolder / name;
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(file, ec))) RemoveDatabaseFiles(file);
  }
}

bool RemoveLeftoversOfKilledRuns(const fs::path& dataFolder) {
  std::error_code ec;
  if (dataFolder.empty() || !fs::is_directory(dataFolder, ec)) return false;
  const DataFolderLock lock(dataFolder);
  if (!lock.held()) return false;
  RemoveLeftoversWhileLocked(dataFolder);
  return true;
}

}  // namespace sorvex::jobs
