// The XML reader of each format code. A new format adds its line.
#include "core/text.h"
#include "formats/fec/fec_xml_reader.h"
#include "formats/payroll/xas_reader.h"
#include "formats/pointofsale/xaa_reader.h"
#include "formats/saft/saft_reader.h"
#include "formats/trips/xar_reader.h"
#include "formats/xaf2/xaf2_reader.h"
#include "formats/xaf3/xaf3_reader.h"
#include "formats/xaf4/xaf4_reader.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xmlimport {

// Codes are compared without regard to case, so "saft" and "SAFT" both give MakeSaftReader. The
// whole code must match: "3" or "30 " finds nothing. What is returned is the factory itself; no
// reader is made here.
ReaderFactory XmlReaderFor(std::string_view formatCode) {
  if (EqualsNoCase(formatCode, "20")) return xaf2::MakeXaf2Reader;
  if (EqualsNoCase(formatCode, "30")) return xaf3::MakeXaf3Reader;
  if (EqualsNoCase(formatCode, "40")) return xaf4::MakeXaf4Reader;
  if (EqualsNoCase(formatCode, "saft")) return saft::MakeSaftReader;
  if (EqualsNoCase(formatCode, "fecxml")) return fec::MakeFecXmlReader;
  if (EqualsNoCase(formatCode, "XAS")) return payroll::MakeXasReader;
  if (EqualsNoCase(formatCode, "XAA")) return pointofsale::MakeXaaReader;
  if (EqualsNoCase(formatCode, "XAR")) return trips::MakeXarReader;
  // An unknown code gives an empty factory and no error, so a caller has to test the result before
  // making a reader with it.
  return {};
}

}  // namespace sorvex::xmlimport
