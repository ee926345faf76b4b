/*
 * Reads an amount cell by its SQLite storage class, so stored numbers skip the text parser and
 * only other cells can end without a value.
 */
#include "formats/clair/flat_line_query.h"

#include <sqlite3.h>

#include "core/amount_text.h"
#include "core/number_text.h"

namespace sorvex::clair {

std::optional<double> Amount(const db::Statement& st, int column) {
  switch (st.columnType(column)) {
    case SQLITE_NULL: return 0.0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return st.getDouble(column);
    default: {
      const AmountReading a = ReadAmount(st.getTextView(column));
      // An empty text counts as 0, just as NULL does.
      if (a.kind == AmountReading::Kind::Empty) return 0.0;
      if (a.kind != AmountReading::Kind::Number) return std::nullopt;
      return ReadNumber(a.text);
    }
  }
}

}  // namespace sorvex::clair
