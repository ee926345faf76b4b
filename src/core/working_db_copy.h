#pragma once
// A copy of the working database as a file of the user's choosing (".ADB"),
// page for page. The copy is taken through SQLite once no background work
// writes the database, checked, written beside the destination under a
// temporary name and renamed when complete.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace sorvex {

// Progress and cancel of a long copy, shared by the thread that copies and
// the window that shows it. The copy polls the cancel at every step of pages
// (and the check at every few pages it walks); a cancelled copy leaves no file.
class CopyControl {
 public:
  enum class Stage { Waiting, Copying, Checking, Finishing };

  void RequestCancel() { cancel_.store(true, std::memory_order_release); }
  bool CancelRequested() const { return cancel_.load(std::memory_order_acquire); }

  // Set by the copy; read by the window's timer.
  std::atomic<Stage> stage{Stage::Waiting};
  // Of the current stage, 0 to 1000.
  std::atomic<int> permille{0};

 private:
  std::atomic<bool> cancel_{false};
};

// The cause a cancelled copy returns; callers say nothing about it.
inline constexpr const char* kCopyCancelled = "het kopiëren is geannuleerd";

struct DbCopyResult {
  enum class Outcome {
    Copied,
    NoSource,       // there is no working database: nothing to do, nothing to say
    SameFile,       // the destination is the working database itself: refused
    CannotReplace,  // the destination exists and is no file to replace (a folder, device,
                    // pipe), or could not be replaced
    CopyFailed,     // reading the source or writing the copy failed
    Cancelled,      // stopped on the user's request: no file was left
  };
  Outcome outcome = Outcome::Copied;
  std::string message;  // the Dutch text to show; empty for Copied and NoSource
};

// Copies the database source into target, a new file, as one consistent
// state: after background work on source has ended (db::WaitForBackgroundWrites),
// through SQLite's backup (so a writer on another connection never leaves
// half of its pages in the copy), then checked with integrity_check and
// flushed to disk. Empty on success; otherwise the Dutch cause, and target
// is removed. With a control the copy reports its progress and stops when
// asked (kCopyCancelled).
std::string SnapshotDatabase(const std::filesystem::path& source, const std::filesystem::path& target,
                             CopyControl* control = nullptr);

// Copies the file byte for byte into target (created or emptied), with
// progress and cancel, and flushes it to disk. Empty on success; otherwise
// the Dutch cause (kCopyCancelled), and target is removed.
std::string CopyFileContents(const std::filesystem::path& source, const std::filesystem::path& target,
                             CopyControl* control = nullptr);

// PRAGMA integrity_check of the database file, stopped when the control asks.
// Empty when the file is whole; otherwise the Dutch cause (kCopyCancelled).
std::string CheckDatabaseWhole(const std::filesystem::path& file, CopyControl* control = nullptr);

// Removes a database file with the journal, write-ahead log and shared
// memory beside it (a journal left behind would be played into the next
// database of that name). Failures are passed over.
void RemoveDatabaseFiles(const std::filesystem::path& file);

// Zero when the content of the file (or, with O_DIRECTORY among the extra
// open flags, of the folder) reached the disk; else the error number.
int SyncToDisk(const std::filesystem::path& path, int openFlags = 0);

DbCopyResult CopyWorkingDatabase(const std::filesystem::path& source, const std::filesystem::path& destination,
                                 CopyControl* control = nullptr);

}  // namespace sorvex

namespace DECLenFUNCTIES {

// Said once the export's copy is in place, followed by its path.
inline constexpr const char* kExportDBDone = "Succesvol database geëxporteerd naar ";

// What the database export does once the user has chosen the destination:
// points fADFdb at data.sqlite in the data folder, copies it, tells the user
// how it went (a refusal, a failure, or kExportDBDone with the path), and
// remembers the destination's folder as "SaveFolder" once a copy is there.
sorvex::DbCopyResult ExportDBTo(const std::filesystem::path& destination);

// The same in two halves for a window that copies on another thread: the
// copy (no message, no setting; may run on any thread) and what follows it
// (messages and the setting, on the thread that may show them). fADFdb is
// the caller's to set.
sorvex::DbCopyResult ExportDBCopy(const std::filesystem::path& destination, sorvex::CopyControl* control = nullptr);
void ExportDBFinish(const sorvex::DbCopyResult& result, const std::filesystem::path& destination);

}  // namespace DECLenFUNCTIES
