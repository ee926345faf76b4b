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
    {"Transactieregels",
     "CREATE INDEX IF NOT EXISTS " SVX_JOURNAL_INDEX_NAME " ON Transactieregels (" SVX_JOURNAL_INDEX_COLUMNS ")"},
};

// Indexes of earlier versions that one above replaces.
constexpr const char* kReplaced[] = {SVX_JOURNAL_INDEX_REPLACED};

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
