// The probe prints the filter and pivot results the engine computes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/filter_fixture.h"
#include "support/temp_dir.h"

namespace sorvex::test {
namespace {

class FilterProbe : public ::testing::Test {
 protected:
  int Run(const std::string& args) {
    const std::string cmd = std::string("'") + SORVEX_PROBE + "' --db '" + fx.data().string() + "' " + args + " >'" +
                            (fx.folder() / "out.txt").string() + "' 2>'" + (fx.folder() / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    out = ReadFile(fx.folder() / "out.txt");
    err = ReadFile(fx.folder() / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  FilterFixture fx;
  std::string out, err;
};

TEST_F(FilterProbe, FilterWithRowTags) {
  ASSERT_EQ(Run("--rowtags filter Mutaties field=accID field=amnt saldo=1 'where=accID|gelijk aan|1100|9999'"), 0)
      << err;
  EXPECT_EQ(out, "accID:4\tSaldo:2\n3\t1100\t250.5\n4\t1100\t-10.0\n5\t9999\t7.0\n#extra\t\n");
}

TEST_F(FilterProbe, Pivot) {
  ASSERT_EQ(Run("pivot Mutaties row=jrnID col=companyIdent value=amnt op=Som saldo=1"), 0) << err;
  EXPECT_EQ(out, "jrnID:1\tA:2\tB:2\n70\t60.0\t3.0\n80\t247.5\t0\n#extra\t\n");
}

TEST_F(FilterProbe, ResultListCommandsOnTheResult) {
  const struct {
    const char* reshape;
    const char* out;
  } cases[] = {
      {"draaitabel:0", "accID:1\tamnt:2\n1000\t143\n1100\t260.5\n9999\t7\n#extra\t\n"},
      {"top:1:1:1:1", "accID:4\tamnt:2\n1000\t3.0\n1100\t250.5\n#extra\t\n"},
      {"bereik:1:n:5:200", "accID:4\tamnt:2\n1100\t250.5\n1000\t3.0\n#extra\t\n"},
      {"strepen:1", "accID:4\tamnt:2\tMatch:7\n1000\t100.0\tfalse\n1000\t40.0\tfalse\n1100\t250.5\tfalse\n"
                    "1100\t10.0\tfalse\n9999\t7.0\tfalse\n1000\t3.0\tfalse\n#extra\t\n"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(std::string("--reshape ") + c.reshape + " filter Mutaties field=accID field=amnt"), 0) << err;
    EXPECT_EQ(out, c.out) << c.reshape;
  }
  EXPECT_NE(Run("--reshape onbekend:1 filter Mutaties field=accID"), 0);
  EXPECT_NE(err.find("onbekende bewerking"), std::string::npos);
}

TEST_F(FilterProbe, RefusedFieldIsAFailureWithItsReason) {
  EXPECT_EQ(Run("filter Mutaties field=accID 'where=bogus|gelijk aan|1'"), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "sorvex-probe: Het veld \"bogus\" bestaat niet in tabel \"Transactieregels\".\n");
  EXPECT_EQ(Run("filter Mutaties field=accID where=accID"), 2);
}

}  // namespace
}  // namespace sorvex::test
