#pragma once
// Reader of trip-registration audit files (XAR, class XMLxar). Lists at the
// top of the file hold records (drivers, vehicles, systems, use periods,
// links, trips with their points, points of interest, events); each record
// becomes one row when its element ends. A trip's start and end locations
// fill fixed pairs of columns.
#include <memory>

#include "formats/xml/xml_reader.h"

namespace sorvex::trips {

using xmlimport::FileState;

std::unique_ptr<xmlimport::XmlAuditReader> MakeXarReader(FileState& file);

}  // namespace sorvex::trips
