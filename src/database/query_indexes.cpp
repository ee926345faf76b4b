#include "database/query_indexes.h"

#include "core/db.h"
#include "database/temp_storage.h"

namespace sorvex::database {

namespace {

struct QueryIndex {
  const char* table;
  const char* ddl;
};

constexpr QueryIndex kIndexes[] = {
    // The lines of one journal in transaction and line order (XML writers).
    {"Transactieregels",
     "CREATE INDEX IF NOT EXISTS svx_Transactieregels_journal ON Transactieregels (jrnID, Trnr, nr)"},
};

}  // namespace

void CreateQueryIndexes(db::Connection& conn) {
  KeepTemporaryDataOnDisk(conn);
  const IndexBuildSettings settings(conn);
  for (const auto& index : kIndexes) {
    // The columns must all exist, or the statement fails.
    if (conn.tableExists(index.table)) conn.exec(index.ddl);
  }
}

}  // namespace sorvex::database
