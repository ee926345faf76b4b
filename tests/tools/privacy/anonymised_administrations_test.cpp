// Anonymising after real reads of several administrations. The invariant:
// the administrations stay exactly as they were told apart and together
// (two clients sharing an identifier stay two, the parts of a split set
// stay one), and no identity keeps a client's name afterwards.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/main_filter_selection.h"
#include "jobs/job_worker.h"
#include "support/query_rows.h"
#include "support/small_audit_file.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/text_swaps.h"
#include "support/window_read.h"
#include "tools/privacy/anonymise.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;
using sorvex::test::Rows;
using sorvex::test::Swapped;

std::string Client(const std::string& ident, const std::string& name, const std::string& amount) {
  return Swapped(sorvex::test::SmallXaf32(name),
                 {{"<companyIdent>K1</companyIdent>",
                   ident.empty() ? "<companyIdent/>" : "<companyIdent>" + ident + "</companyIdent>"},
                  {"12.50", amount}});
}

std::string Payroll() {
  return sorvex::test::ReadFile(fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml");
}

// The payroll fixture as two parts of one administration: the second
// employee's lines in the second part, the header and master data in both.
std::pair<std::string, std::string> PayrollParts() {
  const std::string all = Payroll();
  const std::size_t first = all.find("<Wrknmr>");
  const std::size_t second = all.find("<Wrknmr>", first + 1);
  const std::size_t end = all.find("</auditfile>");
  return {all.substr(0, second) + "</auditfile>\n", all.substr(0, first) + all.substr(second, end - second) +
                                                        "</auditfile>\n"};
}

struct Case {
  std::string what;
  std::vector<std::pair<std::string, std::string>> files;  // name, text
  bool parts;
  std::vector<std::string> names;  // the clients' names, none may stay
};

std::vector<Case> Cases() {
  const auto [one, two] = PayrollParts();
  return {
      {"two clients sharing identifier 1",
       {{"a_toro.xaf", Client("1", "Toro Rosso BV", "12.50")}, {"b_ander.xaf", Client("1", "Ander Bedrijf BV", "55.55")}},
       false,
       {"Toro Rosso BV", "Ander Bedrijf BV"}},
      {"two clients without identifier",
       {{"a_kiwi.xaf", Client("", "Kiwi Fruit BV", "12.50")}, {"b_mango.xaf", Client("", "Mango Handel BV", "55.55")}},
       false,
       {"Kiwi Fruit BV", "Mango Handel BV"}},
      {"a split payroll set", {{"deel_1.xml", one}, {"deel_2.xml", two}}, true, {"Voorbeeld Loon BV"}},
      {"two employers' payroll",
       {{"a.xml", Payroll()},
        {"b.xml", Swapped(Payroll(), {{"001234567L01", "009876543L01"},
                                       {"Voorbeeld Loon BV", "Ander Loon BV"},
                                       {"<Bdr>3000.00</Bdr>", "<Bdr>3100.00</Bdr>"}})}},
       false,
       {"Voorbeeld Loon BV", "Ander Loon BV"}},
  };
}

class AnonymisedAdministrations : public sorvex::test::DataFolderReadTest {
 protected:
  // The names are remembered under the settings' check key.
  sorvex::test::SettingsFixture settings_;
  fs::path oldData = DECLenFUNCTIES::fappDATA;

  void SetUp() override {
    DataFolderReadTest::SetUp();
    ADF::bOPTIONaddrelationType = false;
  }
  void TearDown() override {
    DataFolderReadTest::TearDown();
    DECLenFUNCTIES::fappDATA = oldData;
  }
  JobEnd Read(const Case& c) {
    std::vector<fs::path> files;
    for (const auto& [name, text] : c.files) {
      sorvex::test::WriteFile(dir / name, text);
      files.push_back(dir / name);
    }
    return sorvex::test::ReadAsTheWindow(files, working, c.parts, files.size() > 1);
  }
  // Which identity rows count as one administration: the same kind, key and
  // name (the name in small letters), as sets of rows.
  std::set<std::set<std::string>> Administrations() {
    std::map<std::string, std::set<std::string>> by;
    for (const auto& r : Query("SELECT rowid, kind || '|' || ifnull(companyKey, '') || '|' || "
                               "lower(ifnull(companyName, '')) || '|' || ifnull(fiscalYear, '') FROM Administraties"))
      by[r[1]].insert(r[0]);
    std::set<std::set<std::string>> out;
    for (auto& [key, rows] : by) out.insert(rows);
    return out;
  }
};

TEST_F(AnonymisedAdministrations, StayApartAndWholeWithoutTheClientsNames) {
  for (const Case& c : Cases()) {
    ASSERT_EQ(Read(c), JobEnd::Completed) << c.what << ": " << ErrorModule::ReportText();
    const auto before = Administrations();
    ASSERT_EQ(before.size(), c.parts ? 1u : 2u) << c.what;
    const auto outcome = sorvex::tools::Anonymise(working, {true, false, false, false, false});
    ASSERT_NE(outcome.end, sorvex::tools::AnonEnd::Failed) << c.what << ": " << outcome.error;
    EXPECT_EQ(Administrations(), before) << c.what;
    const Rows identities = Query("SELECT * FROM Administraties");
    for (const auto& row : identities)
      for (const auto& cell : row)
        for (const auto& name : c.names) {
          std::string folded = name, text = cell;
          for (auto& ch : folded) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          for (auto& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          EXPECT_EQ(text.find(folded.substr(0, folded.find(' '))), std::string::npos) << c.what << ": " << cell;
        }
    // Run twice: the second run keeps them as the first left them.
    ASSERT_NE(sorvex::tools::Anonymise(working, {true, false, false, false, false}).end,
              sorvex::tools::AnonEnd::Failed);
    EXPECT_EQ(Administrations(), before) << c.what << ", twice";
  }
}

// The main filter chosen on one of two clients sharing an identifier holds
// that one after anonymising, also once the load changes under it again.
TEST_F(AnonymisedAdministrations, TheMainFilterKeepsTheOneClientChosen) {
  const Case c = Cases().front();
  ASSERT_EQ(Read(c), JobEnd::Completed) << ErrorModule::ReportText();
  const std::string ander = Query("SELECT companyIdent FROM Algemeen WHERE companyName = 'Ander Bedrijf BV'")[0][0];
  {
    sorvex::db::Connection conn(working, sorvex::db::OpenMode::ReadOnly);
    sorvex::database::ChooseMainFilter(conn, {ander}, {});
  }
  ASSERT_NE(sorvex::tools::Anonymise(working, {true, false, false, false, false}).end, sorvex::tools::AnonEnd::Failed);
  EXPECT_EQ(ADF::sFILTERactiveCodes.get(), std::vector<std::string>{ander});
  // Another administration beside them (a new identity row): the filter
  // follows its own client by identity, never widened to the other.
  {
    sorvex::db::Connection conn(working, sorvex::db::OpenMode::ReadWrite);
    conn.exec("INSERT INTO Administraties (headerRow, kind, companyIdent, fiscalYear, companyKey, companyName) "
              "SELECT headerRow, kind, 'SVX009', '2023', companyKey, companyName FROM Administraties LIMIT 1");
    sorvex::database::ReapplyMainFilter(conn);
  }
  EXPECT_EQ(ADF::sFILTERactiveCodes.get(), std::vector<std::string>{ander});
}

}  // namespace
