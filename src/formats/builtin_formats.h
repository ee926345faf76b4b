#pragma once
// The formats built into the program, wired in one place above the format
// folders and the export writers: the XML reader of each format code, and
// RegisterBuiltInFormats (declared with the registry in
// database/format_registry.h), which sets every reader and writer.
#include <string_view>

#include "formats/xml/xml_import_loop.h"

namespace sorvex::formats {

// The XML reader of a format code ("20", "30", "40", "saft", "fecxml",
// "XAS", "XAA", "XAR"; any case), or an empty factory when the code has
// none (the files are then only scanned).
xmlimport::ReaderFactory XmlReaderFor(std::string_view formatCode);

}  // namespace sorvex::formats
