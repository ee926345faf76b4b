/*
 * Runs one import job whose request is passed through the DeclaratiesADF globals, so these are set
 * before the engine runs; they keep their values after the return.
 */
#include "support/sample_import.h"

#include "analysis/index_build.h"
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
  // The outcome is kept first, as the wait below happens whether or not the read completed.
  const bool read = jobs::RunJob(engine, [] {}).end == jobs::JobEnd::Completed;
  // The tests look at the database as analyses find it: indexes built.
  analysis::WaitForIndexBuild();
  return read;
}

}  // namespace sorvex::test
