/*
 * Reads and resets the kernel's memory figures for this process, and chooses the folder for a
 * benchmark's database.
 */
#include "support/process_memory.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace sorvex::bench {

double StatusMB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  // The colon makes the whole field name match. Values are in kB, so 2048 returns 2.0.
  const std::string want = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(want, 0) == 0) return std::strtod(line.c_str() + want.size(), nullptr) / 1024.0;
  return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::filesystem::path KeptDataFolder(std::string_view name) {
  namespace fs = std::filesystem;
  if (const char* keep = std::getenv("SORVEX_BENCH_DIR")) {
    fs::create_directories(keep);
    return keep;
  }
  std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

}  // namespace sorvex::bench
