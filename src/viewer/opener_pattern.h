#pragma once
// The steps every drill-down opener shares.
#include <functional>
#include <memory>
#include <string>

#include "analysis/adf_analyse.h"
#include "core/dataset.h"

namespace sorvex::viewer {

// A new analysis object on data.sqlite in the data folder.
std::unique_ptr<ADFanalyse> NewAnalyse();

// Puts a new empty result in Dshare, then the one `run` gives, sets the
// title and the instruction, and shows a new result viewer. When `run`
// throws, no viewer opens and Dshare holds the empty result, never the one
// of an earlier drill-down.
void OpenResult(const std::function<Dataset()>& run, const std::string& title, const char* instruct = "1");

}  // namespace sorvex::viewer
