// Two administrations under one code with two names (3030 "Jansen B.V." 2016
// and 3030 "Jansen BV" 2020), read as a user reads them. Unticking one row in
// the filter window by a key press and pressing OK leaves exactly the other:
// every report and every writer then holds its lines and none of the other's,
// counted in each written file by the test's own reading.
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/current_file.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/format_registry.h"
#include "database/main_filter_selection.h"
#include "database/ravavide.h"
#include "filters/ui/main_filter_window.h"
#include "jobs/job_worker.h"
#include "support/notifier_scope.h"
#include "support/small_audit_file.h"
#include "support/text_swaps.h"
#include "support/temp_dir.h"
#include "support/window_read.h"
#include "support/zip_check.h"
#include "viewer/opener_pattern.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
namespace F = DECLenFUNCTIES;
using sorvex::jobs::JobEnd;
using sorvex::test::Swap;

struct Admin {
  std::string name, year, amount;
};
const Admin kJansen[] = {{"Jansen B.V.", "2016", "16.16"}, {"Jansen BV", "2020", "20.20"}};

std::string File(const Admin& a) {
  std::string text = sorvex::test::SmallXaf32(a.name);
  Swap(text, "<companyIdent>K1</companyIdent>", "<companyIdent>3030</companyIdent>");
  Swap(text, "2024", a.year);
  Swap(text, "12.50", a.amount);
  return text;
}

// A package's entries as one text; a plain file as it is.
std::string TextOf(const fs::path& file) {
  return sorvex::test::ZipEntriesText(file).value_or(sorvex::test::ReadFile(file));
}

// How often an administration's own amount stands in a text, in either
// decimal mark.
int Count(const std::string& text, const Admin& a) {
  int n = 0;
  std::string comma = a.amount;
  Swap(comma, ".", ",");
  for (const std::string& form : {a.amount, comma})
    for (auto at = text.find(form); at != std::string::npos; at = text.find(form, at + 1)) ++n;
  return n;
}

class MainFilterSharedCode : public sorvex::test::DataFolderReadTest {
 protected:
  void SetUp() override {
    saved_ = F::fappDATA;
    DataFolderReadTest::SetUp();
  }
  void TearDown() override {
    DataFolderReadTest::TearDown();
    F::fappDATA = saved_;
    F::sFILTERoptionsENTITY.clear();
    F::sFILTERoptionsYEAR.clear();
  }
  JobEnd Read(std::vector<fs::path> files) {
    return sorvex::test::ReadAsTheWindow(std::move(files), working, false, true);
  }
  // Every file a writer leaves in its own folder.
  std::vector<fs::path> Write(std::string_view code, const std::string& name) {
    const fs::path folder = dir / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    ErrorModule::ResetERROR();
    ADF::fADFdb = working;
    ADF::bODS.store(name == "ODS");
    ADF::sADFtype = std::string(code);
    RAVavide engine;
    engine.fDatabase = working;
    engine.fAuditfileOUT = folder / ("uit" + std::string(name == "XAF20" ? ".xml" : ".dat"));
    EXPECT_TRUE(engine.WriteFormat(code)) << name << ErrorModule::ReportText();
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path());
    return out;
  }
  fs::path saved_;
};

TEST_F(MainFilterSharedCode, UntickingOneNameLeavesOnlyTheOtherInEveryOutput) {
  std::vector<fs::path> files;
  for (std::size_t i = 0; i < std::size(kJansen); ++i) {
    files.push_back(dir / ("jansen" + std::to_string(i) + ".xaf"));
    std::ofstream(files.back()) << File(kJansen[i]);
  }
  ASSERT_EQ(Read(files), JobEnd::Completed) << ErrorModule::ReportText();
  sorvex::app::ReadCurrentFile(working);
  ASSERT_EQ(F::sFILTERoptionsENTITY, (std::vector<std::string>{"1|3030|Jansen B.V.", "1|3030|Jansen BV"}));

  namespace wc = sorvex::database::writecode;
  const std::map<std::string, std::string_view> writers{
      {"XAF20", wc::kXAF2}, {"XAF31", wc::kXAF31}, {"XAF32", wc::kXAF32}, {"XAF40", wc::kXAF4}, {"ADF", wc::kADF},
      {"FEC", wc::kFECflat}, {"CSV", wc::kCSV},    {"XLSX", wc::kSpreadsheet}, {"ODS", wc::kSpreadsheet}};
  for (int off = 0; off < 2; ++off) {
    const Admin& gone = kJansen[off];
    const Admin& kept = kJansen[1 - off];
    SCOPED_TRACE("unticked " + gone.name);
    {
      sorvex::filters::ui::WindowMultipleFilter w(nullptr, {});
      w.show();
      // The row left ticked from the round before is ticked again first.
      for (int row = 0; row < 2; ++row) {
        const bool wanted = row != off;
        if ((w.LBentity->item(row, 0)->checkState() == Qt::Checked) != wanted) {
          w.LBentity->setCurrentCell(row, 0);
          QTest::keyClick(w.LBentity, Qt::Key_Space);
        }
        ASSERT_EQ(w.LBentity->item(row, 0)->checkState() == Qt::Checked, wanted);
      }
      sorvex::test::NotifierRecorder said;
      QTest::mouseClick(w.PBok, Qt::LeftButton);
      EXPECT_EQ(said.messages(), std::vector<std::string>{});
      EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(ADF::sFILTERyear.get(), "fiscalYear IN ('" + kept.year + "')");

    // A report: the journals of the lines the filter takes in.
    const Dataset journals = sorvex::viewer::NewAnalyse()->DSanalyse(2);
    ASSERT_EQ(journals.rowcount, 1);
    EXPECT_EQ(journals.GetCell(1, 4), "2");

    for (const auto& [name, code] : writers) {
      const auto written = Write(code, name);
      ASSERT_FALSE(written.empty()) << name;
      int mine = 0;
      for (const fs::path& file : written) {
        const std::string text = TextOf(file);
        EXPECT_EQ(Count(text, gone), 0) << name << " " << file.filename();
        mine += Count(text, kept);
      }
      EXPECT_GT(mine, 0) << name;
    }
  }
}

// Beside a company of the other year, one name of the shared code leaves a
// choice no code and year lists can make: OK says so naming what it would
// take in, keeps the window open and the filter as it was.
TEST_F(MainFilterSharedCode, AChoiceTheLinesCannotTellApartIsRefusedOnOk) {
  std::vector<fs::path> files;
  const Admin pieters{"Pieters", "2016", "40.40"};
  for (const Admin& a : {kJansen[0], kJansen[1], pieters}) {
    files.push_back(dir / (a.amount + ".xaf"));
    std::string text = File(a);
    if (a.name == pieters.name) Swap(text, "<companyIdent>3030</companyIdent>", "<companyIdent>4040</companyIdent>");
    std::ofstream(files.back()) << text;
  }
  ASSERT_EQ(Read(files), JobEnd::Completed) << ErrorModule::ReportText();
  sorvex::app::ReadCurrentFile(working);
  ASSERT_EQ(F::sFILTERoptionsENTITY,
            (std::vector<std::string>{"1|3030|Jansen B.V.", "1|3030|Jansen BV", "1|4040|Pieters"}));
  sorvex::filters::ui::WindowMultipleFilter w(nullptr, {});
  w.show();
  w.LBentity->setCurrentCell(0, 0);
  QTest::keyClick(w.LBentity, Qt::Key_Space);
  sorvex::test::NotifierRecorder said;
  QTest::mouseClick(w.PBok, Qt::LeftButton);
  ASSERT_EQ(said.messages().size(), 1u);
  EXPECT_NE(said.messages()[0].find("niet precies te filteren"), std::string::npos) << said.messages()[0];
  EXPECT_NE(said.messages()[0].find("3030 \"Jansen B.V.\" 2016"), std::string::npos) << said.messages()[0];
  EXPECT_NE(w.result(), QDialog::Accepted);
  EXPECT_EQ(ADF::sFILTERentity.get(), "");
  EXPECT_EQ(ADF::sFILTERyear.get(), "");
}

}  // namespace
