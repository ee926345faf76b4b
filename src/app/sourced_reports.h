#pragma once
// The menu reports whose analyses belong to other parts of the program: the
// payroll, point-of-sale and trip overviews, the RGS statement, the holiday
// and round-amount lists and the search-term scans. They run either an
// installed report source (report_sources.h) or a numbered task of the task
// window; a missing one tells the user the function is not available yet.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "database/task_control.h"

namespace sorvex::app {

struct SourcedReportCommand {
  std::string_view item;
  std::string_view source;    // the operation in the report sources; "" for a task
  std::int64_t argument;      // the analysis number or unit
  std::string_view title;
  std::string_view cacheKey;  // "": computed on every request
  std::int64_t taskCode;      // 0: runs on the calling thread
  bool answer;                // what the handler answers the menu
};

// In the order of the menu.
const std::vector<SourcedReportCommand>& SourcedReportCommands();
const SourcedReportCommand* FindSourcedReport(std::string_view item);

// Whether the report's analysis or task is there.
bool SourcedReportAvailable(const SourcedReportCommand& report);

// Runs the report and shows its result in a new result viewer. runTask shows
// the task window for the code in iTaskprogressBar and tells how the task
// ended; a failed task (the window has said why) opens no viewer, a
// cancelled one shows an empty list. A cached report shows its stored
// result while no main filter is set and stores a fresh unfiltered result
// that has rows, so a failed or cancelled run is never kept.
void RunSourcedReport(const SourcedReportCommand& report, const std::function<database::TaskEnd()>& runTask);

}  // namespace sorvex::app
