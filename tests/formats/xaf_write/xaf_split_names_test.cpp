// A write split per administration checks every file name it will make
// before it writes the first: a name the "_2" pushes past what the file
// system takes refuses the whole run, with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/job_control.h"
#include "formats/clair/clair_writer.h"
#include "formats/xaf_write/xaf_write_fixture.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

const std::string kSplitBody = "<generalLedger>" + kKasAndOmzet + "</generalLedger>" + kJanuary2023 +
                          OneMemorialJournal(TenEuroTransaction("1", "2023-01-05"));

class SplitNames : public XafWriteTest {
 protected:
  // Two administrations, "A B" and "A/B" of one year, whose file names
  // reduce to one: the second file gets "_2".
  void loadTwo() {
    newDatabase();
    ASSERT_EQ(import(Xaf32(kSplitBody, "A B", "2023")).outcome, xmlimport::XmlImportOutcome::Finished);
    addSecondAdministration("companyIdent = 'A/B'");
    ASSERT_EQ(count("Algemeen"), 2);
  }
  std::vector<std::string> written() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path() != database() && e.path().filename().string().rfind(database().filename().string(), 0) != 0)
        names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(SplitNames, ANameTheNumberMakesTooLongRefusesTheRunBeforeAnythingIsWritten) {
  // "<stem>_A_B_2023.xml" is 255 bytes, as much as the file system takes;
  // "<stem>_A_B_2023_2.xml" is 257.
  const std::string stem(255 - std::string("_A_B_2023.xml").size(), 's');
  struct Case {
    const char* writer;
    const char* extension;
  };
  for (const Case& c : {Case{"20", ".xml"}, Case{"31", ".xml"}, Case{"32", ".xml"}, Case{"40", ".xml"},
                        Case{"ADF", ".adf"}}) {
    SCOPED_TRACE(c.writer);
    loadTwo();
    const std::vector<std::string> before = written();
    const fs::path out = dir_ / (stem + c.extension);
    ErrorModule::ResetERROR();
    job::BeginJob();
    const std::string w = c.writer;
    bool ok = true;
    if (w == "20") ok = xaf2::WriteXAF2(database(), out);
    if (w == "31" || w == "32") ok = xaf3::WriteXAF3(database(), out, w);
    if (w == "40") ok = xaf4::WriteXAF4(database(), out, w);
    if (w == "ADF") ok = clair::WriteFlatFile(database(), out);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ErrorModule::bIsError.load());
    const std::string report = ErrorModule::ReportText();
    EXPECT_NE(report.find("De naam van het uitvoerbestand is te lang: 257 bytes, het bestandssysteem staat er "
                          "ten hoogste 255 toe"),
              std::string::npos)
        << report;
    // Neither administration's file, nor a temporary one.
    EXPECT_EQ(written(), before);
    for (const auto& name : written())
      if (std::find(before.begin(), before.end(), name) == before.end()) fs::remove(dir_ / name);
  }
}

}  // namespace
}  // namespace sorvex::test
