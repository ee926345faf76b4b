#pragma once
// Shared ground of the flat audit file tests: a fresh working database with
// the financial tables, the job options at their defaults, a clean error
// report, and records composed field by field.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "formats/clair/clair_layout.h"
#include "support/joined_rows.h"
#include "support/temp_dir.h"

namespace sorvex::test {

using FieldValues = std::vector<std::pair<clair::Field, std::string>>;

// An ASCII record of `length` characters with the values at their fields.
inline std::string Compose(const FieldValues& values, std::size_t length) {
  std::string r(length, ' ');
  for (const auto& [f, v] : values) r.replace(f.start - 1, std::min(v.size(), f.width), v.substr(0, f.width));
  return r;
}

inline std::string HeaderRecord(const FieldValues& values) {
  return std::string(clair::kVersionMark) + Compose(values, clair::kHeaderLength).substr(clair::kVersionMark.size());
}
inline std::string LineRecord(const FieldValues& values) { return Compose(values, clair::kLineLength); }

class ClairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace DeclaratiesADF;
    bUniekeCompanyID = false;
    iUniekeCompID = 1;
    bPeriode = true;
    bOPTIONmultiple = false;
    bMultipleOpgedeeld = false;
    sADFsoftware = std::string();
    sADFtype = std::string("10");
    bADFklaar = false;
    job::BeginJob();
    ErrorModule::ResetERROR();
    headRows_ = ErrorModule::Rows().size();
    newDatabase();
  }
  void TearDown() override { job::BeginJob(); }

  std::filesystem::path database() const { return dir_ / "data.sqlite"; }
  void newDatabase(const std::filesystem::path& file = {}) const {
    const auto db = file.empty() ? database() : file;
    std::filesystem::remove(db);
    ASSERT_EQ(database::CreateTableSet(db, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  }
  void exec(const std::string& sql) const {
    db::Connection c(database());
    c.exec(sql);
  }
  std::filesystem::path write(const std::string& name, const std::string& bytes) const {
    WriteFile(dir_ / name, bytes);
    return dir_ / name;
  }
  // Lines joined by CR LF, the last one closed too.
  static std::string File(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
  }

  // Rows of a query, columns joined by "|", NULL shown as "~".
  std::vector<std::string> rows(const std::string& sql, const std::filesystem::path& file = {}) const {
    return JoinedRows(file.empty() ? database() : file, sql);
  }
  std::string one(const std::string& sql) const {
    const auto r = rows(sql);
    return r.empty() ? "<no row>" : r.front();
  }
  // The rows the job added to the error report.
  std::vector<std::string> report() const {
    const auto all = ErrorModule::Rows();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(headRows_), all.end());
  }
  bool reportHas(const std::string& row) const {
    const auto r = report();
    return std::find(r.begin(), r.end(), row) != r.end();
  }

  TempDir dir_;
  std::size_t headRows_ = 0;
};

}  // namespace sorvex::test
