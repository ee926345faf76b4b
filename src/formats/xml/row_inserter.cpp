#include "formats/xml/row_inserter.h"

#include <sqlite3.h>

#include <stdexcept>

namespace sorvex::xmlimport {

RowInserter::RowInserter(db::Connection& conn, std::string_view table, std::span<const std::string_view> columns)
    : columnCount_(columns.size()) {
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
  }
  sql += ") VALUES (" + marks + ")";
  stmt_ = conn.prepare(sql);
}

void RowInserter::insert(const Record& record) {
  sqlite3_stmt* st = stmt_.handle();
  const std::uint64_t set = record.setMask();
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
  sqlite3_reset(st);
}

}  // namespace sorvex::xmlimport
