// The public XAF 3.1 and 3.2 sample files import whole: every trLine is a
// line, and the debit and credit totals are the file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "formats/xml/import_fixture.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

struct Sample {
  const char* file;
  int trLines;
  int obLines;
  const char* debit;   // total of the trLines, as the file gives it
  const char* credit;
  const char* warning;  // the one consistency warning the file earns, or nullptr
  const char* readNote = nullptr;  // a row the reading names, or nullptr
  int readBlocks = 1;               // the report blocks of the reading
};

class Xaf3SampleFilesTest : public XmlImportTest {};

TEST_F(Xaf3SampleFilesTest, ImportWithoutErrorAndBalance) {
  const Sample samples[] = {
      // Its relation type "D" is none of the schema's (B C O S).
      // Its obLines have no side: they take that of their sign, named in a
      // block of their own.
      {"xaf31/rxaf_osFinancials.xaf", 10, 2, "3630.00", "3630.00", nullptr,
       "  custSupTp: 1 keer, voor het eerst Bestand rxaf_osFinancials.xaf, regel 22: \"D\"", 2},
      {"xaf32/rxaf_ExactOnline.xaf", 167, 0, "999954.06", "999954.06", nullptr},
      {"xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml", 121, 2, "91275.49", "91275.49", nullptr},
      // Its line names the relation "String", which the file does not hold.
      {"xaf32/XmlAuditfileFinancieel3.2_test.xml", 1, 1, "0.00", "3.14",
       "Sommige relaties die voorkomen in de transactieregels komen niet voor in de relatietabel."},
  };
  for (const auto& s : samples) {
    SetUp();
    newDatabase();
    const auto file = TestData(s.file);
    SORVEX_NEED_TEST_DATA(file);
    const std::string text = ReadFile(file);
    // The element counts straight from the file, as a check on the table.
    const auto occurrences = [&](const std::string& tag) {
      const std::regex re("<" + tag + "[ >]");
      return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
    };
    ASSERT_EQ(occurrences("trLine"), s.trLines) << s.file;
    ASSERT_EQ(occurrences("obLine"), s.obLines) << s.file;

    const auto r = importFiles({file});
    EXPECT_EQ(r.outcome, xmlimport::XmlImportOutcome::Finished) << s.file;
    if (s.readNote) {
      const auto report = reportRows();
      EXPECT_NE(std::find(report.begin(), report.end(), s.readNote), report.end()) << ErrorModule::ReportText();
      EXPECT_EQ(std::count(report.begin(), report.end(), std::string(ErrorModule::kDashes)), s.readBlocks)
          << ErrorModule::ReportText();
    } else if (s.warning) {
      const auto report = reportRows();
      EXPECT_EQ(std::count(report.begin(), report.end(), std::string(ErrorModule::kDashes)), 0) << s.file;
      EXPECT_EQ(report.size(), 7u) << ErrorModule::ReportText();
      EXPECT_NE(std::find(report.begin(), report.end(), s.warning), report.end()) << s.file;
    } else {
      EXPECT_FALSE(ErrorModule::bIsError.load()) << s.file << "\n" << ErrorModule::ReportText();
    }
    EXPECT_EQ(one("SELECT count(*) FROM Transactieregels WHERE jrnID <> '*BB*'"), std::to_string(s.trLines))
        << s.file;
    EXPECT_EQ(one("SELECT count(*) FROM Transactieregels WHERE jrnID = '*BB*'"), std::to_string(s.obLines))
        << s.file;
    EXPECT_EQ(one("SELECT printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'D')), "
                  "printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'C')) "
                  "FROM Transactieregels WHERE jrnID <> '*BB*'"),
              std::string(s.debit) + "|" + s.credit)
        << s.file;
    EXPECT_EQ(count("Algemeen"), 1) << s.file;
  }
}

}  // namespace
}  // namespace sorvex::test
