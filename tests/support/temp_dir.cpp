/*
 * Makes and removes a uniquely named folder under the system's temporary directory, and reads and
 * writes whole files in binary mode.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sorvex::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "sorvex-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in the string itself, so the path is taken from it
  // afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing, as a destructor must not
  // let an exception out.
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path TestData(const std::string& relative) {
  // The folder found at configure time, unless the environment names another.
  const char* folder = std::getenv("SORVEX_TESTDATA_DIR");
  // A variable set to an empty text counts as not set.
  return std::filesystem::path(folder && *folder ? folder : SORVEX_TESTDATA_DIR) / relative;
}

}  // namespace sorvex::test
