#pragma once
// Reader of point-of-sale audit files (XAA, class XMLxaa). The company holds
// its addresses, relations, master lists (ledger, basics, VAT codes,
// periods, employees, articles) and its locations with their cash
// registers, events and cash transactions; each record becomes one row when
// its element ends, stamped with the company and fiscal year of the file.
#include <memory>

#include "formats/xml/xml_reader.h"

namespace sorvex::pointofsale {

using xmlimport::FileState;

std::unique_ptr<xmlimport::XmlAuditReader> MakeXaaReader(FileState& file);

}  // namespace sorvex::pointofsale
