#include "database/temp_storage.h"

namespace sorvex::database {

void KeepTemporaryDataOnDisk(db::Connection& conn) {
  if (conn.queryInt("SELECT count(*) FROM temp.sqlite_master") == 0) conn.exec("PRAGMA temp_store = FILE");
}

}  // namespace sorvex::database
