#pragma once
// A small financial working database for the filter, pivot and task tests:
// six transaction lines of two companies and two ledger accounts of one.
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace sorvex::test {

class FilterFixture {
 public:
  FilterFixture();
  const std::filesystem::path& folder() const { return dir_.path(); }
  std::filesystem::path data() const { return dir_.path() / "data.sqlite"; }

 private:
  TempDir dir_;
};

// Every row of a table as text cells (NULL as "<null>"), ordered by rowid.
std::vector<std::vector<std::string>> TableRows(const std::filesystem::path& file, const std::string& table);

}  // namespace sorvex::test
