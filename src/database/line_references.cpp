#include "database/line_references.h"

namespace sorvex::database {

void CloseLineGaps(db::Connection& conn) {
  if (!conn.tableExists("Transactieregels") || !conn.tableExists("RisicoclassificatieTR")) return;
  const bool orphans =
      conn.queryInt("SELECT EXISTS (SELECT 1 FROM RisicoclassificatieTR r WHERE r.trRowID IS NULL OR NOT EXISTS "
                    "(SELECT 1 FROM Transactieregels t WHERE t.rowid = r.trRowID))") != 0;
  // VACUUM keeps the row numbers of a table with an index; without one it
  // numbers the rows anew once there are gaps.
  const bool renumbered =
      conn.queryInt("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'Transactieregels'") == 0 &&
      conn.queryInt("SELECT ifnull(max(rowid), 0) <> count(*) FROM Transactieregels") != 0;
  if (!orphans && !renumbered) return;
  db::Transaction tx(conn);
  conn.exec(
      "DELETE FROM RisicoclassificatieTR WHERE trRowID IS NULL OR NOT EXISTS (SELECT 1 FROM Transactieregels t "
      "WHERE t.rowid = RisicoclassificatieTR.trRowID)");
  if (renumbered) {
    conn.exec("DROP TABLE IF EXISTS temp.svx_line_numbers");
    conn.exec(
        "CREATE TEMP TABLE svx_line_numbers (old INTEGER PRIMARY KEY, new INTEGER NOT NULL); "
        "INSERT INTO temp.svx_line_numbers SELECT rowid, row_number() OVER (ORDER BY rowid) FROM Transactieregels");
    // Through negative numbers, so that no new number meets an old one.
    conn.exec(
        "UPDATE RisicoclassificatieTR SET trRowID = -(SELECT new FROM temp.svx_line_numbers WHERE old = trRowID); "
        "UPDATE RisicoclassificatieTR SET trRowID = -trRowID; "
        "UPDATE Transactieregels SET rowid = -(SELECT new FROM temp.svx_line_numbers WHERE old = "
        "Transactieregels.rowid); "
        "UPDATE Transactieregels SET rowid = -rowid; "
        "DROP TABLE temp.svx_line_numbers");
  }
  tx.commit();
}

void CompactKeepingLineReferences(db::Connection& conn) {
  CloseLineGaps(conn);
  conn.exec("VACUUM");
}

}  // namespace sorvex::database
