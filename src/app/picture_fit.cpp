/*
 * Computes a picture's offset and drawn size from four lengths.
 */
#include "app/picture_fit.h"

#include <algorithm>
#include <cmath>

namespace sorvex::app {

std::optional<PicturePlace> FitPicture(double W, double H, double w, double h) {
  if (w <= 0 || h <= 0) return std::nullopt;
  if (w <= W && h <= H) return PicturePlace{std::trunc((W - w) / 2), std::trunc((H - h) / 2), w, h};
  // The tighter ratio wins: 400x100 in 200x100 gives 0.5, so 200x50 at (0, 25).
  const double s = std::min(W / w, H / h);
  return PicturePlace{std::trunc((W - w * s) / 2), std::trunc((H - h * s) / 2), w * s, h * s};
}

}  // namespace sorvex::app
