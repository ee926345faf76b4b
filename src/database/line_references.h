#pragma once
// The risk classification names journal lines by their rowid. VACUUM gives
// the rows of a table without an INTEGER PRIMARY KEY new rowids once lines
// were removed, and the scores would then belong to other lines.
#include "core/db.h"

namespace sorvex::database {

// Numbers the journal lines 1..n in their order, with the classification
// following its lines (the scores of lines no longer there dropped), so
// that VACUUM finds nothing to renumber. Nothing happens while the lines
// have no gaps and every score has its line, or nothing refers to them.
// One transaction.
void CloseLineGaps(db::Connection& conn);

// CloseLineGaps, then VACUUM.
void CompactKeepingLineReferences(db::Connection& conn);

}  // namespace sorvex::database
