#pragma once
// The automated export as the window starts it: its form filled afresh, the
// reports ticked as a test chooses, and run with the program's own writers.
#include <filesystem>
#include <functional>
#include <string>

#include "export/auto_export.h"
#include "export/form_module.h"

namespace sorvex::test {

// `data` into `folder` for the company and year the window passes;
// `choose` sets each option entry of the form before the run.
autoexport::Outcome RunAutoExport(const std::filesystem::path& data, const std::filesystem::path& folder,
                                  const std::string& companyIdent, const std::string& fiscalYear,
                                  const std::function<void(autoexport::FormInfo&)>& choose);

}  // namespace sorvex::test
