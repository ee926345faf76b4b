#pragma once
// The streaming import of the financial XML audit files (ReadXAF3bf): each
// file is read in chunks, the bytes expat would reject or misread are masked,
// and the chunk goes to the reader of the file's format, whose handlers
// insert the rows. Every file is one transaction. Progress goes to the
// module state (sADFstatus, iADFcurrent, iADFtotal, iADFfileCurrent,
// iADFfileCount, bADFklaar); what goes wrong goes to the error report.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "core/db.h"

namespace sorvex::database {
class LineReferences;
}

namespace sorvex::xmlimport {

class XmlAuditReader;
struct FileState;
// Makes the reader of one input file.
using ReaderFactory = std::function<std::unique_ptr<XmlAuditReader>(FileState&)>;

inline constexpr std::size_t kChunkSize = 5'000'000;

struct XmlImportRequest {
  std::filesystem::path fDatabase;                  // the working database, with the financial tables
  std::vector<std::filesystem::path> fAuditfileIN;  // input files, in reading order
  std::string sADFtype;                             // format code: "20", "30", "40", "saft", "fecxml"
  // The reader of the format; without one the files are only scanned.
  ReaderFactory reader;
  std::stop_token stop;                             // cancelling rolls back the file being read
  // Run after the last file on the closed-over database (the consistency
  // checks); not run after a failure or a cancel. It is handed the
  // references of the transaction lines when the run gathered them from
  // every line in the database, else nullptr.
  std::function<void(const database::LineReferences*)> checks;
  std::size_t chunkSize = kChunkSize;
  // Tests and the fuzz target import into an open connection (fDatabase is
  // then ignored).
  db::Connection* connection = nullptr;
};

enum class XmlImportOutcome {
  Finished,     // every file was read (warnings may be in the report)
  NothingRead,  // the first file is missing or the database cannot be opened
  Failed,       // a file is not well-formed, or reading it failed: its rows were rolled back
  Cancelled,    // the user cancelled: the file being read was rolled back
};

struct XmlImportResult {
  XmlImportOutcome outcome = XmlImportOutcome::NothingRead;
  std::int64_t filesCommitted = 0;
  // Segments of the files parsed on other threads (a measure, not a result).
  std::int64_t segmentsParsedApart = 0;
};

XmlImportResult ReadXAF3bf(const XmlImportRequest& request);

}  // namespace sorvex::xmlimport
