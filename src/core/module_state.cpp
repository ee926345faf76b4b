#include "core/module_state.h"

#include "core/db.h"

namespace DeclaratiesADF {

void FilterUPDATE() {
  sMainFilter.clear();
  sMAINFilterAND.clear();
  if (!sFILTERentity.empty()) sMainFilter = " WHERE Transactieregels." + sFILTERentity;
  if (!sFILTERyear.empty()) {
    if (!sMainFilter.empty())
      sMainFilter += " AND Transactieregels." + sFILTERyear;
    else
      sMainFilter = " WHERE Transactieregels." + sFILTERyear;
  }
  // Drop the leading " WHERE" but keep the blank after it.
  if (!sMainFilter.empty()) sMAINFilterAND = " AND " + sMainFilter.substr(6);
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
