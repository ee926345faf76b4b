#pragma once
// The companies and years that the files of one read bring, by the general
// information rows (Algemeen) each file adds. Separate administrations that
// share a company and a fiscal year would be stored as one: every line of
// both in one trial balance, each amount counted twice over. Such a read is
// refused with both files named.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvex::jobs {

class AdministrationsRead {
 public:
  // Call after `file` was read into `database` (files in the order read).
  // Returns the message naming the company, the year and both files when the
  // file brought a company and year again, else "". A database without
  // general information rows (or none yet) has nothing to compare.
  std::string AfterFile(const std::filesystem::path& database, const std::filesystem::path& file);

 private:
  struct Seen {
    std::string company, name, year;
    std::filesystem::path file;
  };
  std::vector<Seen> seen_;
  std::int64_t lastRow_ = 0;  // the rows up to here belong to files already seen
};

}  // namespace sorvex::jobs
