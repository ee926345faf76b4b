#pragma once
// A test on a fresh financial working database: data.sqlite in a folder of
// the test's own, which is the data folder for as long as the test runs,
// with no company or year filter set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/data_folder_scope.h"
#include "support/temp_dir.h"

namespace sorvex::test {

class WorkingDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclaratiesADF::sFILTERentity = std::string();
    DeclaratiesADF::sFILTERyear = std::string();
    DeclaratiesADF::sADFmainType = std::string("FIN");
    ASSERT_EQ(database::CreateTableSet(file(), database::TableSetKind::Financial), database::CreateOutcome::Complete);
  }
  std::filesystem::path file() const { return dir_ / "data.sqlite"; }
  void exec(const std::string& sql) const {
    db::Connection c(file());
    c.exec(sql);
  }

  TempDir dir_;
  DataFolderScope folder_{dir_.path()};
};

}  // namespace sorvex::test
