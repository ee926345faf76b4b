#pragma once
// Where a picture goes in a picture area: at its own size and centred when
// it fits, else scaled down (never up) with its proportions kept; offsets
// truncated toward zero.
#include <optional>

namespace sorvex::app {

struct PicturePlace {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PicturePlace&) const = default;
};

// Nothing for a missing (empty) picture.
std::optional<PicturePlace> FitPicture(double areaWidth, double areaHeight, double width, double height);

}  // namespace sorvex::app
