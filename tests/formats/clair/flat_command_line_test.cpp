// The command line converts to and from the flat formats, as a user runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "core/db.h"
#include "core/number_text.h"
#include "formats/fec/fec_flat_writer.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// Single quotes keep spaces in a path from splitting the shell command; the path itself may not
// hold a single quote.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// The result has at least one part, and a text that ends in the separator gives an empty last one.
// The separator may not be empty: the search would then stay at the same place for ever.
std::vector<std::string> Split(const std::string& text, const std::string& sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const auto at = text.find(sep, from);
    out.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + sep.size();
  }
}

double Amount(std::string s) {
  std::replace(s.begin(), s.end(), ',', '.');
  return ReadNumber(s);
}

class FlatCommandLine : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { fs::create_directories(dir / "xdg" / "Sorvex"); }
  // The program runs inside the test's own folder, with HOME and the XDG folders pointed there, so
  // the user's settings and data stay out of it. The display variables are unset, so the
  // conversion must work without a screen. The result is the exit status, or -1 when the program
  // did not end normally, such as by a signal.
  int Run(const std::string& args) {
    const std::string cmd = "cd " + Quote(dir.path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM" +
                            " HOME=" + Quote(dir.path()) + " XDG_DATA_HOME=" + Quote(dir / "xdg") +
                            " XDG_CONFIG_HOME=" + Quote(dir / "config") + " " + Quote(SORVEX_PROGRAM) + " " + args +
                            " >" + Quote(dir / "out.txt") + " 2>" + Quote(dir / "err.txt");
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Err() { return ReadFile(dir / "err.txt"); }
  fs::path Sample() {
    const auto in = TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
    return in;
  }
};

TEST_F(FlatCommandLine, Xaf32ToAdfAndBack) {
  const auto in = Sample();
  // Exit status 3 means that the file was written but values were changed on the way; a run
  // without such warnings gives 0, as the conversion back does below.
  SORVEX_NEED_TEST_DATA(in);
  // Written with warnings: the values the field widths cut are named.
  ASSERT_EQ(Run(Quote(in) + " -e ADF10 -o out.adf"), 3) << Err();
  EXPECT_NE(Err().find("vatID langer dan 5 tekens: ingekort tot de veldbreedte: 6 waarden"), std::string::npos)
      << Err();
  const std::string bytes = ReadFile(dir / "out.adf");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.rfind("CLAIR1.00.00", 0), 0u);
  auto lines = Split(bytes, "\r\n");
  // An empty last part shows that the file ends with CR LF. It is taken off before the lines are
  // counted.
  ASSERT_EQ(lines.back(), "");
  lines.pop_back();
  ASSERT_EQ(lines.size(), 124u);  // header, 121 lines and 2 opening-balance lines
  // The totals are added up again from the debit column at 285 and the credit column at 301, so
  // the header's totals are checked against the lines themselves.
  double debit = 0, credit = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // The length is asserted first because substr throws when its start lies past the end of the
    // line.
    ASSERT_GE(lines[i].size(), 510u) << i;
    debit += Amount(lines[i].substr(285, 16));
    credit += Amount(lines[i].substr(301, 16));
  }
  EXPECT_EQ(lines[0].substr(222, 10), "123       ");
  EXPECT_NEAR(debit, credit, 0.001);
  EXPECT_NEAR(debit, Amount(lines[0].substr(242, 16)), 0.001);
  EXPECT_NEAR(credit, Amount(lines[0].substr(258, 16)), 0.001);

  // The flat file reads back with every line.
  ASSERT_EQ(Run("out.adf -e DBASE -o back.sqlite"), 0) << Err();
  // The database is opened for reading alone, so the check cannot alter what the program wrote.
  db::Connection c(dir / "back.sqlite", db::OpenMode::ReadOnly);
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels"), 123);
  EXPECT_NEAR(c.queryDouble("SELECT total(amnt) FROM Transactieregels WHERE amntTp = 'D'"), debit, 0.001);
  EXPECT_NEAR(c.queryDouble("SELECT total(amnt) FROM Transactieregels WHERE amntTp = 'C'"), credit, 0.001);
}

TEST_F(FlatCommandLine, Xaf32ToFec) {
  const auto in = Sample();
  SORVEX_NEED_TEST_DATA(in);
  // The sample's two opening-balance lines have no document reference,
  // which the format requires: named, the run ends with warnings.
  ASSERT_EQ(Run(Quote(in) + " -e 96 -o out.txt.fec"), 3) << Err();
  EXPECT_NE(Err().find("Foutcode / naam        : 5  --->  PieceRef (docRef) is leeg of alleen spaties, terwijl het "
                       "FEC-formaat een waarde eist: zo geschreven: 2 regels"),
            std::string::npos)
      << Err();
  // The second search starts one place past the first hit: the FEC warning about the empty
  // PieceRef must be the only one, so no other required field is blank.
  EXPECT_EQ(Err().find("FEC-formaat", Err().find("FEC-formaat") + 1), std::string::npos) << Err();
  auto lines = Split(ReadFile(dir / "out.txt.fec"), "\r\n");
  ASSERT_EQ(lines.back(), "");
  lines.pop_back();
  ASSERT_EQ(lines.size(), 124u);
  EXPECT_EQ(lines[0], fec::kHeaderLine);
  EXPECT_EQ(Split(lines[0], "|").size(), 18u);
  std::map<std::string, double> sides;
  // Field 11 is the amount and field 12 its side. The amounts are added per side as found, so an
  // unexpected side would get an entry of its own.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto f = Split(lines[i], "|");
    ASSERT_EQ(f.size(), 18u) << lines[i];
    EXPECT_EQ(f[3].size(), 8u) << lines[i];
    sides[f[12]] += Amount(f[11]);
  }
  // The number of sides is checked before they are looked up, as the [] of a map adds a missing
  // key and would hide that it was not there.
  EXPECT_EQ(sides.size(), 2u);
  EXPECT_GT(sides["D"], 0);
  EXPECT_NEAR(sides["D"], sides["C"], 0.001);
}

}  // namespace
}  // namespace sorvex::test
