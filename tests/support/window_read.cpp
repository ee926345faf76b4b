/*
 * Runs one import job whose files and options are passed through the DeclaratiesADF globals, so
 * these are set before the engine, which is given no arguments, starts.
 */
#include "support/window_read.h"

#include <string>
#include <utility>

#include "analysis/index_build.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/ravavide.h"

namespace sorvex::test {

jobs::JobEnd ReadAsTheWindow(std::vector<std::filesystem::path> files, const std::filesystem::path& working,
                             bool parts, bool multiple) {
  namespace ADF = DeclaratiesADF;
  ErrorModule::ResetERROR();
  job::BeginJob();
  ADF::sADFactie = std::string("READ");
  ADF::fADFfile = std::move(files);
  ADF::bMultipleOpgedeeld = parts;
  ADF::bOPTIONmultiple = multiple;
  ADF::fADFdb = working;
  RAVavide engine;
  const jobs::JobEnd end = jobs::RunJob(engine, [] {}).end;
  // Waits whatever the job's end was, so that the caller does not look at the database during a
  // build.
  analysis::WaitForIndexBuild();
  return end;
}

}  // namespace sorvex::test
