// Feeds arbitrary bytes through the streaming import and one of the XML
// readers (XAF 3, XAF 4.0, XAF 2.0, SAF-T) into an in-memory working database. The first two bytes
// choose the chunk size (so chunk borders fall everywhere), the reading
// options and the reader; the rest is the file.
#include "formats/builtin_formats.h"
#include "xml_import_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t chunk = fuzzinput::ChunkSize(data[0]);
  const std::uint8_t flags = data[1];
  static const std::filesystem::path input = fuzzinput::InputFile("xaf3");
  if (!fuzzinput::WriteFile(input, data + 2, size - 2)) return 0;
  fuzzinput::SetOptions(flags);
  sorvex::job::BeginJob();
  ErrorModule::ResetERROR();

  sorvex::db::Connection conn(":memory:");
  for (const auto& t : sorvex::database::TableSet(sorvex::database::TableSetKind::Financial))
    conn.exec(t.ddl);
  sorvex::xmlimport::XmlImportRequest req;
  req.fAuditfileIN = {input};
  // The top two bits choose the reader.
  static constexpr const char* kCodes[] = {"30", "40", "20", "saft"};
  req.sADFtype = kCodes[(flags >> 6) & 3];
  req.reader = sorvex::formats::XmlReaderFor(req.sADFtype);
  req.chunkSize = chunk;
  req.connection = &conn;
  sorvex::xmlimport::ReadXAF3bf(req);
  return 0;
}
