#pragma once
// Small text functions shared by readers, writers and windows. They keep no
// state and never fail.
#include <cstdint>
#include <string>
#include <string_view>

namespace DeclaratiesADF {

// Every byte above 127 becomes a space (same length in bytes).
std::string NonASCIIReplace(std::string_view text);
// Drops the first "P" (any case) and pads with "0" to two characters.
std::string sPeriode(std::string_view text);

}  // namespace DeclaratiesADF

namespace DECLenFUNCTIES {

// The text count times over; "" for a count of 0 or less.
std::string Repeat(std::string_view text, std::int64_t count);
// Keeps printable ASCII (32 to 127), tab, line feed and carriage return.
std::string sCleanUFT8(std::string_view text);

}  // namespace DECLenFUNCTIES

namespace sorvex {

// Number of characters of UTF-8 text (bytes that do not continue a sequence).
std::size_t CharCount(std::string_view text);

// A cell as the clipboard's tab-separated rows carry it: every letter and
// sign kept as it is (UTF-8: "Café", "€"); a tab or line end inside the
// cell becomes a space, so it cannot start another column or row.
void AppendClipboardCell(std::string& out, std::string_view cell);
std::string ClipboardCell(std::string_view cell);

}  // namespace sorvex
