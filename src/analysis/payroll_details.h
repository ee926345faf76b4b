#pragma once
// The payroll details matrix: per income relation its variable details,
// wage components, corrections, social-insurance days and premium bases
// against the wage periods, each row with its total.
#include "core/dataset.h"
#include "core/db.h"
#include "database/task_control.h"

namespace sorvex::analysis {

// Builds the matrix on an open working database, counting the income
// relations in iADFtotal and iADFcurrent. With a control, throws
// TaskCancelled at the next relation once a cancel is requested. A missing
// payroll table throws db::Error.
Dataset BuildPayrollDetails(db::Connection& c, const database::TaskControl* control);

// The task of the payroll menu: the matrix into Dshare.
database::TaskOutcome RunPayrollDetailsTask(database::TaskControl& control);

}  // namespace sorvex::analysis
