#pragma once
// Text helpers of the import and export engine: what writers put into XML,
// separated-value fields and fixed-width records. Values never enter SQL as
// text here: they are bound parameters (core/db.h), and the one literal form
// is db::quoteLiteral.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/encoding.h"
#include "core/text_utilities.h"

namespace sorvex {

// Escapes & " < > ' and line breaks as XML character references, and drops
// what no XML 1.0 document may hold: control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF and bytes that are not UTF-8.
std::string escapeXMLdata(std::string_view text);

// A field of a ";"-separated file: double quotes removed, ";" becomes ",".
std::string sCSVcleanDATA(std::string_view text);

// count tab characters (repetition itself is DECLenFUNCTIES::Repeat): the indentation of a nesting level.
inline std::string sTabs(std::int64_t count) { return DECLenFUNCTIES::Repeat("\t", count); }

// Valid UTF-8: a text declared in another encoding is converted when its
// bytes are valid there; valid UTF-8 comes back unchanged; otherwise every
// byte that does not belong to a valid sequence is dropped.
std::string MakeValidUTF8(std::string_view text, TextEncoding declared = TextEncoding::UTF8);

}  // namespace sorvex
