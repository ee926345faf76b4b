#pragma once
// The task bodies of the risk classification (60) and the search-term
// summary (90) and details (91).
#include "database/task_control.h"

namespace sorvex::filters {

struct TaskState;

database::TaskOutcome RunRiskClassificationTask(TaskState& s);
// Leave their table in Dshare (a new empty one once they have begun).
database::TaskOutcome RunSearchTermSummaryTask(TaskState& s);
database::TaskOutcome RunSearchTermDetailsTask(TaskState& s);

}  // namespace sorvex::filters
