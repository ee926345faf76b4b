#pragma once
// A fresh folder per test, removed afterwards.
#include <filesystem>
#include <string>

namespace sorvex::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes bytes to a file (fixtures built inside the tests).
void WriteFile(const std::filesystem::path& file, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& file);
// A public sample file (SORVEX_TESTDATA_DIR in the environment overrides the
// folder). Tests that need one check it with SORVEX_NEED_TEST_DATA (test_data.h).
std::filesystem::path TestData(const std::string& relative);

}  // namespace sorvex::test
