#pragma once
// Character encodings of input text, and the one UTF-8 validity test of the
// program: RFC 3629 (no overlong forms, no surrogates, nothing above U+10FFFF).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvex {

// Cp850 and Cp437 are the DOS code pages (Western European and US) that DOS
// software wrote text in.
enum class TextEncoding { UTF8, Latin1, Windows1252, ASCII, Cp850, Cp437 };

// Length of the valid UTF-8 sequence that starts at text[at], or 0 when the
// bytes there do not form one (also when the text ends inside it).
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at);
bool IsValidUtf8(std::string_view text);
// The first `n` characters of UTF-8 text (a byte that starts no valid
// sequence counts as one character).
std::string_view FirstUtf8Characters(std::string_view text, std::size_t n);

// Appends a character (up to U+10FFFF, no surrogate) as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t codePoint);

// The character of byte `b` (0x80 to 0xFF) in a single-byte code page
// (Latin1, Windows1252, Cp850, Cp437); 0 where the code page assigns none.
std::uint32_t HighByteCodePoint(TextEncoding page, unsigned char b);

// The text converted to UTF-8, or nothing when a byte has no meaning in the
// declared encoding (invalid UTF-8, a byte above 127 in ASCII, the five
// unassigned bytes of windows-1252). Every byte of the DOS code pages has a
// character.
std::optional<std::string> ToUtf8(std::string_view text, TextEncoding from);

}  // namespace sorvex
