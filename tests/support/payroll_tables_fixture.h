#pragma once
// A new payroll working database with empty tables, filled by SQL in the
// test, and an analysis object on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "database/table_sets.h"
#include "support/temp_dir.h"

namespace sorvex::test {

class PayrollTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(database::CreateTableSet(file(), database::TableSetKind::Payroll),
              database::CreateOutcome::Complete);
  }
  void exec(const std::string& sql) const {
    db::Connection c(file(), db::OpenMode::ReadWrite);
    c.exec(sql);
  }
  std::filesystem::path file() const { return dir_ / "data.sqlite"; }
  ADFanalyse analyse() const {
    ADFanalyse a;
    a.fDatabase = file();
    return a;
  }
  TempDir dir_;
};

}  // namespace sorvex::test
