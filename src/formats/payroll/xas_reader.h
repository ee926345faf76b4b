#pragma once
// Reader of payroll audit files (XAS, class XMLxas). It follows the element
// tree as a phase number, takes the text of each leaf element under the
// name of the element that started last, and inserts one row per record
// (header, employer, wage component, employee and the groups inside it)
// when the record's element ends. Employee and period keys are carried into
// every row below them.
#include <memory>
#include <string>
#include <string_view>

#include "formats/xml/xml_reader.h"

namespace sorvex::payroll {

using xmlimport::FileState;

// The factory the import loop uses for the format code "XAS".
std::unique_ptr<xmlimport::XmlAuditReader> MakeXasReader(FileState& file);

// A date of exactly eight characters gets separators after the fourth and
// sixth ("20230105" gives "2023-01-05"); any other text stays as it is.
std::string BirthDate(std::string_view text);

}  // namespace sorvex::payroll
