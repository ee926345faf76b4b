/*
 * Turns the filter dialog's definition into JSON text and reads such text back. SaveFilterJson
 * builds the object straight from the definition. LoadFilterJson goes through the keys in a fixed
 * order, and the helpers throw Stop at the first value of the wrong form; the catch at its end
 * turns that into the stopped flag and keeps what was stored before.
 */
#include "filters/saved_filter_json.h"

#include <nlohmann/json.hpp>

#include "core/text.h"

namespace sorvex::filters {

namespace {

using Json = nlohmann::ordered_json;

// An empty list is written as an empty object, as earlier versions did.
Json ListOrEmpty(Json list) { return list.empty() ? Json::object() : list; }

// One single-key object per name, in the given order: the names A and B give
// [{"FieldName":"A"},{"FieldName":"B"}].
Json FieldList(const std::vector<std::string>& names) {
  Json list = Json::array();
  for (const std::string& n : names) list.push_back(Json{{"FieldName", n}});
  return ListOrEmpty(std::move(list));
}

// A JSON value as text: strings as they are, other scalars in their JSON
// form; nullopt for objects and arrays.
std::optional<std::string> Text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_structured()) return std::nullopt;
  // Tested before dump, which would give the word null instead of an empty text. The number 5 and
  // the value true do go through dump and become "5" and "true".
  if (v.is_null()) return std::string();
  return v.dump();
}

struct Stop {};

std::string Member(const Json& element, const char* name) {
  if (!element.is_object()) throw Stop{};
  const auto it = element.find(name);
  if (it == element.end()) throw Stop{};
  std::optional<std::string> t = Text(*it);
  if (!t) throw Stop{};
  return *t;
}

// The elements of a list value; "{}" and "[]" are both empty.
const Json& Elements(const Json& v) {
  // Static, because the function returns a reference that must stay valid after it returns.
  static const Json none = Json::array();
  if (v.is_object() && v.empty()) return none;
  if (!v.is_array()) throw Stop{};
  return v;
}

}  // namespace

std::string SaveFilterJson(const DialogDefinition& d) {
  Json j;
  j["FilterModes"] = d.filterMode ? "1" : "2";
  j["AmtAsSaldo"] = d.amt2saldo ? "true" : "false";
  j["TableName"] = d.tableDisplay;
  j["filterDRAAIcolField"] = d.colField;
  j["filterDRAAIrowField"] = d.rowField;
  j["filterDRAAIvalueField"] = d.valueField;
  j["filterDRAAIbewerkingField"] = d.aggregate;
  Json conditions = Json::array();
  for (const FilterCondition& c : d.conditions)
    conditions.push_back(Json{{"Veld", c.field}, {"Conditie", c.op}, {"Waarde", c.value}});
  j["FilterOptions"] = ListOrEmpty(std::move(conditions));
  j["SelectedFields"] = FieldList(d.selected);
  j["UnselectedFields"] = FieldList(d.unselected);
  // Indent -1 keeps the text on one line. With the replace handler, bytes that are not valid UTF-8
  // become the replacement character; the default handler would throw.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

LoadedFilter LoadFilterJson(std::string_view text) {
  LoadedFilter out;
  if (Trim(text).empty()) return out;
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::exception&) {
    out.stopped = true;
    return out;
  }
  if (!j.is_object()) {
    out.stopped = true;
    return out;
  }
  // A missing key gives nullopt and reading goes on; an object or array where a scalar belongs
  // throws Stop and ends it.
  auto scalar = [&](const char* key) -> std::optional<std::string> {
    const auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    std::optional<std::string> t = Text(*it);
    if (!t) throw Stop{};
    return t;
  };
  try {
    // Only "1" means filter mode; other text, such as the "2" that saving writes, gives false.
    if (auto v = scalar("FilterModes")) out.filterMode = *v == "1";
    if (auto v = scalar("AmtAsSaldo")) out.amt2saldo = EqualsNoCase(*v, "true");
    out.tableDisplay = scalar("TableName");
    out.colField = scalar("filterDRAAIcolField");
    out.rowField = scalar("filterDRAAIrowField");
    out.valueField = scalar("filterDRAAIvalueField");
    out.aggregate = scalar("filterDRAAIbewerkingField");
    if (const auto it = j.find("FilterOptions"); it != j.end()) {
      // Filled apart and stored only when complete: a wrong third element leaves conditions unset,
      // not half filled.
      std::vector<FilterCondition> conditions;
      for (const Json& e : Elements(*it))
        conditions.push_back({Member(e, "Veld"), Member(e, "Conditie"), Member(e, "Waarde")});
      out.conditions = std::move(conditions);
    }
    for (auto [key, target] : {std::pair{"SelectedFields", &out.selected}, std::pair{"UnselectedFields", &out.unselected}}) {
      const auto it = j.find(key);
      if (it == j.end()) continue;
      std::vector<std::string> names;
      for (const Json& e : Elements(*it)) names.push_back(Member(e, "FieldName"));
      *target = std::move(names);
    }
  } catch (const Stop&) {
    out.stopped = true;
  }
  return out;
}

}  // namespace sorvex::filters
