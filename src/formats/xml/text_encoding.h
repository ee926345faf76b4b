#pragma once
// Text of the audit files is stored as UTF-8. Single-byte files (ISO-8859-1,
// windows-1252, ISO-8859-15) are converted byte by byte; in a UTF-8 file a
// byte that is not part of a valid sequence is read as windows-1252, the
// encoding such stray bytes nearly always come from.
#include <string>
#include <string_view>

#include "formats/xml/byte_scan.h"

namespace sorvex::xmlimport {

// The encoding named in an XML declaration; UTF-8 for an empty or unknown name.
SourceEncoding EncodingFromName(std::string_view name);
// True for the single-byte names we convert ourselves.
bool IsSingleByteEncodingName(std::string_view name);

// Appends one byte of a single-byte encoding as UTF-8. ISO-8859-1 is read as
// windows-1252 (files that name it and hold 0x80..0x9F mean the euro sign and
// curly quotes); the five bytes windows-1252 leaves unassigned keep their
// ISO-8859-1 meaning.
void AppendDecodedByte(std::string& out, unsigned char byte, SourceEncoding encoding);

// Keeps valid UTF-8 sequences and converts every other byte from windows-1252.
std::string RepairUtf8(std::string_view text);
// In place: does nothing (and allocates nothing) for ASCII or valid UTF-8.
// True when it converted bytes.
bool EnsureUtf8(std::string& text);

}  // namespace sorvex::xmlimport
