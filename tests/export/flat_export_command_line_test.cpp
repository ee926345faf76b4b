// The command line writes an imported audit file as CSV and as XLSX, as a
// user runs it; the files hold every journal line of the working database.
// The same database written as ODS opens as a spreadsheet with every line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "core/db.h"
#include "core/error_report.h"
#include "core/number_text.h"
#include "export/journal_line_table.h"
#include "export/ods_journal_export.h"
#include "support/csv_records.h"
#include "support/ods_cells.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/xlsx_cells.h"
#include "support/xml_check.h"
#include "support/zip_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// Runs the program on a public sample, first into a database and then to CSV and XLSX, and writes
// ODS from that database within the test. Line count and debit total taken from the database by
// SQL are the yardstick for all three outputs. The database therefore has to be made first.
std::string Quote(const fs::path& p) { return ShellQuote(p); }

// Turns the decimal comma into a point before reading, so 1234,50 gives 1234.5. A text with
// thousands separators would not be read properly.
double Dutch(std::string s) {
  for (char& c : s)
    if (c == ',') c = '.';
  return ReadNumber(s);
}

class FlatExportCommandLine : public ::testing::Test {
 protected:
  TempDir dir;
  int Run(const std::string& args) { return RunProgram(dir.path(), args); }
  std::string Err() { return ReadFile(dir / "err.txt"); }
};

TEST_F(FlatExportCommandLine, SampleAsCsvAndXlsx) {
  const auto in = TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  if (!fs::exists(in)) {
    // Missing data fails the build server, where a skip could pass unnoticed, but merely skips
    // elsewhere.
    if (std::getenv("CI")) FAIL() << "test data missing";
    GTEST_SKIP() << "test data missing";
  }
  ASSERT_EQ(Run(Quote(in) + " -e DBASE -o work.sqlite"), 0) << Err();
  db::Connection c(dir / "work.sqlite", db::OpenMode::ReadOnly);
  const std::int64_t count = c.queryInt(flat::kSelectionCount);
  ASSERT_GT(count, 100);
  // The inner joins count a line only if its journal and account exist for the same company and
  // year. Rounding is done per line, before adding.
  const double debit = c.queryDouble(
      "SELECT total(round(t.amnt, 2)) FROM Transactieregels t JOIN Dagboek d ON d.jrnID = t.jrnID AND "
      "d.companyIdent = t.companyIdent AND d.fiscalYear = t.fiscalYear JOIN Grootboek g ON g.accID = t.accID AND "
      "g.companyIdent = t.companyIdent AND g.fiscalYear = t.fiscalYear WHERE t.amntTp IN ('D', 'd')");
  // Takes the lines without joins, so the CSV totals below also show that no amount was lost
  // through a missing journal or account.
  const double all = c.queryDouble("SELECT total(round(amnt, 2)) FROM Transactieregels");

  ASSERT_EQ(Run(Quote(in) + " -e CSV00 -o out.csv"), 0) << Err();
  const auto recs = ParseCsv(ReadFile(dir / "out.csv"));
  ASSERT_EQ(recs.size(), static_cast<std::size_t>(count) + 1);
  EXPECT_EQ(recs[0].size(), 54u);
  double csvDebit = 0, csvCredit = 0;
  for (std::size_t i = 1; i < recs.size(); ++i) {
    ASSERT_EQ(recs[i].size(), 54u) << i;
    EXPECT_NE(recs[i][22].find(','), std::string::npos) << recs[i][22];
    csvDebit += Dutch(recs[i][22]);
    csvCredit += Dutch(recs[i][23]);
  }
  EXPECT_NEAR(csvDebit, debit, 0.005);
  EXPECT_NEAR(csvDebit + csvCredit, all, 0.005);

  ASSERT_EQ(Run(Quote(in) + " -e EXCEL -o out.xlsx"), 0) << Err();
  const auto x = ReadXlsx(dir / "out.xlsx");
  ASSERT_EQ(x.sheetNames, (std::vector<std::string>{"Mutaties", "Auditfile info"}));
  double xDebit = 0;
  std::int64_t rows = 0;
  for (const auto& [ref, cell] : x.sheets[0]) {
    // W is the 23rd column, the debit at index 22 in the CSV. The digit test keeps out columns
    // such as WA, and W1 is the heading.
    if (ref.rfind("W", 0) == 0 && ref != "W1" && std::isdigit(static_cast<unsigned char>(ref[1]))) {
      xDebit += ReadNumber(cell.value);
      ++rows;
    }
  }
  EXPECT_EQ(rows, count);
  EXPECT_NEAR(xDebit, debit, 0.005);

  const fs::path ods = dir / "uit.ods";
  ErrorModule::ResetERROR();
  ASSERT_TRUE(flat::WriteOdsJournal(dir / "work.sqlite", ods)) << ErrorModule::ReportText();
  EXPECT_EQ(ZipIntegrityErrors(ods), "");
  WriteFile(dir / "content.xml", ReadZipEntry(ods, "content.xml"));
  EXPECT_EQ(XmlWellFormedErrors(dir / "content.xml"), "");
  const auto t = ReadOds(ods);
  ASSERT_EQ(t.size(), 1u);
  const auto v = t[0].Values();
  ASSERT_EQ(v.size(), static_cast<std::size_t>(count) + 1);
  double odsDebit = 0;
  for (std::size_t i = 1; i < v.size(); ++i) {
    // This table has one column fewer than the CSV, and the debit stands one place earlier, at
    // index 21.
    ASSERT_EQ(v[i].size(), 53u) << i;
    odsDebit += ReadNumber(v[i][21]);
  }
  EXPECT_NEAR(odsDebit, debit, 0.005);
}

}  // namespace
}  // namespace sorvex::test
