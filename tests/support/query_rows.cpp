/*
 * Flattens query results to strings so that tests can compare whole tables with one equality
 * check.
 */
#include "support/query_rows.h"

#include "core/settings_store.h"

namespace sorvex::test {

Rows QueryRows(db::Connection& connection, const std::string& sql) {
  auto st = connection.prepare(sql);
  Rows out;
  while (st.step()) {
    std::vector<std::string> row;
    // NULL gets a text of its own because an empty string would look the same.
    for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.isNull(i) ? "<null>" : st.getText(i));
    out.push_back(std::move(row));
  }
  return out;
}

Rows SettingsRows(const std::string& sql) {
  auto connection = DECLenFUNCTIES::OpenSettingsDatabase();
  return QueryRows(connection, sql);
}

}  // namespace sorvex::test
