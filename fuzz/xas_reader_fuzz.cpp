// Arbitrary bytes through the streaming import and the reader of
// payroll (XAS) files (see xml_import_fuzz.h for the input layout).
#include "xml_import_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzinput::FuzzXmlImport(data, size, "XAS", sorvex::database::TableSetKind::Payroll);
}
