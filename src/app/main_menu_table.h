#pragma once
// The main menu bar as data: every item with its name, caption, parent and
// index, in the order the bar is built (each menu depth first), and the
// rule that switches item groups on and off by the kind of loaded data.
// The window builds its menu bar from these tables; nothing here needs Qt.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::app {

inline constexpr std::int64_t kNoIndex = -1;

struct MenuItemRow {
  std::string_view name;
  std::string_view caption;  // "-" makes a separator; "&" marks the access key
  std::string_view parent;   // "" for a menu of the bar itself
  std::int64_t index = kNoIndex;
};

enum class MenuItemKind { TopMenu, Submenu, Separator, Leaf };

// All 149 items, the six menus in the order of the bar.
std::span<const MenuItemRow> MainMenuItems();

MenuItemKind KindOf(const MenuItemRow& item);
inline bool HasIndex(const MenuItemRow& item) { return item.index != kNoIndex; }

// The item of that name (and index, when given); nullptr when there is none.
const MenuItemRow* FindMenuItem(std::string_view name, std::optional<std::int64_t> index = std::nullopt);

// True for the items whose check mark shows the state of a setting.
bool CarriesCheckMark(std::string_view name);

// The names of the items a command is bound to (every leaf item), in the
// order of the bar.
std::vector<std::string_view> LeafItemNames();

// ---- enabling by data kind ----

enum class Switch { On, Off, NotSet };

struct KindSwitchRow {
  std::string_view item;
  std::array<Switch, 4> state;  // FIN, SAL, POS, RIT
};

// The items the kind switches, in the order they are set.
std::span<const KindSwitchRow> KindSwitchedItems();

struct ItemState {
  std::string_view item;
  bool enabled;
};
// What the kind sets: the rows of its column that are on or off. The kind is
// compared without regard to case; any other kind sets nothing.
std::vector<ItemState> EnablingFor(std::string_view kind);

}  // namespace sorvex::app
