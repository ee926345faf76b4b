#pragma once
// Fill-ins of transaction lines: where the lines of a transaction that carry
// a relation code (or a VAT code) all carry the same one, every line of that
// transaction gets it. The table is rebuilt as a whole inside one
// transaction: each line keeps its rowid, the table's indexes come back, and
// a failure or a cancel leaves the table exactly as it was.
#include <filesystem>
#include <string_view>

#include "database/task_control.h"

namespace sorvex::database {

enum class FillKind {
  Relation,  // custSupID; key fields compared exactly, NULL equal only to NULL
  Vat,       // vatID and vatPerc; a NULL key field counts as empty text
};

enum class FillMode {
  PerTransaction,  // jrnID, Trnr, companyIdent, fiscalYear
  PerDocument,     // the same and docRef
};

// "1" is per transaction; anything else per document.
FillMode FillModeFromChoice(std::string_view choice);

// Rebuilds Transactieregels of the database file with the fill-in applied,
// then compacts the file when asked. iUITVtotaal is the number of lines,
// iUITVcount the lines copied so far. A failing compaction leaves the fill-in
// done: Completed, with the database's message in error.
TaskOutcome FillPerTransaction(const std::filesystem::path& file, FillKind kind, FillMode mode, bool compact,
                               TaskControl& control);

// The index on the transaction key that the fill-ins and the relation
// columns of a result rely on.
inline constexpr std::string_view kTransactionKeyIndex =
    "CREATE INDEX IF NOT EXISTS idx_tr_txkey_cust ON Transactieregels(jrnID, Trnr, companyIdent, fiscalYear, "
    "custSupID)";

}  // namespace sorvex::database

namespace DeclaratiesADF {

// On data.sqlite in the data folder, mode from sSHARE, compaction from
// DECLenFUNCTIES::bComprimeren.
sorvex::database::TaskOutcome FunctieRelatiesUitvullen(sorvex::database::TaskControl& control);
sorvex::database::TaskOutcome FunctieBTWUitvullen(sorvex::database::TaskControl& control);

}  // namespace DeclaratiesADF
