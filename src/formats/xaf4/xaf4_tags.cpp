/*
 * Recognises the XAF 4.0 namespace and turns element names into tags, through a table built on
 * first use from the shared tag list.
 */
#include "formats/xaf4/xaf4_tags.h"

#include "database/format_recognition.h"
#include "formats/xml/name_table.h"

namespace sorvex::xaf4 {

bool IsXaf4Namespace(std::string_view uri) { return database::HoldsXaf4Mark(uri); }

Tag LookupTag(std::string_view localName) {
#define SVX_TAG_ENTRY(name) {#name, Tag::name},
  static const xmlimport::NameTable<Tag> table({SVX_XAF4_TAGS(SVX_TAG_ENTRY)}, Tag::Unknown);
#undef SVX_TAG_ENTRY
  return table.find(localName);
}

}  // namespace sorvex::xaf4
