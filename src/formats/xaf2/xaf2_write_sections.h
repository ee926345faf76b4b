#pragma once
// The sections of the XAF 2.0 writer, in document order. They share the
// XAF writers' context: connection, line writer, progress and report.
#include <string>

#include "formats/xaf_write/xaf_write_context.h"

namespace sorvex::xaf2 {

using xafwrite::WriteContext;

// Header, from the first Algemeen row; returns that row's ADFtype.
std::string WriteHeader(WriteContext& ctx);
void WriteLedgerAccounts(WriteContext& ctx);
void WriteRelations(WriteContext& ctx);
// Totals, journals, transactions and lines; `adfType` is the stored mark of
// the source format, which decides how flat-file lines are grouped.
void WriteJournals(WriteContext& ctx, const std::string& adfType);

}  // namespace sorvex::xaf2
