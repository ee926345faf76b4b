/*
 * Builds a copy of a result table in two phases that share one map from rowid to text. In the
 * first, the row tags are reduced to distinct rowids, which pass in batches through a temporary
 * table into a query that finds each line's relation. The connection is then closed, and the
 * second phase walks the input rows, looking up each tag in the map and writing the new cell at
 * its position. The input table is only read, so callers may go on sharing it.
 */
#include "database/relation_columns.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/db.h"
#include "core/text.h"
#include "database/transaction_fill.h"

namespace sorvex::database {

namespace {

// Number of rowids per round: 12,000 ids run as 5000, 5000 and 2000. Cancelling is checked between
// rounds.
constexpr size_t kBatch = 5000;

// The only names that may reach the SQL text. A column name cannot be bound as a parameter, so
// RelationQuery splices it in, and this list decides what is accepted.
constexpr std::string_view kRelationColumns[] = {
    "custSupID", "CUSTstatus",   "custSupName", "contact",      "telephone",   "fax",
    "eMail",     "website",      "commerceNr",  "taxRegistrationCountry",      "taxRegIdent",
    "relationshipID",            "custSupTp",   "opBalDesc",    "opBalTp",     "clBalDesc",
    "clBalTp",   "custSupGrpID", "custCreditLimit",             "supplierLimit",
    "companyIdent",              "fiscalYear"};

// Gives the spelling of the list, not that of the caller: "CUSTSUPNAME" returns "custSupName". The
// view points into the constant array and so stays valid after `name` is gone.
std::optional<std::string_view> RelationColumn(std::string_view name) {
  for (auto c : kRelationColumns)
    if (EqualsNoCase(c, name)) return c;
  return std::nullopt;
}

// A rowid exactly as the database writes it; anything else names no line.
std::optional<std::int64_t> RowidOfTag(std::string_view tag) {
  if (tag.empty() || tag.front() == '+') return std::nullopt;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(tag.data(), tag.data() + tag.size(), v);
  if (ec != std::errc() || end != tag.data() + tag.size()) return std::nullopt;
  // The round trip also keeps the lookup unambiguous: "007" parses as 7 but prints as "7", so it
  // is refused.
  if (std::to_string(v) != tag) return std::nullopt;  // leading zeros, "-0"
  return v;
}

// Pragmas that only speed the work up: the first that fails ends the list.
void TuneConnection(db::Connection& conn) {
  try {
    conn.exec("PRAGMA temp_store = MEMORY");
    // A negative cache size counts KiB, so this is about 200 MB; the mapping below is 256 MiB.
    conn.exec("PRAGMA cache_size = -200000");
    conn.exec("PRAGMA mmap_size = 268435456");
  } catch (const db::Error&) {
  }
}

// base: the batch's lines; tx_unique: for the transactions of lines without
// a relation of their own, the single relation that the transaction's lines
// (all of them, not only the batch's) name, else the empty code. The batch
// drives the joins (CROSS JOIN fixes the order), so no query scans the table.
std::string RelationQuery(std::string_view column) {
  // min equals max only when the non-empty codes of a transaction agree: 'C1', '' and 'C1' give
  // 'C1', while 'C1' and 'C2' give ''. With no code at all both are NULL, the comparison is not
  // true and ELSE gives '' again. The LEFT JOINs keep a line without a matching relation in the
  // result, with a NULL value. Company and fiscal year are part of each join, so the same code in
  // another year does not match.
  return "WITH base AS MATERIALIZED (SELECT t.rowid AS rid, t.custSupID, t.jrnID, t.Trnr, t.companyIdent, "
         "t.fiscalYear FROM temp.temp_ids AS i CROSS JOIN Transactieregels AS t ON t.rowid = i.rowid), "
         "tx_keys AS (SELECT DISTINCT jrnID, Trnr, companyIdent, fiscalYear FROM base "
         "WHERE coalesce(custSupID, '') = ''), "
         "tx_unique AS (SELECT k.jrnID, k.Trnr, k.companyIdent, k.fiscalYear, "
         "CASE WHEN min(nullif(a.custSupID, '')) = max(nullif(a.custSupID, '')) THEN min(nullif(a.custSupID, '')) "
         "ELSE '' END AS fallbackCustSupID FROM tx_keys AS k CROSS JOIN Transactieregels AS a ON a.jrnID = k.jrnID "
         "AND a.Trnr = k.Trnr AND a.companyIdent = k.companyIdent AND a.fiscalYear = k.fiscalYear "
         "GROUP BY k.jrnID, k.Trnr, k.companyIdent, k.fiscalYear) "
         "SELECT b.rid AS rowid, r." +
         db::quoteIdent(column) +
         " AS outValue FROM base AS b LEFT JOIN tx_unique AS u ON u.jrnID = b.jrnID AND u.Trnr = b.Trnr "
         "AND u.companyIdent = b.companyIdent AND u.fiscalYear = b.fiscalYear "
         "LEFT JOIN Relaties AS r ON r.custSupID = CASE WHEN coalesce(b.custSupID, '') <> '' THEN b.custSupID "
         "ELSE u.fallbackCustSupID END AND r.companyIdent = b.companyIdent AND r.fiscalYear = b.fiscalYear";
}

}  // namespace

RelationColumnOutcome AddRelationColumn(const std::filesystem::path& file, const std::shared_ptr<Dataset>& input,
                                        std::int64_t position, const std::string& column, const std::string& heading,
                                        TaskControl& control) {
  RelationColumnOutcome out;
  if (!input) return out;
  auto unchanged = [&] {
    out.table = input;
    return out;
  };
  const Dataset& in = *input;
  if (in.rowcount <= 0 || in.colcount <= 0 || in.sRowtag.empty()) return unchanged();
  // With 8 columns, -1 and 9 both become 8. A 0 passes unchanged, and because the build loops
  // count columns from 1 it matches none of them.
  if (position < 0 || position > in.colcount) position = in.colcount;
  const auto name = Trim(column);
  const auto relationColumn = RelationColumn(name);
  if (name.empty() || !relationColumn) return unchanged();
  const auto head = TrimView(heading).empty() ? name : heading;

  db::Connection conn;
  if (!OpenForTask(file, conn)) return unchanged();
  TuneConnection(conn);

  // Kept apart from `ids`: tags that are all blank return the input itself, but tags of which none
  // is a rowid still give a widened table, with empty cells.
  bool anyTag = false;
  std::vector<std::int64_t> ids;
  {
    std::unordered_set<std::int64_t> seen;
    for (auto tag : in.sRowtag) {
      tag = TrimView(tag);
      if (tag.empty()) continue;
      anyTag = true;
      // Rows may share a tag. Each line is queried once, and the second phase gives its value to
      // every row that carries it.
      if (auto id = RowidOfTag(tag); id && seen.insert(*id).second) ids.push_back(*id);
    }
  }
  if (!anyTag) return unchanged();

  std::unordered_map<std::int64_t, std::string> values;
  const auto work = RunTask(control, [&] {
    CancelScope scope(conn, control);
    conn.exec("DROP TABLE IF EXISTS temp_ids");
    // The table must exist before the two statements below are prepared, since both name it. The
    // primary key is the rowid itself, which the join in RelationQuery uses.
    conn.exec("CREATE TEMP TABLE temp_ids (rowid INTEGER PRIMARY KEY)");
    // These two indexes serve the lookup of a transaction's other lines and of the relation by its
    // key; without them, each lookup could become a scan.
    conn.exec(kTransactionKeyIndex);
    conn.exec("CREATE INDEX IF NOT EXISTS idx_rel_key ON Relaties(custSupID, companyIdent, fiscalYear)");
    auto insert = conn.prepare("INSERT OR IGNORE INTO temp_ids(rowid) VALUES (?)");
    auto query = conn.prepare(RelationQuery(*relationColumn));
    control.sActie = std::string("Relatiegegevens indexeren tbv datset verrijken met : ");
    control.iUITVtotaal = in.rowcount;
    control.iUITVcount = 0;
    values.reserve(ids.size());
    for (size_t from = 0; from < ids.size(); from += kBatch) {
      ThrowIfCancelled(control);
      const auto to = std::min(ids.size(), from + kBatch);
      {
        // One transaction per batch keeps the inserts into the temporary table cheap.
        db::Transaction tx(conn, false);
        // Ids left from the previous round would be joined and read again.
        conn.exec("DELETE FROM temp_ids");
        for (size_t i = from; i < to; ++i) {
          insert.bind(1, ids[i]);
          insert.run();
        }
        tx.commit();
      }
      while (query.step()) values[query.getInt(0)] = query.isNull(1) ? std::string() : query.getText(1);
      // Makes the same prepared query ready to run over the next round's ids.
      query.reset();
      control.iUITVcount = static_cast<std::int64_t>(to - 1);
    }
    conn.exec("DROP TABLE IF EXISTS temp_ids");
    return TaskOutcome{};
  });
  try {
    conn.exec("PRAGMA mmap_size = 0");
  } catch (const db::Error&) {
  }
  // The statements are locals of the task above and are gone by now, so the connection can close.
  // Building the copy needs no database, and the file is not held open meanwhile.
  conn.close();
  if (!work.ok()) {
    // Assigns only the TaskOutcome part, so `table` stays null as the header promises.
    static_cast<TaskOutcome&>(out) = work;
    return out;
  }

  control.sActie = std::string("Nieuwe dataset opbouwen met kolom : ");
  auto table = std::make_shared<Dataset>();
  // The heading loop and the cell loop below must insert at the same place, or values would end up
  // under the wrong heads.
  for (std::int64_t c = 1; c <= in.colcount; ++c) {
    table->AddHead(in.GetHead(c), in.GetType(c));
    if (c == position) table->AddHead(head, kTypeText);
  }
  // The input may hold fewer cells or tags than its row count implies; what is lacking is read as
  // empty text.
  const auto cells = static_cast<std::int64_t>(in.CellCount());
  const auto tags = static_cast<std::int64_t>(in.sRowtag.size());
  table->sData.reserve(static_cast<size_t>(in.rowcount * table->colcount));
  for (std::int64_t r = 0; r < in.rowcount; ++r) {
    const auto tag = r < tags ? TrimView(in.sRowtag[static_cast<size_t>(r)]) : std::string_view();
    if (in.bRowtag) table->sRowtag.push_back(tag);
    std::string_view value;
    // A tag that is no rowid, or a line the query did not return, leaves the value empty.
    if (auto id = RowidOfTag(tag)) {
      if (auto it = values.find(*id); it != values.end()) value = it->second;
    }
    for (std::int64_t c = 1; c <= in.colcount; ++c) {
      // Cells lie row after row: with 3 columns, row 2 (from 0) and column 1 (from 1) give index
      // 6.
      const auto p = r * in.colcount + c - 1;
      table->sData.push_back(p < cells ? in.CellAt(static_cast<size_t>(p)) : std::string_view());
      if (c == position) table->sData.push_back(value);
    }
    // True for row 0 as well, then every 4096 rows. Cancelling here drops the partly built copy.
    if (r % 4096 == 0) {
      control.iUITVcount = r;
      if (control.CancelRequested()) return {{TaskEnd::Cancelled, {}, 0}, nullptr};
    }
  }
  control.iUITVcount = in.rowcount;
  table->rowcount = in.rowcount;
  table->bRowtag = in.bRowtag;
  out.table = std::move(table);
  return out;
}

}  // namespace sorvex::database

namespace DeclaratiesADF {

sorvex::database::RelationColumnOutcome ADDrelatiesGEN(const std::shared_ptr<Dataset>& input, std::int64_t position,
                                                       const std::string& column, const std::string& heading,
                                                       sorvex::database::TaskControl& control) {
  return sorvex::database::AddRelationColumn(sorvex::database::WorkingDatabaseFile(), input, position, column,
                                             heading, control);
}

}  // namespace DeclaratiesADF
