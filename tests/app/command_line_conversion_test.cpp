// The conversion with the built-in readers against a real working database.
#include <gtest/gtest.h>

#include <sstream>

#include "app/command_line.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "company_audit_file.h"
#include "support/file_checksum.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using sorvex::test::TempDir;
using TextRows = std::vector<std::string>;

class RealConversion : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path saved;
  std::ostringstream err;

  void SetUp() override {
    if (!RAVavide::CanRead("30")) GTEST_SKIP() << "this build has no XAF 3 reader";
    saved = DECLenFUNCTIES::fappDATA;
    DECLenFUNCTIES::fappDATA = dir / "data";
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "in");
    // As in a fresh process.
    DeclaratiesADF::iUniekeCompID = 0;
    DeclaratiesADF::iADFfileCurrent = 0;
    DeclaratiesADF::bMultipleOpgedeeld = true;
    DeclaratiesADF::bOPTIONmultiple = false;
  }
  void TearDown() override {
    DECLenFUNCTIES::fappDATA = saved;
    DeclaratiesADF::bUniekeCompanyID = false;
  }

  int Run(const std::string& text) {
    err.str("");
    RAVavide engine;
    return sorvex::app::CommandlineExecute(sorvex::app::ParseCommandLine(text), engine, err);
  }
  TextRows Query(const std::string& sql) {
    sorvex::db::Connection c(dir / "data" / "data.sqlite", sorvex::db::OpenMode::ReadOnly);
    auto st = c.prepare(sql);
    TextRows out;
    while (st.step()) out.push_back(st.getText(0) + "|" + st.getText(1));
    return out;
  }
};

std::string Company(const std::string& ident, const std::string& year) {
  return sorvex::test::CompanyAuditFile(ident, year);
}

TEST_F(RealConversion, EveryFileOfAFolderIsAnAdministrationOfItsOwn) {
  struct Case {
    std::string identA, identB;
    bool unique;
    std::string expectA, expectB;  // company identifiers of a.xaf and b.xaf
  };
  const std::vector<Case> cases = {
      {"", "", false, "SVX001", "SVX002"},
      {"", "", true, "0001", "0002"},
      {"A1", "A1", true, "0001", "0002"},
      {"A1", "B2", false, "A1", "B2"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir / "in");
    fs::create_directories(dir / "in");
    // A database is never written over, also not the copy of the last case.
    fs::remove(dir / "all.sqlite");
    sorvex::test::WriteFile(dir / "in" / "a.xaf", Company(c.identA, "2021"));
    sorvex::test::WriteFile(dir / "in" / "b.xaf", Company(c.identB, "2022"));
    DeclaratiesADF::bUniekeCompanyID = c.unique;
    EXPECT_EQ(Run((dir / "in").string() + " -e DBASE -m " + (dir / "all.sqlite").string()), 0) << err.str();

    // Numbered in the order the folder lists its files.
    TextRows expected;
    for (const auto& item : fs::directory_iterator(dir / "in"))
      expected.push_back(item.path().filename() == "a.xaf" ? c.expectA + "|2021" : c.expectB + "|2022");
    EXPECT_EQ(Query("SELECT companyIdent, fiscalYear FROM Algemeen ORDER BY rowid"), expected) << c.identA;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Query("SELECT DISTINCT companyIdent, fiscalYear FROM Transactieregels ORDER BY 1, 2"), expected)
        << c.identA;
  }
}

// Two files of the folder with the same company and year would add their
// lines together: the conversion stops before the working database changes.
TEST_F(RealConversion, SameCompanyAndYearInTwoFilesOfTheFolderStopsTheConversion) {
  sorvex::test::WriteFile(dir / "in" / "a.xaf", Company("A1", "2021"));
  ASSERT_EQ(Run((dir / "in" / "a.xaf").string() + " -e DBASE -o " + (dir / "one.sqlite").string()), 0) << err.str();
  const std::string loaded = sorvex::test::FileChecksum(dir / "data" / "data.sqlite");
  sorvex::test::WriteFile(dir / "in" / "b.xaf", Company("A1", "2021"));
  EXPECT_EQ(Run((dir / "in").string() + " -e DBASE -m " + (dir / "all.sqlite").string()), 1);
  const std::string e = err.str();
  EXPECT_NE(e.find("De administratie van A1 "), std::string::npos) << e;
  EXPECT_NE(e.find(" over boekjaar 2021 komt in twee bestanden voor: "), std::string::npos) << e;
  EXPECT_NE(e.find("a.xaf"), std::string::npos) << e;
  EXPECT_NE(e.find("b.xaf"), std::string::npos) << e;
  EXPECT_EQ(sorvex::test::FileChecksum(dir / "data" / "data.sqlite"), loaded);
  EXPECT_FALSE(fs::exists(dir / "all.sqlite"));
}

TEST_F(RealConversion, GeneratedCompanyIdentifierStartsAtOneInTheFileForm) {
  sorvex::test::WriteFile(dir / "in" / "a.xaf", Company("A1", "2021"));
  DeclaratiesADF::bUniekeCompanyID = true;
  EXPECT_EQ(Run((dir / "in" / "a.xaf").string() + " -e DBASE -o " + (dir / "a.sqlite").string()), 0) << err.str();
  EXPECT_EQ(Query("SELECT companyIdent, fiscalYear FROM Algemeen"), TextRows{"0001|2021"});
  EXPECT_EQ(Query("SELECT DISTINCT companyIdent, fiscalYear FROM Transactieregels"), TextRows{"0001|2021"});
}

// Nothing in a conversion reads the analyses' indexes or line sums: neither
// is built, in the working database or in its copy.
TEST_F(RealConversion, BuildsNoIndexOrSumsOfTheAnalyses) {
  sorvex::test::WriteFile(dir / "in" / "a.xaf", Company("A1", "2021"));
  ASSERT_EQ(Run((dir / "in" / "a.xaf").string() + " -e DBASE -o " + (dir / "a.sqlite").string()), 0) << err.str();
  for (const fs::path& file : {dir / "data" / "data.sqlite", dir / "a.sqlite"}) {
    sorvex::db::Connection c(file, sorvex::db::OpenMode::ReadOnly);
    EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM Transactieregels") > 0, true) << file;
    EXPECT_EQ(c.queryText("SELECT COALESCE(group_concat(name), '') FROM sqlite_master WHERE name LIKE 'ix\\_analysis%' "
                          "ESCAPE '\\' OR name LIKE 'svx\\_line\\_sums%' ESCAPE '\\'"),
              "")
        << file;
  }
}

}  // namespace
