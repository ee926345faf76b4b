#include "jobs/data_folder_cleanup.h"

#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/db.h"
#include "core/replace_place.h"
#include "core/staged_file.h"
#include "core/working_db_copy.h"
#include "jobs/data_folder_lock.h"
#include "jobs/new_working_database.h"

namespace sorvex::jobs {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kOldContentPrefix = ".sorvex-content-";

// SQLite rolls a hot journal back when a connection that may write first
// reads the database; a read-only one cannot and reports the file unusable.
void RollBackInterruptedChange(const fs::path& data) {
  std::error_code ec;
  fs::path journal = data;
  journal += "-journal";
  if (!fs::is_regular_file(data, ec) || !fs::exists(journal, ec)) return;
  // Only a database gets its journal played back; beside any other file
  // SQLite would drop the journal as invalid.
  {
    std::ifstream in(data, std::ios::binary);
    char head[16] = {};
    if (!in.read(head, sizeof head) || std::string_view(head, sizeof head) != std::string_view("SQLite format 3\0", 16))
      return;
  }
  try {
    db::Connection c(data, db::OpenMode::ReadWrite);
    c.queryInt("SELECT count(*) FROM sqlite_master");
    // A change killed before it wrote a page leaves a journal SQLite does
    // not count as hot and keeps. Once no one else may write (our reserved
    // lock), a journal still there belongs to no live change.
    if (fs::exists(journal, ec)) {
      c.exec("BEGIN IMMEDIATE");
      fs::remove(journal, ec);
      c.exec("ROLLBACK");
    }
  } catch (const std::exception&) {
    // A database that cannot be opened is the panel's to report.
  }
}

}  // namespace

void RemoveLeftoversWhileLocked(const fs::path& dataFolder) {
  const fs::path data = dataFolder / "data.sqlite";
  // A working database kept elsewhere has its journal and the temporary
  // files of its replacement beside it, there.
  const ReplacePlace place = FindReplacePlace(data);
  const fs::path real = place.ok() ? place.real : data;
  RollBackInterruptedChange(real);
  // New working databases: only a job holding the lock writes one.
  NewWorkingDatabase::RemoveLeftovers(data);
  // Copies and exports into the folder name their temporary files after
  // their process: those of processes that no longer run.
  RemoveStaleStagingFiles(data);
  // The spreadsheet content of an ODS export that older versions kept here
  // under a random name (now it lives beside the output under a name of
  // ours): no process writes such a name any more.
  std::error_code listError;
  for (fs::directory_iterator it(dataFolder, listError), end; !listError && it != end; it.increment(listError)) {
    const std::string name = it->path().filename().string();
    std::error_code ec;
    if (name.size() == kOldContentPrefix.size() + 6 && name.starts_with(kOldContentPrefix) &&
        fs::is_regular_file(it->symlink_status(ec)))
      fs::remove(it->path(), ec);
  }
  // The temporary copy of a restore or a database import: both hold the
  // lock while theirs exists.
  for (const fs::path& beside : real == data ? std::vector<fs::path>{data} : std::vector<fs::path>{data, real})
    for (const char* suffix : {".restore", ".import-tmp"}) {
      fs::path file = beside;
      file += suffix;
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
