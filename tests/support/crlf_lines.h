#pragma once
// A written text split at its CR LF line ends, for tests; a last line
// without one is marked "<no CR LF>".
#include <string>
#include <vector>

namespace sorvex::test {

inline std::vector<std::string> CrlfLines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t from = 0; from < text.size();) {
    const auto end = text.find("\r\n", from);
    if (end == std::string::npos) {
      out.push_back(text.substr(from) + "<no CR LF>");
      break;
    }
    out.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  return out;
}

}  // namespace sorvex::test
