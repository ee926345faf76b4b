/*
 * Takes a page-for-page copy of a live SQLite database under a temporary name and renames it into
 * place once it is complete, so a copy that fails midway leaves the destination as it was.
 * CopyWorkingDatabase refuses unsuitable destinations and hands a staging path to
 * SnapshotDatabase, which runs backup, integrity check and flush in that order. The inner steps
 * return a Dutch cause, empty for success, and kCopyCancelled is the value that tells a cancel
 * from a failure. The optional CopyControl passes through them: they write its progress and poll
 * its cancel.
 */
#include "core/working_db_copy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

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

// equivalent() matches two names of one existing file, links included. When it finds no match or
// fails, as with a destination not yet there, the resolved paths are compared.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

// Pages per backup step: a few megabytes, so a cancel or a repaint of the
// window never waits long.
constexpr int kPagesPerStep = 1024;
// Pages the integrity check walks between two looks at the cancel.
constexpr int kPagesPerCheckPoll = 256;

// The permille is cleared before the stage changes, so a reader that loads the stage first never
// pairs a new stage with the old one's progress.
void SetStage(CopyControl* control, CopyControl::Stage stage) {
  if (!control) return;
  control->permille.store(0);
  control->stage.store(stage);
}

bool Cancelled(const CopyControl* control) { return control && control->CancelRequested(); }

struct CheckProgress {
  CopyControl* control;
  std::int64_t pages;
  std::int64_t walked = 0;
};

// Called by SQLite while it checks: counts the pages walked and stops the
// check once a cancel is asked for.
int OnCheckProgress(void* arg) {
  auto* p = static_cast<CheckProgress*>(arg);
  p->walked += kPagesPerCheckPoll;
  // Without a page count there is nothing to divide by. 512 pages walked of 2048 give 250; the cap
  // at 999 holds if the count passes the total.
  if (p->control && p->pages > 0)
    p->control->permille.store(static_cast<int>(std::min<std::int64_t>(999, p->walked * 1000 / p->pages)));
  // Nonzero makes SQLite interrupt the running statement, which CheckWhole then sorts out as a
  // cancel.
  return Cancelled(p->control) ? 1 : 0;
}

std::string CheckWhole(db::Connection& conn, CopyControl* control) {
  SetStage(control, CopyControl::Stage::Checking);
  CheckProgress progress{control, conn.queryInt("PRAGMA page_count")};
  // SQLite keeps a pointer to the local progress, so the handler must be taken off again on both
  // ways out, the exception included.
  sqlite3_progress_handler(conn.handle(), kPagesPerCheckPoll, &OnCheckProgress, &progress);
  std::optional<std::string> check;
  try {
    check = conn.queryText("PRAGMA integrity_check");
  } catch (const db::Error&) {
    sqlite3_progress_handler(conn.handle(), 0, nullptr, nullptr);
    if (Cancelled(control)) return kCopyCancelled;
    throw;
  }
  sqlite3_progress_handler(conn.handle(), 0, nullptr, nullptr);
  // Looked at before the result: an interrupted check must not be reported as a damaged copy.
  if (Cancelled(control)) return kCopyCancelled;
  if (check != "ok") return "de kopie is bij de controle niet in orde bevonden";
  return {};
}

std::string Snapshot(const std::filesystem::path& source, const std::filesystem::path& target,
                     CopyControl* control) {
  SetStage(control, CopyControl::Stage::Waiting);
  // The wait is given no control, so a cancel asked for meanwhile is noticed only after it
  // returns.
  db::WaitForBackgroundWrites(source);
  if (Cancelled(control)) return kCopyCancelled;
  db::Connection from(source, db::OpenMode::ReadOnly);
  db::Connection to(target, db::OpenMode::ReadWriteCreate);
  // One state of the source: a read transaction held over all steps keeps
  // its lock, so no writer commits between two steps. A lock held elsewhere
  // is waited for a while, then the copy fails.
  from.exec("BEGIN");
  // A plain BEGIN takes no lock yet; this first read starts the read transaction. The count itself
  // is of no use.
  static_cast<void>(from.queryInt("SELECT count(*) FROM sqlite_master"));
  SetStage(control, CopyControl::Stage::Copying);
  sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  // SQLite leaves the error of a failed backup start on the destination connection.
  if (!backup) return db::UserCause(db::Error(sqlite3_errcode(to.handle()), to.errorMessage()));
  int rc = SQLITE_OK;
  int busyTries = 0;
  while (true) {
    if (Cancelled(control)) {
      sqlite3_backup_finish(backup);
      return kCopyCancelled;
    }
    rc = sqlite3_backup_step(backup, kPagesPerStep);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      // The tries are counted over the whole copy and not reset by a step that succeeds: the
      // hundredth busy answer ends it, after 99 pauses of 50 ms, about five seconds.
      if (++busyTries >= 100) break;
      sqlite3_sleep(50);
      continue;
    }
    // SQLITE_DONE leaves the loop here too; success and failure are told apart after the backup is
    // finished.
    if (rc != SQLITE_OK) break;
    if (control) {
      const int total = sqlite3_backup_pagecount(backup);
      const int left = sqlite3_backup_remaining(backup);
      // With 4096 pages in all and 1024 left this gives 750. The long long factor keeps the
      // product from overflowing an int.
      if (total > 0) control->permille.store(static_cast<int>((total - left) * 1000LL / total));
    }
  }
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) {
    // A write the system refused (a full disk, the file-size limit) is named
    // by its own cause.
    const int system = sqlite3_system_errno(to.handle());
    // The low byte is the primary code: the extended code 778 (a failed write) masks to 10,
    // SQLITE_IOERR.
    if (((rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_FULL) && system != 0) return FileErrorText(system);
    return db::UserCause(db::Error(rc, sqlite3_errstr(rc)));
  }
  // The source is released before the check, which reads only the copy, so writers need not wait
  // for it.
  from.exec("COMMIT");
  from.close();
  if (std::string problem = CheckWhole(to, control); !problem.empty()) return problem;
  to.close();
  SetStage(control, CopyControl::Stage::Finishing);
  // Flushed before the caller renames it, so that the final name does not come to stand for
  // content still only in memory.
  if (const int e = SyncToDisk(target); e != 0) return FileErrorText(e);
  return {};
}

}  // namespace

void RemoveDatabaseFiles(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    auto p = file;
    // += appends to the file name itself, "data.sqlite" becoming "data.sqlite-wal"; /= would look
    // inside a folder.
    p += side;
    std::filesystem::remove(p, ignored);
  }
}

int SyncToDisk(const std::filesystem::path& path, int openFlags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | openFlags);
  if (fd < 0) return errno;
  // errno is kept before close(), which may overwrite it.
  const int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}

std::string SnapshotDatabase(const std::filesystem::path& source, const std::filesystem::path& target,
                             CopyControl* control) {
  std::string problem;
  try {
    problem = Snapshot(source, target, control);
  } catch (const db::Error& e) {
    problem = Cancelled(control) ? std::string(kCopyCancelled) : db::UserCause(e);
  }
  // Snapshot's connections are closed by now, also after an exception. Whatever stood at target
  // goes as well, so callers must pass a path they can lose.
  if (!problem.empty()) RemoveDatabaseFiles(target);
  return problem;
}

std::string CheckDatabaseWhole(const std::filesystem::path& file, CopyControl* control) {
  try {
    db::Connection conn(file, db::OpenMode::ReadOnly);
    return CheckWhole(conn, control);
  } catch (const db::Error& e) {
    return Cancelled(control) ? std::string(kCopyCancelled) : db::UserCause(e);
  }
}

// Reads plain bytes without any SQLite lock, so a consistent copy needs a source that nobody
// writes meanwhile.
std::string CopyFileContents(const std::filesystem::path& source, const std::filesystem::path& target,
                             CopyControl* control) {
  SetStage(control, CopyControl::Stage::Copying);
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FileErrorText(errno);
  // A copy of a database, for the user alone as the database is.
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    return FileErrorText(e);
  }
  struct stat st {};
  // A size that cannot be read only switches off the progress; the copy runs on until read()
  // returns 0.
  const std::int64_t total = ::fstat(in, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
  std::vector<char> buffer(4 << 20);
  std::int64_t done = 0;
  std::string problem;
  while (problem.empty()) {
    if (Cancelled(control)) {
      problem = kCopyCancelled;
      break;
    }
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      problem = FileErrorText(errno);
      break;
    }
    if (n == 0) break;
    // write() may take less than asked: after 1,000,000 of 4,194,304 bytes the next call starts at
    // that offset with 3,194,304 left. An interrupted call is retried; another error ends both
    // loops through problem.
    for (ssize_t put = 0; put < n && problem.empty();) {
      const ssize_t w = ::write(out, buffer.data() + put, static_cast<std::size_t>(n - put));
      if (w < 0) {
        if (errno != EINTR) problem = FileErrorText(errno);
        continue;
      }
      put += w;
    }
    done += n;
    if (control && total > 0) control->permille.store(static_cast<int>(std::min<std::int64_t>(1000, done * 1000 / total)));
  }
  ::close(in);
  // EINVAL and EROFS mean that the target does not support flushing, which is no failed copy.
  if (problem.empty() && ::fsync(out) != 0 && errno != EINVAL && errno != EROFS) problem = FileErrorText(errno);
  // close() can still report a delayed write error; it counts only when no earlier cause is known.
  if (::close(out) != 0 && problem.empty()) problem = FileErrorText(errno);
  if (!problem.empty()) {
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
  }
  return problem;
}

DbCopyResult CopyWorkingDatabase(const std::filesystem::path& source, const std::filesystem::path& destination,
                                 CopyControl* control) {
  using Outcome = DbCopyResult::Outcome;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(source, ec)) return {Outcome::NoSource, {}};
  // Must come before the copy: the rename at the end would otherwise replace the live database.
  if (sameFile(source, destination))
    return {Outcome::SameFile,
            "De werkdatabase kan niet over zichzelf heen gekopieerd worden. Kies een andere bestandsnaam."};

  // A folder, device or pipe under that name is refused, not replaced, and
  // the message says what is there.
  if (std::string problem = OutputTargetProblem(destination, {source}); !problem.empty()) {
    std::error_code statusError;
    // symlink_status does not follow links, so a link that points nowhere still counts as
    // something standing there.
    if (std::filesystem::exists(std::filesystem::symlink_status(destination, statusError)))
      return {Outcome::CannotReplace, std::move(problem)};
    return {Outcome::CopyFailed, "Het kopiëren van de database is mislukt: " + problem};
  }

  RemoveStaleStagingFiles(destination);
  const auto temp = StagingPathFor(destination);
  if (const std::string problem = SnapshotDatabase(source, temp, control); !problem.empty()) {
    if (problem == kCopyCancelled) return {Outcome::Cancelled, {}};
    return {Outcome::CopyFailed, "Het kopiëren van de database is mislukt: " + problem + "."};
  }
  // On POSIX the rename replaces an existing file in one step, so no reader finds the name missing
  // or half written.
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

sorvex::DbCopyResult ExportDBCopy(const std::filesystem::path& destination, sorvex::CopyControl* control) {
  const auto source = fappDATA / "data.sqlite";
  return sorvex::CopyWorkingDatabase(source, destination, control);
}

// At most one message is shown: a copy that succeeded carries none of its own, and a missing
// source or a cancel leaves the text empty and passes in silence.
void ExportDBFinish(const sorvex::DbCopyResult& result, const std::filesystem::path& destination) {
  using Outcome = sorvex::DbCopyResult::Outcome;
  if (!result.message.empty()) sorvex::Notifier().Message(result.message);
  // Remembered only once the copy is really there.
  if (result.outcome == Outcome::Copied) {
    SetALGEMEEN("SaveFolder", destination.parent_path().string());
    sorvex::Notifier().Message(kExportDBDone + destination.string());
  }
}

// Runs both halves on the calling thread without a control, so this form shows no progress and
// cannot be cancelled.
sorvex::DbCopyResult ExportDBTo(const std::filesystem::path& destination) {
  DeclaratiesADF::fADFdb = fappDATA / "data.sqlite";
  auto result = ExportDBCopy(destination);
  ExportDBFinish(result, destination);
  return result;
}

}  // namespace DECLenFUNCTIES
