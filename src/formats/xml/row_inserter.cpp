/*
 * Stores text records in one SQLite table and works out whether a refused row was a real loss. The
 * constructor builds its statements from the table's schema; insert() skips exact repeats where
 * the table is marked for that, then binds, steps and passes the outcome to the observer or to
 * refused(). Masks and statements share one numbering: column i is bit i and parameter i + 1, and
 * the administration number takes the parameter after the last column.
 */
#include "formats/xml/row_inserter.h"

#include "formats/xml/record_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace sorvex::xmlimport {

namespace {

// Columns of the table's first unique key (constraint or primary key).
std::vector<std::string> UniqueKey(db::Connection& conn, std::string_view table) {
  // SQLite numbers the newest index 0, so descending seq tries the oldest unique index first. An
  // INTEGER PRIMARY KEY has no index of its own, so a table with only that yields an empty key.
  auto list = conn.prepare("SELECT name FROM pragma_index_list(?1) WHERE \"unique\" = 1 ORDER BY seq DESC");
  list.bind(1, table);
  while (list.step()) {
    std::vector<std::string> key;
    auto info = conn.prepare("SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
    info.bind(1, list.getText(0));
    while (info.step()) key.push_back(info.getText(0));
    if (!key.empty()) return key;
  }
  return {};
}

// SQLITE_STATIC makes SQLite keep a pointer to the record's text, so the record must stay
// unchanged until the statement has been stepped. A column that is set but empty is bound as empty
// text, not NULL.
void Bind(sqlite3_stmt* st, int param, const Record& record, int col) {
  const int rc = record.isSet(col) ? sqlite3_bind_text64(st, param, record.get(col).data(), record.get(col).size(),
                                                         SQLITE_STATIC, SQLITE_UTF8)
                                   : sqlite3_bind_null(st, param);
  if (rc != SQLITE_OK) throw db::Error(rc, sqlite3_errmsg(sqlite3_db_handle(st)));
}

}  // namespace

RowInserter::RowInserter(db::Connection& conn, std::string_view table, std::span<const std::string_view> columns,
                         ImportNotes* notes, std::optional<std::int64_t> administration)
    : columnCount_(columns.size()), table_(table), notes_(notes) {
  // Each column needs its own bit in a 64-bit mask; a shift by 64 or more would be undefined.
  if (columns.empty() || columns.size() > 64) throw std::invalid_argument("row inserter: 1 to 64 columns");
  std::string sql = "INSERT OR IGNORE INTO " + db::quoteIdent(table) + " (";
  std::string marks;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) {
      sql += ", ";
      marks += ", ";
    }
    sql += db::quoteIdent(columns[i]);
    marks += '?';
    columns_.emplace_back(columns[i]);
  }
  // The number the run gives every row, bound once: the rows' own columns
  // are bound from the first parameter on, this one after them.
  if (administration && std::find(columns_.begin(), columns_.end(), kAdministrationColumn) == columns_.end() &&
      conn.columnExists(table_, kAdministrationColumn)) {
    administrationParam_ = static_cast<int>(columns_.size()) + 1;
    administration_ = *administration;
    sql += ", " + db::quoteIdent(kAdministrationColumn);
    marks += ", ?";
  }
  sql += ") VALUES (" + marks + ")";
  stmt_ = conn.prepare(sql);
  if (administrationParam_ != 0) {
    // With three columns this is ?4. sqlite3_reset() keeps bindings and insert() touches only the
    // columns' own parameters, so the number holds for every row.
    stmt_.bind(administrationParam_, administration_);
    const bool once = conn.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?",
                                    "svx_once_" + table_) > 0;
    if (once) {
      // IS counts two NULLs as equal, where = would not, so a row with columns left out still
      // matches its repeat.
      std::string alike = "SELECT 1 FROM " + db::quoteIdent(table_) + " WHERE " +
                          db::quoteIdent(kAdministrationColumn) + " IS ?" + std::to_string(administrationParam_);
      for (std::size_t i = 0; i < columns_.size(); ++i)
        alike += " AND " + db::quoteIdent(columns_[i]) + " IS ?" + std::to_string(i + 1);
      stored_ = conn.prepare(alike + " LIMIT 1");
    }
  }
  if (!notes_) return;

  // A refused row is looked up by its key; it is a loss only when no stored
  // row holds every value it has (a later part of a set repeats its master
  // data alike).
  std::string same = "SELECT 1 FROM " + db::quoteIdent(table) + " WHERE 1";
  for (const auto& name : UniqueKey(conn, table)) {
    const auto it = std::find(columns_.begin(), columns_.end(), name);
    if (it == columns_.end()) continue;
    const int pos = static_cast<int>(it - columns_.begin());
    keyColumns_.push_back(pos);
    if (!keyNames_.empty()) keyNames_ += ", ";
    keyNames_ += name;
    same += " AND " + db::quoteIdent(name) + " = ?" + std::to_string(pos + 1);
  }
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (std::find(keyColumns_.begin(), keyColumns_.end(), static_cast<int>(i)) != keyColumns_.end()) continue;
    const std::string p = "?" + std::to_string(i + 1);
    // A column the record leaves out matches whatever is stored, so a row that merely has fewer
    // values is no loss. With columns a and b and key a, the test is a = ?1 AND (?2 IS NULL OR b
    // IS ?2).
    same += " AND (" + p + " IS NULL OR " + db::quoteIdent(columns_[i]) + " IS " + p + ")";
  }
  if (administrationParam_ != 0)
    same += " AND " + db::quoteIdent(kAdministrationColumn) + " IS ?" + std::to_string(administrationParam_);
  same_ = conn.prepare(same + " LIMIT 1");
  // Columns that must hold a value: a row without one is refused for that.
  auto info = conn.prepare("SELECT name FROM pragma_table_info(?1) WHERE \"notnull\" = 1");
  info.bind(1, table);
  while (info.step()) {
    const auto it = std::find(columns_.begin(), columns_.end(), info.getText(0));
    if (it != columns_.end()) notNull_ |= std::uint64_t{1} << (it - columns_.begin());
  }
}

// Compares strictly: a column left out matches only a stored NULL, unlike in storedAlike(). Every
// parameter is bound afresh, so nothing of the previous record remains. Needs stored_ to be
// prepared.
bool RowInserter::alreadyStored(const Record& record) {
  sqlite3_stmt* st = stored_.handle();
  for (std::size_t i = 0; i < columnCount_; ++i) Bind(st, static_cast<int>(i) + 1, record, static_cast<int>(i));
  if (sqlite3_bind_int64(st, administrationParam_, administration_) != SQLITE_OK)
    throw db::Error(SQLITE_ERROR, sqlite3_errmsg(sqlite3_db_handle(st)));
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw db::Error(rc, sqlite3_errmsg(sqlite3_db_handle(st)));
  return rc == SQLITE_ROW;
}

std::int64_t RowInserter::insert(const Record& record) {
  // A repeat that adds nothing is not stored again.
  if (stored_.handle() && alreadyStored(record)) return 0;
  sqlite3_stmt* st = stmt_.handle();
  const std::uint64_t set = record.setMask();
  // Say the last row set columns 0 and 2 (binary 101) and this one sets 0 and 1 (011): 0 and 1 are
  // bound, 2 goes back to NULL, and the mask ends as 011. If a bind throws midway the mask stays
  // 111, so the next row still clears what it lacks.
  const std::uint64_t stale = boundMask_;
  boundMask_ = stale | set;  // until the row is bound, any of these may hold a value
  for (std::size_t i = 0; i < columnCount_; ++i) {
    const int col = static_cast<int>(i);
    const std::uint64_t b = std::uint64_t{1} << i;
    int rc = SQLITE_OK;
    if (set & b)
      rc = sqlite3_bind_text64(st, col + 1, record.get(col).data(), record.get(col).size(), SQLITE_STATIC,
                               SQLITE_UTF8);
    else if (stale & b)  // a parameter never bound, or bound NULL, is NULL already
      rc = sqlite3_bind_null(st, col + 1);
    if (rc != SQLITE_OK) throw db::Error(rc, sqlite3_errmsg(sqlite3_db_handle(st)));
  }
  boundMask_ = set;
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_DONE) {
    std::string msg = sqlite3_errmsg(sqlite3_db_handle(st));
    sqlite3_reset(st);
    throw db::Error(rc, msg);
  }
  // Read on the connection that ran the insert, right after it.
  const bool stored = sqlite3_changes(sqlite3_db_handle(st)) > 0;
  // A refused insert leaves the connection's last rowid at that of an earlier row, so it is read
  // only when a row was stored.
  const std::int64_t rowid = stored ? sqlite3_last_insert_rowid(sqlite3_db_handle(st)) : 0;
  sqlite3_reset(st);
  if (stored) {
    if (onStored_) onStored_(record);
  } else if (notes_) {
    refused(record);
  }
  return rowid;
}

bool RowInserter::storedAlike(const Record& record) {
  sqlite3_stmt* st = same_.handle();
  for (std::size_t i = 0; i < columnCount_; ++i) Bind(st, static_cast<int>(i) + 1, record, static_cast<int>(i));
  if (administrationParam_ != 0 && sqlite3_bind_int64(st, administrationParam_, administration_) != SQLITE_OK)
    throw db::Error(SQLITE_ERROR, sqlite3_errmsg(sqlite3_db_handle(st)));
  const int rc = sqlite3_step(st);
  const bool found = rc == SQLITE_ROW;
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    std::string msg = sqlite3_errmsg(sqlite3_db_handle(st));
    sqlite3_reset(st);
    throw db::Error(rc, msg);
  }
  sqlite3_reset(st);
  // Drops the pointers into the record, and the administration number with them, which is why that
  // is bound again on each call.
  sqlite3_clear_bindings(st);
  return found;
}

// OR IGNORE also skips rows that break a NOT NULL constraint, so that cause is checked first; such
// a row is noted by its missing columns and not compared with stored rows. Needs notes_, without
// which same_ is not prepared either.
void RowInserter::refused(const Record& record) {
  std::string key;
  for (const int col : keyColumns_) {
    if (!key.empty()) key += " / ";
    key += record.get(col);
  }
  if (const std::uint64_t missing = notNull_ & ~record.setMask()) {
    std::string names;
    for (std::size_t i = 0; i < columnCount_; ++i) {
      if (!((missing >> i) & 1u)) continue;
      if (!names.empty()) names += ", ";
      names += columns_[i];
    }
    notes_->missingValueRow(table_, names, std::move(key));
    return;
  }
  if (storedAlike(record)) return;
  notes_->ignoredRow(table_, keyNames_, std::move(key));
}

// Reads the number from the row with the highest rowid in each table instead of scanning for the
// maximum, which relies on later rows not carrying lower numbers. Last rows holding 4 and 6 give
// 7; with no rows or no such column the result is 1.
std::int64_t NextAdministration(db::Connection& conn, std::span<const std::string_view> tables) {
  std::int64_t last = 0;
  for (const std::string_view t : tables) {
    if (!conn.tableExists(t) || !conn.columnExists(t, kAdministrationColumn)) continue;
    auto st = conn.prepare("SELECT " + db::quoteIdent(kAdministrationColumn) + " FROM " + db::quoteIdent(t) +
                           " ORDER BY rowid DESC LIMIT 1");
    if (st.step() && !st.isNull(0)) last = std::max(last, st.getInt(0));
  }
  return last + 1;
}

}  // namespace sorvex::xmlimport
