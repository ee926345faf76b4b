// Reads of several files through the window's job worker, the real readers
// and real files: the files are one unit. A file that cannot be read, or a
// company and year that two files bring, leaves the loaded working database
// byte for byte as it was and names the file; the parts of one
// administration share their company and year by nature and still read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/index_build.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "jobs/job_worker.h"
#include "support/file_checksum.h"
#include "support/query_rows.h"
#include "support/small_audit_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;
using sorvex::test::Rows;
using sorvex::test::WriteFile;

// The small XAF 3.2 file with another company ident, year and amount.
std::string Xaf(const std::string& ident, const std::string& year, const std::string& amount = "12.50") {
  std::string text = sorvex::test::SmallXaf32("Bedrijf " + ident);
  const auto swap = [&text](const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  swap("<companyIdent>K1<", "<companyIdent>" + ident + "<");
  swap("2024-", year + "-");
  swap("<fiscalYear>2024<", "<fiscalYear>" + year + "<");
  swap("12.50", amount);
  return text;
}

// The bytes as UTF-16 (little-endian, with its byte-order mark), as some
// packages save an audit file.
std::string Utf16(const std::string& ascii) {
  std::string wide = "\xFF\xFE";
  for (char c : ascii) {
    wide += c;
    wide += '\0';
  }
  return wide;
}

class MultiFileRead : public ::testing::Test {
 protected:
  sorvex::test::TempDir dir;
  fs::path data = dir / "data";
  fs::path working = data / "data.sqlite";
  std::string before;

  void SetUp() override {
    fs::create_directories(data);
    ADF::bCheckRelaties = true;
    ADF::bUniekeCompanyID = false;
    ADF::bDeleteSpecial = false;
    ADF::bOPTIONaddrelationType = false;
    DECLenFUNCTIES::bSortADFfiles = false;
    // An administration is loaded; every failing read must leave it as it is.
    WriteFile(dir / "loaded.xaf", Xaf("OUD", "2020"));
    ASSERT_EQ(Read({dir / "loaded.xaf"}, true, false), JobEnd::Completed) << Report();
    before = sorvex::test::FileChecksum(working);
  }
  void TearDown() override { sorvex::analysis::StopIndexBuild(); }

  // As the window's job: the files chosen, with the multiple-files option
  // for several, as parts of one administration or as separate ones.
  JobEnd Read(std::vector<fs::path> files, bool oneAdministration, bool multiple) {
    ErrorModule::ResetERROR();
    sorvex::job::BeginJob();
    ADF::sADFactie = std::string("READ");
    ADF::fADFfile = std::move(files);
    ADF::bMultipleOpgedeeld = oneAdministration;
    ADF::bOPTIONmultiple = multiple;
    ADF::fADFdb = working;
    RAVavide engine;
    const JobEnd end = sorvex::jobs::RunJob(engine, [] {}).end;
    sorvex::analysis::WaitForIndexBuild();
    return end;
  }
  static std::string Report() { return ErrorModule::ReportText(); }
  Rows Query(const std::string& sql) {
    sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
    return sorvex::test::QueryRows(c, sql);
  }
  static constexpr const char* kLines =
      "SELECT companyIdent, fiscalYear, accID, amnt, amntTp FROM Transactieregels ORDER BY rowid";
  static constexpr const char* kFiles =
      "SELECT veld, info FROM Generiek WHERE veld = 'filecount' OR veld LIKE 'sourcefile%' ORDER BY veld";
};

// A first file that reads well and a second that cannot be read: nothing of
// either reaches the working database, and the report names the second.
TEST_F(MultiFileRead, SecondFileThatCannotBeReadLeavesTheWorkingDatabaseByteForByte) {
  const std::string good = Xaf("K1", "2024");
  struct Case {
    std::string what, name, bytes, reportText;
  };
  const std::vector<Case> cases = {
      {"UTF-16", "b_2.xaf", Utf16(Xaf("K2", "2024")), "Dit bestand is opgeslagen als UTF-16"},
      {"text file", "b_2.xaf", "Notities bij de jaarrekening.\n", "Het bestand b_2.xaf werd niet herkend als een auditfile."},
      {"cut off", "b_2.xaf", Xaf("K2", "2024").substr(0, good.size() / 2 + 40), "b_2.xaf"},
  };
  for (const auto& c : cases) {
    // Separate administrations, and parts of one (all chosen, or the first
    // alone with its numbered part beside it).
    const std::vector<std::pair<std::string, std::vector<fs::path>>> reads = {
        {"separate", {dir / "b_1.xaf", dir / c.name}},
        {"parts", {dir / "b_1.xaf", dir / c.name}},
        {"numbered part", {dir / "b_1.xaf"}},
    };
    for (const auto& [how, files] : reads) {
      WriteFile(dir / "b_1.xaf", good);
      WriteFile(dir / c.name, c.bytes);
      const JobEnd end = Read(files, how != "separate", true);
      EXPECT_EQ(end, JobEnd::Failed) << c.what << ", " << how;
      EXPECT_EQ(sorvex::test::FileChecksum(working), before) << c.what << ", " << how;
      EXPECT_NE(Report().find(c.reportText), std::string::npos) << c.what << ", " << how << ": " << Report();
      EXPECT_NE(Report().find("b_2.xaf"), std::string::npos) << c.what << ", " << how;
      EXPECT_TRUE(ErrorModule::bIsError.load());
    }
  }
  // The loaded administration is still the one there.
  EXPECT_EQ(Query("SELECT DISTINCT companyIdent, fiscalYear FROM Transactieregels"), (Rows{{"OUD", "2020"}}));
}

TEST_F(MultiFileRead, SeparateAdministrationsReadTogether) {
  WriteFile(dir / "a.xaf", Xaf("K1", "2024"));
  WriteFile(dir / "b.xaf", Xaf("K2", "2024", "30.00"));
  WriteFile(dir / "c.xaf", Xaf("K1", "2023", "7.25"));
  ASSERT_EQ(Read({dir / "a.xaf", dir / "b.xaf", dir / "c.xaf"}, false, true), JobEnd::Completed) << Report();
  EXPECT_EQ(Query(kLines), (Rows{{"K1", "2024", "1000", "12.5", "D"},
                                 {"K1", "2024", "8000", "12.5", "C"},
                                 {"K2", "2024", "1000", "30.0", "D"},
                                 {"K2", "2024", "8000", "30.0", "C"},
                                 {"K1", "2023", "1000", "7.25", "D"},
                                 {"K1", "2023", "8000", "7.25", "C"}}));
  EXPECT_EQ(Query(kFiles), (Rows{{"filecount", "3"},
                                 {"sourcefile01", (dir / "a.xaf").string()},
                                 {"sourcefile02", (dir / "b.xaf").string()},
                                 {"sourcefile03", (dir / "c.xaf").string()}}));
}

// Two files of the same company and year would count every line twice: the
// read is refused and both files are named.
TEST_F(MultiFileRead, SameCompanyAndYearInTwoFilesIsRefusedAndNamed) {
  WriteFile(dir / "jaar.xaf", Xaf("K1", "2024"));
  WriteFile(dir / "kopie.xaf", Xaf("K1", "2024"));
  WriteFile(dir / "ander.xaf", Xaf("K2", "2024"));
  EXPECT_EQ(Read({dir / "jaar.xaf", dir / "ander.xaf", dir / "kopie.xaf"}, false, true), JobEnd::Failed);
  EXPECT_EQ(sorvex::test::FileChecksum(working), before);
  EXPECT_NE(Report().find(
                "De administratie van K1 (Bedrijf K1) over boekjaar 2024 komt in twee bestanden voor: jaar.xaf en "
                "kopie.xaf. Samen ingelezen zouden hun regels bij elkaar worden opgeteld (elk bedrag twee keer in "
                "de saldibalans). Er is niets ingelezen; de geladen gegevens zijn ongewijzigd. Zijn het delen van "
                "één administratie, lees ze dan in met \"Opgedeelde auditfiles samenvoegen\"; anders elk bestand "
                "apart."),
            std::string::npos)
      << Report();
}

// A second header in one file would give every line after it its year.
TEST_F(MultiFileRead, SecondHeaderInOneFileIsRefused) {
  std::string twice = Xaf("K1", "2024");
  const auto header = twice.find("<header>");
  const auto end = twice.find("</header>") + 9;
  twice.insert(end, Xaf("K1", "2023").substr(header, end - header));
  WriteFile(dir / "twee.xaf", twice);
  for (bool severalFiles : {false, true}) {
    WriteFile(dir / "ander.xaf", Xaf("K2", "2024"));
    std::vector<fs::path> files{dir / "twee.xaf"};
    if (severalFiles) files.insert(files.begin(), dir / "ander.xaf");
    EXPECT_EQ(Read(files, !severalFiles, severalFiles), JobEnd::Failed) << severalFiles;
    EXPECT_EQ(sorvex::test::FileChecksum(working), before) << severalFiles;
    EXPECT_NE(Report().find("Het bestand bevat een tweede <header>: een auditfile bevat de gegevens van één bedrijf "
                            "over één boekjaar, en de regels erna zouden ongemerkt het bedrijf en boekjaar van die "
                            "tweede <header> krijgen. Lees elke administratie uit een eigen bestand in."),
              std::string::npos)
        << Report();
    EXPECT_NE(Report().find("twee.xaf"), std::string::npos) << Report();
  }
}

// The parts of one administration share its company and year: their lines
// are read together, the first part's general information stands, and the
// summary lists every part read (a numbered part found beside the first too).
TEST_F(MultiFileRead, PartsOfOneAdministrationShareCompanyAndYear) {
  WriteFile(dir / "deel_1.xaf", Xaf("K1", "2024"));
  WriteFile(dir / "deel_2.xaf", Xaf("K1", "2024", "40.00"));
  for (bool chosenBoth : {true, false}) {
    std::vector<fs::path> files{dir / "deel_2.xaf", dir / "deel_1.xaf"};
    if (!chosenBoth) files = {dir / "deel_1.xaf"};
    ASSERT_EQ(Read(files, true, true), JobEnd::Completed) << Report();
    EXPECT_EQ(Query(kLines), (Rows{{"K1", "2024", "1000", "12.5", "D"},
                                   {"K1", "2024", "8000", "12.5", "C"},
                                   {"K1", "2024", "1000", "40.0", "D"},
                                   {"K1", "2024", "8000", "40.0", "C"}}))
        << chosenBoth;
    EXPECT_EQ(Query("SELECT companyIdent, fiscalYear, sourceFileName FROM Algemeen"),
              (Rows{{"K1", "2024", "deel_1.xaf"}}));
    EXPECT_EQ(Query(kFiles), (Rows{{"filecount", "2"},
                                   {"sourcefile01", (dir / "deel_1.xaf").string()},
                                   {"sourcefile02", (dir / "deel_2.xaf").string()}}))
        << chosenBoth;
  }
}

}  // namespace
