/*
 * Adapts three analyses to the task form, in which each takes the task state and returns a
 * TaskOutcome. The two search-term tasks share one template and differ only in the ADFanalyse
 * method they hand to it; their table is passed on through the global Dshare, and the outcome
 * carries only its row count.
 */
#include "filters/fraud_tasks.h"

#include <memory>

#include "analysis/adf_analyse.h"
#include "analysis/risk_classification.h"
#include "core/module_state.h"
#include "filters/task_runner.h"

namespace sorvex::filters {

namespace {

namespace ADF = DeclaratiesADF;
using database::TaskEnd;
using database::TaskOutcome;

template <typename Op>
TaskOutcome RunSearchTerms(TaskState& s, Op op) {
  ADFanalyse a;
  a.fDatabase = database::WorkingDatabaseFile();
  ADF::Dshare = std::make_shared<Dataset>();
  a.LaadZoektermenFraude();
  return database::RunTask(s.control, [&]() -> TaskOutcome {
    std::optional<Dataset> table = op(a, s.control);
    // The operation has told the user already.
    if (!table) return {TaskEnd::NotOpened, {}, 0};
    // Read before the move on the next line, after which the table's contents can no longer be
    // relied on.
    const auto rows = table->rowcount;
    ADF::Dshare = std::make_shared<Dataset>(std::move(*table));
    return {TaskEnd::Completed, {}, rows};
  });
}

}  // namespace

TaskOutcome RunRiskClassificationTask(TaskState& s) {
  ADFfinRiskclassification r;
  return r.BuildRiskClassification(false, s.control);
}

TaskOutcome RunSearchTermSummaryTask(TaskState& s) {
  return RunSearchTerms(s, [](ADFanalyse& a, const database::TaskControl& c) { return a.DSzoektermenFIN(&c); });
}

TaskOutcome RunSearchTermDetailsTask(TaskState& s) {
  return RunSearchTerms(s, [](ADFanalyse& a, const database::TaskControl& c) { return a.DSzoektermdetailsFIN(&c); });
}

}  // namespace sorvex::filters
