#pragma once
// What the official XAF schemas (2.0, 3.1, 3.2, 4.0) allow in every element
// of a simple type, as facts read from them by scripts/xaf_schema_facts.py:
// the built-in base, lengths in characters, the list of allowed codes, the
// pattern, the range and the digits of a number, and whether the element is
// required where it stands. An element is known by its parent and its name.
#include <span>
#include <string_view>

namespace sorvex::xafwrite {

enum class XafSchema { V20, V31, V32, V40 };

struct ElementFacts {
  std::string_view parent, tag;
  std::string_view base;  // "string", "decimal", "date", "nonNegativeInteger", ...
  int length, minLength, maxLength;  // -1: none
  std::string_view list;             // allowed values separated by '|'; "" for any
  std::string_view pattern;          // the schema's regular expression; "" for none
  std::string_view minimum, maximum; // inclusive bounds of a number; "" for none
  int totalDigits, fractionDigits;   // -1: none
  bool required;
};

std::span<const ElementFacts> SchemaFacts(XafSchema schema);
// "2.0", "3.1", "3.2", "4.0".
std::string_view SchemaName(XafSchema schema);
// The facts of `tag` under `parent`, nullptr when the schema constrains it
// not (a container, or an element of another section).
const ElementFacts* FindFacts(XafSchema schema, std::string_view parent, std::string_view tag);

}  // namespace sorvex::xafwrite
