#pragma once
// Imports XML audit files into a given working database without the job
// window: creates the tables of the format's kind that the database lacks, sets the job's
// module state the way a reading job does for one pass, and runs the
// streaming import. The error report is the caller's to reset and show.
// It starts a job of its own (sorvex::job); inside a running job, call the
// engine's reader instead.
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "formats/xml/xml_import_loop.h"

namespace sorvex::formats {

struct AuditFileImport {
  std::filesystem::path database;
  std::vector<std::filesystem::path> files;  // one file, or the parts of one administration
  std::string formatCode = "30";
  std::stop_token stop;
};

xmlimport::XmlImportResult ImportAuditFiles(const AuditFileImport& request);

}  // namespace sorvex::formats
