// Reads of several files through the window's job worker, the real readers
// and real files: the files are one unit. A file that cannot be read, or a
// company and year that two files bring, leaves the loaded working database
// byte for byte as it was and names the file; the parts of one
// administration share their company and year by nature and still read.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "jobs/job_worker.h"
#include "support/file_checksum.h"
#include "support/query_rows.h"
#include "support/small_audit_file.h"
#include "support/test_data.h"
#include "support/temp_dir.h"
#include "support/window_read.h"
#include "support/xml_check.h"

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

class MultiFileRead : public sorvex::test::WindowReadTest {
 protected:
  std::string before;

  void SetUp() override {
    WindowReadTest::SetUp();
    ADF::bCheckRelaties = true;
    ADF::bDeleteSpecial = false;
    ADF::bOPTIONaddrelationType = false;
    // An administration is loaded; every failing read must leave it as it is.
    WriteFile(dir / "loaded.xaf", Xaf("OUD", "2020"));
    ASSERT_EQ(Read({dir / "loaded.xaf"}, true, false), JobEnd::Completed) << Report();
    before = sorvex::test::FileChecksum(working);
  }

  // As the window's job: the files chosen, with the multiple-files option
  // for several, as parts of one administration or as separate ones.
  JobEnd Read(std::vector<fs::path> files, bool oneAdministration, bool multiple) {
    return sorvex::test::ReadAsTheWindow(std::move(files), working, oneAdministration, multiple);
  }
  static std::string Report() { return ErrorModule::ReportText(); }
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
  WriteFile(dir / "kopie.xaf", Xaf("K1", "2024", "13.50"));
  WriteFile(dir / "ander.xaf", Xaf("K2", "2024"));
  EXPECT_EQ(Read({dir / "jaar.xaf", dir / "ander.xaf", dir / "kopie.xaf"}, false, true), JobEnd::Failed);
  EXPECT_EQ(sorvex::test::FileChecksum(working), before);
  EXPECT_NE(Report().find(
                "De administratie van K1 (Bedrijf K1) over boekjaar 2024 komt in twee bestanden voor: jaar.xaf en "
                "kopie.xaf. Samen ingelezen zouden hun regels bij elkaar worden opgeteld (elk bedrag twee keer in "
                "de saldibalans). Er is niets ingelezen; de geladen gegevens zijn ongewijzigd. Zijn het delen van "
                "één administratie, lees dan alleen deze bestanden samen in met \"Opgedeelde auditfiles "
                "samenvoegen\"; anders elk bestand apart."),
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

// A part copied from another system with its ending in capitals is read
// with the others when only the first is chosen, never passed over.
TEST_F(MultiFileRead, APartWithItsEndingInCapitalsIsReadWithTheOthers) {
  WriteFile(dir / "deel_1.xaf", Xaf("K1", "2024"));
  WriteFile(dir / "deel_2.XAF", Xaf("K1", "2024", "40.00"));
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(Read({dir / "deel_1.xaf"}, true, true), JobEnd::Completed) << Report();
    EXPECT_EQ(Query(kLines), (Rows{{"K1", "2024", "1000", "12.5", "D"},
                                   {"K1", "2024", "8000", "12.5", "C"},
                                   {"K1", "2024", "1000", "40.0", "D"},
                                   {"K1", "2024", "8000", "40.0", "C"}}))
        << run;
    EXPECT_EQ(Query(kFiles), (Rows{{"filecount", "2"},
                                   {"sourcefile01", (dir / "deel_1.xaf").string()},
                                   {"sourcefile02", (dir / "deel_2.XAF").string()}}))
        << run;
  }
}

}  // namespace

namespace {

// The small file with a company identifier (empty: none), name and year of
// its own, and its own software.
std::string Named(const std::string& ident, const std::string& name, const std::string& year,
                  const std::string& amount = "12.50", const std::string& software = "Proef") {
  std::string text = Xaf("K1", year, amount);
  const auto swap = [&text](const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
  };
  swap("<companyIdent>K1</companyIdent>", ident.empty() ? "<companyIdent/>" : "<companyIdent>" + ident + "</companyIdent>");
  swap("<companyName>Bedrijf K1</companyName>", "<companyName>" + name + "</companyName>");
  swap("<softwareDesc>Proef<", "<softwareDesc>" + software + "<");
  return text;
}

constexpr const char* kNothing = " Er is niets ingelezen; de geladen gegevens zijn ongewijzigd.";

// "Opgedeelde auditfiles samenvoegen" joins only parts of one administration:
// a part of another company (by identifier, or by name where a part has
// none) or another year is refused before anything is read, both files named,
// whether the parts were chosen or found numbered beside the first.
TEST_F(MultiFileRead, PartsOfAnotherCompanyOrYearAreRefusedBeforeAnythingIsRead) {
  struct Case {
    std::string what, first, second, differs;
  };
  const std::vector<Case> cases = {
      {"other identifier", Named("K1", "Alfa BV", "2024"), Named("K2", "Alfa BV", "2024", "30.00"),
       "bedrijf K2 (Alfa BV) tegenover K1 (Alfa BV)"},
      {"other year", Named("K1", "Alfa BV", "2024"), Named("K1", "Alfa BV", "2023", "30.00"),
       "boekjaar 2023 tegenover 2024"},
      {"no identifier, other name and year", Named("", "Alfa BV", "2018"), Named("K9", "Beta BV", "2016", "30.00"),
       "bedrijf K9 (Beta BV) tegenover Alfa BV (zonder bedrijfsnummer), boekjaar 2016 tegenover 2018"},
      {"neither has an identifier", Named("", "Alfa BV", "2024"), Named("", "Beta BV", "2024", "30.00"),
       "bedrijf Beta BV (zonder bedrijfsnummer) tegenover Alfa BV (zonder bedrijfsnummer)"},
      {"one identifier, other name", Named("1", "Alfa BV", "2024"), Named("1", "Beta BV", "2024", "30.00"),
       "bedrijf 1 (Beta BV) tegenover 1 (Alfa BV)"},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "p_1.xaf", c.first);
    WriteFile(dir / "p_2.xaf", c.second);
    for (const bool chosenBoth : {true, false}) {
      std::vector<fs::path> files{dir / "p_1.xaf"};
      if (chosenBoth) files.push_back(dir / "p_2.xaf");
      EXPECT_EQ(Read(files, true, true), JobEnd::Failed) << c.what;
      EXPECT_EQ(sorvex::test::FileChecksum(working), before) << c.what;
      EXPECT_NE(Report().find("Het bestand p_2.xaf is geen deel van dezelfde administratie als het eerste deel "
                              "p_1.xaf: " + c.differs +
                              ". Alleen delen van één administratie worden samengevoegd; lees aparte administraties "
                              "in met \"Meerdere entiteiten / jaren inlezen\"." + kNothing),
                std::string::npos)
          << c.what << "\n" << Report();
    }
  }
  // Parts of one company without an identifier still join.
  WriteFile(dir / "p_1.xaf", Named("", "Alfa BV", "2024"));
  WriteFile(dir / "p_2.xaf", Named("", "Alfa BV", "2024", "30.00"));
  EXPECT_EQ(Read({dir / "p_1.xaf"}, true, true), JobEnd::Completed) << Report();
}

// A part missing from the numbering is named, never passed over.
TEST_F(MultiFileRead, AGapInTheNumberedPartsIsRefusedWithTheMissingName) {
  struct Case {
    std::vector<std::string> present;
    std::string missing;
  };
  for (const auto& c : std::vector<Case>{{{"p_1.xaf", "p_3.xaf"}, "p_2.xaf"},
                                         {{"p_1.xaf", "p_2.xaf", "p_4.xaf"}, "p_3.xaf"},
                                         {{"p_1.xaf", "p_2.xaf", "p_12.xaf"}, "p_3.xaf"}}) {
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("p_", 0) == 0) fs::remove(e.path());
    for (const auto& name : c.present) WriteFile(dir / name, Xaf("K1", "2024"));
    EXPECT_EQ(Read({dir / "p_1.xaf"}, true, true), JobEnd::Failed) << c.missing;
    EXPECT_EQ(sorvex::test::FileChecksum(working), before) << c.missing;
    EXPECT_NE(Report().find("Het deel " + c.missing + " ontbreekt: naast p_1.xaf staan delen met een hoger nummer, "
                            "maar dit deel is er niet." + kNothing),
              std::string::npos)
        << Report();
  }
}

// Separate administrations: one administration twice is refused whether or
// not the files carry a company identifier, by company name and year, or by
// the same bytes when the header names no company at all.
TEST_F(MultiFileRead, OneAdministrationTwiceWithoutIdentifierIsRefused) {
  struct Case {
    std::string what, a, b, message;
  };
  const std::string doubled =
      " Samen ingelezen zouden hun regels bij elkaar worden opgeteld (elk bedrag twee keer in de saldibalans)." +
      std::string(kNothing);
  const std::vector<Case> cases = {
      {"same file, no identifier", Named("", "Alfa BV", "2024"), Named("", "Alfa BV", "2024"),
       "De administratie van Alfa BV (zonder bedrijfsnummer) over boekjaar 2024 komt in twee bestanden voor: "
       "a.xaf en b.xaf." + doubled},
      {"same name and year, other lines", Named("", "Alfa BV", "2024"), Named("", "alfa  BV", "2024", "99.00"),
       "De administratie van Alfa BV (zonder bedrijfsnummer) over boekjaar 2024 komt in twee bestanden voor: "
       "a.xaf en b.xaf." + doubled},
      {"one with identifier", Named("K1", "Alfa BV", "2024"), Named("", "Alfa BV", "2024", "99.00"),
       "De administratie van Alfa BV (zonder bedrijfsnummer) over boekjaar 2024 komt in twee bestanden voor: "
       "a.xaf en b.xaf." + doubled},
      {"no company named at all", Named("", "", "2024"), Named("", "", "2024"),
       "De bestanden a.xaf en b.xaf hebben dezelfde inhoud: het is twee keer dezelfde administratie." + doubled +
           " Lees elk bestand één keer in."},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "a.xaf", c.a);
    WriteFile(dir / "b.xaf", c.b);
    EXPECT_EQ(Read({dir / "a.xaf", dir / "b.xaf"}, false, true), JobEnd::Failed) << c.what;
    EXPECT_EQ(sorvex::test::FileChecksum(working), before) << c.what;
    EXPECT_NE(Report().find(c.message), std::string::npos) << c.what << "\n" << Report();
  }
  // Other names with other bookings, or the same name in other years, are
  // separate administrations.
  for (const auto& [a, b] : {std::pair{Named("", "Alfa BV", "2024"), Named("", "Beta BV", "2024", "30.00")},
                             std::pair{Named("", "Alfa BV", "2024"), Named("", "Alfa BV", "2023")}}) {
    WriteFile(dir / "a.xaf", a);
    WriteFile(dir / "b.xaf", b);
    EXPECT_EQ(Read({dir / "a.xaf", dir / "b.xaf"}, false, true), JobEnd::Completed) << Report();
    EXPECT_EQ(Query("SELECT count(*) FROM Algemeen"), (Rows{{"2"}}));
  }
}

// The public sample without a company identifier, twice.
TEST_F(MultiFileRead, ThePublicSampleTwiceIsRefused) {
  const fs::path sample = sorvex::test::TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  fs::copy_file(sample, dir / "banana.xml");
  fs::copy_file(sample, dir / "banana kopie.xml");
  EXPECT_EQ(Read({dir / "banana.xml", dir / "banana kopie.xml"}, false, true), JobEnd::Failed);
  EXPECT_EQ(sorvex::test::FileChecksum(working), before);
  // A copy is no part: joining it would fail too, so that is not the advice.
  EXPECT_NE(Report().find("De administratie van Banana.ch SA (zonder bedrijfsnummer) over boekjaar 2018 komt in "
                          "twee bestanden voor: banana.xml en banana kopie.xml."),
            std::string::npos)
      << Report();
  EXPECT_NE(Report().find("Er is niets ingelezen; de geladen gegevens zijn ongewijzigd. Lees elk bestand één keer "
                          "in."),
            std::string::npos)
      << Report();
}

// Payroll, point-of-sale and trip files by their own identity: the
// employer's tax number and the payroll year; for any kind the same bytes.
TEST_F(MultiFileRead, PayrollPointOfSaleAndTripFilesTwiceAreRefused) {
  const fs::path payroll = fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml";
  const fs::path pos = sorvex::test::TestData("xaa/XmlAuditfileAfrekensystemen3.2_example.xml");
  const fs::path trips = sorvex::test::TestData("xar/XmlAuditfileEnvelopeRrs1.2_example.xml");
  SORVEX_NEED_TEST_DATA(pos);
  SORVEX_NEED_TEST_DATA(trips);
  const std::string payrollText = sorvex::test::ReadFile(payroll);
  std::string otherAmounts = payrollText;
  otherAmounts.replace(otherAmounts.find("9000.50"), 7, "9001.50");
  struct Case {
    std::string what, a, b, message;
  };
  const std::vector<Case> cases = {
      {"payroll twice", payrollText, payrollText,
       "De loonadministratie van de inhoudingsplichtige 001234567L01 (Voorbeeld Loon BV) over periode 2025 komt in "
       "twee bestanden voor: a.xml en b.xml."},
      {"payroll, same employer and year", payrollText, otherAmounts,
       "De loonadministratie van de inhoudingsplichtige 001234567L01 (Voorbeeld Loon BV) over periode 2025 komt in "
       "twee bestanden voor: a.xml en b.xml."},
      {"point of sale twice", sorvex::test::ReadFile(pos), sorvex::test::ReadFile(pos),
       "De kassa-administratie van String (String) over periode String - 1967-08-13 - 1967-08-13 komt in twee "
       "bestanden voor: a.xml en b.xml."},
      {"trips twice", sorvex::test::ReadFile(trips), sorvex::test::ReadFile(trips),
       "De rittenregistratie van Stringaaaaaa (String) over periode 2001-12-17T09:30:47-05:00 - "
       "2001-12-17T09:30:47-05:00 komt in twee bestanden voor: a.xml en b.xml."},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "a.xml", c.a);
    WriteFile(dir / "b.xml", c.b);
    EXPECT_EQ(Read({dir / "a.xml", dir / "b.xml"}, false, true), JobEnd::Failed) << c.what;
    EXPECT_EQ(sorvex::test::FileChecksum(working), before) << c.what;
    EXPECT_NE(Report().find(c.message), std::string::npos) << c.what << "\n" << Report();
    EXPECT_NE(Report().find("Samen ingelezen zou alles uit beide bestanden twee keer in de tabellen staan. Er is "
                            "niets ingelezen; de geladen gegevens zijn ongewijzigd."),
              std::string::npos)
        << c.what;
  }
}

// A refused read names the software of the file it refuses, never that of
// a file read before.
TEST_F(MultiFileRead, ARefusalNamesTheRefusedFilesOwnSoftware) {
  const auto softwareRows = [] {
    std::vector<std::string> rows;
    for (const auto& row : ErrorModule::Rows())
      if (row.rfind("Software pakket. : ", 0) == 0) rows.push_back(row);
    return rows;
  };
  WriteFile(dir / "a.xaf", Named("", "Alfa BV", "2024", "12.50", "Pakket A"));
  WriteFile(dir / "b.xaf", Named("", "Alfa BV", "2024", "30.00", "Pakket B"));
  EXPECT_EQ(Read({dir / "a.xaf", dir / "b.xaf"}, false, true), JobEnd::Failed);
  EXPECT_EQ(softwareRows(), std::vector<std::string>{"Software pakket. : Pakket B 1"}) << Report();
  // A file that is no audit file names no software.
  WriteFile(dir / "b.xaf", Utf16(Xaf("K2", "2024")));
  EXPECT_EQ(Read({dir / "a.xaf", dir / "b.xaf"}, false, true), JobEnd::Failed);
  EXPECT_EQ(softwareRows(), std::vector<std::string>{"Software pakket. : "}) << Report();
}

}  // namespace

namespace {

// The public sample cut into three parts by journal (67, 45 and 55 lines):
// each part keeps the header and master data, the journals are divided.
std::vector<std::string> ThreeParts(const std::string& whole) {
  std::vector<std::pair<std::size_t, std::size_t>> journals;
  for (std::size_t at = whole.find("<journal>"); at != std::string::npos; at = whole.find("<journal>", at + 1)) {
    const std::size_t end = whole.find("</journal>", at) + std::string("</journal>").size();
    journals.emplace_back(at, end);
  }
  EXPECT_EQ(journals.size(), 8u);
  const std::string prefix = whole.substr(0, journals.front().first);
  const std::string suffix = whole.substr(journals.back().second);
  const auto part = [&](std::size_t from, std::size_t to) {
    std::string text = prefix;
    for (std::size_t j = from; j < to; ++j)
      text += whole.substr(journals[j].first, journals[j].second - journals[j].first) + "\n";
    return text + suffix;
  };
  return {part(0, 5), part(5, 6), part(6, 8)};
}

class SplitParts : public MultiFileRead {
 protected:
  // Every column of every line, in the order read.
  Rows Lines() { return Query("SELECT * FROM Transactieregels ORDER BY rowid"); }
  void WriteParts(const std::vector<std::string>& names, const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < names.size(); ++i) WriteFile(dir / names[i], texts[i]);
  }
  void RemoveAll(const std::vector<std::string>& names) {
    for (const auto& name : names) fs::remove(dir / name);
  }
};

const std::string kNothingRead = " Er is niets ingelezen; de geladen gegevens zijn ongewijzigd.";

// The middle part, two of three, every order, with and without leading
// zeros: all three parts are read, and the lines are those of the file before
// it was cut, row for row. A part taken away afterwards refuses the read.
TEST_F(SplitParts, EveryChoiceOfARealThreePartFileReadsItWhole) {
  const fs::path sample = sorvex::test::TestData("xaf32/rxaf_ExactOnline.xaf");
  SORVEX_NEED_TEST_DATA(sample);
  const std::string whole = sorvex::test::ReadFile(sample);
  WriteFile(dir / "heel.xaf", whole);
  ASSERT_EQ(Read({dir / "heel.xaf"}, true, false), JobEnd::Completed) << Report();
  const Rows expected = Lines();
  ASSERT_EQ(expected.size(), 167u);
  const auto parts = ThreeParts(whole);

  struct Case {
    std::vector<std::string> names;
    std::vector<std::vector<int>> choices;  // indexes into names
  };
  const std::vector<Case> cases = {
      {{"adm_1.xaf", "adm_2.xaf", "adm_3.xaf"}, {{1}, {0}, {2}, {0, 2}, {2, 0}, {2, 1, 0}, {1, 2}, {0, 1, 2}}},
      {{"adm_01.xaf", "adm_02.xaf", "adm_03.xaf"}, {{1}, {2}, {0, 2}}},
  };
  for (const auto& c : cases) {
    WriteParts(c.names, parts);
    for (const auto& choice : c.choices) {
      std::vector<fs::path> files;
      std::string what = c.names.front();
      for (const int i : choice) {
        files.push_back(dir / c.names[static_cast<std::size_t>(i)]);
        what += " " + std::to_string(i);
      }
      ASSERT_EQ(Read(files, true, true), JobEnd::Completed) << what << "\n" << Report();
      EXPECT_EQ(Lines(), expected) << what;
      EXPECT_EQ(Query("SELECT info FROM Generiek WHERE veld = 'filecount'"), (Rows{{"3"}})) << what;
    }
    // The middle part gone: from either end, the read names it.
    const std::string loaded = sorvex::test::FileChecksum(working);
    fs::remove(dir / c.names[1]);
    for (const auto& choice : std::vector<std::vector<int>>{{0}, {2}, {0, 2}}) {
      std::vector<fs::path> files;
      for (const int i : choice) files.push_back(dir / c.names[static_cast<std::size_t>(i)]);
      EXPECT_EQ(Read(files, true, true), JobEnd::Failed) << c.names[1];
      EXPECT_EQ(sorvex::test::FileChecksum(working), loaded);
      EXPECT_NE(Report().find("Het deel " + c.names[1] + " ontbreekt: naast " + c.names[0] +
                              " staan delen met een hoger nummer, maar dit deel is er niet." + kNothingRead),
                std::string::npos)
          << Report();
    }
    RemoveAll(c.names);
  }
}

// A part twice, chosen or lying beside a chosen part: the same bytes, the
// same content under another header, the same bookings under other master
// data, a payroll file with only its creation date and wage total changed.
// Refused with both parts named, the loaded data untouched; once the copy is
// gone the parts read.
TEST_F(SplitParts, APartTwiceIsRefusedNamingBothFiles) {
  const fs::path sample = sorvex::test::TestData("xaf32/rxaf_ExactOnline.xaf");
  const fs::path payroll = fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml";
  SORVEX_NEED_TEST_DATA(sample);
  const auto changed = [](std::string text, const std::vector<std::pair<std::string, std::string>>& swaps) {
    for (const auto& [from, to] : swaps) {
      const auto at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
  };
  const std::string exact = sorvex::test::ReadFile(sample);
  const std::string small = Xaf("K1", "2024");
  const std::string payrollText = sorvex::test::ReadFile(payroll);
  const std::string doubledAmounts =
      " Samen ingelezen zouden hun regels bij elkaar worden opgeteld (elk bedrag twee keer in de saldibalans).";
  const std::string doubledRows = " Samen ingelezen zou alles uit beide bestanden twee keer in de tabellen staan.";
  const std::string advice = " Houd van elk deel één bestand in de map en lees opnieuw in." + kNothingRead;
  struct Case {
    std::string what, ending, first, second, said;
  };
  const std::vector<Case> cases = {
      {"the same bytes", ".xaf", exact, exact, "hebben dezelfde inhoud: het is twee keer hetzelfde deel." +
                                                   doubledAmounts},
      {"another header", ".xaf", small,
       changed(small, {{"<dateCreated>2025-01-15<", "<dateCreated>2025-03-01<"},
                       {"<softwareVersion>1<", "<softwareVersion>2<"}}),
       "bevatten dezelfde gegevens; alleen de kop (datum, software, totalen) verschilt: het is twee keer hetzelfde "
       "deel." + doubledAmounts},
      {"other master data, the same bookings", ".xaf", small,
       changed(small, {{"<accDesc>Omzet<", "<accDesc>Omzet hoog<"}}),
       "bevatten dezelfde boekingen: het is twee keer hetzelfde deel." + doubledAmounts},
      {"payroll", ".xml", payrollText,
       changed(payrollText, {{"<AandatAud>2026-01-15<", "<AandatAud>2026-02-01<"},
                             {"<TotLnLbPh>9000.50<", "<TotLnLbPh>9999.00<"}}),
       "bevatten dezelfde gegevens; alleen de kop (datum, software, totalen) verschilt: het is twee keer hetzelfde "
       "deel." + doubledRows},
  };
  for (const auto& c : cases) {
    const std::string one = "export_1" + c.ending, two = "export_2" + c.ending;
    WriteFile(dir / one, c.first);
    WriteFile(dir / two, c.second);
    for (const auto& files : std::vector<std::vector<fs::path>>{{dir / one}, {dir / two}, {dir / one, dir / two},
                                                                 {dir / two, dir / one}}) {
      EXPECT_EQ(Read(files, true, true), JobEnd::Failed) << c.what << " " << files.size();
      EXPECT_EQ(sorvex::test::FileChecksum(working), before) << c.what;
      EXPECT_NE(Report().find("De delen " + one + " en " + two + " " + c.said + advice), std::string::npos)
          << c.what << "\n" << Report();
    }
    // The copy taken away: the one part reads.
    fs::remove(dir / two);
    EXPECT_EQ(Read({dir / one}, true, true), JobEnd::Completed) << c.what << "\n" << Report();
    fs::remove(dir / one);
    ASSERT_EQ(Read({dir / "loaded.xaf"}, true, false), JobEnd::Completed);
    before = sorvex::test::FileChecksum(working);
  }
}

// Two clients that each came as a split export (Toro in three parts, Ander
// in two), chosen part by part in either mode: every administration a
// chosen part belongs to is read whole, side by side with the other, and
// each written file holds its own company's lines, counted by reading the
// file. A part missing from a set is named and nothing is read.
TEST_F(SplitParts, TwoSplitClientsReadSideBySideInEitherMode) {
  const fs::path sample = sorvex::test::TestData("xaf32/rxaf_ExactOnline.xaf");
  SORVEX_NEED_TEST_DATA(sample);
  const auto toro = ThreeParts(sorvex::test::ReadFile(sample));
  const std::vector<std::string> toroNames{"toro_1.xaf", "toro_2.xaf", "toro_3.xaf"};
  const std::vector<std::string> anderNames{"ander_1.xaf", "ander_2.xaf"};
  WriteParts(toroNames, toro);
  WriteParts(anderNames, {Xaf("A7", "2016", "11.11"), Xaf("A7", "2016", "22.22")});
  const std::vector<std::string> bothCompanies{"Bedrijf A7 4", "Toro Rosso BV 167"};
  struct Case {
    std::vector<std::string> chosen;
    std::vector<std::string> loaded;  // company name and its lines
  };
  const std::vector<Case> cases = {
      {{"toro_1.xaf"}, {"Toro Rosso BV 167"}},
      {{"ander_2.xaf"}, {"Bedrijf A7 4"}},
      {{"toro_1.xaf", "ander_1.xaf"}, bothCompanies},
      {{"toro_3.xaf", "ander_2.xaf"}, bothCompanies},
      {{"ander_1.xaf", "toro_2.xaf", "ander_2.xaf", "toro_1.xaf", "toro_3.xaf"}, bothCompanies},
  };
  const std::string perAdministration =
      "SELECT a.companyName || ' ' || (SELECT count(*) FROM Transactieregels t WHERE t.companyIdent = "
      "a.companyIdent AND t.fiscalYear = a.fiscalYear) FROM Administraties a ORDER BY 1";
  for (const bool joinParts : {false, true}) {
    for (const auto& c : cases) {
      std::vector<fs::path> files;
      std::string what = joinParts ? "samenvoegen:" : "meerdere:";
      for (const auto& name : c.chosen) {
        files.push_back(dir / name);
        what += " " + name;
      }
      ASSERT_EQ(Read(files, joinParts, true), JobEnd::Completed) << what << "\n" << Report();
      std::vector<std::string> loaded;
      for (const auto& row : Query(perAdministration)) loaded.push_back(row[0]);
      EXPECT_EQ(loaded, c.loaded) << what;
      EXPECT_EQ(Query("SELECT info FROM Generiek WHERE veld = 'filecount'"),
                (Rows{{std::to_string(c.loaded.size() == 2 ? 5 : c.loaded[0][0] == 'T' ? 3 : 2)}}))
          << what;
      // Written, one file per administration, each read back here.
      const fs::path out = dir / "uit";
      fs::remove_all(out);
      fs::create_directories(out);
      ErrorModule::ResetERROR();
      sorvex::job::BeginJob();
      ADF::sADFactie = std::string("WRITE");
      ADF::sADFtype = std::string("32");
      ADF::fADFfile = std::vector<fs::path>{out / "klant.xaf"};
      ADF::fADFdb = working;
      RAVavide engine;
      ASSERT_NE(sorvex::jobs::RunJob(engine, [] {}).end, JobEnd::Failed) << what << "\n" << Report();
      std::vector<std::string> written;
      for (const auto& item : fs::directory_iterator(out)) {
        const auto names = sorvex::test::XmlElementTexts(item.path(), "companyName");
        ASSERT_EQ(names.size(), 1u) << item.path();
        written.push_back(names[0] + " " +
                          std::to_string(sorvex::test::XmlElementTexts(item.path(), "trLine").size()));
      }
      std::sort(written.begin(), written.end());
      EXPECT_EQ(written, c.loaded) << what;
    }
  }
  // Two split clients without an identifier: each its own code, each whole.
  const auto withoutIdent = [](std::string text, const std::string& name) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"<companyIdent>A7<", "<companyIdent><"},
                                   {"Bedrijf A7", name}})
      text.replace(text.find(from), from.size(), to);
    return text;
  };
  WriteParts({"noord_1.xaf", "noord_2.xaf", "zuid_1.xaf", "zuid_2.xaf"},
             {withoutIdent(Xaf("A7", "2016", "1.01"), "Noord BV"), withoutIdent(Xaf("A7", "2016", "1.02"), "Noord BV"),
              withoutIdent(Xaf("A7", "2016", "2.01"), "Zuid BV"), withoutIdent(Xaf("A7", "2016", "2.02"), "Zuid BV")});
  for (const bool joinParts : {false, true}) {
    ASSERT_EQ(Read({dir / "noord_1.xaf", dir / "zuid_2.xaf"}, joinParts, true), JobEnd::Completed)
        << joinParts << "\n" << Report();
    std::vector<std::string> loaded;
    for (const auto& row : Query(perAdministration)) loaded.push_back(row[0]);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Noord BV 4", "Zuid BV 4"})) << joinParts;
    EXPECT_EQ(Query("SELECT count(DISTINCT companyIdent), sum(codeMadeUp) FROM Administraties"), (Rows{{"2", "2"}}));
  }
  RemoveAll({"noord_1.xaf", "noord_2.xaf", "zuid_1.xaf", "zuid_2.xaf"});

  // Toro's middle part gone: a chosen Toro part is refused in either mode,
  // naming it, and the loaded data stays.
  ASSERT_EQ(Read({dir / "loaded.xaf"}, true, false), JobEnd::Completed);
  const std::string loaded = sorvex::test::FileChecksum(working);
  fs::remove(dir / "toro_2.xaf");
  for (const bool joinParts : {false, true}) {
    EXPECT_EQ(Read({dir / "toro_1.xaf", dir / "ander_1.xaf"}, joinParts, true), JobEnd::Failed) << joinParts;
    EXPECT_EQ(sorvex::test::FileChecksum(working), loaded);
    EXPECT_NE(Report().find("Het deel toro_2.xaf ontbreekt: naast toro_1.xaf staan delen met een hoger nummer, "
                            "maar dit deel is er niet." + kNothingRead),
              std::string::npos)
        << Report();
  }
}

}  // namespace

namespace {

// The lines a file holds, counted in its text.
std::size_t TrLinesInText(const std::string& text) {
  std::size_t n = 0;
  for (auto at = text.find("<trLine>"); at != std::string::npos; at = text.find("<trLine>", at + 1)) ++n;
  return n;
}

// This year's export in three parts beside last year's file of the same
// stem: a chosen part brings exactly its three, in either mode; last
// year's file is its own administration, read only when chosen. Joining
// it to the parts is refused naming it, with advice that reads. A numbered
// file of another year in the same numbering is named where it is left out.
TEST_F(SplitParts, ASplitSetBesideAYearFileOfTheSameStemReadsExactlyItsSet) {
  const fs::path sample = sorvex::test::TestData("xaf32/rxaf_ExactOnline.xaf");
  SORVEX_NEED_TEST_DATA(sample);
  const std::string whole = sorvex::test::ReadFile(sample);
  const auto parts = ThreeParts(whole);
  const std::string lastYear = Named("1", "Toro Rosso BV", "2015", "7.77");
  const std::map<std::string, std::size_t> linesOf{
      {"2016", TrLinesInText(parts[0]) + TrLinesInText(parts[1]) + TrLinesInText(parts[2])},
      {"2015", TrLinesInText(lastYear)}};
  ASSERT_EQ(linesOf.at("2016"), 167u);
  ASSERT_EQ(linesOf.at("2015"), 2u);
  const std::string yearLines = "SELECT * FROM Transactieregels WHERE fiscalYear = '2016' ORDER BY rowid";
  WriteFile(dir / "heel.xaf", whole);
  ASSERT_EQ(Read({dir / "heel.xaf"}, true, false), JobEnd::Completed) << Report();
  const Rows expected2016 = Query(yearLines);
  fs::remove(dir / "heel.xaf");

  struct YearBesideCase {
    std::vector<std::string> present;
    bool joinParts;
    std::vector<std::string> chosen;
    std::vector<std::string> years;  // loaded; none: refused
    std::string said;
  };
  const std::vector<std::string> three{"appel_1.xaf", "appel_2.xaf", "appel_3.xaf"};
  const std::vector<std::string> besideYear{"appel_1.xaf", "appel_2.xaf", "appel_3.xaf", "appel_2015.xaf"};
  const std::vector<std::string> besideFourth{"appel_1.xaf", "appel_2.xaf", "appel_3.xaf", "appel_4.xaf"};
  const std::vector<std::string> besideTwoWithOneNumber{"appel_1.xaf", "appel_2.xaf", "appel_3.xaf", "appel_02.xaf"};
  const std::string twoWithOneNumber =
      "De delen appel_02.xaf en appel_2.xaf hebben hetzelfde nummer (2): het is niet duidelijk welk van beide het deel "
      "is. Houd van elk deel één bestand in de map." + kNothingRead;
  const std::string notAPart =
      "Het bestand appel_2015.xaf is geen deel van dezelfde administratie als het eerste deel appel_1.xaf: boekjaar "
      "2015 tegenover 2016. Alleen delen van één administratie worden samengevoegd; lees aparte administraties in "
      "met \"Meerdere entiteiten / jaren inlezen\"." + kNothingRead;
  const std::vector<YearBesideCase> cases = {
      {besideYear, false, {"appel_2.xaf"}, {"2016"}, ""},
      {besideYear, false, {"appel_2.xaf", "appel_2015.xaf"}, {"2015", "2016"}, ""},
      {besideYear, false, {"appel_2015.xaf", "appel_1.xaf", "appel_2.xaf", "appel_3.xaf"}, {"2015", "2016"}, ""},
      {besideYear, false, {"appel_2015.xaf"}, {"2015"}, ""},
      {besideYear, true, {"appel_2.xaf"}, {"2016"}, ""},
      {besideYear, true, {"appel_3.xaf", "appel_1.xaf"}, {"2016"}, ""},
      {besideYear, true, {"appel_2015.xaf"}, {"2015"},
       "Het bestand appel_2015.xaf is als een volledige administratie ingelezen: er is geen ander deel van gekozen "
       "of naast gevonden"},
      {besideYear, true, {"appel_2.xaf", "appel_2015.xaf"}, {}, notAPart},
      {besideYear, true, {"appel_2015.xaf", "appel_1.xaf", "appel_2.xaf", "appel_3.xaf"}, {}, notAPart},
      // Last year's file numbered on: left out where a part is chosen, and said.
      {besideFourth, false, {"appel_2.xaf"}, {"2016"},
       "De delen appel_1.xaf, appel_2.xaf en appel_3.xaf zijn samen als één administratie ingelezen; appel_4.xaf "
       "in dezelfde nummering is van een andere administratie (boekjaar 2015 tegenover 2016) en is niet ingelezen."},
      {besideFourth, false, {"appel_4.xaf"}, {"2015"},
       "Het bestand appel_4.xaf is als eigen administratie ingelezen; appel_1.xaf, appel_2.xaf en appel_3.xaf in "
       "dezelfde nummering zijn van een andere administratie (boekjaar 2016 tegenover 2015) en zijn niet ingelezen."},
      {besideFourth, false, {"appel_4.xaf", "appel_3.xaf"}, {"2015", "2016"}, ""},
      // Two files with one number: which is the part is not clear.
      {besideTwoWithOneNumber, false, {"appel_2.xaf"}, {}, twoWithOneNumber},
      {besideTwoWithOneNumber, false, {"appel_1.xaf"}, {}, twoWithOneNumber},
      {besideFourth, true, {"appel_2.xaf"}, {},
       "Het bestand appel_4.xaf is geen deel van dezelfde administratie als het eerste deel appel_1.xaf: boekjaar "
       "2015 tegenover 2016. Alleen delen van één administratie worden samengevoegd; lees aparte administraties in "
       "met \"Meerdere entiteiten / jaren inlezen\"."},
  };
  for (const auto& c : cases) {
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("appel_", 0) == 0) fs::remove(e.path());
    WriteParts(three, parts);
    WriteFile(dir / c.present.back(), lastYear);
    ASSERT_EQ(Read({dir / "loaded.xaf"}, true, false), JobEnd::Completed);
    const std::string loaded = sorvex::test::FileChecksum(working);
    std::vector<fs::path> files;
    std::string what = c.joinParts ? "samenvoegen:" : "meerdere:";
    for (const auto& name : c.chosen) {
      files.push_back(dir / name);
      what += " " + name;
    }
    const JobEnd end = Read(files, c.joinParts, true);
    const std::string report = Report();
    EXPECT_EQ(report.find("ontbreekt"), std::string::npos) << what << "\n" << report;
    if (!c.said.empty()) EXPECT_NE(report.find(c.said), std::string::npos) << what << "\n" << report;
    if (c.years.empty()) {
      EXPECT_EQ(end, JobEnd::Failed) << what;
      EXPECT_EQ(sorvex::test::FileChecksum(working), loaded) << what;
      continue;
    }
    ASSERT_NE(end, JobEnd::Failed) << what << "\n" << report;
    Rows years, counts;
    std::size_t files_read = 0;
    for (const auto& year : c.years) {
      years.push_back({year});
      counts.push_back({year, std::to_string(linesOf.at(year))});
      files_read += year == "2016" ? 3 : 1;
    }
    EXPECT_EQ(Query("SELECT fiscalYear FROM Administraties ORDER BY fiscalYear"), years) << what;
    EXPECT_EQ(Query("SELECT fiscalYear, count(*) FROM Transactieregels GROUP BY 1 ORDER BY 1"), counts) << what;
    if (linesOf.count("2016") && std::find(c.years.begin(), c.years.end(), "2016") != c.years.end())
      EXPECT_EQ(Query(yearLines), expected2016) << what;
    EXPECT_EQ(Query("SELECT info FROM Generiek WHERE veld = 'filecount'"), (Rows{{std::to_string(files_read)}}))
        << what;
  }
}

// Parts whose headers write the company otherwise (the name's dots and
// blanks, the identifier's zeros and country prefix) under one identifier
// and year are one set in either mode, every line of both read, with a note
// where the name is spelled otherwise.
TEST_F(SplitParts, PartsSpellingTheCompanyOtherwiseAreOneSet) {
  struct SpellingCase {
    std::string identA, nameA, identB, nameB;
    bool noted;
  };
  const std::vector<SpellingCase> cases = {
      {"123", "Berg B.V.", "123", "Berg BV", true},
      {"0123", "Berg BV", "NL123", "Berg BV", false},
      {"123", "Berg  bv", "123", "BERG BV", false},
  };
  for (const auto& c : cases) {
    const std::string first = Named(c.identA, c.nameA, "2024", "11.11"), second = Named(c.identB, c.nameB, "2024", "22.22");
    WriteFile(dir / "berg_1.xaf", first);
    WriteFile(dir / "berg_2.xaf", second);
    for (const bool joinParts : {false, true}) {
      const std::string what = c.nameA + "/" + c.nameB + " " + c.identA + "/" + c.identB + (joinParts ? " samen" : " apart");
      ASSERT_EQ(Read({dir / "berg_2.xaf"}, joinParts, true), JobEnd::Completed) << what << "\n" << Report();
      EXPECT_EQ(Query("SELECT count(*) FROM Administraties"), (Rows{{"1"}})) << what;
      EXPECT_EQ(Query("SELECT count(*) FROM Transactieregels"),
                (Rows{{std::to_string(TrLinesInText(first) + TrLinesInText(second))}}))
          << what;
      // Each part's own bookings, both sides.
      EXPECT_EQ(Query("SELECT amnt, count(*) FROM Transactieregels WHERE amnt IN (11.11, 22.22) GROUP BY 1 ORDER BY 1"),
                (Rows{{"11.11", "2"}, {"22.22", "2"}}))
          << what;
      const std::string note = "De delen berg_1.xaf en berg_2.xaf schrijven de bedrijfsnaam verschillend (\"" +
                               c.nameA + "\", \"" + c.nameB +
                               "\"), met hetzelfde bedrijfsnummer en hetzelfde boekjaar. Ze zijn als delen van één "
                               "administratie ingelezen.";
      EXPECT_EQ(Report().find(note) != std::string::npos, c.noted) << what << "\n" << Report();
    }
  }
  fs::remove(dir / "berg_1.xaf");
  fs::remove(dir / "berg_2.xaf");
}

// Where the other mode would fail on the same files too, a refusal does not
// send the user there; the advice it does give, followed, reads.
TEST_F(MultiFileRead, ARefusalAdvisesOnlyAReadThatWorks) {
  WriteFile(dir / "x.xaf", Named("K1", "Alfa BV", "2024", "12.50"));
  WriteFile(dir / "y.xaf", Named("K1", "Alfa BV", "2024", "30.00"));
  WriteFile(dir / "z.xaf", Named("K2", "Beta BV", "2024", "40.00"));
  struct AdviceCase {
    std::vector<std::string> chosen;
    bool joinParts;
    std::string advice;                 // in the refusal
    std::vector<std::string> followed;  // the read it advises
    bool followedJoins;
  };
  const std::vector<AdviceCase> cases = {
      {{"x.xaf", "y.xaf", "z.xaf"}, true,
       "Alleen delen van één administratie worden samengevoegd. Kies alleen de delen van één administratie, of lees "
       "elke administratie apart in.",
       {"x.xaf", "y.xaf"}, true},
      {{"x.xaf", "z.xaf"}, true,
       "Alleen delen van één administratie worden samengevoegd; lees aparte administraties in met \"Meerdere "
       "entiteiten / jaren inlezen\".",
       {"x.xaf", "z.xaf"}, false},
      {{"x.xaf", "y.xaf", "z.xaf"}, false,
       "Zijn het delen van één administratie, lees dan alleen deze bestanden samen in met \"Opgedeelde auditfiles "
       "samenvoegen\"; anders elk bestand apart.",
       {"x.xaf", "y.xaf"}, true},
  };
  for (const auto& c : cases) {
    std::vector<fs::path> files, followed;
    for (const auto& name : c.chosen) files.push_back(dir / name);
    for (const auto& name : c.followed) followed.push_back(dir / name);
    EXPECT_EQ(Read(files, c.joinParts, true), JobEnd::Failed) << c.advice;
    EXPECT_NE(Report().find(c.advice), std::string::npos) << Report();
    EXPECT_EQ(Report().find(c.joinParts ? "Meerdere entiteiten" : "Kies alleen") != std::string::npos,
              !c.followedJoins && c.joinParts)
        << Report();
    EXPECT_EQ(Read(followed, c.followedJoins, true), JobEnd::Completed) << c.advice << "\n" << Report();
  }
}

}  // namespace
