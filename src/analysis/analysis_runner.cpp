#include "analysis/analysis_runner.h"

#include <algorithm>

#include "analysis/analysis_indexes.h"
#include "analysis/index_build.h"
#include "analysis/numbered_analyses.h"
#include "core/module_state.h"
#include "core/text.h"
#include "core/user_notifier.h"
#include "database/administration_split.h"
#include "database/import_summary.h"
#include "database/rowid_feed.h"

namespace sorvex::analysis {

db::Connection OpenWorkingDatabase(const std::filesystem::path& file) {
  if (file.empty()) throw db::Error(1, "no working database set");
  // Every analysis opens here: none runs beside the build after an import.
  WaitForIndexBuild();
  // ReadWrite, not ReadWriteCreate: a missing file must not appear as an
  // empty database. The connection stays with the thread that opened it, so
  // the cells of a large result are read without a lock each.
  return db::Connection(file, db::OpenMode::ReadWriteOneThread);
}

db::Connection OpenWorkingDatabaseForChange(const std::filesystem::path& file) {
  // Opening for writing waits for a build on this file (core/background_writes.h).
  return db::Connection(file, db::OpenMode::ReadWrite);
}

void AttachSettings(db::Connection& c) {
  c.attachEncrypted(DECLenFUNCTIES::DBfolderALG, "alg", DECLenFUNCTIES::sALGkey);
}

namespace {

db::Statement Bound(db::Connection& c, const std::string& sql, const Query& q) {
  db::Statement st = c.prepare(sql);
  for (size_t i = 0; i < q.params.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    std::visit([&](const auto& v) { st.bind(index, v); }, q.params[i]);
  }
  return st;
}

// rows: the number of rows the statement gives when known (-1 otherwise), so
// the cell store is sized once instead of growing (and copying) as it fills.
Dataset Fill(db::Connection& c, const Query& q, std::int64_t rows, const database::TaskControl* control) {
  db::Statement st = Bound(c, q.sql, q);
  const int first = q.rowKey ? 1 : 0;
  const int columns = st.columnCount();
  Dataset ds;
  for (int col = first; col < columns; ++col) {
    const size_t visible = static_cast<size_t>(col - first);
    std::string head = st.columnName(col);
    if (visible < q.heads.size() && q.heads[visible]) head = *q.heads[visible];
    const char letter = visible < q.letters.size() ? q.letters[visible] : ' ';
    ds.AddHead(std::move(head), DatasetTypeFromLetter(letter));
  }
  if (rows > 0) {
    ds.sData.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns - first));
    if (q.rowKey) ds.sRowtag.reserve(static_cast<size_t>(rows));
  }
  std::int64_t done = 0;
  while (st.step()) {
    if (q.rowKey) ds.sRowtag.push_back(st.getTextView(0));
    for (int col = first; col < columns; ++col) ds.sData.push_back(st.getTextView(col));
    if (control && (++done & 1023) == 0) {
      DeclaratiesADF::iADFcurrent = done;
      database::ThrowIfCancelled(*control);
    }
  }
  if (control) DeclaratiesADF::iADFcurrent = done;
  ds.UpdateRowcount();
  ds.bRowtag = q.rowKey;
  return ds;
}

}  // namespace

Dataset RunQuery(db::Connection& c, const Query& q) { return Fill(c, q, -1, nullptr); }

Dataset RunCountedQuery(db::Connection& c, const Query& q, const database::TaskControl* control) {
  db::Statement count = Bound(c, "SELECT COUNT(*) FROM (" + q.sql + ")", q);
  const std::int64_t rows = count.step() ? count.getInt(0) : 0;
  if (control) {
    DeclaratiesADF::iADFcurrent = 0;
    DeclaratiesADF::iADFtotal = rows;
    database::ThrowIfCancelled(*control);
  }
  return Fill(c, q, rows, control);
}

Dataset RunListQuery(db::Connection& c, const std::filesystem::path& file, const Query& q,
                     const database::TaskControl* control) {
  if (q.keysSql.empty() || !q.heads.empty()) return control ? RunCountedQuery(c, q, control) : RunQuery(c, q);
  {
    db::Statement full = Bound(c, "EXPLAIN QUERY PLAN " + q.sql, q);
    db::Statement keys = Bound(c, "EXPLAIN QUERY PLAN " + q.keysSql, q);
    if (!database::SamePlan(full, keys)) return control ? RunCountedQuery(c, q, control) : RunQuery(c, q);
  }
  // Counted first only for a progress to show: otherwise the count would
  // walk the lines once more before their keys are read.
  std::int64_t rows = -1;
  if (control) {
    db::Statement count = Bound(c, "SELECT COUNT(*) FROM (" + q.keysSql + ")", q);
    rows = count.step() ? count.getInt(0) : 0;
    DeclaratiesADF::iADFcurrent = 0;
    DeclaratiesADF::iADFtotal = rows;
    database::ThrowIfCancelled(*control);
    // A list of one page is read at once: feeding it would read it twice.
    if (rows <= Dataset::feedPageRows) return Fill(c, q, rows, control);
  }
  db::Statement st = Bound(c, q.keysSql, q);
  std::vector<std::int64_t> keys = database::ReadKeys(st, q.keysPerRow, rows, [&](std::int64_t done) {
    if (!control) return;
    DeclaratiesADF::iADFcurrent = done;
    database::ThrowIfCancelled(*control);
  });
  const auto found = static_cast<std::int64_t>(keys.size()) / q.keysPerRow;
  if (found <= Dataset::feedPageRows) return Fill(c, q, found, control);
  std::vector<std::int64_t> types;
  for (const char letter : q.letters) types.push_back(DatasetTypeFromLetter(letter));
  auto feed = std::make_shared<database::RowidFeed>(c, file, q.rowSql, q.keysPerRow, std::move(keys));
  return database::FedTable(std::move(feed), types, q.rowKey);
}

Dataset RunNumbered(const std::filesystem::path& file,
                    const std::function<std::optional<Query>(db::Connection&)>& build) {
  try {
    db::Connection c = OpenWorkingDatabase(file);
    // A database loaded without the indexes and stored sums of the read
    // (an older one) gets them first, as the ledger analyses do.
    EnsureAnalysisIndexes(c);
    const std::optional<Query> q = build(c);
    if (!q) return Dataset{};
    Dataset result = RunQuery(c, *q);
    // Said with every overview, not only when the database is opened.
    const std::string mixed = database::GetGeneriek(c, database::kMixedAdministrationsKey);
    if (!mixed.empty() && database::InseparableMark(mixed)) {
      const std::string before = DeclaratiesADF::sExtraInfo.get();
      if (before.find(kInseparableFiguresNote) == std::string::npos)
        DeclaratiesADF::sExtraInfo = before + (before.empty() ? "" : "\n") + kInseparableFiguresNote;
    }
    return result;
  } catch (const db::Error&) {
    return Dataset{};
  }
}

std::vector<std::string> PeriodList(db::Connection& c) {
  std::vector<std::string> values;
  // The stored sums hold every period of the lines, in the account index's order.
  // A line without a period and one with an empty period share one column.
  // Only the periods of the administrations the filter keeps become columns.
  db::Statement st = c.prepare(std::string("SELECT DISTINCT IFNULL(periodNumber, '') FROM ") +
                               (UsingStoredLineSums() ? "svx_line_sums AS Transactieregels" : "Transactieregels") +
                               MainFilter("Transactieregels", FilterForm::Where));
  size_t longest = 0;
  while (st.step()) {
    values.push_back(st.getText(0));
    longest = std::max(longest, values.back().size());
  }
  return OrderPeriods(std::move(values), longest);
}

std::vector<std::string> OrderPeriods(std::vector<std::string> values, std::size_t longest) {
  // Sort by the value padded with zeros on the left, so 1, 2, 10 keep their
  // numeric order; equal keys keep the order the database gave them.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(values.size());
  for (auto& v : values) {
    const auto pad = static_cast<std::int64_t>(longest > v.size() ? longest - v.size() : 0);
    keyed.emplace_back(ToLowerUtf8(RepeatText("0", pad) + v), std::move(v));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

std::string MainFilter(std::string_view qualifier, FilterForm form) {
  const std::string q(qualifier);
  const std::string entity = DeclaratiesADF::sFILTERentity.get();
  const std::string year = DeclaratiesADF::sFILTERyear.get();
  // "Nothing chosen" selects no line instead of breaking the statement.
  const auto part = [&q](const std::string& c) {
    return c.find("<niets geselecteerd>") != std::string::npos ? std::string("0 = 1") : q + "." + c;
  };
  std::string condition;
  if (!entity.empty()) condition = part(entity);
  if (!year.empty()) {
    if (!condition.empty()) condition += " AND ";
    condition += part(year);
  }
  if (condition.empty()) return {};
  // The same spacing as FilterUPDATE, so both give the same text.
  return form == FilterForm::Where ? " WHERE " + condition : " AND  " + condition;
}

bool RgsCodesComplete(const std::filesystem::path& file) {
  db::Connection c;
  try {
    c = OpenWorkingDatabase(file);
  } catch (const db::Error& e) {
    Notifier().Message(std::string("Fout bij openen database: ") + e.what());
    return false;
  }
  try {
    // Only the accounts of the administrations the report is about: those
    // of administrations the filter leaves out do not make it unreliable.
    const std::string filter = MainFilter("Grootboek", FilterForm::Where);
    return c.queryInt("SELECT COUNT(*) FROM Grootboek" + filter + (filter.empty() ? " WHERE" : " AND") +
                      " (leadReference IS NULL OR TRIM(leadReference) = '')") == 0;
  } catch (const db::Error& e) {
    Notifier().Message(std::string("Databasefout: ") + e.what());
    return false;
  }
}

std::string RepeatText(const std::string& text, std::int64_t count) {
  std::string out;
  for (std::int64_t i = 0; i < count; ++i) out += text;
  return out;
}

std::string DebitExpr(std::string_view t) {
  const std::string a(t);
  return "CASE WHEN " + a + ".amntTp='D' THEN " + a + ".amnt ELSE 0 END";
}

std::string CreditExpr(std::string_view t) {
  const std::string a(t);
  return "CASE WHEN " + a + ".amntTp='C' THEN " + a + ".amnt ELSE 0 END";
}

std::string ShownPeriodExpr(std::string_view column) {
  const std::string c(column);
  return "CASE WHEN " + c + " GLOB '*[^0-9]*' THEN " + c + " ELSE CAST(" + c + " AS INTEGER) END";
}

std::string SignedExpr(std::string_view t) {
  const std::string a(t);
  return "CASE WHEN " + a + ".amntTp='D' THEN " + a + ".amnt ELSE " + a + ".amnt * -1 END";
}

std::string AmountColumns(std::string_view t) {
  return DebitExpr(t) + " AS Debet, " + CreditExpr(t) + " AS Credit, " + SignedExpr(t) + " AS Saldo";
}

std::string SameAdministration(std::string_view a, std::string_view b, std::string_view codeA,
                               std::string_view codeB) {
  const std::string x(a), y(b);
  return x + "." + std::string(codeA) + " = " + y + "." + std::string(codeB) + " AND " + x +
         ".companyIdent = " + y + ".companyIdent AND " + x + ".fiscalYear = " + y + ".fiscalYear";
}

bool AccountsSpanAdministrations(db::Connection& c) {
  // The stored sums hold one row per account, company, year, period and
  // journal of the lines: the same answer without reading every line.
  const std::string table = LineSumsCurrent(c) ? kLineSumsTable : "Transactieregels";
  auto st = c.prepare("SELECT 1 FROM " + table + MainFilter(table, FilterForm::Where) +
                      " GROUP BY accID HAVING COUNT(DISTINCT IFNULL(companyIdent, '') || char(1) || "
                      "IFNULL(fiscalYear, '')) > 1 LIMIT 1");
  return st.step();
}

bool SeveralAdministrationsLoaded(db::Connection& c) {
  if (LineAdministrationsCurrent(c))
    return c.queryInt("SELECT COUNT(*) FROM svx_line_administrations WHERE lines > 0") > 1;
  const std::string table = LineSumsCurrent(c) ? kLineSumsTable : "Transactieregels";
  return c.queryInt("SELECT COUNT(*) FROM (SELECT DISTINCT companyIdent, fiscalYear FROM " + table + " LIMIT 2)") > 1;
}

bool CodesSpanAdministrations(db::Connection& c, std::string_view key) {
  if (key == "accID") return AccountsSpanAdministrations(c);
  std::string table = "Transactieregels";
  if (key == "jrnID" && LineSumsCurrent(c)) table = kLineSumsTable;
  else if (key == "custSupID" && RelationSumsCurrent(c)) table = "svx_relation_sums";
  const std::string column = db::quoteIdent(key);
  // As the overviews group: an empty journal code is one with a missing one,
  // lines without a relation are in no relation's row.
  const std::string group = key == "jrnID" ? "IFNULL(" + column + ", '')" : column;
  const std::string present = key == "jrnID" ? "" : column + " IS NOT NULL AND ";
  // The filter's conditions name the line table; the sums carry its columns.
  auto st = c.prepare("SELECT 1 FROM " + table + " AS Transactieregels" +
                      MainFilter("Transactieregels", FilterForm::Where) + " GROUP BY " + group + " HAVING " +
                      present + "COUNT(DISTINCT IFNULL(companyIdent, '') || char(1) || "
                      "IFNULL(fiscalYear, '')) > 1 LIMIT 1");
  return st.step();
}

}  // namespace sorvex::analysis
