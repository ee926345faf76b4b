/*
 * Turns text of single-byte encodings, and stray bytes in UTF-8 text, into UTF-8. A declared name
 * is first mapped to a SourceEncoding. AppendDecodedByte then converts one byte at a time and is
 * also what RepairUtf8 falls back on for a byte outside a valid sequence. EnsureUtf8 stands in
 * front of that repair and calls it only when the text fails validation. Nothing here keeps state
 * between calls.
 */
#include "formats/xml/text_encoding.h"

#include <cstdint>
#include <cstring>

#include "core/encoding.h"
#include "core/text.h"

namespace sorvex::xmlimport {

namespace {

// The eight places where ISO-8859-15 differs from ISO-8859-1.
const char* latin9(unsigned char b) {
  switch (b) {
    case 0xA4: return "\xE2\x82\xAC";
    case 0xA6: return "\xC5\xA0";
    case 0xA8: return "\xC5\xA1";
    case 0xB4: return "\xC5\xBD";
    case 0xB8: return "\xC5\xBE";
    case 0xBC: return "\xC5\x92";
    case 0xBD: return "\xC5\x93";
    case 0xBE: return "\xC5\xB8";
    default: return nullptr;
  }
}

}  // namespace

SourceEncoding EncodingFromName(std::string_view name) {
  const std::string_view n = TrimView(name);
  for (std::string_view s : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1", "iso-ir-100",
                             "cp819", "ibm819"})
    if (EqualsNoCase(n, s)) return SourceEncoding::Latin1;
  for (std::string_view s : {"windows-1252", "cp1252", "x-cp1252", "win-1252"})
    if (EqualsNoCase(n, s)) return SourceEncoding::Windows1252;
  for (std::string_view s : {"iso-8859-15", "iso8859-15", "iso_8859-15", "latin9", "latin-9"})
    if (EqualsNoCase(n, s)) return SourceEncoding::Latin9;
  // Any name not listed above lands here, so IsSingleByteEncodingName is false for unknown names
  // too.
  return SourceEncoding::Utf8;
}

bool IsSingleByteEncodingName(std::string_view name) { return EncodingFromName(name) != SourceEncoding::Utf8; }

void AppendDecodedByte(std::string& out, unsigned char byte, SourceEncoding encoding) {
  if (byte < 0x80) {
    out += static_cast<char>(byte);
    return;
  }
  // Must come before the windows-1252 step, which would turn 0xA4 into the currency sign instead
  // of the euro sign. Bytes for which latin9() gives null, 0x80 to 0x9F among them, go on to that
  // step.
  if (encoding == SourceEncoding::Latin9) {
    if (const char* s = latin9(byte)) {
      out += s;
      return;
    }
  }
  const std::string_view one(reinterpret_cast<const char*>(&byte), 1);
  if (auto utf8 = ToUtf8(one, TextEncoding::Windows1252))
    out += *utf8;
  else
    out += *ToUtf8(one, TextEncoding::Latin1);
}

std::string RepairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8SequenceAt(text, i);
    if (n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // Only one byte is consumed, so the next one is tried again as the start of a sequence: in
      // "\xE9t\xC3\xA9" the lone 0xE9 becomes C3 A9, while "t" and the valid pair are copied.
      AppendDecodedByte(out, static_cast<unsigned char>(text[i]), SourceEncoding::Windows1252);
      ++i;
    }
  }
  return out;
}

bool EnsureUtf8(std::string& text) {
  // Nearly all text is ASCII: settle that eight bytes at a time.
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    // Leaves i at the start of the word; the byte loop below finds the exact place and also
    // handles a tail shorter than eight bytes.
    if (w & 0x8080808080808080ULL) break;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) break;
  if (i == text.size()) return false;
  // All before i is ASCII, so i is a character boundary and validation can start there.
  if (IsValidUtf8(std::string_view(text).substr(i))) return false;
  text = RepairUtf8(text);
  return true;
}

}  // namespace sorvex::xmlimport
