#pragma once
// Reads audit files into a working database as the window's job reads them,
// and waits for the index build that follows, so that a test looks at the
// database as the analyses find it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/index_build.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/main_filter_selection.h"
#include "jobs/job_worker.h"
#include "support/query_rows.h"
#include "support/temp_dir.h"

namespace sorvex::test {

// `parts`: the files are the parts of one administration ("Opgedeelde
// auditfiles samenvoegen"), else each its own; `multiple`: the option for
// several files ("Meerdere entiteiten"). The report starts empty.
jobs::JobEnd ReadAsTheWindow(std::vector<std::filesystem::path> files, const std::filesystem::path& working,
                             bool parts, bool multiple);

// A test whose working database is data/data.sqlite in a folder of its own,
// the files read in the order given, a company whose identifier an earlier
// file gives to another with a code of its own; no index build outlives it.
class WindowReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(data);
    DeclaratiesADF::bUniekeCompanyID = false;
    DECLenFUNCTIES::bSortADFfiles = false;
  }
  void TearDown() override { analysis::StopIndexBuild(); }
  // Every row of a query on the working database, opened read-only.
  Rows Query(const std::string& sql) const {
    db::Connection c(working, db::OpenMode::ReadOnly);
    return QueryRows(c, sql);
  }

  TempDir dir;
  std::filesystem::path data = dir / "data";
  std::filesystem::path working = data / "data.sqlite";
};

// The same with its data folder as the program's, read with the options
// as the program starts with them (relations checked, special characters
// kept), and no main filter set from its start to its end.
class DataFolderReadTest : public WindowReadTest {
 protected:
  void SetUp() override {
    WindowReadTest::SetUp();
    DeclaratiesADF::bCheckRelaties = true;
    DeclaratiesADF::bDeleteSpecial = false;
    DECLenFUNCTIES::fappDATA = data;
    database::ClearMainFilter();
  }
  void TearDown() override {
    WindowReadTest::TearDown();
    database::ClearMainFilter();
    job::BeginJob();
  }
};

}  // namespace sorvex::test
