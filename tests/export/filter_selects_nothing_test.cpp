// The main filter is obeyed or the export refuses: with two administrations
// loaded and a filter of an existing company and an existing year that
// together select nothing, no writer writes anything, whichever way the
// export starts (the engine's writer call, the window's job, the automated
// exports), and the report says why.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "export/auto_export.h"
#include "formats/xml/import_fixture.h"
#include "jobs/job_worker.h"
#include "support/auto_export_run.h"
#include "support/small_audit_file.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;

constexpr const char* kRefusal = "Het hoofdfilter selecteert geen geladen administratie; er is niets geschreven.";

// The small file as another company, year and amount.
std::string Administration(const std::string& ident, const std::string& year, const std::string& amount = "12.50") {
  std::string text = SmallXaf32("Bedrijf " + ident);
  const auto swap = [&text](const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  swap("<companyIdent>K1<", "<companyIdent>" + ident + "<");
  swap("2024", year);
  swap("12.50", amount);
  return text;
}

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) names.insert(e.path().lexically_relative(folder).string());
  return names;
}

void SetSelectionFilter(const std::vector<std::string>& companies, const std::vector<std::string>& years) {
  ADF::sFILTERentity = companies.empty() ? std::string() : ADF::BuildInCondition("companyIdent", companies);
  ADF::sFILTERyear = years.empty() ? std::string() : ADF::BuildInCondition("fiscalYear", years);
  ADF::FilterUPDATE();
}

struct Writer {
  const char* code;
  bool ods;
  const char* extension;
};

// Every writer the export menu and the command line reach.
constexpr Writer kWriters[] = {
    {"10", false, ".adf"}, {"20", false, ".xml"},  {"31", false, ".xml"},  {"32", false, ".xml"},
    {"40", false, ".xaf"}, {"95", false, ".xlsx"}, {"95", true, ".ods"},   {"96", false, ".txt"},
    {"97", false, ".csv"}, {"98", false, ".zip"},
};

class FilterSelectsNothing : public XmlImportTest {
 protected:
  void SetUp() override {
    XmlImportTest::SetUp();
    // Two administrations, read one after the other as the job reads
    // separate ones.
    ASSERT_EQ(importFiles({write("a.xaf", Administration("K16", "2016"))}).outcome,
              xmlimport::XmlImportOutcome::Finished);
    ASSERT_EQ(importFiles({write("b.xaf", Administration("K18", "2018", "30.00"))}).outcome,
              xmlimport::XmlImportOutcome::Finished);
    ASSERT_EQ(count("Algemeen"), 2);
    fs::create_directories(out);
  }
  void TearDown() override {
    SetSelectionFilter({}, {});
    ADF::bODS = false;
    job::BeginJob();
  }
  bool WriteOne(const Writer& w, const fs::path& target) {
    ErrorModule::ResetERROR();
    job::BeginJob();
    ADF::sADFtype = std::string(w.code);
    ADF::bODS = w.ods;
    RAVavide engine;
    engine.fDatabase = database();
    engine.fAuditfileOUT = target;
    return engine.WriteFormat(w.code);
  }
  fs::path out = dir_ / "uit";
};

TEST_F(FilterSelectsNothing, EveryWriterWritesNothingAndSaysWhy) {
  for (const Writer& w : kWriters) {
    const std::string what = std::string(w.code) + (w.ods ? " ODS" : "");
    // The company of 2018 with the year of the other company.
    SetSelectionFilter({"K18"}, {"2016"});
    EXPECT_FALSE(WriteOne(w, out / (std::string("leeg") + w.extension))) << what;
    EXPECT_EQ(FilesIn(out), std::set<std::string>{}) << what;
    EXPECT_NE(ErrorModule::ReportText().find(kRefusal), std::string::npos) << what << ErrorModule::ReportText();
    EXPECT_TRUE(ErrorModule::bIsError.load()) << what;
    // A filter selecting one of them still writes.
    SetSelectionFilter({"K18"}, {"2018"});
    const fs::path one = out / (std::string("K18") + w.extension);
    WriteOne(w, one);
    EXPECT_TRUE(fs::exists(one)) << what << ErrorModule::ReportText();
    EXPECT_EQ(ErrorModule::ReportText().find(kRefusal), std::string::npos) << what;
    fs::remove_all(out);
    fs::create_directories(out);
  }
  // Neither company nor year alone selects nothing by itself; a year no
  // company has does.
  for (const auto& [companies, years, refused] :
       std::vector<std::tuple<std::vector<std::string>, std::vector<std::string>, bool>>{
           {{"K16"}, {}, false}, {{}, {"2018"}, false}, {{}, {"2017"}, true}, {{"K16", "K18"}, {"2016"}, false}}) {
    SetSelectionFilter(companies, years);
    const bool written = WriteOne(kWriters[3], out / "x.xml");
    EXPECT_EQ(written, !refused) << ADF::sFILTERentity.get() << " " << ADF::sFILTERyear.get();
    EXPECT_EQ(ErrorModule::ReportText().find(kRefusal) != std::string::npos, refused);
    fs::remove_all(out);
    fs::create_directories(out);
  }
}

// A FEC file holds one company's books over one year, like every audit
// file: one file per administration loaded, or the one the filter selects.
TEST_F(FilterSelectsNothing, FecWritesOneAdministrationPerFile) {
  // Account, amount, side and date of every line of a FEC file.
  const auto fecLines = [](const fs::path& file) {
    std::vector<std::string> lines;
    std::string text = ReadFile(file);
    std::size_t from = text.find("\r\n") + 2;
    while (from < text.size()) {
      const std::size_t end = text.find("\r\n", from);
      std::vector<std::string> f;
      std::size_t at = from;
      for (std::size_t bar; (bar = text.find('|', at)) < end; at = bar + 1) f.push_back(text.substr(at, bar - at));
      lines.push_back(f.at(4) + " " + f.at(11) + " " + f.at(12) + " " + f.at(3));
      from = end + 2;
    }
    return lines;
  };
  const std::vector<std::string> k16{"1000 12,50 D 20160105", "8000 12,50 C 20160105"};
  const std::vector<std::string> k18{"1000 30,00 D 20180105", "8000 30,00 C 20180105"};
  ASSERT_TRUE(WriteOne(kWriters[7], out / "fec.txt")) << ErrorModule::ReportText();
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"fec_K16_2016.txt", "fec_K18_2018.txt"}));
  EXPECT_EQ(fecLines(out / "fec_K16_2016.txt"), k16);
  EXPECT_EQ(fecLines(out / "fec_K18_2018.txt"), k18);
  SetSelectionFilter({"K18"}, {});
  ASSERT_TRUE(WriteOne(kWriters[7], out / "alleen.txt")) << ErrorModule::ReportText();
  EXPECT_EQ(fecLines(out / "alleen.txt"), k18);
}

// The window's export job: failed, the refusal in the report, no file.
TEST_F(FilterSelectsNothing, TheWindowsExportJobFails) {
  SetSelectionFilter({"K18"}, {"2016"});
  for (const Writer& w : kWriters) {
    ErrorModule::ResetERROR();
    job::BeginJob();
    ADF::bODS = w.ods;
    ADF::sADFactie = std::string("WRITE");
    ADF::sADFtype = std::string(w.code);
    ADF::fADFfile = std::vector<fs::path>{out / (std::string("job") + w.extension)};
    ADF::fADFdb = database();
    RAVavide engine;
    EXPECT_EQ(jobs::RunJob(engine, [] {}).end, jobs::JobEnd::Failed) << w.code;
    EXPECT_EQ(FilesIn(out), std::set<std::string>{}) << w.code;
    EXPECT_NE(ErrorModule::ReportText().find(kRefusal), std::string::npos) << w.code;
  }
}

// The automated exports write no report and no line table.
TEST_F(FilterSelectsNothing, TheAutomatedExportsWriteNothing) {
  SetSelectionFilter({"K18"}, {"2016"});
  const autoexport::Outcome outcome = test::RunAutoExport(database(), out, "K18", "2016", [](auto& e) {
    if (!e.sTag.empty()) e.sFormWaarde = "true";
  });
  EXPECT_TRUE(outcome.written.empty());
  EXPECT_EQ(FilesIn(out), std::set<std::string>{});
  EXPECT_EQ(autoexport::OutcomeText(outcome), kRefusal);
  FormModule::FormData.clear();
}

}  // namespace
}  // namespace sorvex::test
