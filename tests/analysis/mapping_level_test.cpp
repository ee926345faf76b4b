/*
 * Evaluates the SQL expression that shortens a dotted mapping code to a number of segments, and
 * compares each cut with a table of expected results. The second test pins the length and wording
 * of the expression itself, so a rewrite shows up there even when every cut stays the same.
 */
#include <gtest/gtest.h>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "support/temp_dir.h"

using namespace sorvex;

namespace {

// The expression evaluated on one code value.
std::optional<std::string> Cut(db::Connection& c, const std::optional<std::string>& code, std::int64_t level) {
  // The subquery gives the bound value the alias and column name the expression refers to, so no
  // table has to exist.
  auto st = c.prepare("SELECT " + ADFanalyse::BuildMapLevelExpr("k.CUSTOMmap1", ".", level) +
                      " FROM (SELECT ? AS CUSTOMmap1) k");
  st.bind(1, code);
  st.step();
  return st.getOptText(0);
}

}  // namespace

TEST(MappingLevel, CutsCodesAtTheLevel) {
  test::TempDir dir;
  db::Connection c(dir / "t.sqlite");
  using O = std::optional<std::string>;
  struct Case {
    O code;
    std::int64_t level;
    O expected;
  };
  // A level below 1 acts as 1, and a level past the last segment keeps the whole code. Trimming
  // serves the blank check only, so " 4000.1" keeps its leading blank. An empty segment counts:
  // "4000..2" at level 2 is cut before the second dot, leaving "4000.".
  const std::vector<Case> cases = {
      {std::nullopt, 1, std::nullopt}, {std::nullopt, 3, std::nullopt}, {"", 1, std::nullopt},
      {"   ", 2, std::nullopt},        {"4000", 1, "4000"},             {"4000", 5, "4000"},
      {"4000.10.2", 1, "4000"},        {"4000.10.2", 2, "4000.10"},     {"4000.10.2", 3, "4000.10.2"},
      {"4000.10.2", 4, "4000.10.2"},   {"4000.10.2", 0, "4000"},        {"4000.10.2", -1, "4000"},
      {".10", 1, ""},                  {" 4000.1", 1, " 4000"},         {"4000..2", 2, "4000."},
      {"1.2.3.4.5.6", 5, "1.2.3.4.5"}, {"1.2.3.4.5.6", 6, "1.2.3.4.5.6"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(Cut(c, k.code, k.level), k.expected) << k.code.value_or("NULL") << " level " << k.level;
}

TEST(MappingLevel, TextGrowsAsPrescribed) {
  EXPECT_EQ(ADFanalyse::BuildMapLevelExpr("k.CUSTOMmap1", ".", 1).size(), 182u);
  EXPECT_EQ(ADFanalyse::BuildMapLevelExpr("k.CUSTOMmap1", ".", 2).size(), 604u);
  EXPECT_EQ(ADFanalyse::BuildMapLevelExpr("k.CUSTOMmap1", ".", 0), ADFanalyse::BuildMapLevelExpr("k.CUSTOMmap1", ".", 1));
  EXPECT_EQ(ADFanalyse::BuildMapLevelExpr("k.CUSTOMmap1", ".", -1), ADFanalyse::BuildMapLevelExpr("k.CUSTOMmap1", ".", 1));
  EXPECT_EQ(ADFanalyse::BuildMapLevelExpr("k.CUSTOMmap1", ".", 1),
            "CASE WHEN k.CUSTOMmap1 IS NULL OR TRIM(k.CUSTOMmap1) = '' THEN NULL WHEN instr(k.CUSTOMmap1, '.') = 0 "
            "THEN k.CUSTOMmap1 ELSE substr(k.CUSTOMmap1, 1, instr(k.CUSTOMmap1, '.') - 1) END");
  // The text grows about fourfold per level: 604 characters at level 2 times 4 three times over is
  // 38656, inside this range.
  const auto five = ADFanalyse::BuildMapLevelExpr("k.CUSTOMmap1", ".", 5).size();
  EXPECT_GT(five, 30000u);
  EXPECT_LT(five, 45000u);
}
