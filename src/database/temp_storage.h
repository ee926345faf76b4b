#pragma once
// Sorts and temporary tables of large tables (an index over every line, the
// lines a check selects) grow with the data. The SQLCipher build keeps
// temporary data in memory by default; on disk, memory stays bounded by the
// page cache whatever the size of the data.
#include <cstdint>

#include "core/db.h"

namespace sorvex::database {

// Sends the connection's temporary data to a temporary file. Changing this
// setting drops the connection's temporary tables, so it is only changed on
// a connection that has none.
void KeepTemporaryDataOnDisk(db::Connection& conn);

// For building indexes over every line: the sort spills to temporary files
// (not memory) and sorts and merges its runs on worker threads. SQLite starts
// no worker threads while temporary data is kept in memory. The connection's
// settings are put back when the object goes.
class IndexBuildSettings {
 public:
  explicit IndexBuildSettings(db::Connection& conn);
  ~IndexBuildSettings();
  IndexBuildSettings(const IndexBuildSettings&) = delete;
  IndexBuildSettings& operator=(const IndexBuildSettings&) = delete;

 private:
  db::Connection& conn_;
  std::int64_t threads_ = 0;
  std::int64_t tempStore_ = -1;  // -1: left as it was
};

}  // namespace sorvex::database
