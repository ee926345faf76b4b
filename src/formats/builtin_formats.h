#pragma once
// The XML formats built into the program: the reader of each format code,
// for the import and for the table of all built-in formats
// (src/wiring/builtin_format_table.cpp, above the formats and the export
// writers).
#include <string_view>

#include "formats/xml/xml_import_loop.h"

namespace sorvex::database {
class FormatRegistry;
}

namespace sorvex::formats {

// The XML reader of a format code ("20", "30", "40", "saft", "fecxml",
// "XAS", "XAA", "XAR"; any case), or an empty factory when the code has
// none (the files are then only scanned).
xmlimport::ReaderFactory XmlReaderFor(std::string_view formatCode);

// Sets the reader of every XML format code on the registry.
void RegisterXmlReaders(database::FormatRegistry& registry);

}  // namespace sorvex::formats
