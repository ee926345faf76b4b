// Arbitrary bytes through the streaming import and the reader of
// XAF 2.0 files (see xml_import_fuzz.h for the input layout).
#include "xml_import_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzinput::FuzzXmlImport(data, size, "20", sorvex::database::TableSetKind::Financial);
}
