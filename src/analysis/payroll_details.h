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

// Stores the matrix (without the explanations of the reference file, which
// are filled in when it is read) in svx_pay_details, with triggers that
// empty it on any change of the payroll tables it reads; BuildPayrollDetails
// then reads the stored rows instead of the lines. Throws db::Error.
void StorePayrollDetails(db::Connection& c);
// True when the stored matrix holds the current payroll. Reads only.
bool PayrollDetailsCurrent(db::Connection& c);

// The task of the payroll menu: the matrix into Dshare.
database::TaskOutcome RunPayrollDetailsTask(database::TaskControl& control);

}  // namespace sorvex::analysis
