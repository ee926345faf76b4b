#pragma once
// A copy of the working database as a file of the user's choosing (".ADB"),
// page for page. The copy is taken through SQLite once no background work
// writes the database, checked, written beside the destination under a
// temporary name and renamed when complete.
#include <filesystem>
#include <string>

namespace sorvex {

struct DbCopyResult {
  enum class Outcome {
    Copied,
    NoSource,       // there is no working database: nothing to do, nothing to say
    SameFile,       // the destination is the working database itself: refused
    CannotReplace,  // the destination exists and is no file to replace (a folder, device,
                    // pipe), or could not be replaced
    CopyFailed,     // reading the source or writing the copy failed
  };
  Outcome outcome = Outcome::Copied;
  std::string message;  // the Dutch text to show; empty for Copied and NoSource
};

// Copies the database source into target, a new file, as one consistent
// state: after background work on source has ended (db::WaitForBackgroundWrites),
// through SQLite's backup (so a writer on another connection never leaves
// half of its pages in the copy), then checked with integrity_check and
// flushed to disk. Empty on success; otherwise the Dutch cause, and target
// is removed.
std::string SnapshotDatabase(const std::filesystem::path& source, const std::filesystem::path& target);

// Removes a database file with the journal, write-ahead log and shared
// memory beside it (a journal left behind would be played into the next
// database of that name). Failures are passed over.
void RemoveDatabaseFiles(const std::filesystem::path& file);

// Zero when the content of the file (or, with O_DIRECTORY among the extra
// open flags, of the folder) reached the disk; else the error number.
int SyncToDisk(const std::filesystem::path& path, int openFlags = 0);

DbCopyResult CopyWorkingDatabase(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace sorvex

namespace DECLenFUNCTIES {

// What the database export does once the user has chosen the destination:
// points fADFdb at data.sqlite in the data folder, copies it, tells the user
// of a refusal or failure, and remembers the destination's folder as
// "SaveFolder" whenever a copy was tried.
sorvex::DbCopyResult ExportDBTo(const std::filesystem::path& destination);

}  // namespace DECLenFUNCTIES
