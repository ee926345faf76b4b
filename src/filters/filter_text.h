#pragma once
// Small text helpers of the filter and pivot query: naming pivot columns,
// padding sort keys and cutting a picked value list. Values never become SQL
// text here; the query binds every piece.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::filters {

// Keeps only ASCII digits, ASCII letters and spaces, in order; every other
// character (punctuation, control characters, anything beyond ASCII) is
// dropped whole, so "Café" gives "Caf".
std::string sColnaam(std::string_view value);

// s repeated n times; empty for n <= 0.
std::string Repeat(std::string_view s, std::int64_t n);

// The values of a "|"-separated list, each piece unchanged: n separators
// give n + 1 pieces, empty ones included; the empty text is one empty value.
std::vector<std::string> splitwaarde(std::string_view list);

// Length in characters of UTF-8 text (bytes that do not continue a character).
std::int64_t CharLength(std::string_view text);

}  // namespace sorvex::filters
