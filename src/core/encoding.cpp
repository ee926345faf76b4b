/*
 * Checks, cuts and builds UTF-8, and turns single-byte text into it. Utf8SequenceAt holds the
 * validity rules; IsValidUtf8 and FirstUtf8Characters step through a text by the lengths it
 * returns. ToUtf8 either copies text that passes its check or builds new text through AppendUtf8,
 * giving up at the first byte without a meaning.
 */
#include "core/encoding.h"

#include <cstdint>

namespace sorvex {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes 0x80 to 0x9F of windows-1252; 0 where the code page assigns nothing.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// The first byte's high bits tell the length, and each later byte carries six bits. For 0x20AC the
// third branch gives E2, 82, AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string_view FirstUtf8Characters(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t chars = 0; i < s.size() && chars < n; ++chars) {
    const std::size_t len = Utf8SequenceAt(s, i);
    // Moving on by one at an invalid byte keeps the loop from standing still.
    i += len == 0 ? 1 : len;
  }
  // A view into the caller's bytes, which must outlive it.
  return s.substr(0, i);
}

std::size_t Utf8SequenceAt(std::string_view s, std::size_t at) {
  if (at >= s.size()) return 0;
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    // Continuation bytes, C0 and C1 (which could only start overlong forms) and F5 upwards.
    return 0;
  }
  // Must come before b(1) is read. The subtraction cannot wrap, since at < s.size() here.
  if (s.size() - at < n) return 0;
  if (b(1) < lo || b(1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (!isContinuation(b(k))) return 0;
  return n;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto n = Utf8SequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::optional<std::string> ToUtf8(std::string_view text, TextEncoding from) {
  switch (from) {
    case TextEncoding::UTF8:
      if (!IsValidUtf8(text)) return std::nullopt;
      return std::string(text);
    case TextEncoding::ASCII:
      for (char c : text)
        if (static_cast<unsigned char>(c) > 127) return std::nullopt;
      return std::string(text);
    case TextEncoding::Latin1:
    case TextEncoding::Windows1252: {
      std::string out;
      out.reserve(text.size() + text.size() / 8);
      for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Latin1 bytes are their own code points: E9 becomes C3 A9.
        std::uint32_t cp = c;
        if (from == TextEncoding::Windows1252 && c >= 0x80 && c <= 0x9F) {
          // Byte 80 takes entry 0, 0x20AC; byte 81 finds 0 and fails the whole conversion.
          cp = kWindows1252High[c - 0x80];
          if (cp == 0) return std::nullopt;
        }
        AppendUtf8(out, cp);
      }
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace sorvex
