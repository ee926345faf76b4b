/*
 * Folds the letter case of UTF-8 text and builds comparisons and searches that ignore case on top
 * of it, beside a separate trim and split. foldChar settles one character, fold runs it over a
 * whole text, and the public functions go through fold, except that EqualsNoCase compares pure
 * ASCII directly. Folding keeps the byte count, so offsets and prefix lengths hold for the
 * original text too.
 */
#include "core/text.h"

namespace sorvex {

namespace {

// Lower-cases one character starting at s[i]; appends it to out and returns
// the number of bytes consumed.
size_t foldChar(std::string_view s, size_t i, std::string& out, bool upper) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    out += static_cast<char>(c);
    return 1;
  }
  // Lead byte 0xC3 covers U+00C0 to U+00FF, where the two cases lie 0x20 apart: "É" (C3 89)
  // becomes "é" (C3 A9). When no byte follows it, it is copied alone below.
  if (c == 0xC3 && i + 1 < s.size()) {
    unsigned char d = static_cast<unsigned char>(s[i + 1]);
    // U+00C0..U+00DE upper, U+00E0..U+00FE lower; U+00D7 and U+00F7 are signs.
    if (!upper && d >= 0x80 && d <= 0x9E && d != 0x97) d = static_cast<unsigned char>(d + 0x20);
    // "ÿ" (C3 BF) falls outside the range and stays, since its capital is not in this block.
    if (upper && d >= 0xA0 && d <= 0xBE && d != 0xB7) d = static_cast<unsigned char>(d - 0x20);
    out += static_cast<char>(c);
    out += static_cast<char>(d);
    return 2;
  }
  out += static_cast<char>(c);
  return 1;
}

std::string fold(std::string_view s, bool upper) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) i += foldChar(s, i, out, upper);
  return out;
}

bool isAsciiOnly(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string ToLowerUtf8(std::string_view s) { return fold(s, false); }
std::string ToUpperUtf8(std::string_view s) { return fold(s, true); }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Two ASCII texts are compared in place, without building folded copies.
  if (isAsciiOnly(a) && isAsciiOnly(b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
      if (x != y) return false;
    }
    return true;
  }
  return fold(a, false) == fold(b, false);
}

size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from) {
  // Folding keeps byte lengths, so positions in the folded text are positions in hay.
  std::string h = fold(hay, false), n = fold(needle, false);
  return h.find(n, from);
}

bool ContainsNoCase(std::string_view hay, std::string_view needle) {
  return FindNoCase(hay, needle) != std::string::npos;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::vector<std::string_view> SplitAt(std::string_view s, char separator) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = s.find(separator, start);
    // The rest after the last separator is pushed as well, so "a|" gives "a" and "". The views
    // point into s, whose text must outlive them.
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

}  // namespace sorvex
