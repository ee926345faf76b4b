#pragma once
// The working database of a read job is built as a new file beside the
// current one and takes its place (a rename) only when the read succeeded;
// a failed or cancelled read drops the new file and leaves the current
// database exactly as it was. Use it while holding the data folder's lock.
#include <filesystem>
#include <string>

namespace sorvex::jobs {

class NewWorkingDatabase {
 public:
  // target: the working database the new one is to replace. Nothing is
  // created yet; the table sets are made at path().
  explicit NewWorkingDatabase(std::filesystem::path target);
  ~NewWorkingDatabase();  // discards unless committed
  NewWorkingDatabase(const NewWorkingDatabase&) = delete;
  NewWorkingDatabase& operator=(const NewWorkingDatabase&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& target() const { return target_; }

  // Flushes the new database to disk and renames it over the target. Empty
  // on success; otherwise a Dutch message, the new file is gone and the
  // target is as it was.
  std::string Commit();
  // Removes the new file (and a journal of it).
  void Discard();

  // Removes new databases that killed jobs left beside target.
  static void RemoveLeftovers(const std::filesystem::path& target);

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  bool done_ = false;
};

}  // namespace sorvex::jobs
