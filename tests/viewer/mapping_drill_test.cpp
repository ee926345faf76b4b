// A mapping overview drills down to the lines of its own row: a bare code
// beside deeper codes with the same start ("C" beside "C.10.1") must not
// take in the deeper codes' lines when the overview cut them at a lower level.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/module_state.h"
#include "support/ledger_fixture.h"
#include "viewer/double_click_drill.h"
#include "viewer/drill_test_support.h"

using namespace sorvex;
using namespace sorvex::test;

namespace {

struct Account {
  std::string acc, code;
  int lines;
};
// At level 1 these make one row C with 12 lines. At level 2 they make C with 3, C.10 with 4 + 2 +
// 2 = 8 and C.20 with 1. At level 3 each code stands alone.
const std::vector<Account> kBareBesideDeeper = {
    {"7000", "C", 3}, {"7100", "C.10.1", 4}, {"7200", "C.10.2", 2}, {"7300", "C.20", 1}, {"7400", "C.10", 2}};

// The code cut after `level` parts.
std::string Cut(const std::string& code, std::int64_t level) {
  // Looks for the dot that ends the last part wanted; a code with fewer parts comes back whole.
  // "C.10.1" at level 2 stops at the second dot and gives "C.10". A level below 1 counts as 1.
  std::size_t pos = 0;
  for (std::int64_t k = 0; k < std::max<std::int64_t>(level, 1); ++k) {
    pos = code.find('.', k == 0 ? 0 : pos + 1);
    if (pos == std::string::npos) return code;
  }
  return code.substr(0, pos);
}

struct Line {
  std::string rowid, acc, debit, credit;
};

}  // namespace

TEST(MappingDrill, EachOverviewRowListsExactlyItsOwnLines) {
  LedgerFixture f;
  std::vector<Line> added;
  {
    auto c = f.Open();
    for (const auto& a : kBareBesideDeeper) {
      c.execute("INSERT INTO Kolommenbalans (accID, accDesc, CUSTOMmap1, companyIdent, fiscalYear) "
                "VALUES (?, 'KB', ?, 'A1', '2023')",
                a.acc, a.code);
      for (int i = 0; i < a.lines; ++i) {
        // Lines alternate between debit and credit, and the amount grows by one, so that lines
        // within an account differ.
        const bool debit = i % 2 == 0;
        const std::string amount = std::to_string(10 + i) + ".25";
        c.execute("INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, trDt, accID, amnt, amntTp, "
                  "companyIdent, fiscalYear) VALUES (?, 'MEM', '3', '2023-03-01', ?, ?, ?, 'A1', '2023')",
                  "M" + a.acc + "-" + std::to_string(i), a.acc, std::stod(amount), debit ? "D" : "C");
        // The row id must be read before the next insert replaces it. The side without an amount
        // is expected as "0".
        added.push_back({std::to_string(c.lastInsertRowid()), a.acc, debit ? amount : "0", debit ? "0" : amount});
      }
    }
  }
  // The data folder is shared static state, so the old value is kept to be put back after the
  // loop.
  const auto oldData = DECLenFUNCTIES::fappDATA;
  DECLenFUNCTIES::fappDATA = f.data().parent_path();
  DeclaratiesADF::sADFmainType = std::string("FIN");
  auto windows = std::make_shared<RecordingWindows>();
  viewer::SetDrillWindows(windows);

  for (std::int64_t level : {1, 2, 3}) {
    ADFanalyse a = f.Analyse();
    a.iMappingLevel = level;
    const Dataset overview = a.DSanalyseMapping(1);
    // What the viewer showing the overview takes over.
    const std::int64_t handed = DeclaratiesADF::iShareMappingLevel.exchange(0);
    EXPECT_EQ(handed, level);

    std::set<std::string> seen;
    for (std::int64_t r = 1; r <= overview.rowcount; ++r) {
      const std::string mapping = overview.GetCell(r, 1);
      // The fixture may hold other mappings; the codes added here start with C.
      if (mapping.empty() || mapping[0] != 'C') continue;
      seen.insert(mapping);
      SCOPED_TRACE("level " + std::to_string(level) + " row " + mapping);

      viewer::DoubleClick click;
      click.mainKind = "FIN";
      click.title = "Mappingsoverzicht";
      click.heads = overview.sHead;
      click.column = 0;
      click.mappingLevel = handed;
      // The click counts columns from 0, GetCell from 1.
      click.cell = [&](std::int64_t col) { return overview.GetCell(r, col + 1); };
      viewer::DrillActions actions;
      // Emptied before each click, so that the single window expected below belongs to this row.
      windows->shown.clear();
      viewer::DrillDown(click, actions);
      ASSERT_EQ(windows->shown.size(), 1u);
      EXPECT_EQ(windows->shown[0].title, "Boekingen met MAPPING: " + mapping);
      const Dataset& lines = *windows->shown[0].result;

      std::vector<Line> want;
      for (const auto& l : added) {
        const auto acc = std::find_if(kBareBesideDeeper.begin(), kBareBesideDeeper.end(),
                                      [&](const Account& x) { return x.acc == l.acc; });
        // The expected lines come from the inserted list and the test's own Cut, apart from the
        // code under test.
        if (Cut(acc->code, level) == mapping) want.push_back(l);
      }
      EXPECT_EQ(std::to_string(want.size()), overview.GetCell(r, 3));
      // SearchCol counts from 0, hence the 1 added for GetCell.
      const auto col = [&](const char* head) { return lines.SearchCol(head) + 1; };
      std::vector<std::vector<std::string>> got, expected;
      for (std::int64_t k = 1; k <= lines.rowcount; ++k)
        got.push_back({std::string(lines.sRowtag[static_cast<std::size_t>(k - 1)]), lines.GetCell(k, col("accID")),
                       lines.GetCell(k, col("Debet")), lines.GetCell(k, col("Credit"))});
      for (const auto& l : want) expected.push_back({l.rowid, l.acc, l.debit, l.credit});
      // The order of the lines is not part of the check, so both sides are sorted.
      std::sort(got.begin(), got.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(got, expected);
    }
    std::set<std::string> levels;
    for (const auto& a : kBareBesideDeeper) levels.insert(Cut(a.code, level));
    // Without this, an overview row that is missing would go unnoticed, as the loop checks just
    // the rows it meets.
    EXPECT_EQ(seen, levels);
  }
  viewer::SetDrillWindows(nullptr);
  DECLenFUNCTIES::fappDATA = oldData;
}
