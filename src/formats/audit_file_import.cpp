/*
 * Runs a single import pass as a job of its own. The job's module state is reset first, then the
 * engine creates the tables, and only then does the streaming import run with the reader that
 * belongs to the format code. When the tables cannot be made, the failure is reported, the job is
 * aborted and an empty result is returned.
 */
#include "formats/audit_file_import.h"

#include "core/job_control.h"
#include "core/module_state.h"
#include "core/text.h"
#include "database/format_registry.h"
#include "database/ravavide.h"
#include "formats/builtin_formats.h"
#include "formats/xml/import_report.h"
#include "formats/xml/xml_readers_registration.h"

namespace sorvex::formats {

namespace {

// The kind of data a reading code fills.
std::string_view MainTypeOf(std::string_view code) {
  namespace rc = database::readcode;
  if (EqualsNoCase(code, rc::kXAS)) return "SAL";
  if (EqualsNoCase(code, rc::kXAA)) return "POS";
  if (EqualsNoCase(code, rc::kXAR)) return "RIT";
  // Any other code, an unknown one included, counts as FIN.
  return "FIN";
}

}  // namespace

xmlimport::XmlImportResult ImportAuditFiles(const AuditFileImport& request) {
  using namespace DeclaratiesADF;
  // This is a job of its own: stop requests of an earlier job do not apply.
  job::BeginJob();
  sADFtype = request.formatCode;
  iUniekeCompID.store(1);
  iADFfileCount.store(static_cast<std::int64_t>(request.files.size()));
  iADFfileCurrent.store(1);
  iADFcurrent.store(0);
  iADFtotal.store(0);
  bADFklaar.store(false);

  RAVavide engine;
  engine.fDatabase = request.database;
  engine.fAuditfileIN = request.files;
  bool created = false;
  // Stands when CreateTableSetFor returns false without throwing; an exception replaces it with
  // its own text.
  std::string failure = "de tabellen konden niet worden aangemaakt";
  try {
    created = engine.CreateTableSetFor(MainTypeOf(request.formatCode));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!created) {
    xmlimport::ReportDatabaseNotOpened(request.formatCode, request.database, failure);
    job::RequestAbort();
    return {};
  }
  xmlimport::XmlImportRequest req = xmlimport::RequestFor(engine, XmlReaderFor(request.formatCode));
  req.stop = request.stop;
  return xmlimport::ReadXAF3bf(req);
}

}  // namespace sorvex::formats
