// Feeds arbitrary bytes through the streaming import and one of the XML
// readers (XAF 3, XAF 4.0, XAF 2.0, SAF-T) into an in-memory working database. The first two bytes
// choose the chunk size (so chunk borders fall everywhere), the reading
// options and the reader; the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "formats/xml/xml_import_loop.h"

namespace {

const std::filesystem::path& inputFile() {
  static const std::filesystem::path file = [] {
    const auto dir = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path();
    return dir / ("sorvex-xaf3-fuzz-" + std::to_string(getpid()) + ".xaf");
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t chunk = 1 + data[0] % 97;
  const std::uint8_t flags = data[1];
  {
    std::FILE* f = std::fopen(inputFile().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 2, 1, size - 2, f);
    std::fclose(f);
  }

  using namespace DeclaratiesADF;
  bDeleteSpecial = (flags & 1) != 0;
  bPeriode = (flags & 2) != 0;
  bUniekeCompanyID = (flags & 4) != 0;
  bOPTIONmultiple = (flags & 8) != 0;
  bMultipleOpgedeeld = (flags & 16) == 0;
  bCheckRelaties = (flags & 32) == 0;
  iUniekeCompID = 1;
  iADFfileCurrent = 1;
  sorvex::job::BeginJob();
  ErrorModule::ResetERROR();

  sorvex::db::Connection conn(":memory:");
  for (const auto& t : sorvex::database::TableSet(sorvex::database::TableSetKind::Financial))
    conn.exec(t.ddl);
  sorvex::xmlimport::XmlImportRequest req;
  req.fAuditfileIN = {inputFile()};
  // The top two bits choose the reader.
  static constexpr const char* kCodes[] = {"30", "40", "20", "saft"};
  req.sADFtype = kCodes[(flags >> 6) & 3];
  req.chunkSize = chunk;
  req.connection = &conn;
  sorvex::xmlimport::ReadXAF3bf(req);
  return 0;
}
