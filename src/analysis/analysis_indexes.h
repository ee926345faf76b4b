#pragma once
// The indexes the ledger analyses need on a financial working database.
// The import creates them after its bulk load (an index built once over the
// loaded rows is far cheaper than one kept up to date row by row); the
// analyses make sure of them before they run, so a database loaded without
// them is indexed on its first analysis.
#include <string>
#include <vector>

#include "core/db.h"

namespace sorvex::analysis {

// Creates the missing indexes. Throws db::Error when one cannot be made.
void CreateAnalysisIndexes(db::Connection& c);

// As CreateAnalysisIndexes, but an index that cannot be made is skipped:
// returns the database's message of each failure ("index: message").
// Throws db::Error when the database cannot be read at all.
std::vector<std::string> TryCreateAnalysisIndexes(db::Connection& c);

// As CreateAnalysisIndexes on a financial database; nothing on a database of
// another kind, and a database that cannot be written is left as it is.
void EnsureAnalysisIndexes(db::Connection& c) noexcept;

}  // namespace sorvex::analysis
