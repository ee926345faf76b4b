/*
 * Cleans text byte by byte for the export formats: XML escaping, separated-value fields and repair
 * of UTF-8. The XML and UTF-8 functions step through the text by whole sequences and drop a byte
 * where none starts; both return a plain copy early when there is nothing to do.
 */
#include "database/engine_text.h"

namespace sorvex {

namespace {

// U+FFFE and U+FFFF: valid UTF-8, but not characters of XML 1.0.
bool isXmlNonCharacter(std::string_view s, std::size_t at, std::size_t n) {
  // The length test comes first, so the two bytes after s[at] are known to exist.
  return n == 3 && static_cast<unsigned char>(s[at]) == 0xEF && static_cast<unsigned char>(s[at + 1]) == 0xBF &&
         (static_cast<unsigned char>(s[at + 2]) == 0xBE || static_cast<unsigned char>(s[at + 2]) == 0xBF);
}

bool needsXmlWork(std::string_view s) {
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // May err towards true: a tab or a valid accented letter takes the slow path and comes out
    // unchanged.
    if (c < 32 || c >= 0x80 || c == '&' || c == '"' || c == '<' || c == '>' || c == '\'') return true;
  }
  return false;
}

}  // namespace

std::string escapeXMLdata(std::string_view text) {
  if (!needsXmlWork(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const auto n = Utf8SequenceAt(text, i);
      if (n == 0) {
        // Skips a single byte, so a valid sequence starting right after a stray one is kept.
        ++i;
        continue;
      }
      if (!isXmlNonCharacter(text, i, n)) out.append(text, i, n);
      i += n;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '\n': out += "&#xA;"; break;
      // Written literally, a carriage return would reach the reader as a line feed, since XML
      // parsers normalise line ends.
      case '\r': out += "&#xD;"; break;
      case '\t': out += '\t'; break;
      default:
        if (c >= 32) out += static_cast<char>(c);  // other controls make the document ill-formed
    }
    ++i;
  }
  return out;
}

std::string sCSVcleanDATA(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '"') continue;
    out += c == ';' ? ',' : c;
  }
  return out;
}

std::string MakeValidUTF8(std::string_view text, TextEncoding declared) {
  if (text.empty()) return {};
  if (declared != TextEncoding::UTF8) {
    // A failed conversion falls through, and the bytes are then treated as UTF-8.
    if (auto converted = ToUtf8(text, declared)) return *converted;
  }
  if (IsValidUtf8(text)) return std::string(text);
  // Example: in the bytes 41 C3 42, C3 lacks its continuation byte and is dropped, leaving "AB".
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto n = Utf8SequenceAt(text, i);
    if (n == 0) {
      ++i;
      continue;
    }
    out.append(text, i, n);
    i += n;
  }
  return out;
}

}  // namespace sorvex
