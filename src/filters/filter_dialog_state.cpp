/*
 * Turns what the filter and pivot dialog shows into table names, field lists and conditions, and
 * keeps these between openings. Display names lead to a table, its columns are read from the
 * database file, and fields are then checked against those columns. The state shared with the rest
 * of the program sits in F: a condition is spread over three parallel lists, where the same index
 * in filterVELD, filterOPERATOR and filterWAARDE belongs together. HandOver and RememberOnClose
 * both replace those lists whole, so the later call decides what RememberedConditions gives back.
 */
#include "filters/filter_dialog_state.h"

#include <algorithm>
#include <set>

#include "core/db.h"
#include "core/module_state.h"
#include "core/text.h"

namespace sorvex::filters {

namespace F = DECLenFUNCTIES;

std::vector<std::string> TableChoices(std::string_view mainType) {
  const std::vector<FilterTable> tables = FilterTables(mainType);
  if (tables.empty()) return {};
  // The empty row takes position 0, so the first table stands at 1.
  std::vector<std::string> rows{""};
  for (const FilterTable& t : tables) rows.emplace_back(t.display);
  return rows;
}

std::string TableOfDisplay(std::string_view mainType, std::string_view display) {
  // The display name must match exactly, upper and lower case included, unlike the field names
  // further down.
  for (const FilterTable& t : FilterTables(mainType))
    if (t.display == display) return std::string(t.table);
  return {};
}

std::optional<std::vector<std::string>> TableColumns(const std::filesystem::path& dataFile, std::string_view table) {
  std::error_code ec;
  // The error_code overload keeps a failing file check from throwing a filesystem error, which the
  // catch below would not take.
  if (dataFile.empty() || !std::filesystem::is_regular_file(dataFile, ec)) return std::nullopt;
  try {
    db::Connection c(dataFile, db::OpenMode::ReadOnly);
    std::vector<std::string> names;
    // Tested after the connection is made, so an empty table name still gives nullopt when opening
    // fails.
    if (table.empty()) return names;
    for (const db::ColumnInfo& col : c.columns(table)) names.push_back(col.name);
    return names;
  } catch (const db::Error&) {
    return std::nullopt;
  }
}

std::int64_t IndexOfText(const std::vector<std::string>& rows, std::string_view text) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (EqualsNoCase(rows[i], text)) return static_cast<std::int64_t>(i);
  return -1;
}

void MoveRows(std::vector<std::string>& from, std::vector<std::string>& to, std::vector<std::int64_t> positions) {
  std::sort(positions.begin(), positions.end());
  // unique only removes neighbours, so the sort has to come first; a position given twice would
  // otherwise copy its row twice and erase two rows.
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  std::erase_if(positions, [&](std::int64_t p) { return p < 0 || p >= static_cast<std::int64_t>(from.size()); });
  for (std::int64_t p : positions) to.push_back(from[static_cast<std::size_t>(p)]);
  // Erasing from the highest position down keeps the lower ones valid. With a, b, c, d and
  // positions 3, 1, 3 the list becomes 1, 3: b and d are appended, then 3 and 1 are erased,
  // leaving a and c.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) from.erase(from.begin() + *it);
}

std::vector<std::string> DropUnknownFields(const std::vector<std::string>& columns,
                                           std::vector<FilterCondition>& conditions,
                                           std::vector<std::string>* selected,
                                           std::vector<std::string>* unselected) {
  std::vector<std::string> dropped;
  std::set<std::string> seen;
  auto known = [&](const std::string& name) {
    if (IndexOfText(columns, name) >= 0) return true;
    // Names differing only in case count as one and are reported in the spelling met first.
    if (seen.insert(ToLowerUtf8(name)).second) dropped.push_back(name);
    return false;
  };
  std::erase_if(conditions, [&](const FilterCondition& c) { return !known(c.field); });
  for (std::vector<std::string>* list : {selected, unselected})
    if (list) std::erase_if(*list, [&](const std::string& n) { return !known(n); });
  return dropped;
}

std::string UnknownFieldsMessage(std::string_view tableDisplay, const std::vector<std::string>& dropped) {
  if (dropped.empty()) return {};
  std::string names;
  for (const std::string& n : dropped) {
    if (!names.empty()) names += ", ";
    names += "\"" + n + "\"";
  }
  return "Deze velden komen niet voor in tabel \"" + std::string(tableDisplay) +
         "\" en zijn weggelaten: " + names + ".";
}

void HandOver(const DialogDefinition& d) {
  F::filterveldenAAN.clear();
  F::filterVELD.clear();
  F::filterOPERATOR.clear();
  F::filterWAARDE.clear();
  F::filterDRAAIproperties.clear();
  bool amountChosen = false;
  for (const std::string& f : d.selected) {
    F::filterveldenAAN.push_back(f);
    if (EqualsNoCase(f, "amnt") || EqualsNoCase(f, "vatamnt")) amountChosen = true;
  }
  for (const FilterCondition& c : d.conditions) {
    F::filterVELD.push_back(c.field);
    F::filterOPERATOR.push_back(c.op);
    F::filterWAARDE.push_back(c.value);
  }
  // The saldo option takes effect only when amnt or vatamnt is among the selected fields.
  F::filterBamt2saldo = d.amt2saldo && amountChosen;
  F::filterBaccIDdetails = d.accIDdetails;
  F::filterDRAAIcolField = d.colField;
  F::filterDRAAIrowField = d.rowField;
  F::filterDRAAIvalueField = d.valueField;
  F::filterDRAAIbewerkingField = d.aggregate;
  F::filterDRAAIproperties = {d.colIndex, d.rowIndex, d.valueIndex, d.aggregateIndex};
  F::filterDRAAIaan = !d.filterMode;
  F::iTaskprogressBar = 1;
}

void RememberOnClose(std::int64_t tableIndex, const std::vector<FilterCondition>& conditions) {
  F::filterTABLElistindex = tableIndex;
  F::filterVELD.clear();
  F::filterOPERATOR.clear();
  F::filterWAARDE.clear();
  for (const FilterCondition& c : conditions) {
    F::filterVELD.push_back(c.field);
    F::filterOPERATOR.push_back(c.op);
    F::filterWAARDE.push_back(c.value);
  }
}

std::vector<FilterCondition> RememberedConditions() {
  std::vector<FilterCondition> out;
  for (std::size_t i = 0; i < F::filterVELD.size(); ++i) {
    // The field list sets the number of conditions; with two fields and one operator, the second
    // condition gets an empty operator.
    FilterCondition c{F::filterVELD[i], {}, {}};
    if (i < F::filterOPERATOR.size()) c.op = F::filterOPERATOR[i];
    if (i < F::filterWAARDE.size()) c.value = F::filterWAARDE[i];
    out.push_back(std::move(c));
  }
  return out;
}

std::string ResultTitle(const DialogDefinition& d) {
  if (!d.filterMode)
    return "Draaitabel op tabel: " + d.tableDisplay + "|" + d.colField + "|" + d.rowField + "|" + d.valueField +
           "|" + d.aggregate;
  std::string title = "Filter op tabel: " + d.tableDisplay + " ";
  for (const FilterCondition& c : d.conditions) title += "[" + c.field + "|" + c.op + "|{" + c.value + "}] ";
  return title;
}

int CentredEdge(int ownerStart, int ownerSize, int ownSize, int belowZero) {
  // Halving in floating point keeps the half until the sum is cut: start 10, owner 399 and own 400
  // give 9.5, so 9. An edge of -0.5 is cut to 0 and does not count as negative.
  const int edge = static_cast<int>(static_cast<double>(ownerSize - ownSize) / 2.0 + ownerStart);
  return edge < 0 ? belowZero : edge;
}

}  // namespace sorvex::filters
