/*
 * Checks how one output path becomes a separate path for each chosen administration, and how a
 * list of paths is reduced to the files present on disk. The first test runs a table of name
 * clashes; the second needs real files in a temporary directory.
 */
#include "formats/xaf_write/xaf_administrations.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace sorvex::xafwrite {
namespace {

namespace fs = std::filesystem;

// Names that the reduction to safe characters, letter case or the cut to 40
// characters would make one: each administration still gets a file of its own.
TEST(AdministrationOutputs, NamesThatWouldMeetGetANumber) {
  const std::string long40(40, 'L');
  struct Case {
    const char* what;
    std::vector<Administration> chosen;
    std::vector<std::string> names;
  };
  // Expected names follow the order of the chosen administrations. In the last case "1/2" already
  // yields out_a_b_1_2.xml, so the third entry, which also reduces to a_b_1, must skip 2 and take
  // 3.
  const Case cases[] = {
      {"distinct", {{"C1", "2023", ""}, {"C2", "2018", ""}}, {"out_C1_2023.xml", "out_C2_2018.xml"}},
      {"slash and space", {{"A B", "2024", ""}, {"A/B", "2024", ""}}, {"out_A_B_2024.xml", "out_A_B_2024_2.xml"}},
      {"letter case", {{"AB", "2024", ""}, {"ab", "2024", ""}}, {"out_AB_2024.xml", "out_ab_2024_2.xml"}},
      {"cut to 40", {{long40 + "x", "1", ""}, {long40 + "y", "1", ""}},
       {"out_" + long40 + "_1.xml", "out_" + long40 + "_1_2.xml"}},
      {"a number already taken", {{"a b", "1", ""}, {"a b", "1/2", ""}, {"a/b", "1", ""}},
       {"out_a_b_1.xml", "out_a_b_1_2.xml", "out_a_b_1_3.xml"}},
  };
  for (const Case& c : cases) {
    const auto files = AdministrationOutputs(fs::path("/uit") / "out.xml", c.chosen);
    std::vector<std::string> names;
    for (const auto& f : files) {
      EXPECT_EQ(f.parent_path(), fs::path("/uit")) << c.what;
      names.push_back(f.filename().string());
    }
    // Comparing whole vectors also catches a missing, extra or reordered file.
    EXPECT_EQ(names, c.names) << c.what;
  }
}

TEST(AdministrationOutputs, TheReportListsFilesThatAreThereOnce) {
  test::TempDir dir;
  test::WriteFile(dir / "a.xml", "a");
  test::WriteFile(dir / "b.xml", "b");
  // a.xml is passed twice and missing.xml is never written, so two paths remain, in order of first
  // appearance.
  EXPECT_EQ(ExistingFiles({dir / "a.xml", dir / "missing.xml", dir / "b.xml", dir / "a.xml"}),
            (std::vector<fs::path>{dir / "a.xml", dir / "b.xml"}));
}

}  // namespace
}  // namespace sorvex::xafwrite
