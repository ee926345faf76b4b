#pragma once
// Plugs the streaming XML import into the engine object: a format code
// whose reader is registered here is read by the one loop.
#include <stop_token>
#include <string_view>

#include "formats/xml/xml_import_loop.h"

class RAVavide;

namespace sorvex::database {
class FormatRegistry;
}

namespace sorvex::xmlimport {

// Sets the engine's reader of `code` to the loop with `reader`.
void RegisterXmlReader(database::FormatRegistry& registry, std::string_view code, ReaderFactory reader);

// The loop's request for the engine's files and database, with the engine's
// consistency checks after the last file, reading with `reader`.
XmlImportRequest RequestFor(RAVavide& engine, ReaderFactory reader);

// ReadXAF3bf of the engine: bMultiple is set while it runs. True when every
// file was read.
bool ReadWithEngine(RAVavide& engine, ReaderFactory reader, std::stop_token stop = {});

}  // namespace sorvex::xmlimport
