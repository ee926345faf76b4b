#pragma once
// What the XML reader fuzz targets share: the first input byte sets the chunk
// size (1 to 97 bytes, so chunk borders fall inside characters and tags), the
// second the reading options; the rest is the file, read by the reader of one
// format code into an in-memory working database of its table set. Whatever
// the reader stored must be valid UTF-8; a read that fails stores nothing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/db.h"
#include "core/encoding.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "formats/builtin_formats.h"
#include "formats/xml/xml_import_loop.h"

namespace fuzzinput {

// A file in memory-backed storage, one per process, named after the target.
inline std::filesystem::path InputFile(const char* name) {
  const auto dir = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                        : std::filesystem::temp_directory_path();
  return dir / ("sorvex-" + std::string(name) + "-fuzz-" + std::to_string(getpid()));
}

inline bool WriteFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  return true;
}

// Aborts (a finding) when a stored text is not valid UTF-8.
inline void CheckStoredText(sorvex::db::Connection& conn, sorvex::database::TableSetKind kind) {
  for (const auto& t : sorvex::database::TableSet(kind)) {
    auto st = conn.prepare("SELECT * FROM " + sorvex::db::quoteIdent(t.name));
    while (st.step()) {
      for (int c = 0; c < st.columnCount(); ++c) {
        if (st.columnType(c) == 3 /* SQLITE_TEXT */ && !sorvex::IsValidUtf8(st.getTextView(c))) {
          std::fprintf(stderr, "invalid UTF-8 stored in %s.%s\n", std::string(t.name).c_str(),
                       st.columnName(c).c_str());
          std::abort();
        }
      }
    }
  }
}

// The chunk size the first byte chooses, unless SORVEX_FUZZ_CHUNK sets one:
// the seed driver's second pass reads in blocks large enough to hold
// segments for the worker threads.
inline std::size_t ChunkSize(std::uint8_t first) {
  if (const char* set = std::getenv("SORVEX_FUZZ_CHUNK"); set && std::atoi(set) > 0)
    return static_cast<std::size_t>(std::atoi(set));
  return 1 + first % 97;
}

inline void SetOptions(std::uint8_t flags) {
  using namespace DeclaratiesADF;
  bDeleteSpecial = (flags & 1) != 0;
  bPeriode = (flags & 2) != 0;
  bUniekeCompanyID = (flags & 4) != 0;
  bOPTIONmultiple = (flags & 8) != 0;
  bMultipleOpgedeeld = (flags & 16) == 0;
  bCheckRelaties = (flags & 32) == 0;
  iUniekeCompID = 1;
  iADFfileCurrent = 1;
}

inline int FuzzXmlImport(const std::uint8_t* data, std::size_t size, const char* code,
                         sorvex::database::TableSetKind kind) {
  if (size < 2) return 0;
  const std::size_t chunk = ChunkSize(data[0]);
  static const std::filesystem::path file = InputFile(code);
  if (!WriteFile(file, data + 2, size - 2)) return 0;

  SetOptions(data[1]);
  sorvex::job::BeginJob();
  ErrorModule::ResetERROR();

  sorvex::db::Connection conn(":memory:");
  for (const auto& t : sorvex::database::TableSet(kind)) conn.exec(t.ddl);
  sorvex::xmlimport::XmlImportRequest req;
  req.fAuditfileIN = {file};
  req.sADFtype = code;
  req.reader = sorvex::formats::XmlReaderFor(req.sADFtype);
  req.chunkSize = chunk;
  req.connection = &conn;
  const auto outcome = sorvex::xmlimport::ReadXAF3bf(req).outcome;
  CheckStoredText(conn, kind);
  if (outcome != sorvex::xmlimport::XmlImportOutcome::Finished) {
    // A read that did not finish keeps nothing of the file.
    for (const auto& t : sorvex::database::TableSet(kind))
      if (conn.queryInt("SELECT count(*) FROM " + sorvex::db::quoteIdent(t.name)) != 0) {
        std::fprintf(stderr, "a failed read left rows in %s\n", std::string(t.name).c_str());
        std::abort();
      }
  }
  return 0;
}

}  // namespace fuzzinput
