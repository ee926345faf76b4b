/*
 * Ties each XML format code to the function that makes its reader, in one constant table.
 * XmlReaderFor searches that table for a single code and RegisterXmlReaders copies all of it into
 * a registry, so a format added there reaches both.
 */
#include "formats/builtin_formats.h"

#include <memory>

#include "core/text.h"
#include "database/format_registry.h"
#include "formats/fec/fec_xml_reader.h"
#include "formats/payroll/xas_reader.h"
#include "formats/pointofsale/xaa_reader.h"
#include "formats/saft/saft_reader.h"
#include "formats/trips/xar_reader.h"
#include "formats/xaf2/xaf2_reader.h"
#include "formats/xaf3/xaf3_reader.h"
#include "formats/xaf4/xaf4_reader.h"
#include "formats/xml/xml_readers_registration.h"

namespace sorvex::formats {

namespace {

struct XmlFormat {
  std::string_view code;
  // A plain function pointer, which lets the table be constexpr. The caller owns the reader it
  // returns.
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
  // Case is ignored, so "xas" finds the same reader as "XAS"; the first matching row wins.
  for (const auto& f : kXmlFormats)
    if (EqualsNoCase(formatCode, f.code)) return f.make;
  return {};
}

void RegisterXmlReaders(database::FormatRegistry& registry) {
  for (const auto& f : kXmlFormats) xmlimport::RegisterXmlReader(registry, f.code, f.make);
}

}  // namespace sorvex::formats
