// The main filter of a process of its own: a company named by its name is
// that name's administration only, also where another name shares its code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/main_filter_selection.h"
#include "jobs/job_worker.h"
#include "support/program_run.h"
#include "support/small_audit_file.h"
#include "support/text_swaps.h"
#include "support/temp_dir.h"
#include "support/window_read.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;
using sorvex::test::ReadFile;
using sorvex::test::ShellQuote;
using sorvex::test::Swap;

// Gives each company the identifier 3030, so that only name, year and amount differ. The amounts
// resemble the years, but the dot keeps a search for 20.20 from matching 2020.
std::string File(const std::string& name, const std::string& year, const std::string& amount) {
  std::string text = sorvex::test::SmallXaf32(name);
  Swap(text, "<companyIdent>K1</companyIdent>", "<companyIdent>3030</companyIdent>");
  Swap(text, "2024", year);
  Swap(text, "12.50", amount);
  return text;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character after the last hit, not after its end, so overlapping hits
  // count too: "aa" occurs twice in "aaa".
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class MainFilterProbe : public sorvex::test::DataFolderReadTest {
 protected:
  JobEnd Read(std::vector<fs::path> files) {
    return sorvex::test::ReadAsTheWindow(std::move(files), working, false, true);
  }
  // Runs the export as a separate process on the database that Read filled, so Read must have
  // completed first. Names and paths are quoted because they pass through a shell, and "Jansen
  // B.V." holds a space. Error output goes to err.txt, which each run overwrites, so a failed
  // assertion shows the text of its own run.
  int Probe(const std::string& entity, const fs::path& target) {
    return sorvex::test::RunProbe(dir.path(),
                                  "--db " + ShellQuote(working) + " --entity " + ShellQuote(entity) + " write XAF32 " +
                                      ShellQuote(target),
                                  ">/dev/null 2>" + ShellQuote(dir / "err.txt"));
  }
};

TEST_F(MainFilterProbe, ANameSelectsItsOwnAdministrationUnderASharedCode) {
  const fs::path a = dir / "a.xaf", b = dir / "b.xaf";
  std::ofstream(a) << File("Jansen B.V.", "2016", "16.16");
  std::ofstream(b) << File("Jansen BV", "2020", "20.20");
  ASSERT_EQ(Read({a, b}), JobEnd::Completed) << ErrorModule::ReportText();
  const struct {
    const char* entity;
    int mine, other;
    const char* amount;
    const char* otherAmount;
  } cases[] = {{"Jansen B.V.", 4, 0, "16.16", "20.20"}, {"Jansen BV", 4, 0, "20.20", "16.16"}};
  for (const auto& c : cases) {
    // The file is named after the amount, so the second case cannot pass on the output of the
    // first.
    const fs::path out = dir / (std::string(c.amount) + ".xaf");
    ASSERT_EQ(Probe(c.entity, out), 0) << c.entity << ReadFile(dir / "err.txt");
    const std::string text = ReadFile(out);
    // The transaction, its two lines and the journal's totals.
    EXPECT_GE(Count(text, c.amount), 3) << c.entity;
    // Both companies carry 3030, so a selection by code alone would bring the other amount along
    // and fail here.
    EXPECT_EQ(Count(text, c.otherAmount), 0) << c.entity;
    EXPECT_EQ(Count(text, "<companyName>"), 1) << c.entity;
  }
}

// Two companies with one identifier in one year are read under two codes,
// so a name still selects its own lines.
TEST_F(MainFilterProbe, TwoNamesInOneYearUnderOneIdentifierStayApart) {
  const fs::path a = dir / "a.xaf", b = dir / "b.xaf";
  std::ofstream(a) << File("Jansen B.V.", "2016", "16.16");
  std::ofstream(b) << File("Pieters", "2016", "40.40");
  ASSERT_EQ(Read({a, b}), JobEnd::Completed) << ErrorModule::ReportText();
  const fs::path out = dir / "uit.xaf";
  ASSERT_EQ(Probe("Pieters", out), 0) << ReadFile(dir / "err.txt");
  const std::string text = ReadFile(out);
  // Code 3030 and year 2016, as both files give them, would select both companies. Finding 40.40
  // without 16.16 shows that the name decided.
  EXPECT_GE(Count(text, "40.40"), 3);
  EXPECT_EQ(Count(text, "16.16"), 0);
}

}  // namespace
