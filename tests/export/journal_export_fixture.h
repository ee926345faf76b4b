#pragma once
// The journal-line exports' tests: the working database in a folder that a
// table of cases can move (base_), journal lines made in bulk, and the files
// an export left beside the database.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/export_job_fixture.h"

namespace sorvex::test {

class JournalExportTest : public ExportJobTest {
 protected:
  std::filesystem::path database() const override { return base_ / "data.sqlite"; }
  // n journal lines of 1.00 .. n.00 on account 1000 of journal M, alternately
  // debit and credit; `date` is their trDt (NULL when not given).
  void lines(int n, const std::optional<std::string>& date = std::nullopt) const {
    exec("INSERT INTO Dagboek (jrnID, desc, companyIdent, fiscalYear) VALUES ('M', 'Memo', 'C', '2024');"
         "INSERT INTO Grootboek (accID, accDesc, companyIdent, fiscalYear) VALUES ('1000', 'Kas', 'C', '2024');");
    db::Connection c(database());
    c.exec("BEGIN");
    auto st = c.prepare(
        "INSERT INTO Transactieregels (jrnID, accID, Trnr, trDt, amnt, amntTp, companyIdent, fiscalYear) "
        "VALUES ('M', '1000', ?, ?, ?, ?, 'C', '2024')");
    for (int i = 1; i <= n; ++i) {
      st.bindAll(std::to_string(i), date, static_cast<double>(i), i % 2 ? "D" : "C");
      st.run();
      st.reset();
    }
    c.exec("COMMIT");
  }
  // The names of the files beside the database, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(base_))
      if (e.path().filename() != "data.sqlite") out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::filesystem::path base_ = dir_.path();
};

}  // namespace sorvex::test
