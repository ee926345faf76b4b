#pragma once
// The analyses of other parts of the program that menu reports run, kept
// under the name of their operation ("DSanalyseXAS", "DSxasInhoudingsplichtige",
// "DSxasPremies", "DSanalyseXAA", "DSanalyseXAR", "DSrgsFS", "DSfeestdagen",
// "DSrondeBedragen"). A part installs its analysis in the defaults of
// report_sources.cpp once it is built; until then its reports tell the user
// that the function is not available yet.
#include <cstdint>
#include <functional>
#include <string_view>

#include "analysis/adf_analyse.h"
#include "core/dataset.h"

namespace sorvex::app {

// The analysis on the given object (its database and inputs set) with the
// report's argument (a number, a unit; 0 where the analysis takes none).
using ReportSource = std::function<Dataset(ADFanalyse& analyse, std::int64_t argument)>;

// Empty when the operation has no analysis yet.
ReportSource FindReportSource(std::string_view operation);
// Puts a source in place and returns the one it replaces; an empty source
// removes the entry.
ReportSource InstallReportSource(std::string_view operation, ReportSource source);

}  // namespace sorvex::app
