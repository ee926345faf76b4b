#pragma once
// What the filter and pivot dialog holds, and the rules behind its controls:
// the table list per kind, the column list of a table, moving fields, the
// run's hand-over to the module state, the result title and the remembered
// state. The window (ui/) only wires its controls to these.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filters/filter_definition.h"

namespace sorvex::filters {

// The dialog's content, as its controls show it.
struct DialogDefinition {
  bool filterMode = true;   // "Filtermodus"; false: "Draaitabelmodus"
  bool amt2saldo = true;    // "amnt naar Saldo"
  bool accIDdetails = true; // "AccID details toevoegen"
  std::string tableDisplay; // the table pop-up's text ("" for the empty row or none)
  // The pivot pop-ups: text ("" none) and row position (-1 none).
  std::string colField, rowField, valueField, aggregate;
  std::int64_t colIndex = -1, rowIndex = -1, valueIndex = -1, aggregateIndex = -1;
  std::vector<FilterCondition> conditions;
  std::vector<std::string> selected;    // shown columns, in result order
  std::vector<std::string> unselected;  // left out
};

inline constexpr const char* kOperators[] = {"gelijk aan", "ongelijk aan", "groter dan",
                                             "kleiner dan", "bevat",      "bevat niet"};
inline constexpr const char* kAggregates[] = {"Som", "Aantal", "Gemiddeld", "Laagste", "Hoogste"};

// The table pop-up's rows for a main kind (any case): the empty row first,
// then the display names; nothing at all for an unknown kind.
std::vector<std::string> TableChoices(std::string_view mainType);

// The table of data.sqlite behind a display name of the kind's list; "" for
// the empty row or a name the kind does not offer.
std::string TableOfDisplay(std::string_view mainType, std::string_view display);

// The columns of a table in declaration order; nullopt when the file is
// missing or cannot be opened, empty when the table is not there. The name
// reaches the database only as a quoted identifier.
std::optional<std::vector<std::string>> TableColumns(const std::filesystem::path& dataFile, std::string_view table);

// The first row equal to text without regard to case; -1 when none.
std::int64_t IndexOfText(const std::vector<std::string>& rows, std::string_view text);

// Moves the rows at the given positions (any order) from one list to the
// end of the other, keeping their order; positions out of range are ignored.
void MoveRows(std::vector<std::string>& from, std::vector<std::string>& to, std::vector<std::int64_t> positions);

// Drops the conditions and field-list names that are not columns of the
// table (compared without regard to case) and answers the dropped names,
// each once, in the order met.
std::vector<std::string> DropUnknownFields(const std::vector<std::string>& columns,
                                           std::vector<FilterCondition>& conditions,
                                           std::vector<std::string>* selected = nullptr,
                                           std::vector<std::string>* unselected = nullptr);

// The user's notice about dropped fields; "" when none were dropped.
std::string UnknownFieldsMessage(std::string_view tableDisplay, const std::vector<std::string>& dropped);

// The run: writes the definition into the filter properties of the module
// state and the task code 1.
void HandOver(const DialogDefinition& d);

// The remembered table position and conditions, written at every closing.
void RememberOnClose(std::int64_t tableIndex, const std::vector<FilterCondition>& conditions);

// The remembered conditions, as the lists hold them (a missing operator or
// value is empty).
std::vector<FilterCondition> RememberedConditions();

// The result viewer's title after a run. Filter mode takes the conditions
// from the handed-over lists, pivot mode the pop-up texts.
std::string ResultTitle(const DialogDefinition& d);

// One edge of a window centred over its owner, cut toward zero; a negative
// edge becomes `belowZero`.
int CentredEdge(int ownerStart, int ownerSize, int ownSize, int belowZero);

}  // namespace sorvex::filters
