#include "core/module_state.h"

#include "core/db.h"

#include <map>

namespace DeclaratiesADF {

namespace {

// The narrowed texts of this thread, by variable; null when not narrowed.
thread_local std::map<const FilterText*, std::string>* tNarrowed = nullptr;

}  // namespace

std::string FilterText::get() const {
  if (tNarrowed)
    if (const auto it = tNarrowed->find(this); it != tNarrowed->end()) return it->second;
  return value_.get();
}

void FilterText::set(std::string v) {
  if (tNarrowed)
    if (const auto it = tNarrowed->find(this); it != tNarrowed->end()) {
      it->second = std::move(v);
      return;
    }
  value_.set(std::move(v));
}

ThreadFilterScope::ThreadFilterScope(std::string entity, std::string year) {
  // Nested scopes do not occur: the outer one would be lost.
  static thread_local std::map<const FilterText*, std::string> narrowed;
  narrowed = {{&sFILTERentity, std::move(entity)},
              {&sFILTERyear, std::move(year)},
              {&sMainFilter, std::string()},
              {&sMAINFilterAND, std::string()}};
  tNarrowed = &narrowed;
  FilterUPDATE();
}

ThreadFilterScope::~ThreadFilterScope() { tNarrowed = nullptr; }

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
