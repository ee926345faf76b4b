// Two years of one company, read side by side, that moved in between: every
// info sheet, header and planning sheet of one year carries that year's
// details (company, year, period, address) and none of the other year's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/main_filter_selection.h"
#include "export/journal_line_table.h"
#include "export/planning_sheet.h"
#include "export/xlsx_journal_export.h"
#include "jobs/job_worker.h"
#include "support/program_run.h"
#include "support/small_audit_file.h"
#include "support/text_swaps.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/window_read.h"
#include "support/xlsx_cells.h"
#include "viewer/file_information.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;
using sorvex::test::ShellQuote;
using sorvex::test::Swap;

struct Year {
  std::string year, street, city, amount;
};

const Year kYears[] = {{"2016", "Oude Gracht", "Utrecht", "111.11"}, {"2020", "Verhuisd Laan", "Zwolle", "222.22"}};

// The company's file of one year, with that year's address and amount.
std::string YearFile(const Year& y) {
  std::string text = sorvex::test::SmallXaf32("Verhuizer BV");
  Swap(text, "<taxRegIdent>NL001</taxRegIdent>",
       "<taxRegIdent>NL001</taxRegIdent><streetAddress><streetname>" + y.street + "</streetname><number>" +
           y.year.substr(2) + "</number><city>" + y.city + "</city><postalCode>1234AB</postalCode>"
           "<country>NL</country></streetAddress>");
  Swap(text, "2024", y.year);
  Swap(text, "12.50", y.amount);
  return text;
}

class AdministrationDetails : public sorvex::test::DataFolderReadTest {
 protected:
  void SetUp() override {
    DataFolderReadTest::SetUp();
    for (const auto& y : kYears) sorvex::test::WriteFile(dir / ("jaar" + y.year + ".xaf"), YearFile(y));
  }

  // As the window's job, "Meerdere entiteiten".
  JobEnd Read(std::vector<fs::path> files) {
    return sorvex::test::ReadAsTheWindow(std::move(files), working, false, true);
  }
  void ChooseYear(const std::string& year) {
    sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
    sorvex::database::ChooseMainFilter(c, {}, year.empty() ? std::vector<std::string>{}
                                                           : std::vector<std::string>{year});
  }
  // The probe's writer in a process of its own, under a year filter.
  int Probe(const std::string& year, const std::string& type, const fs::path& target) {
    return sorvex::test::RunProbe(
        dir.path(), "--db " + ShellQuote(working) + " --year " + year + " write " + type + " " + ShellQuote(target),
        ">/dev/null 2>" + ShellQuote(dir / "err.txt"));
  }
};

// Which years' addresses (street or city) a text names.
std::string AddressesIn(const std::string& text) {
  std::string out;
  for (const auto& y : kYears)
    if (text.find(y.street) != std::string::npos || text.find(y.city) != std::string::npos)
      out += (out.empty() ? "" : "+") + y.year;
  return out;
}

std::string Cells(const sorvex::test::XlsxContent& book, const std::string& sheet) {
  std::string all;
  for (std::size_t i = 0; i < book.sheetNames.size(); ++i)
    if (book.sheetNames[i] == sheet)
      for (const auto& [ref, cell] : book.sheets[i]) all += ref + "=" + cell.value + "|";
  return all;
}

// The info sheet's and the file information's rows of each administration
// name its own address only, with or without a filter, in either order of
// reading.
TEST_F(AdministrationDetails, InfoRowsOfEachYearNameThatYearsAddress) {
  for (const bool newestFirst : {false, true}) {
    SCOPED_TRACE(newestFirst ? "2020 first" : "2016 first");
    sorvex::database::ClearMainFilter();
    std::vector<fs::path> files{dir / "jaar2016.xaf", dir / "jaar2020.xaf"};
    if (newestFirst) std::swap(files[0], files[1]);
    ASSERT_EQ(Read(files), JobEnd::Completed) << ErrorModule::ReportText();
    for (const std::string filter : {"", "2016", "2020"}) {
      SCOPED_TRACE("filter " + filter);
      ChooseYear(filter);
      // year -> the address rows listed under it
      std::map<std::string, std::string> sheet, window;
      {
        sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
        sorvex::flat::CompanyNames names;
        for (const auto& row : sorvex::flat::ReadInfoRows(c, names))
          if (row.cells[2].rfind("STREET", 0) == 0) sheet[row.cells[1]] += row.cells[2] + ":" + row.cells[3] + ";";
      }
      const Dataset info = sorvex::viewer::LoadFileInformation(working, "FIN");
      for (std::int64_t r = 1; r <= info.rowcount; ++r)
        if (info.GetCell(r, 3).rfind("STREET", 0) == 0)
          window[info.GetCell(r, 2)] += info.GetCell(r, 3) + ":" + info.GetCell(r, 4) + ";";
      std::map<std::string, std::string> expected;
      for (const auto& y : kYears)
        if (filter.empty() || filter == y.year)
          expected[y.year] = "STREETstreetname:" + y.street + ";STREETnumber:" + y.year.substr(2) +
                             ";STREETcity:" + y.city + ";STREETpostalCode:1234AB;STREETcountry:NL;";
      EXPECT_EQ(sheet, expected);
      // The window always lists every loaded administration.
      if (filter.empty()) EXPECT_EQ(window, expected);
      else EXPECT_EQ(window.size(), 2u);
      for (const auto& y : kYears) EXPECT_EQ(AddressesIn(window[y.year]), y.year);
    }
  }
}

// Every writer's file of one year (the main filter on that year, the probe
// in its own process): that year's address, year, start and end date, and
// lines, none of the other year's. The XLSX info sheet and the Visionplanner
// sheet of each year likewise.
TEST_F(AdministrationDetails, EveryWrittenHeaderOfAYearHoldsThatYearsDetails) {
  ASSERT_EQ(Read({dir / "jaar2020.xaf", dir / "jaar2016.xaf"}), JobEnd::Completed) << ErrorModule::ReportText();
  struct Writer {
    std::string type, extension;
    bool address;  // the format has the company's address
  };
  const Writer writers[] = {{"XAF20", ".xml", true},  {"XAF31", ".xaf", true}, {"XAF32", ".xaf", true},
                            {"XAF40", ".xaf", true},  {"ADF", ".adf", true},   {"CSV", ".csv", false},
                            {"FEC", ".txt", false}};
  for (const auto& w : writers) {
    for (const auto& y : kYears) {
      SCOPED_TRACE(w.type + " " + y.year);
      const fs::path target = dir / ("uit_" + w.type + "_" + y.year + w.extension);
      const int status = Probe(y.year, w.type, target);
      ASSERT_TRUE(status == 0 || status == 3) << status << " " << sorvex::test::ReadFile(dir / "err.txt");
      const std::string text = sorvex::test::ReadFile(target);
      if (w.address) EXPECT_EQ(AddressesIn(text), y.year);
      else EXPECT_EQ(AddressesIn(text), "");
      const Year& other = &y == &kYears[0] ? kYears[1] : kYears[0];
      // The lines: this year's amount only (as the format writes it).
      const std::string cents = y.amount.substr(4), otherCents = other.amount.substr(4);
      const std::string mine = y.amount.substr(0, 3), theirs = other.amount.substr(0, 3);
      EXPECT_TRUE(text.find(mine + "." + cents) != std::string::npos ||
                  text.find(mine + "," + cents) != std::string::npos)
          << text.substr(0, 2000);
      EXPECT_EQ(text.find(theirs + "." + otherCents), std::string::npos);
      EXPECT_EQ(text.find(theirs + "," + otherCents), std::string::npos);
      // The other year is not named, in any date form the formats write.
      EXPECT_EQ(text.find(other.year + "-01-"), std::string::npos);
      EXPECT_EQ(text.find(other.year + "-12-"), std::string::npos);
      EXPECT_EQ(text.find(other.year + "01"), std::string::npos);
      EXPECT_EQ(text.find("<fiscalYear>" + other.year), std::string::npos);
      if (w.type.rfind("XAF", 0) == 0) {
        EXPECT_NE(text.find("<fiscalYear>" + y.year + "</fiscalYear>"), std::string::npos);
        EXPECT_NE(text.find(y.year + "-01-01</startDate>"), std::string::npos);
        EXPECT_NE(text.find(y.year + "-12-31</endDate>"), std::string::npos);
      }
    }
  }

  for (const auto& y : kYears) {
    SCOPED_TRACE(y.year);
    const Year& other = &y == &kYears[0] ? kYears[1] : kYears[0];
    const fs::path book = dir / ("info_" + y.year + ".xlsx");
    const int status = Probe(y.year, "XLSX", book);
    ASSERT_TRUE(status == 0 || status == 3) << sorvex::test::ReadFile(dir / "err.txt");
    const std::string info = Cells(sorvex::test::ReadXlsx(book), "Auditfile info");
    EXPECT_EQ(AddressesIn(info), y.year) << info;
    EXPECT_EQ(info.find("=" + other.year + "|"), std::string::npos) << info;
    EXPECT_NE(info.find("=" + y.year + "-01-01|"), std::string::npos) << info;

    ChooseYear(y.year);
    const fs::path planning = dir / ("planning_" + y.year + ".xlsx");
    ASSERT_EQ(DECLenFUNCTIES::WriteVisionPlannerSheet(working, planning), std::nullopt);
    const std::string sheet = Cells(sorvex::test::ReadXlsx(planning), "Mutaties");
    EXPECT_NE(sheet.find("B2=K1|"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("B3=Verhuizer BV|"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("E4=" + y.year + "|"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find(y.amount), std::string::npos) << sheet;
    EXPECT_EQ(sheet.find(other.amount), std::string::npos) << sheet;
  }
}

}  // namespace
