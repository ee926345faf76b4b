/*
 * Works out titles, sizes and positions from the values passed in, without touching a window or a
 * setting. The title functions are pure text work; CascadedOrigin starts from CentredOrigin,
 * shifts the result and keeps it on the screen.
 */
#include "viewer/viewer_opening.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "core/text.h"

namespace sorvex::viewer {

namespace {

std::string WithoutFirstIn(std::string_view condition) {
  std::string s(condition);
  const auto p = s.find(" IN ");
  // The four characters include both spaces, so "code IN (5,7)" becomes "code(5,7)".
  if (p != std::string::npos) s.erase(p, 4);
  return s;
}

}  // namespace

std::string FilterSuffix(std::string_view entity, std::string_view year) {
  if (entity.empty() && year.empty()) return {};
  std::string s = " <Filter actief: ";
  s += WithoutFirstIn(entity);
  if (!entity.empty() && !year.empty()) s += " | ";
  s += WithoutFirstIn(year);
  s += ">";
  return s;
}

std::string ViewerTitle(std::string_view name, std::string_view suffix) {
  return "Details - " + std::string(name) + std::string(suffix);
}

std::string PlainTitle(std::string_view name) {
  std::string plain(name);
  constexpr std::string_view kPrefix = "Details - ";
  // The prefix is cut wherever it first occurs, not just at the front, and a second one stays.
  if (const auto at = FindNoCase(plain, kPrefix); at != std::string::npos) plain.erase(at, kPrefix.size());
  return plain;
}

bool ShowsResult(std::string_view instruct) { return instruct == "1" || instruct == "2"; }
bool KeepsSource(std::string_view instruct) { return instruct == "2"; }

std::optional<Size> RememberedSize(std::string_view width, std::string_view height) {
  const double w = std::trunc(ReadNumber(width));
  const double h = std::trunc(ReadNumber(height));
  // Written as a negation so that NaN is refused as well. The upper limit keeps the casts below in
  // range, and a value of 0.9 has already been cut to 0 and is refused.
  if (!(w > 0 && h > 0) || w > 1e9 || h > 1e9) return std::nullopt;
  return Size{static_cast<std::int64_t>(w), static_cast<std::int64_t>(h)};
}

Size CentredOrigin(Size screen, Size window) {
  return {(screen.width - window.width) / 2, (screen.height - window.height) / 2};
}

std::int64_t FittedWidth(std::int64_t design, std::int64_t needed, std::int64_t screen) {
  // With a design of 800 and a screen of 1200, a need of 1500 gives 1200 and a need of 500 gives
  // 800.
  return std::max(design, std::min(needed, screen));
}

Size CascadedOrigin(Size screen, Size window, std::int64_t openBefore) {
  const Size centre = CentredOrigin(screen, window);
  // Three open viewers give a shift of 72; eight give 0 again, and nine give 24.
  const std::int64_t shift = (openBefore < 0 ? 0 : openBefore % 8) * kCascadeStep;
  // The lower limit is applied last: a window larger than the screen has negative room and opens
  // at 0. With room 100, a centre of 50 shifted by 72 is held at 100.
  auto keep = [](std::int64_t at, std::int64_t room) { return std::max<std::int64_t>(0, std::min(at, room)); };
  return {keep(centre.width + shift, screen.width - window.width), keep(centre.height + shift, screen.height - window.height)};
}

}  // namespace sorvex::viewer
