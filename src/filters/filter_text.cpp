/*
 * Stateless helpers that go through UTF-8 text byte by byte and return new strings, so no result
 * points into the caller's text.
 */
#include "filters/filter_text.h"

namespace sorvex::filters {

std::string sColnaam(std::string_view value) {
  std::string out;
  for (unsigned char c : value) {
    // Bytes of a multi-byte character are all above 127, so the character
    // goes as a whole.
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ')
      out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string Repeat(std::string_view s, std::int64_t n) {
  std::string out;
  if (n <= 0) return out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) out.append(s);
  return out;
}

std::vector<std::string> splitwaarde(std::string_view list) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // "a|b|" gives "a", "b" and "": after the last bar start equals list.size(), where substr still
  // yields an empty piece.
  for (;;) {
    const std::size_t bar = list.find('|', start);
    if (bar == std::string_view::npos) {
      pieces.emplace_back(list.substr(start));
      return pieces;
    }
    pieces.emplace_back(list.substr(start, bar - start));
    start = bar + 1;
  }
}

std::int64_t CharLength(std::string_view text) {
  std::int64_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped, so "Café" is five bytes but counts
  // 4.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace sorvex::filters
