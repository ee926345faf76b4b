/*
 * Removes citizen service numbers from every table of the database and counts what is left.
 * RemoveCitizenNumbers works in a fixed order: it collects the values of the SofiNr columns,
 * empties those columns, then looks for the collected values in all other text and cuts them out.
 * The set it returns is what CountCitizenNumbers needs afterwards, since the columns it came from
 * are empty by then. Both share ForEachHit, which walks the cells and lets Cleaned decide on each.
 */
#include "app/citizen_numbers.h"

#include <optional>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace sorvex::app {

namespace {

struct Table {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::string> numberColumns;  // SofiNr, any letter case
};

std::vector<Table> Tables(db::Connection& c) {
  std::vector<Table> tables;
  auto list = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  while (list.step()) tables.push_back({list.getText(0), {}, {}});
  for (Table& t : tables) {
    auto info = c.prepare("SELECT name FROM pragma_table_info(?)");
    info.bind(1, t.name);
    while (info.step()) {
      t.columns.push_back(info.getText(0));
      if (ToLowerUtf8(t.columns.back()) == "sofinr") t.numberColumns.push_back(t.columns.back());
    }
  }
  return tables;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Short values (a "0" or "1" in a test file) would wipe unrelated text:
// they are matched as whole cells only.
constexpr std::size_t kShortest = 6;

// The cell without the numbers it holds; nullopt when it holds none. A
// cell that is one number becomes NULL (an empty optional inside).
std::optional<std::optional<std::string>> Cleaned(const std::string& cell, const std::set<std::string>& numbers) {
  const std::string trimmed(TrimView(cell));
  // The trimmed text is only for this comparison; a cell that is kept or partly cleaned keeps its
  // own spaces.
  if (trimmed.size() >= kShortest && numbers.count(trimmed)) return std::optional<std::string>();
  std::string out;
  bool changed = false;
  for (std::size_t i = 0; i < cell.size();) {
    if (!IsDigit(cell[i])) {
      out += cell[i++];
      continue;
    }
    // A run of digits is taken whole, so a number inside a longer one is no match. With 123456
    // known, "ref 123456/A" becomes "ref /A", while "ref 1234567" stays as it is.
    std::size_t end = i;
    while (end < cell.size() && IsDigit(cell[end])) ++end;
    const std::string run = cell.substr(i, end - i);
    if (run.size() >= kShortest && numbers.count(run)) changed = true;
    else out += run;
    i = end;
  }
  // An unchanged cell gives no result at all, so it causes no write.
  if (!changed) return std::nullopt;
  return std::optional<std::string>(out);
}

// Calls found(table, column, rowid, cleaned) for every cell holding a number.
template <typename F>
void ForEachHit(db::Connection& c, const std::vector<Table>& tables, const std::set<std::string>& numbers, F&& found) {
  for (const Table& t : tables) {
    std::string cols;
    for (const auto& col : t.columns) cols += ", " + db::quoteIdent(col);
    auto rows = c.prepare("SELECT rowid" + cols + " FROM " + db::quoteIdent(t.name));
    while (rows.step()) {
      for (std::size_t i = 0; i < t.columns.size(); ++i) {
        // The rowid is column 0 of the query, so the table's own columns start at 1.
        const int at = static_cast<int>(i) + 1;
        if (rows.isNull(at)) continue;
        if (const auto cleaned = Cleaned(rows.getText(at), numbers)) found(t, t.columns[i], rows.getInt(0), *cleaned);
      }
    }
  }
}

}  // namespace

std::set<std::string> RemoveCitizenNumbers(db::Connection& c) {
  const std::vector<Table> tables = Tables(c);
  std::set<std::string> numbers;
  for (const Table& t : tables)
    for (const auto& col : t.numberColumns) {
      // Trimmed like the cells in Cleaned, so that spaces around a stored number do not prevent a
      // match.
      auto st = c.prepare("SELECT DISTINCT trim(" + db::quoteIdent(col) + ") FROM " + db::quoteIdent(t.name) + " WHERE " +
                          db::quoteIdent(col) + " IS NOT NULL");
      while (st.step())
        if (std::string n = st.getText(0); !n.empty()) numbers.insert(std::move(n));
    }
  // Only after the numbers are collected, as this wipes their source. The whole column is emptied,
  // including values too short to be searched for elsewhere.
  for (const Table& t : tables)
    for (const auto& col : t.numberColumns)
      c.exec("UPDATE " + db::quoteIdent(t.name) + " SET " + db::quoteIdent(col) + " = NULL");
  if (numbers.empty()) return numbers;
  struct Change {
    // Points into the list of tables above, which must stay unchanged until the last update has
    // run.
    const Table* table;
    std::string column;
    std::int64_t rowid;
    std::optional<std::string> value;
  };
  // The hits are gathered first and written once reading is done: SQLite leaves it undefined
  // whether a running SELECT sees rows changed under it.
  std::vector<Change> changes;
  ForEachHit(c, tables, numbers, [&](const Table& t, const std::string& col, std::int64_t rowid,
                                     const std::optional<std::string>& v) { changes.push_back({&t, col, rowid, v}); });
  for (const Change& ch : changes) {
    auto st = c.prepare("UPDATE " + db::quoteIdent(ch.table->name) + " SET " + db::quoteIdent(ch.column) +
                        " = ? WHERE rowid = ?");
    // No value means the cell was nothing but a number, and it becomes NULL instead of empty text.
    if (ch.value) st.bind(1, *ch.value);
    else st.bind(1, db::Null{});
    st.bind(2, ch.rowid);
    st.run();
  }
  return numbers;
}

// Adds the SofiNr cells that are not blank to the cells in which a given number is still found.
// With an empty set only the first part is counted.
std::int64_t CountCitizenNumbers(db::Connection& c, const std::set<std::string>& numbers) {
  const std::vector<Table> tables = Tables(c);
  std::int64_t left = 0;
  for (const Table& t : tables)
    for (const auto& col : t.numberColumns) {
      auto st = c.prepare("SELECT COUNT(*) FROM " + db::quoteIdent(t.name) + " WHERE trim(" + db::quoteIdent(col) +
                          ") <> ''");
      if (st.step()) left += st.getInt(0);
    }
  if (!numbers.empty())
    ForEachHit(c, tables, numbers, [&](const Table&, const std::string&, std::int64_t, const auto&) { ++left; });
  return left;
}

}  // namespace sorvex::app
