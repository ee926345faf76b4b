/*
 * Lets the engine read a format code through the streaming loop. The registered function takes the
 * run's options, builds a request from the engine's paths and the module's format type, and runs
 * the loop on it. The outcome comes back as a plain bool.
 */
#include "formats/xml/xml_readers_registration.h"

#include <utility>

#include "core/module_state.h"
#include "core/text.h"
#include "database/format_registry.h"
#include "database/ravavide.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xmlimport {

// The checks hold the engine by reference, so it must outlive the request.
XmlImportRequest RequestFor(RAVavide& engine, ReaderFactory reader) {
  XmlImportRequest req;
  req.reader = std::move(reader);
  req.fDatabase = engine.fDatabase;
  req.fAuditfileIN = engine.fAuditfileIN;
  req.sADFtype = DeclaratiesADF::sADFtype.get();
  // The consistency checks are those of the financial tables.
  namespace rc = database::readcode;
  // Any type but these three counts as financial, an empty one included.
  const bool financial = !EqualsNoCase(req.sADFtype, rc::kXAS) && !EqualsNoCase(req.sADFtype, rc::kXAA) &&
                         !EqualsNoCase(req.sADFtype, rc::kXAR);
  // They report their own failures.
  if (financial) req.checks = [&engine](const database::LineReferences* lines) { engine.Checks(lines); };
  return req;
}

bool ReadWithEngine(RAVavide& engine, ReaderFactory reader, std::stop_token stop) {
  const ImportOptions o = ImportOptions::FromModuleState();
  engine.bMultiple = o.bOPTIONmultiple && o.bMultipleOpgedeeld;
  engine.sXMLtag.clear();
  XmlImportRequest req = RequestFor(engine, std::move(reader));
  req.stop = std::move(stop);
  const XmlImportResult r = ReadXAF3bf(req);
  engine.bMultiple = false;
  // Every other outcome gives false.
  return r.outcome == XmlImportOutcome::Finished;
}

void RegisterXmlReader(database::FormatRegistry& registry, std::string_view code, ReaderFactory reader) {
  registry.SetReader(code, [reader = std::move(reader)](RAVavide& engine, const database::ReadRequest&) {
    // The factory is copied for each read, so one registration serves many.
    return ReadWithEngine(engine, reader);
  });
}

}  // namespace sorvex::xmlimport
