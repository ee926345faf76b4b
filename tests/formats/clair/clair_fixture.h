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
#include "core/amount_text.h"
#include "core/number_text.h"
#include "core/text.h"
#include "formats/clair/clair_layout.h"
#include "formats/clair/clair_text.h"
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
  // Lines joined by CR LF, the last one closed too. A whole header gets the
  // line count and totals of the lines after it, as a complete file has
  // them (the reader refuses a file that disagrees with its header).
  static std::string File(std::vector<std::string> lines) {
    if (!lines.empty() && lines[0].size() >= clair::kHeaderLength) Announce(lines);
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
  }
  static void Announce(std::vector<std::string>& lines) {
    double debit = 0, credit = 0;
    const auto side = [](const std::string& line, clair::Field f) {
      if (line.size() < f.start) return 0.0;
      std::string t = clair::FileAmountText(Trim(line.substr(f.start - 1, f.width)));
      if (const auto comma = t.find(','); comma != std::string::npos) t[comma] = '.';
      const AmountReading a = ReadAmount(t);
      return a.kind == AmountReading::Kind::Number ? ReadNumber(a.text) : 0.0;
    };
    std::size_t count = 0;  // blank lines are no journal lines
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (lines[i].find_first_not_of(std::string(" \t\0", 3)) == std::string::npos) continue;
      ++count;
      debit += side(lines[i], clair::line::kDebit);
      credit += side(lines[i], clair::line::kCredit);
    }
    const auto put = [&](clair::Field f, const std::string& v) {
      lines[0].replace(f.start - 1, f.width, v + std::string(f.width - v.size(), ' '));
    };
    put(clair::header::kLineCount, std::to_string(count));
    put(clair::header::kDebitTotal, FormatNumber(debit, 2, ',', '\0'));
    put(clair::header::kCreditTotal, FormatNumber(credit, 2, ',', '\0'));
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
