#pragma once
// Plugs the streaming XML import into the engine object: every financial
// XML format code that has a reader is read by the one loop.
#include "formats/xml/xml_import_loop.h"

class RAVavide;

namespace sorvex::database {
class FormatRegistry;
}

namespace sorvex::xmlimport {

void RegisterXmlReaders(database::FormatRegistry& registry);

// The loop's request for the engine's files and database, with the engine's
// consistency checks after the last file.
XmlImportRequest RequestFor(RAVavide& engine);

// ReadXAF3bf of the engine: bMultiple is set while it runs. True when every
// file was read.
bool ReadWithEngine(RAVavide& engine, std::stop_token stop = {});

}  // namespace sorvex::xmlimport
