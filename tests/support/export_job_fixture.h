#pragma once
// A writer test on a fresh financial working database in a folder of its
// own, with the job state as the job runner leaves it before a writer runs,
// and the rows the writer added to the error report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/temp_dir.h"

namespace sorvex::test {

class ExportJobTest : public ::testing::Test {
 protected:
  // Starts a job of `code` on the database (created when not there yet).
  void BeginExport(const std::string& code) {
    DeclaratiesADF::sADFtype = code;
    DeclaratiesADF::bADFklaar = false;
    job::BeginJob();
    ErrorModule::ResetERROR();
    headRows_ = ErrorModule::Rows().size();
    std::filesystem::create_directories(database().parent_path());
    if (!std::filesystem::exists(database())) {
      ASSERT_EQ(database::CreateTableSet(database(), database::TableSetKind::Financial),
                database::CreateOutcome::Complete);
    }
  }
  void TearDown() override { job::BeginJob(); }
  virtual std::filesystem::path database() const { return dir_ / "data.sqlite"; }
  void exec(const std::string& sql) const {
    db::Connection c(database());
    c.exec(sql);
  }
  std::vector<std::string> report() const {
    const auto all = ErrorModule::Rows();
    return {all.begin() + static_cast<std::ptrdiff_t>(headRows_), all.end()};
  }

  TempDir dir_;
  std::size_t headRows_ = 0;
};

}  // namespace sorvex::test
