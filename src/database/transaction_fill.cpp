/*
 * Gives every line of a transaction the one relation or VAT code its coded lines agree on, by
 * rebuilding Transactieregels rather than updating it. RuleOf and KeyColumns turn kind and mode
 * into column names, from which the SQL is put together. Rebuild gathers the qualifying keys in a
 * temporary table, copies the lines in chunks into NewTRAN while looking those keys up, and then
 * swaps the tables, all in one transaction. Compaction comes only after the commit. The two
 * functions at the end take their settings from shared module state.
 */
#include "database/transaction_fill.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/background_writes.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/text.h"
#include "database/table_rebuild.h"
#include "database/line_references.h"

namespace sorvex::database {

namespace {

// Lines per copy statement. The progress counter moves and the loop's own cancel check runs once
// per chunk, so a larger value makes both coarser.
constexpr std::int64_t kChunkLines = 50000;

struct FillRule {
  std::string_view codeColumn;                // the code whose single value qualifies a group
  std::vector<std::string_view> valueColumns;  // what a qualifying group hands to all its lines
  // True turns NULL into '' both in the stored key and in the join; the two sides must agree, or
  // lines miss their key.
  bool nullKeyIsEmpty;                        // how key fields are compared
};

FillRule RuleOf(FillKind kind) {
  if (kind == FillKind::Vat) return {"vatID", {"vatID", "vatPerc"}, true};
  return {"custSupID", {"custSupID"}, false};
}

std::vector<std::string_view> KeyColumns(FillMode mode) {
  if (mode == FillMode::PerDocument) return {"jrnID", "Trnr", "docRef", "companyIdent", "fiscalYear"};
  return {"jrnID", "Trnr", "companyIdent", "fiscalYear"};
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

// One row per qualifying key, in the order the grouping returns them; where
// two groups fall on the same key (NULL and empty text counted alike), the
// first one stays.
void CollectKeys(db::Connection& conn, const FillRule& rule, const std::vector<std::string_view>& keys) {
  // k0, k1 and so on stand for the keys, v0, v1 for the value columns, by position. CopyStatement
  // derives the same names from the same lists, so both functions must be given the same rule and
  // keys.
  std::vector<std::string> keyCols, keyExprs, groupBy, valueCols, valueExprs;
  for (size_t i = 0; i < keys.size(); ++i) {
    keyCols.push_back("k" + std::to_string(i));
    const auto col = db::quoteIdent(keys[i]);
    keyExprs.push_back(rule.nullKeyIsEmpty ? "coalesce(" + col + ", '')" : col);
    groupBy.push_back(col);
  }
  for (size_t i = 0; i < rule.valueColumns.size(); ++i) {
    valueCols.push_back("v" + std::to_string(i));
    valueExprs.push_back(db::quoteIdent(rule.valueColumns[i]));
  }
  conn.exec("DROP TABLE IF EXISTS temp.fill_keys");
  conn.exec("CREATE TEMP TABLE fill_keys (" + Join(keyCols, ", ") + ", " + Join(valueCols, ", ") +
            ", hit, PRIMARY KEY (" + Join(keyCols, ", ") + "))");
  const auto code = db::quoteIdent(rule.codeColumn);
  // Lines with a NULL or empty code are left out before grouping, so they don't count as a second
  // code: vatID values '21', '' and NULL in one transaction leave one distinct code and it
  // qualifies, while '21' and '9' leave two and it doesn't. The value columns are read from the
  // lines that remain.
  conn.exec("INSERT OR IGNORE INTO temp.fill_keys SELECT " + Join(keyExprs, ", ") + ", " + Join(valueExprs, ", ") +
            ", 1 FROM Transactieregels WHERE length(" + code + ") > 0 GROUP BY " + Join(groupBy, ", ") +
            " HAVING count(DISTINCT " + code + ") = 1");
}

// INSERT ... SELECT of one chunk of lines (rowid from ?1 on, ?2 lines),
// rowids kept, the values of a qualifying key put in.
std::string CopyStatement(db::Connection& conn, const FillRule& rule, const std::vector<std::string_view>& keys) {
  std::vector<std::string> targets{"rowid"}, exprs{"t.rowid"};
  for (const auto& c : conn.columns("Transactieregels")) {
    const auto col = db::quoteIdent(c.name);
    targets.push_back(col);
    std::string expr = "t." + col;
    // hit is 1 in a stored key and NULL where the join found none. Testing hit rather than the
    // value lets a qualifying group hand out a NULL vatPerc too.
    for (size_t i = 0; i < rule.valueColumns.size(); ++i)
      if (EqualsNoCase(c.name, rule.valueColumns[i]))
        expr = "CASE WHEN f.hit IS NULL THEN t." + col + " ELSE f.v" + std::to_string(i) + " END";
    exprs.push_back(expr);
  }
  std::vector<std::string> on;
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto col = "t." + db::quoteIdent(keys[i]);
    const auto k = "f.k" + std::to_string(i);
    // IS matches NULL with NULL, where = would find nothing; the coalesced form can use = because
    // neither side is NULL.
    on.push_back(rule.nullKeyIsEmpty ? k + " = coalesce(" + col + ", '')" : k + " IS " + col);
  }
  // The left join keeps lines without a qualifying key, and the unique keys keep a line from
  // appearing twice; the count check in Rebuild relies on both. Without the order by rowid, the
  // limit could skip lines.
  return "INSERT INTO NewTRAN (" + Join(targets, ", ") + ") SELECT " + Join(exprs, ", ") +
         " FROM Transactieregels AS t LEFT JOIN temp.fill_keys AS f ON " + Join(on, " AND ") +
         " WHERE t.rowid >= ?1 ORDER BY t.rowid LIMIT ?2";
}

std::vector<std::string> IndexStatements(db::Connection& conn) {
  std::vector<std::string> out;
  // Indexes SQLite makes itself for a UNIQUE or PRIMARY KEY constraint have no sql text and can't
  // be created by a statement, so they are passed over.
  auto st = conn.prepare(
      "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Transactieregels' COLLATE NOCASE "
      "AND sql IS NOT NULL ORDER BY rowid");
  while (st.step()) out.push_back(st.getText(0));
  return out;
}

TaskOutcome Rebuild(db::Connection& conn, FillKind kind, FillMode mode, TaskControl& control) {
  const auto rule = RuleOf(kind);
  const auto keys = KeyColumns(mode);
  const auto total = conn.queryInt("SELECT count(*) FROM Transactieregels");
  control.iUITVtotaal = total;

  db::Transaction tx(conn);
  CollectKeys(conn, rule, keys);
  BuildNewTable(conn, "NewTRAN", "Transactieregels");
  // Preparing needs temp.fill_keys and NewTRAN to exist, so it follows the two calls above.
  auto copy = conn.prepare(CopyStatement(conn, rule, keys));
  // SQLite rowids may be negative, so the copy starts at the lowest 64-bit value.
  std::int64_t from = std::numeric_limits<std::int64_t>::min();
  std::int64_t copied = 0;
  for (;;) {
    ThrowIfCancelled(control);
    copy.bind(1, from).bind(2, kChunkLines);
    copy.run();
    const auto n = conn.changes();
    // The end shows as a chunk that inserts nothing: 120000 lines go as 50000, 50000 and 20000,
    // and the fourth run copies 0.
    if (n == 0) break;
    copied += n;
    control.iUITVcount = copied;
    // Rowids are kept and copied upwards, so the highest one in the copy is where this chunk
    // ended, whatever gaps the numbering has.
    const auto last = conn.queryInt("SELECT max(rowid) FROM NewTRAN");
    // One past the highest possible rowid would overflow, and no line can follow it.
    if (last == std::numeric_limits<std::int64_t>::max()) break;
    from = last + 1;
  }
  // The old table goes only when the copy holds every line.
  if (copied != total)
    throw db::Error(1, "De kopie van Transactieregels is onvolledig.");

  // Read before the drop, which removes the indexes and their text along with the table.
  const auto indexes = IndexStatements(conn);
  conn.exec("DROP TABLE Transactieregels");
  // Views that name the table must not stop the rename: the name comes back.
  conn.exec("PRAGMA legacy_alter_table = ON");
  try {
    conn.exec("ALTER TABLE NewTRAN RENAME TO Transactieregels");
  } catch (...) {
    conn.exec("PRAGMA legacy_alter_table = OFF");
    throw;
  }
  conn.exec("PRAGMA legacy_alter_table = OFF");
  // These statements name Transactieregels, so they wait for the rename; the drop has freed their
  // index names.
  for (const auto& sql : indexes) conn.exec(sql);
  // Besides speeding up later work, an index makes a compaction keep the rowids.
  conn.exec(kTransactionKeyIndex);
  conn.exec("DROP TABLE temp.fill_keys");
  // The last point where a cancel still undoes the fill-in.
  ThrowIfCancelled(control);
  tx.commit();
  return {TaskEnd::Completed, {}, copied};
}

}  // namespace

FillMode FillModeFromChoice(std::string_view choice) {
  return choice == "1" ? FillMode::PerTransaction : FillMode::PerDocument;
}

TaskOutcome FillPerTransaction(const std::filesystem::path& file, FillKind kind, FillMode mode, bool compact,
                               TaskControl& control) {
  return RunOnDatabase(file, control, [&](db::Connection& conn) {
    // Set before a transaction or temporary table exists: SQLite refuses this change inside a
    // transaction, and it drops temporary tables.
    conn.exec("PRAGMA temp_store = MEMORY");
    auto outcome = Rebuild(conn, kind, mode, control);
    if (compact) {
      // The fill-in stands; a compaction that fails or is cancelled only
      // leaves the file larger.
      try {
        CompactKeepingLineReferences(conn);
      } catch (const db::Error& e) {
        // The outcome stays Completed either way; after a cancel request no error text is added.
        if (!control.CancelRequested()) outcome.error = db::UserCause(e);
      }
    }
    return outcome;
  });
}

}  // namespace sorvex::database

namespace DeclaratiesADF {

using sorvex::database::FillKind;

// sSHARE and bComprimeren are read at the call, so they must be set before the task starts.
sorvex::database::TaskOutcome FunctieRelatiesUitvullen(sorvex::database::TaskControl& control) {
  return sorvex::database::FillPerTransaction(sorvex::database::WorkingDatabaseFile(), FillKind::Relation,
                                              sorvex::database::FillModeFromChoice(sSHARE.get()),
                                              DECLenFUNCTIES::bComprimeren.load(), control);
}

sorvex::database::TaskOutcome FunctieBTWUitvullen(sorvex::database::TaskControl& control) {
  return sorvex::database::FillPerTransaction(sorvex::database::WorkingDatabaseFile(), FillKind::Vat,
                                              sorvex::database::FillModeFromChoice(sSHARE.get()),
                                              DECLenFUNCTIES::bComprimeren.load(), control);
}

}  // namespace DeclaratiesADF
