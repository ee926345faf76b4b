// Payroll overviews drilled from every row as a double-click does: the wage
// lines a row's cell opens add up to the cell. Two employers number their
// staff and periods alike; the test sums the stored wage lines itself.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "support/text_swaps.h"
#include "support/window_read.h"
#include "viewer/double_click_drill.h"
#include "viewer/drill_test_support.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;
namespace D = DeclaratiesADF;

std::string PayDrillFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long long PayCents(const std::string& amount) {
  return amount.empty() ? 0 : std::llround(std::stod(amount) * 100);
}

class PayrollDrillRows : public DataFolderReadTest {
 protected:
  void SetUp() override {
    DataFolderReadTest::SetUp();
    const std::string first = PayDrillFile(fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml");
    const std::string second = Replaced(first, {{"001234567L01", "009876543L01"},
                                                {"Voorbeeld Loon BV", "Ander Loon BV"},
                                                {"<Bdr>3000.00</Bdr>", "<Bdr>3100.00</Bdr>"},
                                                {"<Bdr>2100.00</Bdr>", "<Bdr>2150.40</Bdr>"}});
    WriteFile(dir / "a.xml", first);
    WriteFile(dir / "b.xml", second);
    ASSERT_EQ(ReadAsTheWindow({dir / "a.xml", dir / "b.xml"}, working, false, true), jobs::JobEnd::Completed)
        << ErrorModule::ReportText();
    D::sADFmainType = std::string("SAL");
    previousWindows_ = viewer::Windows();
    viewer::SetDrillWindows(windows_);
  }
  void TearDown() override {
    viewer::SetDrillWindows(previousWindows_);
    D::sADFmainType = std::string("FIN");
    DataFolderReadTest::TearDown();
  }

  Dataset Overview(std::int64_t number) const {
    ADFanalyse a;
    a.fDatabase = working;
    return a.DSanalyseXAS(number);
  }
  // Double-clicks a cell of the list shown under `title` and gives the list
  // that opens.
  std::shared_ptr<Dataset> Drill(const Dataset& list, const std::string& title, std::int64_t row, std::int64_t col) {
    viewer::DoubleClick click;
    click.mainKind = "SAL";
    click.title = title;
    for (std::int64_t c = 1; c <= list.colcount; ++c) click.heads.push_back(list.GetHead(c));
    click.column = col - 1;
    click.cell = [&list, row](std::int64_t c) { return list.GetCell(row, c + 1); };
    const std::size_t before = windows_->shown.size();
    viewer::DrillActions actions;
    viewer::DrillDown(click, actions);
    EXPECT_EQ(windows_->shown.size(), before + 1) << title << " " << list.GetHead(col);
    return windows_->shown.size() > before ? windows_->shown.back().result : std::make_shared<Dataset>();
  }
  // The stored wage lines of the employer `company` that `where` keeps:
  // their sum in cents and their number.
  std::pair<long long, std::int64_t> Stored(const std::string& company, const std::string& where,
                                            const std::vector<std::string>& values) const {
    db::Connection c(working, db::OpenMode::ReadOnly);
    auto st = c.prepare(
        "SELECT ifnull(sum(CAST(round(w.Bdr * 100) AS INTEGER)), 0), count(*) FROM wknrLooncomponent w "
        "JOIN looncomponent l ON l.IdLncmp = w.IdLncmp AND l.administratie = w.administratie WHERE w.administratie = "
        "(SELECT administratie FROM Inhoudingsplichtige WHERE Lhnr = ?1) AND " + where);
    st.bind(1, company);
    for (std::size_t i = 0; i < values.size(); ++i) st.bind(static_cast<int>(i) + 2, values[i]);
    EXPECT_TRUE(st.step());
    return {st.getInt(0), st.getInt(1)};
  }
  static std::pair<long long, std::int64_t> Opened(const Dataset& lines) {
    long long cents = 0;
    const std::int64_t col = lines.SearchCol("Bdr") + 1;
    EXPECT_GT(col, 0);
    for (std::int64_t r = 1; r <= lines.rowcount; ++r) cents += PayCents(lines.GetCell(r, col));
    return {cents, lines.rowcount};
  }

  std::shared_ptr<RecordingWindows> windows_ = std::make_shared<RecordingWindows>();
  std::shared_ptr<viewer::DrillWindows> previousWindows_;
};

std::string PayCell(const Dataset& ds, std::int64_t row, const std::string& head) {
  return ds.GetCell(row, ds.SearchCol(head) + 1);
}

// The net pay of an employee, of a period, and a component's balance:
// what each row's cell opens is what it adds up, of its own employer only.
TEST_F(PayrollDrillRows, NetPayAndComponentRowsOpenTheLinesTheyAddUp) {
  struct PayOpener {
    std::int64_t overview;
    const char* title;
    const char* key;     // the row's first column
    const char* figure;  // the clicked column
    const char* where;   // the test's own selection of the lines
    bool counted;        // the row also counts its lines
  };
  const PayOpener openers[] = {
      {21, "Nettoloon per werknemer", "Persnr", "Nettoloon", "l.LncmpCd = '52' AND w.Persnr = ?2", false},
      {2, "Nettoloon per periode", "Prdnr", "Nettoloon", "l.LncmpCd = '52' AND w.Prdnr = ?2", false},
      {4, "Looncomponenten", "IdLncmp", "Saldo", "w.IdLncmp = ?2", true},
  };
  for (const PayOpener& o : openers) {
    const Dataset list = Overview(o.overview);
    ASSERT_GT(list.rowcount, 1) << o.title;
    for (std::int64_t r = 1; r <= list.rowcount; ++r) {
      const std::string key = PayCell(list, r, o.key), company = PayCell(list, r, "companyIdent");
      SCOPED_TRACE(std::string(o.title) + " " + key + " " + company);
      const auto stored = Stored(company, o.where, {key});
      EXPECT_EQ(PayCents(PayCell(list, r, o.figure)), stored.first);
      if (o.counted) EXPECT_EQ(PayCell(list, r, "LinesCount"), std::to_string(stored.second));
      const auto opened = Opened(*Drill(list, o.title, r, list.SearchCol(o.figure) + 1));
      EXPECT_EQ(opened, stored);
    }
  }
}

// Every component column of the payroll sheet opens that employee's lines of
// the component, of the row's employer.
TEST_F(PayrollDrillRows, EveryPayrollSheetCellOpensTheLinesItAddsUp) {
  const Dataset sheet = Overview(1);
  ASSERT_GT(sheet.rowcount, 1);
  int cells = 0;
  for (std::int64_t r = 1; r <= sheet.rowcount; ++r) {
    const std::string employee = PayCell(sheet, r, "Persnr"), company = PayCell(sheet, r, "companyIdent");
    for (std::int64_t c = 4; c <= sheet.colcount - 2; ++c) {
      const std::string code = sheet.GetHead(c).substr(0, 2);
      SCOPED_TRACE(employee + " " + company + " " + sheet.GetHead(c));
      const auto stored = Stored(company, "l.LncmpCd = ?2 AND w.Persnr = ?3", {code, employee});
      EXPECT_EQ(PayCents(sheet.GetCell(r, c)), stored.first);
      EXPECT_EQ(Opened(*Drill(sheet, "Loonstaat", r, c)), stored);
      ++cells;
    }
  }
  EXPECT_GT(cells, 4);
}

}  // namespace
}  // namespace sorvex::test
