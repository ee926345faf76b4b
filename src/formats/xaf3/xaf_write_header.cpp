#include "formats/xaf3/xaf_write_header.h"

namespace sorvex::xaf3 {

HeaderRow::HeaderRow(db::Connection& conn)
    : row_(conn.prepare("SELECT * FROM Algemeen")), cols_(row_), hasRow_(row_.step()) {}

std::string HeaderRow::Value(std::string_view column) const {
  // The column must exist, also when there is no row.
  const int c = cols_[column];
  return hasRow_ ? std::string(Text(row_, c)) : std::string();
}

}  // namespace sorvex::xaf3
