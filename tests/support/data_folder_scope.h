#pragma once
// The data folder pointed at a test's own folder for as long as the scope
// lives; the previous one comes back afterwards.
#include <filesystem>

#include "core/module_state.h"

namespace sorvex::test {

class DataFolderScope {
 public:
  explicit DataFolderScope(const std::filesystem::path& folder) : saved_(DECLenFUNCTIES::fappDATA) {
    DECLenFUNCTIES::fappDATA = folder;
  }
  ~DataFolderScope() { DECLenFUNCTIES::fappDATA = saved_; }
  DataFolderScope(const DataFolderScope&) = delete;
  DataFolderScope& operator=(const DataFolderScope&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace sorvex::test
