#pragma once
// Which cells of the result list can be drilled into by a double-click, so
// the list can mark them: decided by the main kind of the loaded data, the
// column headings and the report name of the viewer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::viewer {

// True when column `col` (from 0) of a list with these headings, in a viewer
// with report name `title`, holds drill-down cells for the main kind.
bool IsDrillDownColumn(std::string_view mainKind, std::string_view title,
                       const std::vector<std::string>& headings, std::int64_t col);

}  // namespace sorvex::viewer
