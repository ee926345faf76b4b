#pragma once
// What a result viewer works out while it opens: its title with the main
// filter that was active, and the size it remembers from the last viewer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvex::viewer {

inline constexpr const char* kLayoutTitle = "Details";
inline constexpr const char* kWidthSetting = "WDETwidth";
inline constexpr const char* kHeightSetting = "WDETheight";

// " <Filter actief: entity | year>" for the parts of the main filter that
// are set, each without its first " IN "; "" when neither is set.
std::string FilterSuffix(std::string_view entity, std::string_view year);

// "Details - " + name + suffix.
std::string ViewerTitle(std::string_view name, std::string_view suffix);

// A viewer's name without its first "Details - " (any case), for the names
// of results built on it.
std::string PlainTitle(std::string_view name);

// The instruction opens a viewer on a result: "1" or "2", any case.
bool ShowsResult(std::string_view instruct);
bool KeepsSource(std::string_view instruct);

struct Size {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// The stored size, when both settings hold a whole part greater than 0.
std::optional<Size> RememberedSize(std::string_view width, std::string_view height);

// Left and top that centre a window on a screen (cut towards zero).
Size CentredOrigin(Size screen, Size window);

// The width a viewer without a remembered size takes so that its columns
// fit: the designed width or more, never more than the screen.
std::int64_t FittedWidth(std::int64_t design, std::int64_t needed, std::int64_t screen);

// Where a viewer opens while `openBefore` viewers are already open: centred,
// then kCascadeStep further right and down for each of them (starting over
// after eight), kept on the screen, so no viewer hides another exactly.
inline constexpr std::int64_t kCascadeStep = 24;
Size CascadedOrigin(Size screen, Size window, std::int64_t openBefore);

}  // namespace sorvex::viewer
