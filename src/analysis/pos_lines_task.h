#pragma once
// The point-of-sale "Transactieregels" list as a task of the task window, so
// the window shows how many of the lines have been read while it fills.
#include "database/task_control.h"

namespace sorvex::analysis {

// All sales lines, as DSanalyseXAA(10) without a chosen filter gives them,
// into Dshare; the rows are counted in iADFtotal and iADFcurrent.
database::TaskOutcome RunPointOfSaleLinesTask(database::TaskControl& control);

}  // namespace sorvex::analysis
