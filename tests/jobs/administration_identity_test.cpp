// An administration's identity is made once when it is read and kept beside
// it; the main filter, repeats, file names and info sheets take it from
// there. The invariant: no sequence of reads, filters and exports puts one
// administration's lines under another's name or selection.
#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/current_file.h"
#include "app/main_window_actions.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/period_date.h"
#include "database/administration_identity.h"
#include "database/main_filter_selection.h"
#include "database/migration.h"
#include "database/ravavide.h"
#include "export/auto_export.h"
#include "export/journal_line_table.h"
#include "export/planning_sheet.h"
#include "export/xlsx_journal_export.h"
#include "jobs/job_worker.h"
#include "manualimport/xlsx_sheet.h"
#include "support/program_run.h"
#include "support/auto_export_run.h"
#include "support/query_rows.h"
#include "support/small_audit_file.h"
#include "support/text_swaps.h"
#include "support/test_data.h"
#include "support/temp_dir.h"
#include "support/window_read.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;
using sorvex::test::Rows;
using sorvex::test::ShellQuote;
using sorvex::test::Swap;
using sorvex::test::WriteFile;

constexpr const char* kCleared = "Het filter is gewist: de gefilterde administratie is niet meer geladen.";

// The small file of a company without an identifier (ident ""), by name,
// with an amount of its own so its lines can be told apart.
std::string Company(const std::string& ident, const std::string& name, const std::string& year,
                    const std::string& amount) {
  std::string text = sorvex::test::SmallXaf32(name);
  Swap(text, "<companyIdent>K1</companyIdent>",
       ident.empty() ? "<companyIdent/>" : "<companyIdent>" + ident + "</companyIdent>");
  Swap(text, "2024", year);
  Swap(text, "12.50", amount);
  return text;
}

class AdministrationIdentity : public sorvex::test::DataFolderReadTest {
 protected:
  fs::path out = dir / "uit";

  void SetUp() override {
    DataFolderReadTest::SetUp();
    fs::create_directories(out);
    ADF::bOPTIONaddrelationType = false;
    ADF::sFILTERnotice = std::string();
    WriteFile(dir / "a_appel.xml", Company("", "Appel BV", "2018", "111.11"));
    WriteFile(dir / "b_banana.xml", Company("", "Banana BV", "2018", "222.22"));
    WriteFile(dir / "c_citroen.xml", Company("C9", "Citroen BV", "2019", "333.33"));
  }
  void TearDown() override {
    DataFolderReadTest::TearDown();
    ADF::sFILTERnotice = std::string();
  }

  // As the window's job; several files as "Meerdere entiteiten".
  JobEnd Read(std::vector<fs::path> files) {
    const bool several = files.size() > 1;
    const JobEnd end = sorvex::test::ReadAsTheWindow(std::move(files), working, false, several);
    // The window refreshes after every load.
    sorvex::app::ReadCurrentFile(working);
    return end;
  }
  JobEnd Write(const std::string& code, const fs::path& target) {
    ErrorModule::ResetERROR();
    sorvex::job::BeginJob();
    ADF::sADFactie = std::string("WRITE");
    ADF::sADFtype = code;
    ADF::fADFfile = std::vector<fs::path>{target};
    ADF::fADFdb = working;
    RAVavide engine;
    return sorvex::jobs::RunJob(engine, [] {}).end;
  }
  // The filter window's OK with these codes ticked (empty: all).
  void Choose(const std::vector<std::string>& codes, const std::vector<std::string>& years) {
    sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
    sorvex::database::ChooseMainFilter(c, codes, years);
  }
  std::string CodeOf(const std::string& name) {
    const Rows r = Query("SELECT companyIdent FROM Algemeen WHERE companyName = '" + name + "'");
    return r.empty() ? std::string() : r[0][0];
  }
  static std::string Report() { return ErrorModule::ReportText(); }
  // "Auto export" of the lines and trial balance into `folder`, given the
  // first header's code and year as the window passes them; the names of
  // the files written, sorted.
  std::vector<std::string> AutoExport(const fs::path& folder, const std::string& companyIdent,
                                      const std::string& fiscalYear) {
    fs::create_directories(folder);
    const auto outcome = sorvex::test::RunAutoExport(working, folder, companyIdent, fiscalYear, [](auto& e) {
      if (e.sTag == "transacties" || e.sTag == "proefsaldi") e.sFormWaarde = "true";
    });
    EXPECT_TRUE(outcome.refused.empty()) << outcome.refused;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(PeriodDay, MomentsAreTakenAsTheirDayInTheNetherlands) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2018-01-01", "2018-01-01"},
      {" 2018-01-01\n", "2018-01-01"},
      {"2018-01-01+05:00", "2018-01-01"},
      {"2018-01-01T00:00:00+01:00", "2018-01-01"},
      {"2017-12-31T23:00:00Z", "2018-01-01"},
      {"2018-01-31T22:59:59Z", "2018-01-31"},
      {"2018-01-31T23:00:00Z", "2018-02-01"},
      {"2018-07-01T00:30:00+02:00", "2018-07-01"},
      {"2018-06-30T22:30:00Z", "2018-07-01"},      // summer: two hours ahead
      {"2018-06-30T21:30:00Z", "2018-06-30"},
      {"2018-03-25T00:59:00Z", "2018-03-25"},      // the night summer time starts
      {"2018-10-27T22:30:00Z", "2018-10-28"},      // the night it ends
      {"2001-12-17T09:30:47-05:00", "2001-12-17"},
      {"2001-12-17T09:30:47.125-05:00", "2001-12-17"},
      {"2018-01-01T10:00:00", "2018-01-01"},
      {"2018", ""},
      {"2018-02-30", ""},
      {"2018-01-01T25:00:00Z", ""},
      {"2018-01-01Tnoon", ""},
      {"2018-01-01 +1", ""},
      {"", ""},
  };
  for (const auto& [text, day] : cases) EXPECT_EQ(sorvex::PeriodDay(text), day) << text;
}

TEST_F(AdministrationIdentity, IsRecordedWhenReadFromTheFilesOwnHeader) {
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "b_banana.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(Query("SELECT kind, companyIdent, fiscalYear, companyKey, companyName, periodStart, periodEnd, "
                  "length(fingerprint) > 0 FROM Administraties ORDER BY rowid"),
            (Rows{{"FIN", "SVX001", "2018", "naam:appel bv", "Appel BV", "2018-01-01", "2018-12-31", "1"},
                  {"FIN", "SVX002", "2018", "naam:banana bv", "Banana BV", "2018-01-01", "2018-12-31", "1"}}));
  // Read in the other order: the codes follow the position, the identity
  // and the fingerprint of each company's lines do not.
  const Rows before = Query("SELECT companyKey, fingerprint FROM Administraties ORDER BY companyKey");
  ASSERT_EQ(Read({dir / "b_banana.xml", dir / "a_appel.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(Query("SELECT companyIdent, companyKey FROM Administraties ORDER BY rowid"),
            (Rows{{"SVX001", "naam:banana bv"}, {"SVX002", "naam:appel bv"}}));
  EXPECT_EQ(Query("SELECT companyKey, fingerprint FROM Administraties ORDER BY companyKey"), before);
  EXPECT_NE(before[0][1], before[1][1]);
  // A company identifier is trimmed and case-folded.
  WriteFile(dir / "d.xml", Company("  ÉCLAIR-01 ", "Eclair", "2018", "5.00"));
  ASSERT_EQ(Read({dir / "d.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(Query("SELECT companyKey FROM Administraties"), (Rows{{"id:éclair-01"}}));
}

// Every kind of data the window reads gets its identity from what it read
// (the flat FEC file is read by the manual import, which records its own):
// the company by its identifier (or name), the year, the period as days, and
// a fingerprint of its lines that a second read of the same file repeats.
TEST_F(AdministrationIdentity, EveryKindOfDataGetsItsIdentity) {
  struct Case {
    fs::path file;
    Rows identity;  // kind, companyKey, fiscalYear, periodStart, periodEnd
  };
  const fs::path fixtures = fs::path(SORVEX_TEST_FIXTURES) / "formats";
  const std::vector<Case> cases = {
      {sorvex::test::TestData("xaf32/rxaf_ExactOnline.xaf"), {{"FIN", "id:1", "2016", "2016-01-01", "2016-12-31"}}},
      {sorvex::test::TestData("xaf20/banana_auditFile_xaf20.xml"),
       {{"FIN", "id:123-456-789", "2015", "2015-01-01", "2015-12-31"}}},
      // The file's own fiscal year disagrees with its dates; both are kept.
      {sorvex::test::TestData("xaf31/rxaf_osFinancials.xaf"),
       {{"FIN", "id:voorbeeld 20xx", "2004", "2015-01-01", "2015-12-31"}}},
      {sorvex::test::TestData("xaf40/pyxaf_example_2024.xaf"),
       {{"FIN", "id:12345678", "2024", "2024-01-01", "2024-12-31"}}},
      // Without a CompanyID: the company's registration number.
      {sorvex::test::TestData("saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml"),
       {{"FIN", "id:999999999", "2015", "2015-01-01", "2015-12-31"}}},
      {sorvex::test::TestData("clair/synthetic_CLAIR1.00.00.adf"),
       {{"FIN", "id:adm01", "2024", "2024-01-01", "2024-12-31"}}},
      {fixtures / "xas2025_payroll.xml", {{"SAL", "id:001234567l01", "2025", "2025-01-01", "2025-12-31"}}},
      {sorvex::test::TestData("xaa/XmlAuditfileAfrekensystemen3.2_example.xml"),
       {{"POS", "id:string", "String", "1967-08-13", "1967-08-13"}}},
      // A moment five hours behind: its day in the Netherlands.
      {sorvex::test::TestData("xar/XmlAuditfileEnvelopeRrs1.2_example.xml"),
       {{"RIT", "id:stringaaaaaa", "2001", "2001-12-17", "2001-12-17"}}},
  };
  for (const auto& c : cases) {
    SORVEX_NEED_TEST_DATA(c.file);
    ASSERT_EQ(Read({c.file}), JobEnd::Completed) << c.file << "\n" << Report();
    const std::string sql = "SELECT kind, companyKey, fiscalYear, periodStart, periodEnd FROM Administraties";
    EXPECT_EQ(Query(sql), c.identity) << c.file.filename();
    const Rows print = Query("SELECT fingerprint FROM Administraties");
    ASSERT_EQ(print.size(), 1u) << c.file.filename();
    EXPECT_FALSE(print[0][0].empty()) << c.file.filename();
    ASSERT_EQ(Read({c.file}), JobEnd::Completed) << c.file;
    EXPECT_EQ(Query("SELECT fingerprint FROM Administraties"), print) << c.file.filename();
  }
}

// A database read before identities were kept gets them on migration, from
// its rows: a code there is all the database tells, so it is taken as the
// company's (nothing tells a made-up code by its look); the rest of each
// identity is as the read recorded it.
TEST_F(AdministrationIdentity, AnExistingDatabaseGetsItsIdentitiesOnMigration) {
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "c_citroen.xml"}), JobEnd::Completed) << Report();
  const std::string same =
      "SELECT headerRow, kind, companyIdent, fiscalYear, companyName, periodStart, periodEnd, fingerprint "
      "FROM Administraties ORDER BY rowid";
  const std::string company = "SELECT companyKey, ownIdent, codeMadeUp FROM Administraties ORDER BY rowid";
  const Rows recorded = Query(same);
  EXPECT_EQ(Query(company), (Rows{{"naam:appel bv", "", "1"}, {"id:c9", "C9", "0"}}));
  {
    sorvex::db::Connection c(working);
    c.exec("DROP TABLE Administraties");
  }
  sorvex::database::MigrateWorkingDatabase(working, "FIN");
  EXPECT_EQ(Query(same), recorded);
  EXPECT_EQ(Query(company), (Rows{{"id:svx001", "SVX001", "0"}, {"id:c9", "C9", "0"}}));
  // Twice changes nothing.
  const Rows migrated = Query("SELECT * FROM Administraties ORDER BY rowid");
  sorvex::database::MigrateWorkingDatabase(working, "FIN");
  EXPECT_EQ(Query("SELECT * FROM Administraties ORDER BY rowid"), migrated);
}

// Read A and B, filter B, read B and A: the filter still selects B, the
// window's boxes show it, and the export holds B's lines only.
TEST_F(AdministrationIdentity, TheFilterFollowsTheAdministrationAcrossLoads) {
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "b_banana.xml"}), JobEnd::Completed) << Report();
  ASSERT_EQ(CodeOf("Banana BV"), "SVX002");
  Choose({"SVX002"}, {});
  EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('SVX002')");
  for (const auto& order : {std::vector<fs::path>{dir / "b_banana.xml", dir / "a_appel.xml"},
                            std::vector<fs::path>{dir / "a_appel.xml", dir / "b_banana.xml"},
                            std::vector<fs::path>{dir / "b_banana.xml", dir / "a_appel.xml"}}) {
    ASSERT_EQ(Read(order), JobEnd::Completed) << Report();
    const std::string banana = CodeOf("Banana BV"), appel = CodeOf("Appel BV");
    EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('" + banana + "')");
    EXPECT_EQ(sorvex::app::FilterPanelText(), "Filter actief: companyIdent('" + banana + "')");
    // The filter window: Banana ticked, Appel not.
    std::vector<std::string> expected{"0|" + appel + "|Appel BV", "1|" + banana + "|Banana BV"};
    if (banana < appel) std::swap(expected[0], expected[1]);
    EXPECT_EQ(DECLenFUNCTIES::sFILTERoptionsENTITY, expected);

    const fs::path file = out / "banana.xml";
    fs::remove(file);
    ASSERT_EQ(Write("32", file), JobEnd::Completed) << Report();
    const std::string written = sorvex::test::ReadFile(file);
    EXPECT_NE(written.find("Banana BV"), std::string::npos);
    EXPECT_NE(written.find("222.22"), std::string::npos);
    EXPECT_EQ(written.find("Appel BV"), std::string::npos);
    EXPECT_EQ(written.find("111.11"), std::string::npos);
  }
}

// "Unieke CompanyID per auditfile" numbers the files as they are read: the
// number is no company's identifier, the file's own one is.
TEST_F(AdministrationIdentity, NumbersPerFileAreNoIdentity) {
  WriteFile(dir / "d_dadel.xml", Company("D4", "Dadel BV", "2018", "444.44"));
  ADF::bUniekeCompanyID = true;
  ASSERT_EQ(Read({dir / "c_citroen.xml", dir / "d_dadel.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(Query("SELECT companyIdent, companyKey FROM Administraties ORDER BY rowid"),
            (Rows{{"0001", "id:c9"}, {"0002", "id:d4"}}));
  Choose({CodeOf("Dadel BV")}, {});
  EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('0002')");
  ASSERT_EQ(Read({dir / "d_dadel.xml", dir / "c_citroen.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(CodeOf("Dadel BV"), "0001");
  EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('0001')");
  // Without identifiers, by name.
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "b_banana.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(Query("SELECT companyIdent, companyKey FROM Administraties ORDER BY rowid"),
            (Rows{{"0001", "naam:appel bv"}, {"0002", "naam:banana bv"}}));
  ADF::bUniekeCompanyID = false;
}

// Another client's file after a filter: the filter is cleared, the panel
// says so, and the new client's lines are all there to analyse and export.
TEST_F(AdministrationIdentity, AnotherClientsFileClearsTheFilter) {
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "b_banana.xml"}), JobEnd::Completed) << Report();
  Choose({CodeOf("Banana BV")}, {"2018"});
  ASSERT_FALSE(ADF::sFILTERentity.get().empty());
  ASSERT_EQ(Read({dir / "c_citroen.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(ADF::sFILTERentity.get(), "");
  EXPECT_EQ(ADF::sFILTERyear.get(), "");
  EXPECT_EQ(ADF::sMainFilter.get(), "");
  EXPECT_EQ(sorvex::app::FilterPanelText(), kCleared);
  EXPECT_EQ(DECLenFUNCTIES::sFILTERoptionsENTITY, (std::vector<std::string>{"1|C9|Citroen BV"}));
  EXPECT_EQ(DECLenFUNCTIES::sFILTERoptionsYEAR, (std::vector<std::string>{"1|2019"}));
  EXPECT_FALSE(sorvex::database::MainFilterSelectsNothing(working));
  // The lines the analyses see: every line of the loaded client.
  EXPECT_EQ(Query("SELECT accID, amnt, amntTp FROM Transactieregels" + ADF::sMainFilter.get() + " ORDER BY accID"),
            (Rows{{"1000", "333.33", "D"}, {"8000", "333.33", "C"}}));
  const fs::path file = out / "citroen.xml";
  ASSERT_EQ(Write("32", file), JobEnd::Completed) << Report();
  EXPECT_NE(sorvex::test::ReadFile(file).find("333.33"), std::string::npos);
  // Loading the filtered client again does not bring the old filter back.
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "b_banana.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(ADF::sFILTERentity.get(), "");
  // A new choice ends the notice.
  Choose({CodeOf("Appel BV")}, {});
  EXPECT_EQ(sorvex::app::FilterPanelText(), "Filter actief: companyIdent('" + CodeOf("Appel BV") + "')");
}

// The filter keeps the administrations it selected, each a company in one
// year: another year of that company, or another company in that year, is
// not brought under it by a later load.
TEST_F(AdministrationIdentity, TheFilterKeepsTheAdministrationsItSelected) {
  WriteFile(dir / "b_banana_2019.xml", Company("", "Banana BV", "2019", "292.92"));
  WriteFile(dir / "d_dadel.xml", Company("D4", "Dadel BV", "2018", "444.44"));
  // By year: the same files in another order keep the year's form.
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "b_banana_2019.xml", dir / "c_citroen.xml"}), JobEnd::Completed)
      << Report();
  Choose({}, {"2019"});
  ASSERT_EQ(Read({dir / "c_citroen.xml", dir / "a_appel.xml", dir / "b_banana_2019.xml"}), JobEnd::Completed)
      << Report();
  EXPECT_EQ(ADF::sFILTERentity.get(), "");
  EXPECT_EQ(ADF::sFILTERyear.get(), "fiscalYear IN ('2019')");
  // Only one of them left, with another company in that year: that one.
  ASSERT_EQ(Read({dir / "b_banana_2019.xml", dir / "a_appel.xml"}), JobEnd::Completed) << Report();
  WriteFile(dir / "e_eik.xml", Company("E5", "Eik BV", "2019", "555.55"));
  ASSERT_EQ(Read({dir / "e_eik.xml", dir / "b_banana_2019.xml"}), JobEnd::Completed) << Report();
  const std::string banana = CodeOf("Banana BV");
  EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('" + banana + "')");
  EXPECT_EQ(ADF::sFILTERyear.get(), "");
  EXPECT_EQ(DECLenFUNCTIES::sFILTERoptionsENTITY,
            (std::vector<std::string>{"0|E5|Eik BV", "1|" + banana + "|Banana BV"}));
  EXPECT_EQ(DECLenFUNCTIES::sFILTERoptionsYEAR, (std::vector<std::string>{"1|2019"}));
  // Nothing of it left, only another company in that year: cleared.
  ASSERT_EQ(Read({dir / "e_eik.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(ADF::sFILTERyear.get(), "");
  EXPECT_EQ(sorvex::app::FilterPanelText(), kCleared);

  // By company: the same company's other year joins the load; the filter
  // keeps to the year it was chosen in, and so does the export.
  WriteFile(dir / "d_dadel_2019.xml", Company("D4", "Dadel BV", "2019", "494.94"));
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "d_dadel.xml"}), JobEnd::Completed) << Report();
  Choose({"D4"}, {});
  EXPECT_EQ(sorvex::app::FilterPanelText(), "Filter actief: companyIdent('D4')");
  ASSERT_EQ(Read({dir / "d_dadel_2019.xml", dir / "a_appel.xml", dir / "d_dadel.xml"}), JobEnd::Completed)
      << Report();
  EXPECT_EQ(sorvex::app::FilterPanelText(), "Filter actief: companyIdent('D4') | fiscalYear('2018')");
  ASSERT_EQ(Write("32", out / "dadel.xml"), JobEnd::Completed) << Report();
  const std::string written = sorvex::test::ReadFile(out / "dadel.xml");
  EXPECT_NE(written.find("444.44"), std::string::npos);
  EXPECT_EQ(written.find("494.94"), std::string::npos);
  EXPECT_EQ(written.find("111.11"), std::string::npos);
  // A company without an identifier has a code per file: the code alone
  // keeps to the year.
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "b_banana.xml"}), JobEnd::Completed) << Report();
  Choose({CodeOf("Banana BV")}, {});
  ASSERT_EQ(Read({dir / "b_banana_2019.xml", dir / "a_appel.xml", dir / "b_banana.xml"}), JobEnd::Completed)
      << Report();
  EXPECT_EQ(sorvex::app::FilterPanelText(), "Filter actief: companyIdent('SVX003')");
  // Only its other year: cleared.
  ASSERT_EQ(Read({dir / "b_banana_2019.xml", dir / "d_dadel.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(ADF::sFILTERentity.get(), "");
  EXPECT_EQ(sorvex::app::FilterPanelText(), kCleared);
}

// A choice that selects nothing (a company with a year it does not have)
// is no filter that lost its administration: it stays as chosen through the
// window's refreshes, and every writer refuses it; another load clears it.
TEST_F(AdministrationIdentity, AChoiceThatSelectsNothingStaysUntilAnotherLoad) {
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "c_citroen.xml"}), JobEnd::Completed) << Report();
  Choose({CodeOf("Appel BV")}, {"2019"});
  for (int refresh = 0; refresh < 2; ++refresh) {
    EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('SVX001')");
    EXPECT_EQ(ADF::sFILTERyear.get(), "fiscalYear IN ('2019')");
    EXPECT_EQ(sorvex::app::FilterPanelText(), "Filter actief: companyIdent('SVX001') | fiscalYear('2019')");
    EXPECT_TRUE(sorvex::database::MainFilterSelectsNothing(working));
    EXPECT_EQ(Write("32", out / "niets.xml"), JobEnd::Failed);
    EXPECT_FALSE(fs::exists(out / "niets.xml"));
    sorvex::app::ReadCurrentFile(working);
  }
  ASSERT_EQ(Read({dir / "b_banana.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(ADF::sFILTERentity.get(), "");
  EXPECT_EQ(sorvex::app::FilterPanelText(), kCleared);
}

// The probe, a process of its own per call, names a company by the code it
// carries in the database at hand or by its identifier or name: by name it
// gets the same company after the files were read in the other order.
TEST_F(AdministrationIdentity, TheProbeNamesACompanyByCodeOrByIdentity) {
  // XAF 3.2 for one company, the CSV journal lines for more.
  const auto probe = [&](const std::string& filter, const fs::path& target) {
    const std::string type = target.extension() == ".csv" ? " write CSV " : " write XAF32 ";
    return sorvex::test::RunProbe(dir.path(), "--db " + ShellQuote(working) + " " + filter + type + ShellQuote(target),
                                  ">/dev/null 2>" + ShellQuote(dir / "err.txt"));
  };
  // Whose lines a file holds, by each company's own amount.
  const auto holds = [](const fs::path& file) {
    const std::string text = sorvex::test::ReadFile(file);
    std::string names;
    for (const auto& [name, amount] : std::vector<std::pair<std::string, std::string>>{
             {"Appel BV", "111"}, {"Banana BV", "222"}, {"Citroen BV", "333"}}) {
      const std::string cents = amount.substr(0, 2);
      if (text.find(amount + "." + cents) != std::string::npos || text.find(amount + "," + cents) != std::string::npos)
        names += (names.empty() ? "" : "+") + name;
    }
    return names;
  };
  for (const auto& order : {std::vector<fs::path>{dir / "a_appel.xml", dir / "b_banana.xml", dir / "c_citroen.xml"},
                            std::vector<fs::path>{dir / "b_banana.xml", dir / "a_appel.xml", dir / "c_citroen.xml"}}) {
    ASSERT_EQ(Read(order), JobEnd::Completed) << Report();
    const std::string what = order[0].filename().string();
    fs::remove_all(out);
    fs::create_directories(out);
    EXPECT_EQ(probe("--entity 'banana bv'", out / "naam.xml"), 0) << what;
    EXPECT_EQ(holds(out / "naam.xml"), "Banana BV") << what;
    EXPECT_EQ(probe("--entity ' c9 '", out / "id.xml"), 0) << what;
    EXPECT_EQ(holds(out / "id.xml"), "Citroen BV") << what;
    // A code stands for what carries it now.
    EXPECT_EQ(probe("--entity SVX001", out / "code.xml"), 0) << what;
    EXPECT_EQ(holds(out / "code.xml"), CodeOf("Banana BV") == "SVX001" ? "Banana BV" : "Appel BV") << what;
    EXPECT_EQ(probe("--entity 'Appel BV' --entity C9", out / "twee.csv"), 0) << what;
    EXPECT_EQ(holds(out / "twee.csv"), "Appel BV+Citroen BV") << what;
    // Nothing loaded under the name, or not with that year: refused.
    EXPECT_EQ(probe("--entity 'Druif BV'", out / "geen.xml"), 1) << what;
    EXPECT_EQ(probe("--entity 'Appel BV' --year 2019", out / "geenjaar.xml"), 1) << what;
    EXPECT_EQ(probe("--year 2099", out / "nooit.xml"), 1) << what;
    EXPECT_FALSE(fs::exists(out / "geen.xml"));
    EXPECT_FALSE(fs::exists(out / "geenjaar.xml"));
    EXPECT_FALSE(fs::exists(out / "nooit.xml"));
  }
}

// The command line reads a folder of clients in a process of its own and
// records who each is; the probe, in another, takes a client by name.
TEST_F(AdministrationIdentity, AFolderConvertedOnTheCommandLineKnowsWhoEachClientIs) {
  const fs::path run = dir / "run", in = run / "klanten";
  fs::create_directories(in);
  for (const char* name : {"a_appel.xml", "b_banana.xml", "c_citroen.xml"}) fs::copy_file(dir / name, in / name);
  // Appel and Banana have no identifier and one year: the CSV file cannot
  // tell their lines apart, and the run ends with that warning.
  ASSERT_EQ(sorvex::test::RunProgram(run, "klanten -e CSV00 -m alles.csv"), 3)
      << sorvex::test::ReadFile(run / "err.txt");
  EXPECT_NE(sorvex::test::ReadFile(run / "err.txt").find("De regels van Appel BV en Banana BV staan in deze tabel"),
            std::string::npos);
  const fs::path database = run / "xdg" / "Sorvex" / "data.sqlite";
  sorvex::db::Connection c(database, sorvex::db::OpenMode::ReadOnly);
  Rows ids = sorvex::test::QueryRows(c, "SELECT companyKey, fiscalYear, length(fingerprint) > 0 FROM Administraties");
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (Rows{{"id:c9", "2019", "1"}, {"naam:appel bv", "2018", "1"}, {"naam:banana bv", "2018", "1"}}));
  const int status =
      sorvex::test::RunProbe(run, "--db " + ShellQuote(database) + " --entity 'Banana BV' write XAF32 " +
                                      ShellQuote(run / "banana.xml"),
                             "2>" + ShellQuote(run / "probe.txt"));
  ASSERT_EQ(status, 0) << sorvex::test::ReadFile(run / "probe.txt");
  const std::string written = sorvex::test::ReadFile(run / "banana.xml");
  EXPECT_NE(written.find("222.22"), std::string::npos);
  EXPECT_EQ(written.find("111.11"), std::string::npos);
  EXPECT_EQ(written.find("333.33"), std::string::npos);
}

// The same trips, written once with "+01:00" and once in UTC, are one
// administration: read together they are refused as a repeat.
TEST_F(AdministrationIdentity, TripsInTwoTimeZonesAreARepeat) {
  const fs::path sample = sorvex::test::TestData("xar/XmlAuditfileEnvelopeRrs1.2_example.xml");
  SORVEX_NEED_TEST_DATA(sample);
  std::string local = sorvex::test::ReadFile(sample), utc = local;
  Swap(local, "<reportingStartDateTime>2001-12-17T09:30:47-05:00",
       "<reportingStartDateTime>2018-01-01T00:00:00+01:00");
  Swap(local, "<reportingEndDateTime>2001-12-17T09:30:47-05:00", "<reportingEndDateTime>2018-01-31T23:59:59+01:00");
  Swap(local, "2001-12-17T09:30:47-05:00", "2018-01-05T10:00:00+01:00");
  Swap(utc, "<reportingStartDateTime>2001-12-17T09:30:47-05:00", "<reportingStartDateTime>2017-12-31T23:00:00Z");
  Swap(utc, "<reportingEndDateTime>2001-12-17T09:30:47-05:00", "<reportingEndDateTime>2018-01-31T22:59:59Z");
  Swap(utc, "2001-12-17T09:30:47-05:00", "2018-01-05T09:00:00Z");
  WriteFile(dir / "ritten.xml", local);
  WriteFile(dir / "ritten utc.xml", utc);
  ASSERT_EQ(Read({dir / "ritten.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(Query("SELECT kind, companyKey, periodStart, periodEnd FROM Administraties"),
            (Rows{{"RIT", "id:stringaaaaaa", "2018-01-01", "2018-01-31"}}));
  const Rows points = Query("SELECT count(*) FROM Ritdetailpunten");
  for (const auto& files : {std::vector<fs::path>{dir / "ritten.xml", dir / "ritten utc.xml"},
                            std::vector<fs::path>{dir / "ritten utc.xml", dir / "ritten.xml"}}) {
    EXPECT_EQ(Read(files), JobEnd::Failed);
    EXPECT_NE(Report().find("De rittenregistratie van Stringaaaaaa (String) over periode "), std::string::npos)
        << Report();
    EXPECT_NE(Report().find("komt in twee bestanden voor: " + files[0].filename().string() + " en " +
                            files[1].filename().string() + "."),
              std::string::npos)
        << Report();
    EXPECT_EQ(Query("SELECT count(*) FROM Ritdetailpunten"), points);
  }
  // Another month of the same employer is no repeat.
  std::string february = utc;
  Swap(february, "<reportingStartDateTime>2017-12-31T23:00:00Z", "<reportingStartDateTime>2018-01-31T23:00:00Z");
  Swap(february, "<reportingEndDateTime>2018-01-31T22:59:59Z", "<reportingEndDateTime>2018-02-28T22:59:59Z");
  WriteFile(dir / "februari.xml", february);
  EXPECT_EQ(Read({dir / "ritten.xml", dir / "februari.xml"}), JobEnd::Completed) << Report();
}

// Payroll and trip files read side by side ("Meerdere entiteiten"): each
// file is an administration of its own, with its own employer, period and
// lines, whatever the order; the same file twice is still a repeat.
TEST_F(AdministrationIdentity, PayrollAndTripFilesSideBySideEachHaveTheirOwn) {
  const std::string payroll =
      sorvex::test::ReadFile(fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml");
  std::string other = payroll;
  Swap(other, "001234567L01", "009876543L02");
  Swap(other, "Voorbeeld Loon BV", "Ander Loon BV");
  Swap(other, "<Bljr>2025</Bljr>", "<Bljr>2024</Bljr>");
  Swap(other, "<Bdr>3000.00</Bdr>", "<Bdr>3100.00</Bdr>");
  WriteFile(dir / "loon_a.xml", payroll);
  WriteFile(dir / "loon_b.xml", other);
  const std::string columns = "kind, companyKey, companyName, fiscalYear, periodStart, periodEnd";
  const Rows a{{"SAL", "id:001234567l01", "Voorbeeld Loon BV Vestiging Zuid", "2025", "2025-01-01", "2025-12-31"}};
  const Rows b{{"SAL", "id:009876543l02", "Ander Loon BV Vestiging Zuid", "2024", "2024-01-01", "2024-12-31"}};
  // Each alone: its identity and the fingerprint of its own lines.
  ASSERT_EQ(Read({dir / "loon_a.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(Query("SELECT " + columns + " FROM Administraties"), a);
  const Rows printA = Query("SELECT fingerprint FROM Administraties");
  ASSERT_EQ(Read({dir / "loon_b.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(Query("SELECT " + columns + " FROM Administraties"), b);
  const Rows printB = Query("SELECT fingerprint FROM Administraties");
  ASSERT_NE(printA, printB);
  ASSERT_FALSE(printA[0][0].empty());
  for (const bool aFirst : {true, false}) {
    ASSERT_EQ(Read(aFirst ? std::vector<fs::path>{dir / "loon_a.xml", dir / "loon_b.xml"}
                          : std::vector<fs::path>{dir / "loon_b.xml", dir / "loon_a.xml"}),
              JobEnd::Completed)
        << Report();
    const Rows first = aFirst ? a : b, second = aFirst ? b : a;
    EXPECT_EQ(Query("SELECT " + columns + " FROM Administraties ORDER BY rowid"), (Rows{first[0], second[0]}));
    EXPECT_EQ(Query("SELECT fingerprint FROM Administraties ORDER BY rowid"),
              (aFirst ? Rows{printA[0], printB[0]} : Rows{printB[0], printA[0]}));
    // Every payroll line belongs to exactly one of them.
    EXPECT_EQ(Query("SELECT max(lineRow) = (SELECT max(rowid) FROM wknrLooncomponent), "
                    "min(lineRow) * 2 = (SELECT count(*) FROM wknrLooncomponent) FROM Administraties"),
              (Rows{{"1", "1"}}));
  }
  // A database read before identities were kept: one per header row, each
  // with its own employer.
  {
    sorvex::db::Connection c(working);
    c.exec("DROP TABLE Administraties");
  }
  sorvex::database::MigrateWorkingDatabase(working, "SAL");
  EXPECT_EQ(Query("SELECT " + columns + " FROM Administraties ORDER BY rowid"), (Rows{b[0], a[0]}));

  // The same file again beside them is refused.
  fs::copy_file(dir / "loon_a.xml", dir / "loon_c.xml");
  EXPECT_EQ(Read({dir / "loon_a.xml", dir / "loon_b.xml", dir / "loon_c.xml"}), JobEnd::Failed);
  EXPECT_NE(Report().find("komt in twee bestanden voor: loon_a.xml en loon_c.xml."), std::string::npos) << Report();

  // Trips: two months of one employer, and the same months of another.
  const fs::path sample = sorvex::test::TestData("xar/XmlAuditfileEnvelopeRrs1.2_example.xml");
  SORVEX_NEED_TEST_DATA(sample);
  const auto month = [&](const std::string& start, const std::string& end, const std::string& employer) {
    std::string text = sorvex::test::ReadFile(sample);
    Swap(text, "<reportingStartDateTime>2001-12-17T09:30:47-05:00", "<reportingStartDateTime>" + start);
    Swap(text, "<reportingEndDateTime>2001-12-17T09:30:47-05:00", "<reportingEndDateTime>" + end);
    Swap(text, "<registrationNr>Stringaaaaaa<", "<registrationNr>" + employer + "<");
    // Each month's own trips: the same points twice would be one
    // administration, whatever the headers say.
    Swap(text, "<pointDateTime>2001-12-17T09:30:47-05:00", "<pointDateTime>" + start);
    return text;
  };
  WriteFile(dir / "rit_jan.xml", month("2018-01-01T00:00:00+01:00", "2018-01-31T23:59:59+01:00", "Stringaaaaaa"));
  WriteFile(dir / "rit_feb.xml", month("2018-01-31T23:00:00Z", "2018-02-28T22:59:59Z", "Stringaaaaaa"));
  ASSERT_EQ(Read({dir / "rit_jan.xml", dir / "rit_feb.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(Query("SELECT kind, companyKey, periodStart, periodEnd, fiscalYear, length(fingerprint) > 0 "
                  "FROM Administraties ORDER BY rowid"),
            (Rows{{"RIT", "id:stringaaaaaa", "2018-01-01", "2018-01-31", "2018", "1"},
                  {"RIT", "id:stringaaaaaa", "2018-02-01", "2018-02-28", "2018", "1"}}));
}

// The automated exports under a filter: every file named after, and
// holding, the filtered administration.
TEST_F(AdministrationIdentity, AutomatedExportsAreNamedAfterWhatTheyHold) {
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "b_banana.xml"}), JobEnd::Completed) << Report();
  Choose({CodeOf("Banana BV")}, {});
  ASSERT_EQ(Read({dir / "b_banana.xml", dir / "a_appel.xml"}), JobEnd::Completed) << Report();
  const std::string banana = CodeOf("Banana BV");
  ASSERT_EQ(banana, "SVX001");
  // What the window passes: the first header's code and year.
  const std::vector<std::string> names = AutoExport(out, "SVX002", "2017");
  ASSERT_FALSE(names.empty()) << Report();
  bool sawLines = false;
  for (const auto& name : names) {
    EXPECT_EQ(name.rfind(banana + "_2018_", 0), 0u) << name;
    EXPECT_EQ(name.find("SVX002"), std::string::npos) << name;
    if (name.find("Transacties") == std::string::npos) continue;
    // The lines file holds Banana's lines and none of Appel's.
    sorvex::manualimport::SheetCells cells;
    ASSERT_EQ(sorvex::manualimport::ReadXlsxFirstSheet(out / name, cells), "") << name;
    std::string all;
    for (std::size_t i = 0; i < cells.texts.size(); ++i) all += std::string(cells.texts[i]) + "|";
    // Banana has no identifier of its own: its companyIdent cell stays empty.
    EXPECT_NE(all.find("|222,22|2018|Banana BV|"), std::string::npos) << all;
    EXPECT_EQ(all.find("SVX"), std::string::npos) << all;
    EXPECT_EQ(all.find("111,11"), std::string::npos) << all;
    EXPECT_EQ(all.find("Appel BV"), std::string::npos) << all;
    sawLines = true;
  }
  EXPECT_TRUE(sawLines);
}

// The XLSX info sheet lists the administrations the lines come from.
TEST_F(AdministrationIdentity, TheInfoSheetListsOnlyTheFilteredAdministrations) {
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "b_banana.xml", dir / "c_citroen.xml"}), JobEnd::Completed)
      << Report();
  const auto companiesListed = [&] {
    sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
    sorvex::flat::CompanyNames names;
    std::vector<std::string> listed;
    for (const auto& row : sorvex::flat::ReadInfoRows(c, names))
      if (row.cells[2] == "companyName") listed.push_back(row.cells[0] + " " + row.cells[1] + " " + row.cells[3]);
    return listed;
  };
  // The totals below "GENERIEK": of the administrations listed above them.
  const auto totals = [&] {
    sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
    sorvex::flat::CompanyNames names;
    std::vector<std::string> listed;
    for (const auto& row : sorvex::flat::ReadInfoRows(c, names))
      if (row.shortRow) listed.push_back(row.cells[2] + " " + row.cells[3]);
    return listed;
  };
  // Each company under its own identifier: none for Appel and Banana, whose
  // rows carry codes of the program's own.
  EXPECT_EQ(companiesListed(),
            (std::vector<std::string>{" 2018 Appel BV", " 2018 Banana BV", "C9 2019 Citroen BV"}));
  EXPECT_EQ(totals(), (std::vector<std::string>{"linescount 6", "totaldebit 666,66", "totalcredit 666,66"}));
  Choose({"SVX002"}, {});
  EXPECT_EQ(companiesListed(), (std::vector<std::string>{" 2018 Banana BV"}));
  EXPECT_EQ(totals(), (std::vector<std::string>{"linescount 2", "totaldebit 222,22", "totalcredit 222,22"}));
  Choose({}, {"2019"});
  EXPECT_EQ(companiesListed(), (std::vector<std::string>{"C9 2019 Citroen BV"}));
  EXPECT_EQ(totals(), (std::vector<std::string>{"linescount 2", "totaldebit 333,33", "totalcredit 333,33"}));
  // Read again in another order: still Banana's sheet only.
  Choose({"SVX002"}, {});
  ASSERT_EQ(Read({dir / "c_citroen.xml", dir / "b_banana.xml", dir / "a_appel.xml"}), JobEnd::Completed)
      << Report();
  EXPECT_EQ(companiesListed(), (std::vector<std::string>{" 2018 Banana BV"}));
  EXPECT_EQ(CodeOf("Banana BV"), "SVX002");
  EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('SVX002')");
}

// GDPdU holds every loaded administration; under a filter the run says
// which ones, and ends with warnings. Its line table has no column for the
// administration: both hold transaction KAS/1, so Banana's lines come
// under Appel's number, and the run names them.
TEST_F(AdministrationIdentity, GdpduUnderAFilterNamesEveryAdministrationInIt) {
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "b_banana.xml"}), JobEnd::Completed) << Report();
  ASSERT_EQ(Write("98", out / "alles.zip"), JobEnd::Completed) << Report();
  EXPECT_TRUE(ErrorModule::bIsError.load()) << Report();
  EXPECT_NE(Report().find("de regels staan onder \xC3\xA9\xC3\xA9n nummer: 2 regels\nEerste                        : "
                          "KAS/1/1 (SVX002 2018), KAS/1/2 (SVX002 2018)\n"),
            std::string::npos)
      << Report();
  Choose({CodeOf("Banana BV")}, {});
  ASSERT_EQ(Write("98", out / "banana.zip"), JobEnd::Completed) << Report();
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_TRUE(fs::exists(out / "banana.zip"));
  EXPECT_NE(Report().find("GDPdU: het archief bevat alle geladen administraties, ook die buiten het hoofdfilter "
                          "vallen. In het archief:"),
            std::string::npos)
      << Report();
  EXPECT_NE(Report().find("  SVX001 (Appel BV) boekjaar 2018 - buiten het filter"), std::string::npos) << Report();
  EXPECT_NE(Report().find("  SVX002 (Banana BV) boekjaar 2018\n"), std::string::npos) << Report();
}

// The same through the probe, in a process of its own: exit 3, both named
// on stderr, the archive written; without the filter exit 3 for the shared
// transaction number.
TEST_F(AdministrationIdentity, GdpduThroughTheProbeEndsWithWarnings) {
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "b_banana.xml"}), JobEnd::Completed) << Report();
  const auto probe = [&](const std::string& filter, const fs::path& target, std::string& err) {
    const int status =
        sorvex::test::RunProbe(dir.path(), "--db " + ShellQuote(working) + " " + filter + " write GDPDU " +
                                               ShellQuote(target),
                               ">/dev/null 2>" + ShellQuote(dir / "err.txt"));
    err = sorvex::test::ReadFile(dir / "err.txt");
    return status;
  };
  std::string err;
  EXPECT_EQ(probe("", out / "alles.zip", err), 3) << err;
  EXPECT_NE(err.find("KAS/1/1 (SVX002 2018), KAS/1/2 (SVX002 2018)"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(out / "alles.zip"));
  EXPECT_EQ(probe("--entity SVX002", out / "banana.zip", err), 3) << err;
  EXPECT_TRUE(fs::exists(out / "banana.zip"));
  EXPECT_NE(err.find("  SVX001 (Appel BV) boekjaar 2018 - buiten het filter"), std::string::npos) << err;
  EXPECT_NE(err.find("  SVX002 (Banana BV) boekjaar 2018\n"), std::string::npos) << err;
}

// The planning sheet is about one administration: the one the filter
// selects, named by it, with its balances; read again in another order it
// still is. A filter that selects nothing writes no sheet.
TEST_F(AdministrationIdentity, ThePlanningSheetIsAboutTheFilteredAdministration) {
  const auto sheet = [&](const fs::path& file) {
    sorvex::manualimport::SheetCells cells;
    EXPECT_EQ(sorvex::manualimport::ReadXlsxFirstSheet(file, cells), "") << file;
    std::string all;
    for (std::size_t i = 0; i < cells.texts.size(); ++i) all += std::string(cells.texts[i]) + "|";
    return all;
  };
  ASSERT_EQ(Read({dir / "a_appel.xml", dir / "b_banana.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(DECLenFUNCTIES::WriteVisionPlannerSheet(working, out / "alles.xlsx"), std::nullopt);
  const std::string first = sheet(out / "alles.xlsx");
  // Appel has no identifier of its own: the code its rows carry is the
  // program's, no administration code to hand on.
  EXPECT_EQ(first.find("SVX"), std::string::npos) << first;
  EXPECT_NE(first.find("|Administratie naam|Appel BV|2018|"), std::string::npos) << first;
  Choose({CodeOf("Banana BV")}, {});
  for (const auto& order : {std::vector<fs::path>{dir / "a_appel.xml", dir / "b_banana.xml"},
                            std::vector<fs::path>{dir / "b_banana.xml", dir / "a_appel.xml"}}) {
    ASSERT_EQ(Read(order), JobEnd::Completed) << Report();
    const fs::path file = out / "banana.xlsx";
    EXPECT_EQ(DECLenFUNCTIES::WriteVisionPlannerSheet(working, file), std::nullopt);
    const std::string all = sheet(file);
    EXPECT_EQ(all.find(CodeOf("Banana BV")), std::string::npos) << all;
    EXPECT_NE(all.find("|Administratie naam|Banana BV|2018|"), std::string::npos) << all;
    EXPECT_NE(all.find("|1000|Kas|222,22|222,22|Balanscontrole|222,22|"), std::string::npos) << all;
    EXPECT_NE(all.find("|8000|Omzet|-222,22|-222,22|"), std::string::npos) << all;
    EXPECT_EQ(all.find("Appel BV"), std::string::npos) << all;
    EXPECT_EQ(all.find("111"), std::string::npos) << all;
  }
  // A company's own identifier is its code there.
  WriteFile(dir / "c_citroen.xml", Company("C9", "Citroen BV", "2019", "333.33"));
  ASSERT_EQ(Read({dir / "b_banana.xml", dir / "c_citroen.xml"}), JobEnd::Completed) << Report();
  Choose({"C9"}, {});
  EXPECT_EQ(DECLenFUNCTIES::WriteVisionPlannerSheet(working, out / "citroen.xlsx"), std::nullopt);
  const std::string citroen = sheet(out / "citroen.xlsx");
  EXPECT_NE(citroen.find("|Administratiecode|C9|"), std::string::npos) << citroen;
  Choose({CodeOf("Banana BV")}, {"2019"});
  const auto refused = DECLenFUNCTIES::WriteVisionPlannerSheet(working, out / "niets.xlsx");
  ASSERT_TRUE(refused.has_value());
  EXPECT_NE(refused->find(sorvex::database::kFilterSelectsNothing), std::string::npos) << *refused;
  EXPECT_FALSE(fs::exists(out / "niets.xlsx"));
}

// Two companies chosen, each loaded in one year; later both are loaded in
// both years. No company and year condition selects just the two chosen:
// the filter is not widened to the two never chosen but cleared, and the
// panel says so. Loaded as chosen again, a new choice holds as before.
TEST_F(AdministrationIdentity, AFilterThatCannotBeKeptExactlyIsClearedNotWidened) {
  WriteFile(dir / "d18.xml", Company("D4", "Dadel BV", "2018", "444.44"));
  WriteFile(dir / "d19.xml", Company("D4", "Dadel BV", "2019", "494.94"));
  WriteFile(dir / "e18.xml", Company("E5", "Eik BV", "2018", "555.55"));
  WriteFile(dir / "e19.xml", Company("E5", "Eik BV", "2019", "595.95"));
  WriteFile(dir / "f19.xml", Company("F6", "Fijn BV", "2019", "666.66"));
  ASSERT_EQ(Read({dir / "d18.xml", dir / "e19.xml", dir / "f19.xml"}), JobEnd::Completed) << Report();
  Choose({"D4", "E5"}, {});
  EXPECT_EQ(Query("SELECT companyIdent, fiscalYear, amnt FROM Transactieregels" + ADF::sMainFilter.get() +
                  " AND amntTp = 'D' ORDER BY 1, 2"),
            (Rows{{"D4", "2018", "444.44"}, {"E5", "2019", "595.95"}}));
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(Read({dir / "e18.xml", dir / "d19.xml", dir / "d18.xml", dir / "e19.xml"}), JobEnd::Completed)
        << Report();
    EXPECT_EQ(ADF::sFILTERentity.get(), "");
    EXPECT_EQ(ADF::sFILTERyear.get(), "");
    EXPECT_EQ(sorvex::app::FilterPanelText(),
              "Het filter is gewist: de gefilterde administraties zijn in de geladen gegevens niet apart te kiezen. "
              "Kies het filter opnieuw.");
    // Every box ticked, as no filter narrows the lists.
    EXPECT_EQ(DECLenFUNCTIES::sFILTERoptionsENTITY, (std::vector<std::string>{"1|D4|Dadel BV", "1|E5|Eik BV"}));
    // Loaded as it was chosen from: the filter is gone, not brought back.
    ASSERT_EQ(Read({dir / "d18.xml", dir / "e19.xml", dir / "f19.xml"}), JobEnd::Completed) << Report();
    EXPECT_EQ(ADF::sFILTERentity.get(), "");
    Choose({"D4", "E5"}, {});
  }
  // Only the chosen two and a third company: still exact by company.
  ASSERT_EQ(Read({dir / "f19.xml", dir / "e19.xml", dir / "d18.xml"}), JobEnd::Completed) << Report();
  EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('E5' , 'D4')");
  EXPECT_EQ(ADF::sFILTERyear.get(), "");
}

// The automated exports of a load of many clients: one set of files per
// administration, each file's name saying whose data it holds and which
// report it is; a filter on two of them gives their two sets.
TEST_F(AdministrationIdentity, AutomatedExportsOfManyClientsKeepTheReportInTheirNames) {
  std::vector<fs::path> files;
  for (int i = 0; i < 25; ++i) {
    const fs::path f = dir / ("m" + std::to_string(i) + ".xml");
    WriteFile(f, Company("NL00012345" + std::to_string(10 + i), "Bedrijf " + std::to_string(i) + " BV", "2018",
                         std::to_string(100 + i) + ".50"));
    files.push_back(f);
  }
  ASSERT_EQ(Read(files), JobEnd::Completed) << Report();
  const auto run = [&](const fs::path& folder) { return AutoExport(folder, "NL0001234510", "2018"); };
  // The reports of each administration, named alike but for its own part.
  const auto reports = [](const std::vector<std::string>& names, const std::vector<std::string>& codes) {
    std::map<std::string, std::vector<std::string>> rest;
    for (const auto& name : names) {
      EXPECT_EQ(name.find(" (2)"), std::string::npos) << name;
      const std::string code = name.substr(0, name.find('_'));
      EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << name;
      EXPECT_EQ(name.rfind(code + "_2018_", 0), 0u) << name;
      rest[code].push_back(name.substr(std::min(code.size() + 6, name.size())));
    }
    EXPECT_EQ(rest.size(), codes.size());
    for (const auto& [code, list] : rest) EXPECT_EQ(list, rest.begin()->second) << code;
    return rest.empty() ? std::vector<std::string>{} : rest.begin()->second;
  };
  std::vector<std::string> codes;
  for (int i = 0; i < 25; ++i) codes.push_back("NL00012345" + std::to_string(10 + i));
  const auto all = reports(run(out / "alle"), codes);
  ASSERT_GE(all.size(), 2u);
  EXPECT_NE(std::find_if(all.begin(), all.end(),
                         [](const std::string& n) { return n.find("Transacties") != std::string::npos; }),
            all.end());
  Choose({"NL0001234512", "NL0001234530"}, {});
  EXPECT_EQ(reports(run(out / "twee"), {"NL0001234512", "NL0001234530"}), all);
  // The user's filter stands as chosen after the run.
  EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('NL0001234512' , 'NL0001234530')");
}

}  // namespace

namespace {

// Two years of one client without a main filter, every report ticked: each
// year gets a set of its own, named after its code and year, and each
// spreadsheet holds that year's amounts only (read back from the file);
// run twice into one folder, the second run replaces the same files.
TEST_F(AdministrationIdentity, AutomatedExportsOfTwoYearsWithoutAFilterKeepTheYearsApart) {
  WriteFile(dir / "mvl2016.xml", Company("MVL00003", "Mol BV", "2016", "516.22"));
  WriteFile(dir / "mvl2017.xml", Company("MVL00003", "Mol BV", "2017", "17.17"));
  WriteFile(dir / "zonder2016.xml", Company("", "Zonder BV", "2016", "31.31"));
  ASSERT_EQ(Read({dir / "mvl2016.xml", dir / "mvl2017.xml", dir / "zonder2016.xml"}), JobEnd::Completed)
      << Report();
  const std::string zonder = CodeOf("Zonder BV");
  const std::map<std::string, std::pair<std::string, std::vector<std::string>>> expected = {
      {"MVL00003_2016_", {"516,22", {"17,17", "31,31"}}},
      {"MVL00003_2017_", {"17,17", {"516,22", "31,31"}}},
      {zonder + "_2016_", {"31,31", {"516,22", "17,17"}}},
  };
  for (int run = 0; run < 2; ++run) {
    fs::create_directories(out);
    const auto outcome = sorvex::test::RunAutoExport(working, out, "MVL00003", "2016", [](auto& e) {
      if (e.sFormWaarde == "false") e.sFormWaarde = "true";
    });
    ASSERT_TRUE(outcome.refused.empty()) << outcome.refused;
    std::map<std::string, std::vector<std::string>> reportsOf;
    for (const auto& e : fs::directory_iterator(out)) {
      const std::string name = e.path().filename().string();
      const auto set = std::find_if(expected.begin(), expected.end(),
                                    [&](const auto& x) { return name.rfind(x.first, 0) == 0; });
      ASSERT_NE(set, expected.end()) << name;
      reportsOf[set->first].push_back(name.substr(set->first.size()));
      if (e.path().extension() != ".xlsx") continue;
      sorvex::manualimport::SheetCells cells;
      ASSERT_EQ(sorvex::manualimport::ReadXlsxFirstSheet(e.path(), cells), "") << name;
      std::string all = "|";
      for (std::size_t i = 0; i < cells.texts.size(); ++i) all += std::string(cells.texts[i]) + "|";
      for (const auto& other : set->second.second) EXPECT_EQ(all.find(other), std::string::npos) << name << all;
      if (name.find("Aansluiting") == std::string::npos)
        EXPECT_NE(all.find(set->second.first), std::string::npos) << name << all;
    }
    ASSERT_EQ(reportsOf.size(), 3u);
    for (auto& [prefix, list] : reportsOf) std::sort(list.begin(), list.end());
    EXPECT_EQ(reportsOf["MVL00003_2016_"], reportsOf["MVL00003_2017_"]);
    EXPECT_EQ(reportsOf["MVL00003_2016_"], reportsOf[zonder + "_2016_"]);
    EXPECT_GE(reportsOf["MVL00003_2016_"].size(), 6u) << ::testing::PrintToString(reportsOf["MVL00003_2016_"]);
    if (run == 1) EXPECT_EQ(outcome.replaced.size(), outcome.written.size());
  }
}

}  // namespace
