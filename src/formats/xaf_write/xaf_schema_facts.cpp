/*
 * Answers what a schema allows in an element by looking up its parent and tag in a hash index, one
 * per schema, built over constant tables. An unknown schema value falls to 4.0 throughout.
 */
#include "formats/xaf_write/xaf_schema_facts.h"

#include <string>
#include <unordered_map>

namespace sorvex::xafwrite {

namespace {

#include "formats/xaf_write/xaf_schema_facts_table.inc"

using Index = std::unordered_map<std::string, const ElementFacts*>;

// The index points into the table, which must outlive it. Keys read "trLine/nr"; of a repeated
// pair the first entry stays.
Index indexOf(std::span<const ElementFacts> facts) {
  Index index;
  for (const auto& f : facts) index.emplace(std::string(f.parent) + '/' + std::string(f.tag), &f);
  return index;
}

const Index& indexFor(XafSchema schema) {
  // All four are built on the first call, once even with several threads, and only read
  // afterwards.
  static const Index i20 = indexOf(k20), i31 = indexOf(k31), i32 = indexOf(k32), i40 = indexOf(k40);
  switch (schema) {
    case XafSchema::V20: return i20;
    case XafSchema::V31: return i31;
    case XafSchema::V32: return i32;
    default: return i40;
  }
}

}  // namespace

std::span<const ElementFacts> SchemaFacts(XafSchema schema) {
  switch (schema) {
    case XafSchema::V20: return k20;
    case XafSchema::V31: return k31;
    case XafSchema::V32: return k32;
    default: return k40;
  }
}

std::string_view SchemaName(XafSchema schema) {
  switch (schema) {
    case XafSchema::V20: return "2.0";
    case XafSchema::V31: return "3.1";
    case XafSchema::V32: return "3.2";
    default: return "4.0";
  }
}

const ElementFacts* FindFacts(XafSchema schema, std::string_view parent, std::string_view tag) {
  // Reused between calls to spare an allocation per lookup, and separate for each thread.
  thread_local std::string key;
  key.assign(parent);
  key += '/';
  key += tag;
  const Index& index = indexFor(schema);
  const auto it = index.find(key);
  return it == index.end() ? nullptr : it->second;
}

}  // namespace sorvex::xafwrite
