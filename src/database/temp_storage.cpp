#include "database/temp_storage.h"

#include <algorithm>
#include <string>
#include <thread>

namespace sorvex::database {

namespace {

bool NoTemporaryTables(db::Connection& conn) {
  return conn.queryInt("SELECT count(*) FROM temp.sqlite_master") == 0;
}

}  // namespace

void KeepTemporaryDataOnDisk(db::Connection& conn) {
  if (NoTemporaryTables(conn)) conn.exec("PRAGMA temp_store = FILE");
}

IndexBuildSettings::IndexBuildSettings(db::Connection& conn) : conn_(conn) {
  threads_ = conn_.queryInt("PRAGMA threads");
  if (NoTemporaryTables(conn_)) {
    tempStore_ = conn_.queryInt("PRAGMA temp_store");
    conn_.exec("PRAGMA temp_store = FILE");
  }
  // SQLite caps this at its own maximum.
  const auto cores = std::max(1u, std::thread::hardware_concurrency());
  conn_.exec("PRAGMA threads = " + std::to_string(cores));
}

IndexBuildSettings::~IndexBuildSettings() {
  try {
    conn_.exec("PRAGMA threads = " + std::to_string(threads_));
    // Nothing temporary was made meanwhile, so this drops nothing.
    if (tempStore_ >= 0) conn_.exec("PRAGMA temp_store = " + std::to_string(tempStore_));
  } catch (const db::Error&) {
    // A setting that cannot be put back only changes how later sorts run.
  }
}

}  // namespace sorvex::database
