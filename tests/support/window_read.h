#pragma once
// Reads audit files into a working database as the window's job reads them,
// and waits for the index build that follows, so that a test looks at the
// database as the analyses find it.
#include <filesystem>
#include <vector>

#include "jobs/job_worker.h"

namespace sorvex::test {

// `parts`: the files are the parts of one administration ("Opgedeelde
// auditfiles samenvoegen"), else each its own; `multiple`: the option for
// several files ("Meerdere entiteiten"). The report starts empty.
jobs::JobEnd ReadAsTheWindow(std::vector<std::filesystem::path> files, const std::filesystem::path& working,
                             bool parts, bool multiple);

}  // namespace sorvex::test
