#pragma once
// The menu commands of the fraud tools and the risk classification.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::app {

// True for the items these commands serve.
bool IsFraudCommand(std::string_view item);

// Runs the item's command: a report in a new result viewer or a search-term
// task (runTask shows the task window for iTaskprogressBar; true when the
// task completed).
void RunFraudCommand(std::string_view item, const std::function<bool()>& runTask);

// The cache key of the search-term summary for a term list: "ZOEKT" with a
// mark of the terms, so a summary of other terms is never shown.
std::string SearchTermCacheKey(const std::vector<std::string>& terms);

}  // namespace sorvex::app
