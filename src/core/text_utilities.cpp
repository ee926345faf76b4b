/*
 * Cleans, pads, repeats and counts text in simple passes over its bytes. sPeriode pads by the
 * characters CharCount finds, not by bytes, and ClipboardCell only reserves room before
 * AppendClipboardCell does the work, so a caller can also append many cells to one buffer.
 */
#include "core/text_utilities.h"

#include "core/text.h"

namespace sorvex {

std::size_t CharCount(std::string_view text) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped, so "é" (C3 A9) counts once.
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

void AppendClipboardCell(std::string& out, std::string_view cell) {
  for (char c : cell) out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
}

std::string ClipboardCell(std::string_view cell) {
  std::string out;
  out.reserve(cell.size());
  AppendClipboardCell(out, cell);
  return out;
}

}  // namespace sorvex

namespace DeclaratiesADF {

std::string NonASCIIReplace(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) > 127) c = ' ';
  return out;
}

std::string sPeriode(std::string_view text) {
  std::string out(text);
  if (const auto p = out.find_first_of("Pp"); p != std::string::npos) out.erase(p, 1);
  const auto n = sorvex::CharCount(out);
  // "P1" has become "1" and now "01"; an empty text gives "00". The test must come first: 2 - n is
  // unsigned and would wrap for a longer text.
  if (n < 2) out.insert(0, 2 - n, '0');
  return out;
}

}  // namespace DeclaratiesADF

namespace DECLenFUNCTIES {

std::string Repeat(std::string_view text, std::int64_t count) {
  if (count <= 0 || text.empty()) return {};
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) out += text;
  return out;
}

std::string sCleanUFT8(std::string_view text) {
  // Every byte of a character outside ASCII is above 127, so dropping those
  // bytes drops the whole character.
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 9 || c == 10 || c == 13 || (c >= 32 && c <= 127)) out += ch;
  }
  return out;
}

}  // namespace DECLenFUNCTIES
