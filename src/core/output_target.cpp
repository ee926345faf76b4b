#include "core/output_target.h"

#include <unistd.h>

#include <system_error>

namespace sorvex {

namespace fs = std::filesystem;

bool IsSameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

std::string OutputTargetProblem(const fs::path& target, const std::vector<fs::path>& inputs) {
  if (target.empty() || target.filename().empty())
    return "Er is geen naam voor het uitvoerbestand opgegeven.";
  std::error_code ec;
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const fs::file_status folderStatus = fs::status(folder, ec);
  if (!fs::exists(folderStatus))
    return "De map voor het uitvoerbestand bestaat niet: " + folder.string();
  if (!fs::is_directory(folderStatus))
    return "Het uitvoerbestand ligt niet in een map: " + folder.string();
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "In de map voor het uitvoerbestand mag niet geschreven worden: " + folder.string();

  const fs::file_status targetStatus = fs::status(target, ec);
  if (fs::exists(targetStatus)) {
    if (fs::is_directory(targetStatus))
      return "Het uitvoerbestand is een map: " + target.string();
    if (!fs::is_regular_file(targetStatus))
      return "Het uitvoerbestand is geen gewoon bestand (apparaat, pipe of socket): " + target.string();
    for (const fs::path& input : inputs) {
      if (IsSameFile(target, input))
        return "Het uitvoerbestand is ook een invoerbestand en wordt niet overschreven: " + target.string();
    }
  }
  return {};
}

}  // namespace sorvex
