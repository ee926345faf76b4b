#include "database/format_registry.h"
#include "export/csv_journal_export.h"
#include "export/gdpdu_export.h"
#include "export/ods_journal_export.h"
#include "export/xlsx_journal_export.h"
#include "formats/clair/clair_reader.h"
#include "formats/fec/fec_flat_writer.h"
#include "formats/xaf2/xaf2_writer.h"
#include "formats/xaf3/xaf3_writer.h"
#include "formats/xaf4/xaf4_writer.h"
#include "formats/xml/xml_readers_registration.h"

namespace sorvex::database {

// Each format folder (src/formats/<format>/, src/export/) provides a function
// that sets its readers and writers on the registry; call it here, one line
// per format. Codes without an entry answer "not supported yet".
void RegisterBuiltInFormats(FormatRegistry& registry) {
  xmlimport::RegisterXmlReaders(registry);  // XAF 3.x (and the other XML formats as they arrive)
  xaf3::RegisterXaf3Writer(registry);
  xaf2::RegisterXaf2Writer(registry);
  xaf4::RegisterXaf4Writer(registry);
  clair::RegisterClair(registry);
  fec::RegisterFecFlatWriter(registry);
  flat::RegisterCsvJournalWriter(registry);
  flat::RegisterXlsxJournalWriter(registry);
  flat::RegisterOdsJournalWriter(registry);
  gdpdu::RegisterGdpduWriter(registry);
}

}  // namespace sorvex::database
