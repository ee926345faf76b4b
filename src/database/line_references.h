#pragma once
// The risk classification names journal lines by their rowid. VACUUM gives
// the rows of a table without an INTEGER PRIMARY KEY new rowids once lines
// were removed, and the scores would then belong to other lines.
#include "core/db.h"

namespace sorvex::database {

// Drops the scores of lines that are gone and, where VACUUM would number
// the lines anew (gaps, and no index on the table), numbers them 1..n in
// their order itself, the scores following their lines. One transaction;
// nothing happens in the usual case.
void CloseLineGaps(db::Connection& conn);

// CloseLineGaps, then VACUUM.
void CompactKeepingLineReferences(db::Connection& conn);

}  // namespace sorvex::database
