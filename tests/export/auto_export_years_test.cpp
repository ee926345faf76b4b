// The automated exports of two years of one client without a main filter:
// one set of files per year, each named after its company and year and
// holding that year's bookings alone, read back cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "analysis/index_build.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/main_filter_selection.h"
#include "export/auto_export.h"
#include "export/form_module.h"
#include "jobs/job_worker.h"
#include "support/settings_fixture.h"
#include "support/small_audit_file.h"
#include "support/text_swaps.h"
#include "support/temp_dir.h"
#include "support/window_read.h"
#include "support/xlsx_cells.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;
using sorvex::test::Swap;

// The amount repeats the last two digits of its year, so a booking that lands in the wrong year's
// file can be recognised by its amount.
struct AutoYear {
  std::string year, amount;
};
const AutoYear kAutoYears[] = {{"2016", "16.16"}, {"2017", "17.17"}};

// Every cell value of every sheet of a workbook, "|" between them.
std::string YearCells(const fs::path& file) {
  const auto content = sorvex::test::ReadXlsx(file);
  // A bar before and after each value lets a search for "|2|" match a whole cell and not the 2 in
  // "12".
  std::string all = "|";
  for (const auto& sheet : content.sheets)
    for (const auto& [ref, cell] : sheet) all += cell.value + "|";
  return all;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(AutoExportYears, TwoYearsWithoutAFilterGiveOneSetOfFilesEach) {
  sorvex::test::SettingsFixture settings;
  sorvex::test::TempDir dir;
  const fs::path data = dir / "data", working = data / "data.sqlite", out = dir / "uit";
  fs::create_directories(data);
  fs::create_directories(out);
  // These module variables are shared by the whole process. They are set here so that the reading
  // does not depend on what an earlier test left behind.
  DECLenFUNCTIES::fappDATA = data;
  DECLenFUNCTIES::bSortADFfiles = false;
  ADF::bCheckRelaties = true;
  ADF::bUniekeCompanyID = false;
  sorvex::database::ClearMainFilter();
  std::vector<fs::path> files;
  // Both files come from the same text and differ in their years and amount; the company code is
  // the same, so the year alone separates them.
  for (const AutoYear& y : kAutoYears) {
    std::string text = sorvex::test::SmallXaf32("Jansen B.V.");
    Swap(text, "<companyIdent>K1</companyIdent>", "<companyIdent>3030</companyIdent>");
    Swap(text, "2024", y.year);
    // The year after the booking year moves along: 2016 gets 2017. The first file can therefore
    // contain the other year as text, which is why the cells are compared by amount below.
    Swap(text, "2025", std::to_string(std::stoi(y.year) + 1));
    Swap(text, "12.50", y.amount);
    files.push_back(dir / ("jansen_" + y.year + ".xaf"));
    std::ofstream(files.back()) << text;
  }
  ASSERT_EQ(sorvex::test::ReadAsTheWindow(files, working, false, true), JobEnd::Completed)
      << ErrorModule::ReportText();

  sorvex::autoexport::FormADFvullen();
  sorvex::autoexport::Request request;
  request.data = working;
  request.outputFolder = out;
  // What the window passes: the first header's code and year.
  request.companyIdent = "3030";
  // The request names the first year alone. The files for 2017 have to follow from the years found
  // in the database.
  request.fiscalYear = "2016";
  request.options = FormModule::FormData;
  for (auto& e : request.options)
    if (!e.sTag.empty())
      e.sFormWaarde = e.sTag == "proefsaldi" || e.sTag == "dagboeken" || e.sTag == "transacties" ? "true" : "false";
  sorvex::autoexport::Progress progress;
  // The real writers are used, so the workbooks can be opened and read back.
  const auto outcome = sorvex::autoexport::Run(request, progress, sorvex::autoexport::DefaultWriters());
  ASSERT_TRUE(outcome.refused.empty()) << outcome.refused;
  EXPECT_EQ(outcome.failures, std::vector<std::string>{});

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
  // A directory listing has no fixed order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"3030_2016_Dagboeken.xlsx", "3030_2016_Proefsaldibalans.xlsx",
                                             "3030_2016_Transacties.xlsx", "3030_2017_Dagboeken.xlsx",
                                             "3030_2017_Proefsaldibalans.xlsx", "3030_2017_Transacties.xlsx"}));
  for (const auto& name : names) {
    const AutoYear& own = name.find("2016") != std::string::npos ? kAutoYears[0] : kAutoYears[1];
    // own refers to an element of kAutoYears and not to a copy, so comparing addresses tells which
    // of the two it is.
    const AutoYear& other = &own == &kAutoYears[0] ? kAutoYears[1] : kAutoYears[0];
    const std::string cells = YearCells(out / name);
    // An amount may be in a cell with a point or with a comma. The two parts around the point are
    // joined again, so "16.16" is also looked for as "16,16"; this counts on two digits before the
    // point.
    EXPECT_GT(Count(cells, own.amount) + Count(cells, own.amount.substr(0, 2) + "," + own.amount.substr(3)), 0)
        << name << cells;
    EXPECT_EQ(Count(cells, other.amount) + Count(cells, other.amount.substr(0, 2) + "," + other.amount.substr(3)), 0)
        << name << cells;
    // Two lines a year: the journal counts two, not four.
    if (name.find("Dagboeken") != std::string::npos) EXPECT_NE(cells.find("|2|"), std::string::npos) << cells;
    if (name.find("Dagboeken") != std::string::npos) EXPECT_EQ(cells.find("|4|"), std::string::npos) << cells;
  }
  // No filter before, none after.
  EXPECT_EQ(ADF::sFILTERentity.get(), "");
  EXPECT_EQ(ADF::sFILTERyear.get(), "");

  // The user's filter on both years, while a run goes: the run's own thread
  // sees one year per round, any other thread (the windows) the user's.
  const fs::path again = dir / "weer";
  fs::create_directories(again);
  sorvex::database::SetMainFilterConditions({}, {"2016", "2017"});
  const std::string users = ADF::sFILTERyear.get();
  std::vector<std::string> seenByRun, seenByOthers;
  auto writers = sorvex::autoexport::DefaultWriters();
  // The real writer is kept apart, because the replacement calls it after noting the filters.
  // Calling writers.table there would call the replacement itself again.
  const auto table = writers.table;
  writers.table = [&](const Dataset& t, const fs::path& file, bool ods) {
    seenByRun.push_back(ADF::sFILTERyear.get() + ADF::sMainFilter.get());
    // The thread is joined at once, so the list is filled by one thread at a time and needs no
    // lock.
    std::thread([&] { seenByOthers.push_back(ADF::sFILTERyear.get() + ADF::sMainFilter.get()); }).join();
    return table(t, file, ods);
  };
  // With one report ticked the table writer is called once per year, which gives two entries in
  // each list.
  for (auto& e : request.options)
    if (!e.sTag.empty()) e.sFormWaarde = e.sTag == "proefsaldi" ? "true" : "false";
  request.outputFolder = again;
  sorvex::autoexport::Progress more;
  ASSERT_TRUE(sorvex::autoexport::Run(request, more, writers).refused.empty());
  EXPECT_EQ(seenByRun,
            (std::vector<std::string>{
                "fiscalYear IN ('2016') WHERE Transactieregels.companyIdent IN ('3030') AND "
                "Transactieregels.fiscalYear IN ('2016')",
                "fiscalYear IN ('2017') WHERE Transactieregels.companyIdent IN ('3030') AND "
                "Transactieregels.fiscalYear IN ('2017')"}));
  // The year condition stands in the filter text twice: bare in sFILTERyear and with the table
  // name in sMainFilter. Without a chosen company there is no company condition.
  const std::string usersWhole = users + " WHERE Transactieregels." + users;
  EXPECT_EQ(seenByOthers, (std::vector<std::string>{usersWhole, usersWhole}));
  EXPECT_EQ(ADF::sFILTERyear.get() + ADF::sMainFilter.get(), usersWhole);
  // The filter outlives this test and would limit the data of a later one. Index building is
  // stopped before the temporary folder with the database is removed.
  sorvex::database::ClearMainFilter();
  sorvex::analysis::StopIndexBuild();
  sorvex::job::BeginJob();
}

}  // namespace
