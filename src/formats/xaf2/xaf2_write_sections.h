#pragma once
// The sections of the XAF 2.0 writer, in document order. They share the
// XAF writers' context: connection, line writer, progress and report.
#include <memory>
#include <string>

#include "formats/xaf_write/xaf_write_context.h"

namespace sorvex::xaf2 {

using xafwrite::WriteContext;

// Header, from the first Algemeen row.
void WriteHeader(WriteContext& ctx);
void WriteLedgerAccounts(WriteContext& ctx);
void WriteRelations(WriteContext& ctx);
// How the lines are grouped into transactions: by document reference for
// flat-file data (ADFtype "1.0") where not every line has a transaction
// number, else by number. The line plan and the writer both take it.
xafwrite::LineGroups LineGroupsOf(db::Connection& conn);
// The transaction and record ids the journals write, from a pass over all
// lines; started before the sections ahead of the journals, on a thread of
// its own where it can (else when the journals ask for them).
class JournalIds {
 public:
  explicit JournalIds(WriteContext& ctx);
  ~JournalIds();
  struct Ids;
  // Waits for the pass; once.
  Ids Take();

 private:
  struct Aside;
  WriteContext& ctx_;
  std::unique_ptr<Aside> aside_;
};
// Totals, journals, transactions and lines, grouped as ctx.lineGroups says.
void WriteJournals(WriteContext& ctx, JournalIds& ids);

}  // namespace sorvex::xaf2
