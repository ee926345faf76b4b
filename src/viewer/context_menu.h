#pragma once
// Which entries the result list's right-click menu offers: worked out from
// the headings and types of the shown columns, the column under the
// pointer, the last clicked column, the data kind and the row tags, so the
// window only turns the answer into menu items.
#include <cstdint>
#include <string>
#include <vector>

namespace sorvex::viewer {

struct MenuEntry {
  std::string text;                // "-" is a separator
  std::vector<MenuEntry> submenu;  // filled for "Kolommen toevoegen" only
};

struct MenuInput {
  std::vector<std::string> headings;  // every list column, left to right
  std::vector<std::int64_t> types;    // type code per list column
  std::int64_t pointerColumn = -1;    // under the pointer; -1 for none
  std::int64_t clickedColumn = 0;     // of the last cell click
  bool rowTags = false;
  std::string mainType;               // "FIN", "SAL", "POS", "RIT"
};

std::vector<MenuEntry> ContextMenuEntries(const MenuInput& in);

}  // namespace sorvex::viewer
