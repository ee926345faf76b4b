#include "formats/builtin_formats.h"

#include <memory>

#include "core/text.h"
#include "database/format_registry.h"
#include "export/csv_journal_export.h"
#include "export/gdpdu_export.h"
#include "export/ods_journal_export.h"
#include "export/xlsx_journal_export.h"
#include "formats/clair/clair_reader.h"
#include "formats/fec/fec_flat_writer.h"
#include "formats/fec/fec_xml_reader.h"
#include "formats/payroll/xas_reader.h"
#include "formats/pointofsale/xaa_reader.h"
#include "formats/saft/saft_reader.h"
#include "formats/trips/xar_reader.h"
#include "formats/xaf2/xaf2_reader.h"
#include "formats/xaf2/xaf2_writer.h"
#include "formats/xaf3/xaf3_reader.h"
#include "formats/xaf3/xaf3_writer.h"
#include "formats/xaf4/xaf4_reader.h"
#include "formats/xaf4/xaf4_writer.h"
#include "formats/xml/xml_readers_registration.h"

namespace sorvex::formats {

namespace {

struct XmlFormat {
  std::string_view code;
  std::unique_ptr<xmlimport::XmlAuditReader> (*make)(xmlimport::FileState&);
};

// One line per XML format the streaming import reads.
constexpr XmlFormat kXmlFormats[] = {
    {database::readcode::kXAF2, xaf2::MakeXaf2Reader},
    {database::readcode::kXAF3, xaf3::MakeXaf3Reader},
    {database::readcode::kXAF4, xaf4::MakeXaf4Reader},
    {database::readcode::kSAFT, saft::MakeSaftReader},
    {database::readcode::kFECxml, fec::MakeFecXmlReader},
    {database::readcode::kXAS, payroll::MakeXasReader},
    {database::readcode::kXAA, pointofsale::MakeXaaReader},
    {database::readcode::kXAR, trips::MakeXarReader},
};

}  // namespace

xmlimport::ReaderFactory XmlReaderFor(std::string_view formatCode) {
  for (const auto& f : kXmlFormats)
    if (EqualsNoCase(formatCode, f.code)) return f.make;
  return {};
}

}  // namespace sorvex::formats

namespace sorvex::database {

// Each format folder (src/formats/<format>/, src/export/) provides a function
// that sets its readers and writers on the registry; call it here, one line
// per format. Codes without an entry answer "not supported yet".
void RegisterBuiltInFormats(FormatRegistry& registry) {
  for (const auto& f : formats::kXmlFormats) xmlimport::RegisterXmlReader(registry, f.code, f.make);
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
