#pragma once
// Case folding and comparisons that ignore letter case, for UTF-8 text.
// Folds ASCII and the Latin-1 letters (the ones Dutch, German and French use).
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

std::string ToLowerUtf8(std::string_view s);
std::string ToUpperUtf8(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Position (from 0) of needle in hay ignoring case, or npos.
size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from = 0);
bool ContainsNoCase(std::string_view hay, std::string_view needle);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
// Inline: the writers call it on several values of every line.
inline std::string_view TrimView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}
std::string Trim(std::string_view s);
// The fields between the separators: "a||b" gives "a", "", "b"; "" gives one empty field.
std::vector<std::string_view> SplitAt(std::string_view s, char separator);

}  // namespace sorvex
