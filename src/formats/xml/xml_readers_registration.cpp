#include "formats/xml/xml_readers_registration.h"

#include "core/module_state.h"
#include "database/format_registry.h"
#include "database/ravavide.h"
#include "core/text.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xmlimport {

XmlImportRequest RequestFor(RAVavide& engine) {
  XmlImportRequest req;
  req.fDatabase = engine.fDatabase;
  req.fAuditfileIN = engine.fAuditfileIN;
  req.sADFtype = DeclaratiesADF::sADFtype.get();
  // The consistency checks are those of the financial tables.
  namespace rc = database::readcode;
  const bool financial = !EqualsNoCase(req.sADFtype, rc::kXAS) && !EqualsNoCase(req.sADFtype, rc::kXAA) &&
                         !EqualsNoCase(req.sADFtype, rc::kXAR);
  // They report their own failures.
  if (financial) req.checks = [&engine](const database::LineReferences* lines) { engine.Checks(lines); };
  return req;
}

bool ReadWithEngine(RAVavide& engine, std::stop_token stop) {
  const ImportOptions o = ImportOptions::FromModuleState();
  engine.bMultiple = o.bOPTIONmultiple && o.bMultipleOpgedeeld;
  engine.sXMLtag.clear();
  XmlImportRequest req = RequestFor(engine);
  req.stop = std::move(stop);
  const XmlImportResult r = ReadXAF3bf(req);
  engine.bMultiple = false;
  return r.outcome == XmlImportOutcome::Finished;
}

void RegisterXmlReaders(database::FormatRegistry& registry) {
  namespace rc = database::readcode;
  for (auto code : {rc::kXAF2, rc::kXAF3, rc::kXAF4, rc::kSAFT, rc::kFECxml, rc::kXAS, rc::kXAA, rc::kXAR})
    if (XmlReaderFor(code))
      registry.SetReader(code, [](RAVavide& engine, const database::ReadRequest&) { return ReadWithEngine(engine); });
}

}  // namespace sorvex::xmlimport
