#pragma once
// Runs a filter or pivot definition on the working database into a typed
// result table; for financial transaction lines every row carries its
// line's rowid as its tag.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/dataset.h"
#include "database/task_control.h"
#include "filters/filter_definition.h"

namespace sorvex::filters {

struct FilterQueryOutcome : database::TaskOutcome {
  // The complete result; null unless the outcome is Completed.
  std::shared_ptr<Dataset> table;
};

// Progress: iUITVtotaal the result's rows, iUITVcount the rows read.
// phase (when given) becomes 2 once the statement has run; a pivot, whose
// work is all done before its first row, stays in phase 1 until its whole
// table is read. A refused
// definition or a failing query ends Failed with a Dutch text or the
// database's message in error; a missing or unreadable file ends NotOpened.
FilterQueryOutcome RunFilterQuery(const std::filesystem::path& file, const FilterDefinition& def,
                                  database::TaskControl& control, std::atomic<std::int64_t>* phase = nullptr);

}  // namespace sorvex::filters
