#include "database/query_indexes.h"

#include <string>

#include "core/db.h"
#include "database/temp_storage.h"

namespace sorvex::database {

namespace {

struct QueryIndex {
  const char* table;
  const char* ddl;
};

constexpr QueryIndex kIndexes[] = {
    // The lines of one journal in the order the XML writers walk them: by
    // number, booking day and period, then line.
    {"Transactieregels",
     "CREATE INDEX IF NOT EXISTS svx_Transactieregels_journal_part ON Transactieregels (jrnID, Trnr, "
     SVX_LINE_BOOKING_DAY ", periodNumber, nr)"},
};

// Indexes of earlier versions that one above replaces.
constexpr const char* kReplaced[] = {"svx_Transactieregels_journal"};

}  // namespace

void CreateQueryIndexes(db::Connection& conn) {
  KeepTemporaryDataOnDisk(conn);
  const IndexBuildSettings settings(conn);
  for (const auto& index : kIndexes) {
    // The columns must all exist, or the statement fails.
    if (conn.tableExists(index.table)) conn.exec(index.ddl);
  }
  for (const char* name : kReplaced) conn.exec(std::string("DROP INDEX IF EXISTS ") + name);
}

}  // namespace sorvex::database
