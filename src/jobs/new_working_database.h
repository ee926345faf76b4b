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
  // created yet; the table sets are made at path(), beside the file that
  // target is (a link is followed and kept), unless refused() says why not.
  explicit NewWorkingDatabase(std::filesystem::path target);
  ~NewWorkingDatabase();  // discards unless committed
  NewWorkingDatabase(const NewWorkingDatabase&) = delete;
  NewWorkingDatabase& operator=(const NewWorkingDatabase&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& target() const { return target_; }
  // Why the target cannot be replaced in its own place (a link into a
  // folder that is not there); empty when it can. Nothing is made then.
  const std::string& refused() const { return refused_; }

  // Flushes the new database to disk and renames it over the target. Empty
  // on success; otherwise a Dutch message, the new file is gone and the
  // target is as it was.
  std::string Commit();
  // Removes the new file (and a journal of it).
  void Discard();

  // Removes new databases that killed jobs left beside target (and beside
  // the file it links to).
  static void RemoveLeftovers(const std::filesystem::path& target);

 private:
  static void RemoveLeftoversBeside(const std::filesystem::path& file);

  std::filesystem::path target_;
  std::filesystem::path real_;  // what target_ is, through its links
  std::filesystem::path path_;
  std::string refused_;
  bool done_ = false;
};

}  // namespace sorvex::jobs
