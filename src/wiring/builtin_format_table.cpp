// The table of every format built into the program. It knows the format
// folders and the export writers alike, so it sits above both: nothing
// below includes it; the registry only declares RegisterBuiltInFormats.
#include "database/format_registry.h"
#include "export/csv_journal_export.h"
#include "export/gdpdu_export.h"
#include "export/ods_journal_export.h"
#include "export/xlsx_journal_export.h"
#include "formats/builtin_formats.h"
#include "formats/clair/clair_reader.h"
#include "formats/fec/fec_flat_writer.h"
#include "formats/xaf2/xaf2_writer.h"
#include "formats/xaf3/xaf3_writer.h"
#include "formats/xaf4/xaf4_writer.h"

namespace sorvex::database {

// One line per format folder (src/formats/<format>/, src/export/) that sets
// its readers and writers on the registry. Codes without an entry answer
// "not supported yet".
void RegisterBuiltInFormats(FormatRegistry& registry) {
  formats::RegisterXmlReaders(registry);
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
