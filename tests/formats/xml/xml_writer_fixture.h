#pragma once
// A writer test: an empty working database of the financial tables, the
// error report cleared, and the written file read back by its CR LF lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/crlf_lines.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace sorvex::test {

class XmlWriterTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kReportHeadRows = 6;  // rows ResetERROR writes

  void SetUp() override {
    db_ = dir_ / "data.sqlite";
    ASSERT_EQ(database::CreateTableSet(db_, database::TableSetKind::Financial), database::CreateOutcome::Complete);
    conn_ = db::Connection(db_);
    ErrorModule::ResetERROR();
    job::BeginJob();
    DeclaratiesADF::sADFsoftware = std::string("Boekhoudpakket");
  }
  void TearDown() override { job::BeginJob(); }

  void exec(const std::string& sql) { conn_.exec(sql); }

  // The minimum every write needs: one header row.
  void fillHeader() {
    exec("INSERT INTO Algemeen (fiscalYear, startDate, endDate, curCode, dateCreated, companyName) "
         "VALUES ('2023', '2023-01-01', '2023-12-31', 'EUR', '2024-01-01', 'Test')");
  }

  std::string text() const { return ReadFile(out_); }
  std::vector<std::string> lines() const { return CrlfLines(text()); }

  // The lines strictly between the first line equal to `open` and the next
  // line equal to `close`.
  std::vector<std::string> between(const std::string& open, const std::string& close) const {
    const auto all = lines();
    auto a = std::find(all.begin(), all.end(), open);
    if (a == all.end()) return {"<missing " + open + ">"};
    auto b = std::find(a + 1, all.end(), close);
    return {a + 1, b};
  }

  bool hasLine(const std::string& line) const {
    const auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }

  // The report's rows after the ones every report starts with.
  std::vector<std::string> reportRows() const {
    auto rows = ErrorModule::Rows();
    rows.erase(rows.begin(), rows.begin() + static_cast<long>(std::min(rows.size(), kReportHeadRows)));
    return rows;
  }

  // The report rows without the blocks that name values fitted to the
  // schema (their own tests check those), for tests of other reports.
  std::vector<std::string> otherReportRows() const {
    auto rows = reportRows();
    for (std::size_t i = 0; i + 6 < rows.size();) {
      if (rows[i].rfind("WRITE,", 0) == 0 && rows[i + 3].rfind("Foutcode / naam        : 5  --->", 0) == 0)
        rows.erase(rows.begin() + static_cast<long>(i), rows.begin() + static_cast<long>(i + 7));
      else
        ++i;
    }
    return rows;
  }

  // The names in the test's folder, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  TempDir dir_;
  std::filesystem::path db_;
  std::filesystem::path out_;
  db::Connection conn_;
};

}  // namespace sorvex::test
