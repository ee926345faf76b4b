/*
 * Builds a replacement for the working database under a temporary name and swaps it in by rename.
 * The constructor settles the real file behind the target and the temporary path; the caller then
 * fills that path and calls Commit, which checks, flushes and renames. Every failure in Commit
 * after the refusal check goes through Discard, and the destructor does the same when neither was
 * called. RemoveLeftovers finds files of earlier processes by the same name pattern, so both sides
 * must keep to it.
 */
#include "jobs/new_working_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/file_error_text.h"
#include "core/replace_place.h"
#include "core/working_db_copy.h"

namespace sorvex::jobs {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffix = ".new";
constexpr const char* kSideFiles[] = {"-journal", "-wal", "-shm"};

std::string Prefix(const fs::path& target) { return "." + target.filename().string() + "."; }

// Whether a write to the database never finished: a rollback journal that
// still holds its header, or a write-ahead log with content. An emptied or
// zeroed journal (other journal modes) is harmless and goes with the file.
bool Unfinished(const fs::path& database) {
  static constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
  std::error_code ec;
  auto wal = database;
  wal += "-wal";
  if (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0 && !ec) return true;
  auto journal = database;
  journal += "-journal";
  std::ifstream in(journal, std::ios::binary);
  unsigned char head[8] = {};
  // A missing journal, or one shorter than eight bytes, counts as finished.
  return in && in.read(reinterpret_cast<char*>(head), sizeof head) &&
         std::memcmp(head, kJournalMagic, sizeof head) == 0;
}

}  // namespace

NewWorkingDatabase::NewWorkingDatabase(fs::path target) : target_(std::move(target)) {
  ReplacePlace place = FindReplacePlace(target_);
  if (!place.ok()) {
    // path_ stays empty and done_ is set, so neither Discard nor the destructor has anything to
    // remove.
    refused_ = std::move(place.problem);
    done_ = true;
    return;
  }
  real_ = std::move(place.real);
  // The same folder keeps the rename within one file system. Target "a.db" in process 4711 gives
  // ".a.db.4711.new".
  path_ = real_.parent_path() / (Prefix(real_) + std::to_string(::getpid()) + kSuffix);
}

NewWorkingDatabase::~NewWorkingDatabase() {
  if (!done_) Discard();
}

void NewWorkingDatabase::Discard() {
  if (!path_.empty()) RemoveDatabaseFiles(path_);
  done_ = true;
}

std::string NewWorkingDatabase::Commit() {
  if (!refused_.empty()) return refused_;
  std::error_code ec;
  if (!fs::is_regular_file(path_, ec)) {
    Discard();
    return "De nieuwe werkdatabase is niet aangemaakt: " + path_.string();
  }
  if (Unfinished(path_)) {
    Discard();
    return "De nieuwe werkdatabase is niet volledig weggeschreven: " + path_.string();
  }
  // Contents must reach the disk before the rename, or a power cut could leave the target's name
  // on an incomplete file.
  if (const int e = SyncToDisk(path_); e != 0) {
    Discard();
    return "De nieuwe werkdatabase kon niet worden weggeschreven: " + FileErrorText(e);
  }
  for (const char* side : kSideFiles) {
    auto p = path_;
    p += side;
    fs::remove(p, ec);
  }
  // Onto the file itself: a link stays a link, to the new database.
  fs::rename(path_, real_, ec);
  if (ec) {
    Discard();
    return "De nieuwe werkdatabase kon niet in de plaats van " + real_.string() +
           " gezet worden: " + FileErrorText(ec);
  }
  // From here path_ no longer exists under its own name, and the destructor must leave the result
  // alone.
  done_ = true;
  // A journal of the replaced database must not be played into the new one.
  RemoveJournalFiles(real_);
  // A journal is named after the path the database was opened by, so one may also lie beside the
  // link.
  if (real_ != target_) RemoveJournalFiles(target_);
  // Flushes the folder entry, so that the rename itself survives a power cut; a failure here does
  // not undo the commit.
  SyncToDisk(real_.parent_path().empty() ? fs::path(".") : real_.parent_path(), O_DIRECTORY);
  return {};
}

// The process number is not checked, so a running job's file matches too: call this under the
// folder's lock, before the own new database is made.
void NewWorkingDatabase::RemoveLeftovers(const fs::path& target) {
  RemoveLeftoversBeside(target);
  if (const ReplacePlace place = FindReplacePlace(target); place.ok() && place.real != target)
    RemoveLeftoversBeside(place.real);
}

void NewWorkingDatabase::RemoveLeftoversBeside(const fs::path& target) {
  const std::string prefix = Prefix(target);
  const std::string suffix = kSuffix;
  std::error_code ec;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  // Collected first, so the folder does not change while it is being listed.
  std::vector<fs::path> stale;
  for (const auto& item : fs::directory_iterator(folder, ec)) {
    const std::string name = item.path().filename().string();
    // The length test stops prefix and suffix from sharing a dot: ".a.db.new" has 9 characters,
    // but 6 + 4 must be exceeded.
    if (name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      stale.push_back(item.path());
  }
  for (const auto& file : stale) RemoveDatabaseFiles(file);
}

}  // namespace sorvex::jobs
