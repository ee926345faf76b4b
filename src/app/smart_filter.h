#pragma once
// The menu command "Smart Filter": the filter and pivot dialog, then a
// result viewer on what its run left in Dshare.
#include <functional>

namespace sorvex::app {

// showDialog shows the dialog modally; a run leaves its result in Dshare and
// the title in sWindowName. Without a result (cancelled, closed, failed) no
// viewer opens.
void RunSmartFilter(const std::function<void()>& showDialog);

}  // namespace sorvex::app
