/*
 * Turns a SQLite database into text by reading the schema first and then each table in turn.
 * Values carry a type prefix, so a change of storage class shows up even when the printed value
 * stays the same.
 */
#include "support/db_dump.h"

#include <sqlite3.h>

#include <cstdio>
#include <vector>

#include "core/db.h"

namespace sorvex::test {

namespace {

std::string Typed(const db::Statement& st, int col) {
  char buf[40];
  switch (st.columnType(col)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return "i:" + std::to_string(st.getInt(col));
    case SQLITE_FLOAT:
      // Seventeen significant digits tell any two different doubles apart.
      std::snprintf(buf, sizeof buf, "r:%.17g", st.getDouble(col));
      return buf;
    case SQLITE_TEXT: return "t:'" + st.getText(col) + "'";
    // Blobs show only their length, so two of equal size look alike.
    default: return "b:" + std::to_string(st.getText(col).size());
  }
}

}  // namespace

std::string DumpTable(db::Connection& conn, std::string_view table) {
  std::string out;
  auto st = conn.prepare("SELECT rowid, * FROM " + db::quoteIdent(table) + " ORDER BY rowid");
  while (st.step()) {
    out += std::to_string(st.getInt(0));
    for (int c = 1; c < st.columnCount(); ++c) out += "|" + st.columnName(c) + "=" + Typed(st, c);
    out += "\n";
  }
  return out;
}

std::string Dump(db::Connection& conn) {
  std::string out;
  std::vector<std::string> tables;
  auto st = conn.prepare("SELECT type, name, sql FROM sqlite_master ORDER BY rowid");
  while (st.step()) {
    // SQLite keeps no statement for its automatic indexes, hence the empty fallback for a NULL
    // sql.
    out += st.getText(0) + " " + st.getText(1) + ": " + st.getOptText(2).value_or("") + "\n";
    if (st.getText(0) == "table") tables.push_back(st.getText(1));
  }
  for (const auto& t : tables) out += "-- " + t + "\n" + DumpTable(conn, t);
  return out;
}

std::string Dump(const std::filesystem::path& file) {
  db::Connection conn(file, db::OpenMode::ReadOnly);
  return Dump(conn);
}

}  // namespace sorvex::test
