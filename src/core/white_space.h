#pragma once
// White space as Unicode counts it, for fields that must hold a value.
#include <string_view>

namespace sorvex {

// True when the UTF-8 text is empty or holds nothing but white space as
// Unicode counts it: tabs and line ends, spaces of every width (no-break,
// em, ideographic, ...), the next-line, line and paragraph separators. A
// text that is no valid UTF-8 is not blank.
bool IsBlankText(std::string_view s);

}  // namespace sorvex
