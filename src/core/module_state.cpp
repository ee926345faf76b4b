#include "core/module_state.h"

#include "core/db.h"

namespace DeclaratiesADF {

void FilterUPDATE() {
  const std::string entity = sFILTERentity.get();
  const std::string year = sFILTERyear.get();
  std::string where;
  if (!entity.empty()) where = " WHERE Transactieregels." + entity;
  if (!year.empty()) {
    if (!where.empty())
      where += " AND Transactieregels." + year;
    else
      where = " WHERE Transactieregels." + year;
  }
  // Drop the leading " WHERE" but keep the blank after it.
  sMAINFilterAND = where.empty() ? std::string() : " AND " + where.substr(6);
  sMainFilter = std::move(where);
}

std::string BuildInCondition(const std::string& column, const std::vector<std::string>& values) {
  std::string out = column + " IN (";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += " , ";
    out += sorvex::db::quoteLiteral(values[i]);
  }
  out += ")";
  return out;
}

}  // namespace DeclaratiesADF
