/*
 * Opens the database anew on each call and collects the texts in the order the query returns them.
 */
#include "support/joined_rows.h"

#include "core/db.h"

namespace sorvex::test {

std::vector<std::string> JoinedRows(const std::filesystem::path& database, const std::string& sql) {
  db::Connection c(database, db::OpenMode::ReadOnly);
  db::Statement st = c.prepare(sql);
  std::vector<std::string> out;
  while (st.step()) {
    std::string r;
    for (int i = 0; i < st.columnCount(); ++i) {
      if (i) r += '|';
      // An empty text stays empty, so it remains distinct from NULL.
      r += st.isNull(i) ? "~" : st.getText(i);
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace sorvex::test
