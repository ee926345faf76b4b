#pragma once
// A result table whose rows are transaction lines (each row's tag is the
// rowid of its line) widened with one column of the relation each line
// belongs to: the line's own relation, or else the single relation its
// transaction names.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/dataset.h"
#include "database/task_control.h"

namespace sorvex::database {

struct RelationColumnOutcome : TaskOutcome {
  // The widened copy; the input itself where nothing could be added (no rows,
  // no tags, a name outside the relation columns, no database); null for no
  // input and whenever the outcome is not Completed.
  std::shared_ptr<Dataset> table;
};

// position: the new column follows the input column with this number
// (from 1); below 0 or beyond the last column it comes last; 0 adds none.
// heading: empty after trimming gives the column name. Progress: iUITVtotaal
// is the row count, iUITVcount the rows done, sActie the phase text.
// Leaves the indexes idx_tr_txkey_cust and idx_rel_key in the database.
RelationColumnOutcome AddRelationColumn(const std::filesystem::path& file, const std::shared_ptr<Dataset>& input,
                                        std::int64_t position, const std::string& column, const std::string& heading,
                                        TaskControl& control);

}  // namespace sorvex::database

namespace DeclaratiesADF {

// On data.sqlite in the data folder.
sorvex::database::RelationColumnOutcome ADDrelatiesGEN(const std::shared_ptr<Dataset>& input, std::int64_t position,
                                                       const std::string& column, const std::string& heading,
                                                       sorvex::database::TaskControl& control);

}  // namespace DeclaratiesADF
