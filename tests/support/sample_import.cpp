#include "support/sample_import.h"

#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "jobs/job_worker.h"

namespace sorvex::test {

bool ReadSampleInto(const std::filesystem::path& sample, const std::filesystem::path& workingDb) {
  namespace ADF = DeclaratiesADF;
  ErrorModule::ResetERROR();
  job::BeginJob();
  ADF::sADFactie = std::string("READ");
  ADF::fADFfile = std::vector<std::filesystem::path>{sample};
  ADF::bMultipleOpgedeeld = true;
  ADF::fADFdb = workingDb;
  RAVavide engine;
  return jobs::RunJob(engine, [] {}).end == jobs::JobEnd::Completed;
}

}  // namespace sorvex::test
