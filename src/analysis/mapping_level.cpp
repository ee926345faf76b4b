#include "analysis/adf_analyse.h"
#include "analysis/numbered_analyses.h"

// The cut is done inside the statement so that the database groups by it.
// Each level finds the next separator after the previous one; the text grows
// about fourfold per level, which levels 1 to 5 keep well within SQLite's
// limits.
std::string ADFanalyse::BuildMapLevelExpr(const std::string& column, const std::string& separator,
                                          std::int64_t level) {
  const std::string& c = column;
  std::string s;
  for (char ch : separator) {
    if (ch == '\'') s += '\'';
    s += ch;
  }
  const std::string head = "CASE WHEN " + c + " IS NULL OR TRIM(" + c + ") = '' THEN NULL ";
  if (level < 2) {
    return head + "WHEN instr(" + c + ", '" + s + "') = 0 THEN " + c + " " + "ELSE substr(" + c +
           ", 1, instr(" + c + ", '" + s + "') - 1) END";
  }
  std::string p = "instr(" + c + ", '" + s + "')";
  for (std::int64_t k = 2; k <= level; ++k) {
    const std::string rest = "substr(" + c + ", (" + p + ") + 1)";
    const std::string next = "instr(" + rest + ", '" + s + "')";
    p = "(CASE WHEN (" + p + ") = 0 THEN 0 " + "WHEN " + next + " = 0 THEN 0 " + "ELSE (" + p + " + " +
        next + ") END)";
  }
  return head + "WHEN (" + p + ") = 0 THEN " + c + " " + "ELSE substr(" + c + ", 1, (" + p + ") - 1) END";
}

namespace sorvex::analysis {

std::string MapLevelSql(std::int64_t level) {
  return "CASE WHEN k.CUSTOMmap1 IS NULL THEN '[ONBEKEND]' WHEN TRIM(k.CUSTOMmap1) = '' THEN '[ONGEMAPT]' "
         "ELSE (" +
         ADFanalyse::BuildMapLevelExpr("k.CUSTOMmap1", ".", level) + ") END";
}

}  // namespace sorvex::analysis
