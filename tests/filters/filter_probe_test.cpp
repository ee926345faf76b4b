// The probe prints the filter and pivot results the engine computes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_indexes.h"
#include "core/db.h"
#include "support/filter_fixture.h"
#include "support/temp_dir.h"

namespace sorvex::test {
namespace {

// Each test starts the probe as a process of its own on the fixture's database and judges its exit
// code, output and error text.
class FilterProbe : public ::testing::Test {
 protected:
  // The paths stand in single quotes, but args reaches the shell as written, so a test has to
  // quote a condition itself: a bare | would start a pipe. Each call overwrites out and err.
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
  // Journal 70 of A is 100 - 40 = 60; journal 80 is 250.5 - 10 + 7 = 247.5, and without lines of B
  // its sum there is 0.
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

TEST_F(FilterProbe, ColumnStepsAndBenfordOnTheResult) {
  {
    db::Connection c(fx.data());
    c.exec("INSERT INTO Relaties (custSupID, companyIdent, fiscalYear, taxRegistrationCountry) VALUES "
           "('R1', 'A', '2024', 'NL'), ('R2', 'A', '2024', '')");
  }
  // Steps run in the order given, and a column number counts from 0 in the table the step before
  // left: after grootboeknaam:0 the columns are accID, AccDesc and amnt, so kolomweg:2 drops the
  // amount.
  const struct {
    const char* args;
    const char* out;
  } cases[] = {
      {"--reshape grootboeknaam:0 --reshape kolomweg:2 filter Mutaties field=accID field=amnt",
       "accID:4\tAccDesc:1\n1000\tKas\n1000\tKas\n1100\tBank\n1100\tBank\n9999\t\n1000\t\n#extra\t\n"},
      {"--rowtags --reshape veld:0:desc filter Mutaties field=accID field=amnt",
       "accID:4\tdesc:1\tamnt:2\n1\t1000\tHuur\t100.0\n2\t1000\tAuto's\t40.0\n3\t1100\t50% korting\t250.5\n"
       "4\t1100\thuur extra\t10.0\n5\t9999\t\t7.0\n6\t1000\tx\t3.0\n#extra\t\n"},
      {"--reshape country:0 filter Mutaties field=custSupID field=amnt",
       "custSupID:4\tCountry:4\tamnt:2\nR1\tNL\t100.0\nR2\t\t40.0\nR1\tNL\t250.5\n\t\t10.0\n\t\t7.0\n"
       "R1\tNL\t3.0\n#extra\t\n"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(c.args), 0) << err;
    EXPECT_EQ(out, c.out) << c.args;
  }
  // Benford over the shown balances 100, -40, 250.5, -10, 7 and 3.
  ASSERT_EQ(Run("--reshape benford filter Mutaties field=accID field=amnt saldo=1"), 0) << err;
  std::vector<std::string> counts;
  // Walks the rows between the head and the #extra line. The variable line holds the newline
  // before a row; the count is the text between that row's first and second tab.
  for (std::size_t line = out.find('\n'); line + 1 < out.size() && out.compare(line + 1, 6, "#extra") != 0;
       line = out.find('\n', line + 1)) {
    const std::size_t tab = out.find('\t', line + 1);
    counts.push_back(out.substr(tab + 1, out.find('\t', tab + 1) - tab - 1));
  }
  EXPECT_EQ(out.rfind("Getal:4\tFreq. IST:5\t", 0), 0u) << out;
  // One count per first digit 1 to 9, whatever the sign: 100 and -10 make the two for 1; 250.5, 3,
  // -40 and 7 give one each.
  EXPECT_EQ(counts, (std::vector<std::string>{"2", "1", "1", "1", "0", "0", "1", "0", "0"})) << out;
  EXPECT_NE(out.find("#extra\tChi-kwadraat"), std::string::npos) << out;
  // A lookup the database cannot answer ends the run with its reason (a
  // ledger without names: a missing table the probe's upgrade would make).
  {
    db::Connection c(fx.data());
    c.exec("DROP TABLE Grootboek");
    c.exec("CREATE TABLE Grootboek (accID TEXT, CUSTOMmap1 TEXT)");
  }
  EXPECT_EQ(Run("--reshape grootboeknaam:0 filter Mutaties field=accID"), 1);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("Databasefout: "), std::string::npos) << err;
  EXPECT_NE(err.find("sorvex-probe: grootboeknaam:0 gaf geen resultaat"), std::string::npos) << err;
}

TEST_F(FilterProbe, RefusedFieldIsAFailureWithItsReason) {
  EXPECT_EQ(Run("filter Mutaties field=accID 'where=bogus|gelijk aan|1'"), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "sorvex-probe: Het veld \"bogus\" bestaat niet in tabel \"Transactieregels\".\n");
  // A condition without an operator ends with 2, a field the engine refuses with 1.
  EXPECT_EQ(Run("filter Mutaties field=accID where=accID"), 2);
}

// Sums of groups whose totals a double cannot hold (seventeen digits): the
// column still comes to the half cent the lines add up to, read from the
// lines (NULL and empty periods are groups of their own) and from the
// stored sums (kept per journal), and the probe prints what the window gets.
TEST_F(FilterProbe, PivotSumsOfGroupsToTheHalfCent) {
  {
    db::Connection c(fx.data());
    c.exec("DELETE FROM Transactieregels");
    // The two large amounts, a debit and a credit, cancel within the group without a period and
    // leave 0.005. At that size neighbouring doubles lie 0.0078125 apart, so a running total in a
    // double would lose the half cent.
    c.exec(
        "INSERT INTO Transactieregels (accID, amnt, amntTp, jrnID, periodNumber, companyIdent, fiscalYear) VALUES "
        "('1000', 39999999995526.99, 'D', '70', NULL, 'A', '2024'), ('1000', 0.005, 'D', '70', NULL, 'A', '2024'), "
        "('1000', 39999999995526.99, 'C', '80', '', 'A', '2024'), ('1000', 0.1, 'C', '80', '2', 'A', '2024')");
  }
  const std::string expected = "accID:1\tLEEG:2\t2:2\n1000\t0.005\t-0.1\n#extra\t\n";
  ASSERT_EQ(Run("pivot Mutaties row=accID col=periodNumber value=amnt op=Som saldo=1"), 0) << err;
  EXPECT_EQ(out, expected);
  {
    db::Connection c(fx.data());
    // With period 1 the large amounts still meet in one cell, now from the stored sums of journals
    // 70 and 80. The sums are built after the update because a change of the lines empties them.
    c.exec("UPDATE Transactieregels SET periodNumber = '1' WHERE periodNumber IS NULL OR periodNumber = ''");
    analysis::CreateAnalysisIndexes(c);
    ASSERT_TRUE(analysis::LineSumsCurrent(c));
  }
  ASSERT_EQ(Run("pivot Mutaties row=accID col=periodNumber value=amnt op=Som saldo=1"), 0) << err;
  EXPECT_EQ(out, "accID:1\t1:2\t2:2\n1000\t0.005\t-0.1\n#extra\t\n");
}

}  // namespace
}  // namespace sorvex::test
