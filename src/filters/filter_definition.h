#pragma once
// A filter or pivot over one table of the working database, as the filter
// dialog leaves it in the module state, and the tables it may run on.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::filters {

struct FilterCondition {
  std::string field;
  std::string op;     // "gelijk aan", "ongelijk aan", "bevat", "bevat niet", "groter dan", "kleiner dan"
  std::string value;  // for the two (in)equality tests a "|"-separated list
};

struct FilterDefinition {
  std::string table;     // table of data.sqlite
  std::string mainType;  // "FIN", "SAL", "POS" or "RIT"
  bool pivot = false;
  std::vector<std::string> fields;  // filter mode: the result columns
  bool accIDdetails = false;
  bool amt2saldo = false;
  std::vector<FilterCondition> conditions;
  std::string rowField, colField, valueField;
  std::string operation;  // "Som", "Aantal", "Gemiddeld", "Laagste", "Hoogste"

  // Reads the DECLenFUNCTIES filter properties, Filter::sTabel and the main
  // kind. A condition whose operator or value is missing gets an empty one.
  static FilterDefinition FromModuleState();
};

struct FilterTable {
  std::string_view display;  // as the filter dialog lists it
  std::string_view table;    // in data.sqlite
};

// The tables the filter dialog offers for a main kind (any case), in its
// order; empty for an unknown kind.
std::vector<FilterTable> FilterTables(std::string_view mainType);

// The table of data.sqlite for a name the kind offers (display or table
// name, any case); nullopt otherwise.
std::optional<std::string> FilterTableFor(std::string_view mainType, std::string_view name);

}  // namespace sorvex::filters

// The filter dialog's chosen table, read by the filter task.
namespace Filter {
inline std::string sTabel;
}
