#include "core/working_db_copy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/background_writes.h"
#include "core/db.h"
#include "core/file_error_text.h"
#include "core/module_state.h"
#include "core/output_target.h"
#include "core/settings_store.h"
#include "core/staged_file.h"
#include "core/user_notifier.h"

namespace sorvex {

namespace {

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

std::string Snapshot(const std::filesystem::path& source, const std::filesystem::path& target) {
  db::WaitForBackgroundWrites(source);
  db::Connection from(source, db::OpenMode::ReadOnly);
  db::Connection to(target, db::OpenMode::ReadWriteCreate);
  sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  if (!backup) return db::UserCause(db::Error(sqlite3_errcode(to.handle()), to.errorMessage()));
  // All pages in one step under one read lock: one state of the source. A
  // lock held elsewhere is waited for a while, then the copy fails.
  int rc = SQLITE_OK;
  for (int tries = 0; tries < 100; ++tries) {
    rc = sqlite3_backup_step(backup, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    sqlite3_sleep(50);
  }
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return db::UserCause(db::Error(rc, sqlite3_errstr(rc)));
  const auto check = to.queryText("PRAGMA integrity_check");
  if (check != "ok") return "de kopie is bij de controle niet in orde bevonden";
  to.close();
  from.close();
  if (const int e = SyncToDisk(target); e != 0) return FileErrorText(e);
  return {};
}

}  // namespace

void RemoveDatabaseFiles(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    auto p = file;
    p += side;
    std::filesystem::remove(p, ignored);
  }
}

int SyncToDisk(const std::filesystem::path& path, int openFlags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | openFlags);
  if (fd < 0) return errno;
  const int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}

std::string SnapshotDatabase(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::string problem;
  try {
    problem = Snapshot(source, target);
  } catch (const db::Error& e) {
    problem = db::UserCause(e);
  }
  if (!problem.empty()) RemoveDatabaseFiles(target);
  return problem;
}

DbCopyResult CopyWorkingDatabase(const std::filesystem::path& source, const std::filesystem::path& destination) {
  using Outcome = DbCopyResult::Outcome;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(source, ec)) return {Outcome::NoSource, {}};
  if (sameFile(source, destination))
    return {Outcome::SameFile,
            "De werkdatabase kan niet over zichzelf heen gekopieerd worden. Kies een andere bestandsnaam."};

  // A folder, device or pipe under that name is refused, not replaced, and
  // the message says what is there.
  if (std::string problem = OutputTargetProblem(destination, {source}); !problem.empty()) {
    std::error_code statusError;
    if (std::filesystem::exists(std::filesystem::symlink_status(destination, statusError)))
      return {Outcome::CannotReplace, std::move(problem)};
    return {Outcome::CopyFailed, "Het kopiëren van de database is mislukt: " + problem};
  }

  RemoveStaleStagingFiles(destination);
  const auto temp = StagingPathFor(destination);
  if (const std::string problem = SnapshotDatabase(source, temp); !problem.empty())
    return {Outcome::CopyFailed, "Het kopiëren van de database is mislukt: " + problem + "."};
  std::filesystem::rename(temp, destination, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return {Outcome::CannotReplace,
            "Kan het bestand niet overschrijven. Is deze wellicht geopend in een ander programma?"};
  }
  return {Outcome::Copied, {}};
}

}  // namespace sorvex

namespace DECLenFUNCTIES {

sorvex::DbCopyResult ExportDBTo(const std::filesystem::path& destination) {
  using Outcome = sorvex::DbCopyResult::Outcome;
  const auto source = fappDATA / "data.sqlite";
  DeclaratiesADF::fADFdb = source;
  auto result = sorvex::CopyWorkingDatabase(source, destination);
  if (!result.message.empty()) sorvex::Notifier().Message(result.message);
  // Remembered only once the copy is really there.
  if (result.outcome == Outcome::Copied) SetALGEMEEN("SaveFolder", destination.parent_path().string());
  return result;
}

}  // namespace DECLenFUNCTIES
