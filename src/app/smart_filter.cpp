/*
 * Empties the shared result before showing the dialog, so the viewer opens only on a dataset with
 * columns that this run left behind.
 */
#include "app/smart_filter.h"

#include <memory>

#include "core/module_state.h"
#include "viewer/drill_windows.h"

namespace sorvex::app {

void RunSmartFilter(const std::function<void()>& showDialog) {
  DeclaratiesADF::Dshare = std::make_shared<Dataset>();
  if (showDialog) showDialog();
  const auto result = DeclaratiesADF::Dshare.get();
  if (!result || result->colcount == 0) return;
  DeclaratiesADF::sInstruct = std::string("1");
  viewer::Windows()->ShowResultViewer();
}

}  // namespace sorvex::app
