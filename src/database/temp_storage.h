#pragma once
// Sorts and temporary tables of large tables (an index over every line, the
// lines a check selects) grow with the data. The SQLCipher build keeps
// temporary data in memory by default; on disk, memory stays bounded by the
// page cache whatever the size of the data.
#include "core/db.h"

namespace sorvex::database {

// Sends the connection's temporary data to a temporary file. Changing this
// setting drops the connection's temporary tables, so it is only changed on
// a connection that has none.
void KeepTemporaryDataOnDisk(db::Connection& conn);

}  // namespace sorvex::database
