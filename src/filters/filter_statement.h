#pragma once
// Turns a filter or pivot definition into one SELECT on the working
// database: table and field names are checked against the kind's tables and
// the table's columns and quoted; every value is a bound parameter.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "database/task_control.h"
#include "filters/filter_definition.h"

namespace sorvex::filters {

// A definition that cannot be run; what() is a Dutch text for the user.
class FilterRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A parameter with the type SQLite gave it (pivot column values keep theirs,
// so a number column compares as a number).
struct BoundValue {
  enum class Kind { Text, Integer, Real, Null } kind = Kind::Text;
  std::string text;
  std::int64_t integer = 0;
  double real = 0;
};

struct FilterStatement {
  std::string sql;
  std::vector<BoundValue> params;  // in placeholder order
  // One letter per result column except the row identifier: "R" amount,
  // "I" whole number, "D" date, "C" code, "S" text.
  std::string letters;
  bool rowidColumn = false;  // the last column is the line's rowid
  // Pivot: result columns (by position) of the company or year that are
  // shown only where the rows differ in them.
  std::vector<int> shownWhereDiffering;
  // Pivot: added up from the stored line sums instead of the lines.
  bool storedSums = false;
  // A plain list of every row of `table` (no condition or pivot), in the
  // order the table stores them: it can be fed, `keysSql` giving the keys
  // of each row (the line's rowid, then the joined account's when
  // `keysPerRow` is 2) in the order `sql` gives its rows, and `rowSql`
  // reading the cells of one row by them (the select list without the
  // rowid).
  bool everyRow = false;
  std::string table;
  std::string keysSql;
  std::string rowSql;
  int keysPerRow = 1;
};

// Whether a condition on the column (declared with `declared`) compares
// numbers, so that its typed values are read as numbers.
bool ConditionComparesNumbers(std::string_view field, std::string_view declared);

// In pivot mode the column values are read first on the same connection,
// and the lines are grouped once per row, administration and column value
// before the columns are taken from those groups; without conditions other
// than on the keys of the stored line sums, and while those are current, the
// groups come from the stored sums.
// Throws FilterRefused for a definition that may not run, db::Error when a
// query fails, database::TaskCancelled on a cancel.
FilterStatement BuildFilterStatement(db::Connection& conn, const FilterDefinition& def,
                                     const database::TaskControl* control = nullptr);

void BindAll(db::Statement& st, const std::vector<BoundValue>& params);

// The pivot aggregates at most this many column values.
inline constexpr std::size_t kPivotColumnLimit = 255;

}  // namespace sorvex::filters
