#pragma once
// The menu commands of the fraud tools that open a report of their own.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::app {

// True for the items these commands serve.
bool IsFraudCommand(std::string_view item);

// Runs the item's report (Benford, weekdays) in a new result viewer.
void RunFraudCommand(std::string_view item);

}  // namespace sorvex::app
