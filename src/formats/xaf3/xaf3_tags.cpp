/*
 * Maps element names to Tag values through one static table, built from SVX_XAF3_TAGS on the first
 * lookup, with Tag::Unknown as fallback.
 */
#include "formats/xaf3/xaf3_tags.h"

#include "formats/xml/name_table.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xaf3 {

Tag LookupTag(std::string_view name) {
#define SVX_TAG_ENTRY(name) {#name, Tag::name},
  static const xmlimport::NameTable<Tag> table({SVX_XAF3_TAGS(SVX_TAG_ENTRY)}, Tag::Unknown);
#undef SVX_TAG_ENTRY
  return table.findLocal(name);
}

}  // namespace sorvex::xaf3
