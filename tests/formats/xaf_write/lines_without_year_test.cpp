// A company of two years whose journal lines partly have no year: such a
// line belongs to each year, so a write split per administration puts it
// into every year's file; every splitting writer names those lines, and a
// write of one year (under the filter) or without such lines names nothing.
#include <gtest/gtest.h>

#include <functional>

#include "core/error_report.h"
#include "core/module_state.h"
#include "formats/clair/clair_writer.h"
#include "formats/fec/fec_flat_writer.h"
#include "formats/xaf2/xaf2_writer.h"
#include "formats/xaf3/xaf3_writer.h"
#include "formats/xaf4/xaf4_writer.h"
#include "support/export_job_fixture.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;

class LinesWithoutYear : public ExportJobTest {
 protected:
  fs::path database() const override { return dir_ / "data" / "data.sqlite"; }
  TempDir dir_;
};

TEST_F(LinesWithoutYear, EverySplitWriteNamesTheLinesItWritesInEachYear) {
  BeginExport("32");
  exec(R"(
    INSERT INTO Algemeen (fiscalYear, startDate, endDate, curCode, companyIdent, companyName) VALUES
      ('2023', '2023-01-01', '2023-12-31', 'EUR', 'A1', 'Jansen'),
      ('2024', '2024-01-01', '2024-12-31', 'EUR', 'A1', 'Jansen');
    INSERT INTO Grootboek (accID, accDesc, accTp, companyIdent, fiscalYear) VALUES
      ('1000', 'Kas', 'B', 'A1', '2023'), ('1000', 'Kas', 'B', 'A1', '2024');
    INSERT INTO Dagboek (jrnID, desc, jrnTp, companyIdent, fiscalYear) VALUES
      ('M', 'Memo', 'M', 'A1', '2023'), ('M', 'Memo', 'M', 'A1', '2024');
    INSERT INTO Transactieregels (jrnID, periodNumber, Trnr, trDt, effDate, docRef, accID, desc, amnt, amntTp,
      companyIdent, fiscalYear) VALUES
      ('M', '1', '1', '2023-01-05', '2023-01-05', 'd', '1000', 'eigen jaar', 1, 'D', 'A1', '2023'),
      ('M', '1', '1', '2023-01-05', '2023-01-05', 'd', '1000', 'eigen jaar', 1, 'C', 'A1', '2023'),
      ('M', '6', '9', '2023-06-05', '2023-06-05', 'd', '1000', 'zonder jaar', 2, 'D', 'A1', NULL),
      ('M', '6', '9', '2023-06-05', '2023-06-05', 'd', '1000', 'zonder jaar', 2, 'C', 'A1', '');
  )");
  struct Writer {
    const char* code;
    std::function<bool(const fs::path&, const fs::path&)> write;
    const char* ext;
  };
  const Writer writers[] = {
      {"20", [](const fs::path& d, const fs::path& o) { return xaf2::WriteXAF2(d, o); }, ".xml"},
      {"32", [](const fs::path& d, const fs::path& o) { return xaf3::WriteXAF3(d, o, "32"); }, ".xml"},
      {"40", [](const fs::path& d, const fs::path& o) { return xaf4::WriteXAF4(d, o, "40"); }, ".xml"},
      {"10", [](const fs::path& d, const fs::path& o) { return clair::WriteFlatFile(d, o); }, ".adf"},
      {"60", [](const fs::path& d, const fs::path& o) { return fec::WriteFecFlat(d, o); }, ".txt"},
  };
  const std::string named = "Regels zonder boekjaar         : 2 regels van A1, in het bestand van elk boekjaar "
                            "(2023, 2024) geschreven";
  const auto rows = [] { return ErrorModule::Rows(); };
  const auto has = [&](const std::string& row) {
    const auto all = rows();
    return std::find(all.begin(), all.end(), row) != all.end();
  };
  for (const Writer& w : writers) {
    for (int run = 0; run < 2; ++run) {
      BeginExport(w.code);
      const fs::path out = dir_ / (std::string("uit_") + w.code + w.ext);
      ASSERT_TRUE(w.write(database(), out)) << w.code << "\n" << ErrorModule::ReportText();
      const fs::path y2023 = dir_ / (std::string("uit_") + w.code + "_A1_2023" + w.ext);
      const fs::path y2024 = dir_ / (std::string("uit_") + w.code + "_A1_2024" + w.ext);
      // As the scope has it: the line without a year is in both files.
      EXPECT_NE(ReadFile(y2023).find("zonder jaar"), std::string::npos) << w.code;
      EXPECT_NE(ReadFile(y2024).find("zonder jaar"), std::string::npos) << w.code;
      EXPECT_EQ(ReadFile(y2024).find("eigen jaar"), std::string::npos) << w.code;
      EXPECT_TRUE(has(named)) << w.code << " run " << run << "\n" << ErrorModule::ReportText();
      EXPECT_TRUE(ErrorModule::bIsError.load()) << w.code;
    }
    // One year under the filter: one file, nothing written twice.
    ADF::sFILTERyear = std::string("fiscalYear IN ('2024')");
    BeginExport(w.code);
    ASSERT_TRUE(w.write(database(), dir_ / (std::string("een_") + w.code + w.ext))) << ErrorModule::ReportText();
    EXPECT_FALSE(has(named)) << w.code << "\n" << ErrorModule::ReportText();
    ADF::sFILTERyear = std::string();
  }
  // Every line with its year: the files name nothing of the kind.
  exec("UPDATE Transactieregels SET fiscalYear = '2023' WHERE ifnull(fiscalYear, '') = ''");
  for (const Writer& w : writers) {
    BeginExport(w.code);
    ASSERT_TRUE(w.write(database(), dir_ / (std::string("weer_") + w.code + w.ext))) << ErrorModule::ReportText();
    for (const auto& r : rows()) EXPECT_EQ(r.find("zonder boekjaar"), std::string::npos) << w.code << ": " << r;
  }
}

}  // namespace
}  // namespace sorvex::test
