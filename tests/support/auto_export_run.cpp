/*
 * Runs the automated export once from start to finish for a test and hands back its outcome.
 */
#include "support/auto_export_run.h"

namespace sorvex::test {

autoexport::Outcome RunAutoExport(const std::filesystem::path& data, const std::filesystem::path& folder,
                                  const std::string& companyIdent, const std::string& fiscalYear,
                                  const std::function<void(autoexport::FormInfo&)>& choose) {
  // Has to come before the request is built, because the options are taken from
  // FormModule::FormData, the form's shared state.
  autoexport::FormADFvullen();
  autoexport::Request request;
  request.data = data;
  request.outputFolder = folder;
  request.companyIdent = companyIdent;
  request.fiscalYear = fiscalYear;
  request.options = FormModule::FormData;
  for (auto& e : request.options) choose(e);
  autoexport::Progress progress;
  return autoexport::Run(request, progress, autoexport::DefaultWriters());
}

}  // namespace sorvex::test
