/*
 * Makes one temporary folder per process, named after the first caller's name; later calls get
 * that same folder whatever name they pass.
 */
#include "support/bench_workdir.h"

#include <cstdlib>
#include <string>

namespace sorvex::bench {

std::filesystem::path Workdir(std::string_view name) {
  static const std::filesystem::path dir = [&] {
    std::string tmpl = (std::filesystem::temp_directory_path() / ("sorvex-" + std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return std::filesystem::path(tmpl);
  }();
  return dir;
}

}  // namespace sorvex::bench
