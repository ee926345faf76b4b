/*
 * Keeps one shared slot, created on first use, through which the setter hands the installed
 * windows to the getter.
 */
#include "viewer/drill_windows.h"

#include "core/installable.h"

namespace sorvex::viewer {

namespace {
Installable<DrillWindows>& Slot() {
  static Installable<DrillWindows> s;
  return s;
}
}  // namespace

std::shared_ptr<DrillWindows> Windows() { return Slot().Get(); }
void SetDrillWindows(std::shared_ptr<DrillWindows> windows) { Slot().Set(std::move(windows)); }

}  // namespace sorvex::viewer
