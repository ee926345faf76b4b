/*
 * Exports the working database as XAF 2.0: the callback registered for the format takes both paths
 * from the engine and calls WriteXAF2, which gives RunWriteAdministrations a lambda that writes
 * the sections in file order inside the auditfile root.
 */
#include "formats/xaf2/xaf2_writer.h"

#include <string>

#include "database/format_registry.h"
#include "database/ravavide.h"
#include "formats/xaf2/xaf2_write_sections.h"
#include "formats/xaf_write/xaf_write_run.h"

namespace sorvex::xaf2 {

bool WriteXAF2(const std::filesystem::path& database, const std::filesystem::path& output) {
  xafwrite::WriteRun run;
  run.finishedAlsoOnFailure = true;
  run.lineGroups = LineGroupsOf;
  // The declared encoding is the one of the bytes: characters outside
  // ISO-8859-1 go as character references.
  return xafwrite::RunWriteAdministrations<WriteContext>(
      run, {database, output, xmlwrite::XmlEncoding::Latin1, false}, xafwrite::XafSchema::V20,
      [](WriteContext& ctx) {
        JournalIds ids(ctx);
        ctx.out.Open(0, "auditfile");
        WriteHeader(ctx);
        WriteLedgerAccounts(ctx);
        WriteRelations(ctx);
        WriteJournals(ctx, ids);
        // No Open for transactions stands here: one of the section calls above has to leave that
        // element open, or this Close has nothing to match.
        ctx.out.Close(1, "transactions");
        ctx.out.Close(0, "auditfile");
      },
      [](WriteContext&) {});
}

void RegisterXaf2Writer(database::FormatRegistry& registry) {
  registry.SetWriter(database::writecode::kXAF2,
                     [](RAVavide& engine, std::string_view) { return WriteXAF2(engine.fDatabase, engine.fAuditfileOUT); });
}

}  // namespace sorvex::xaf2
