#pragma once
// The scratch folder of a benchmark program: made on first use under the
// system's temporary folder, the same folder for the rest of the run.
#include <filesystem>
#include <string_view>

namespace sorvex::bench {

std::filesystem::path Workdir(std::string_view name);

}  // namespace sorvex::bench
