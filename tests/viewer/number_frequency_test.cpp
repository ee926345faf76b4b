/*
 * Checks the count of amounts in a list that begin with a given digit. NumberFrequency is called
 * on small tables first; then the same count is opened from the shown list through shared state,
 * with recorders in place of windows and analyses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/module_state.h"
#include "viewer/drill_openers.h"
#include "viewer/drill_test_support.h"

using namespace sorvex;
using namespace sorvex::test;

namespace {

using FrequencyRows = std::vector<std::vector<std::string>>;

Dataset List(const FrequencyRows& rows, int columns = 1) {
  Dataset d;
  for (int c = 0; c < columns; ++c) d.AddHead("c" + std::to_string(c), kTypeText);
  for (const auto& r : rows) d.AddRow(r);
  return d;
}

// Puts each result row in a pair of texts, so a whole table compares at once, order included.
FrequencyRows FrequencyRowsOf(const Dataset& d) {
  FrequencyRows out;
  for (std::int64_t r = 1; r <= d.rowcount; ++r) out.push_back({d.GetCell(r, 1), d.GetCell(r, 2)});
  return out;
}

}  // namespace

TEST(NumberFrequency, CountsTheAmountsOfTheList) {
  struct Case { std::string name; FrequencyRows cells; int columns; std::int64_t digit; FrequencyRows want; };
  // The sign is dropped, so 125.00 and -125.00 count together. The digit is taken before rounding
  // to two decimals: 19.995 counts for 1 yet is listed as 20.00, and 0.0015 as 0.00. Higher counts
  // come first. A digit outside 0 to 9 finds nothing.
  const std::vector<Case> cases = {
      {"digit 1", {{"125.00"}, {"-125.00"}, {"1250"}, {"0.0015"}, {"2"}}, 1, 1,
       {{"125.00", "2"}, {"0.00", "1"}, {"1250.00", "1"}}},
      {"cents", {{"0.05"}}, 1, 5, {{"0.05", "1"}}},
      {"zero and tiny never count for 1", {{"0"}, {"0.0004"}}, 1, 1, {}},
      {"zero and tiny for 0", {{"0"}, {"0.0004"}}, 1, 0, {{"0.00", "2"}}},
      {"a word reads as 0", {{"abc"}, {"1x"}}, 1, 1, {{"1.00", "1"}}},
      {"every column counts", {{"7", "70", "tekst"}, {"8", "7.004", ""}}, 3, 7, {{"7.00", "2"}, {"70.00", "1"}}},
      {"rounding", {{"19.995"}, {"1.005"}}, 1, 1, {{"1.01", "1"}, {"20.00", "1"}}},
      {"binary noise", {{"0.57"}, {"5.7"}}, 1, 5, {{"5.70", "1"}, {"0.57", "1"}}},
      {"digit 10", {{"10"}, {"100"}}, 1, 10, {}},
      {"negative digit", {{"-1"}}, 1, -1, {}},
  };
  for (const auto& c : cases) {
    const Dataset out = viewer::NumberFrequency(List(c.cells, c.columns), c.digit);
    ASSERT_EQ(out.colcount, 2) << c.name;
    EXPECT_EQ(out.GetHead(1), "amnt");
    EXPECT_EQ(out.GetType(1), kTypeText);
    EXPECT_EQ(out.GetHead(2), "LinesCount");
    EXPECT_EQ(out.GetType(2), kTypeWhole);
    EXPECT_EQ(FrequencyRowsOf(out), c.want) << c.name;
  }
}

TEST(NumberFrequency, FromTheShownListKeepsTheSourceForTheNextViewer) {
  DrillRecorders rec;
  auto source = std::make_shared<Dataset>(List({{"125.00"}, {"-125.00"}, {"2"}}));
  // The opener reads its list from this shared pointer, so it must be set before the call.
  DeclaratiesADF::DsInput = source;
  DeclaratiesADF::ShowGetalfreqentie(1, true);
  EXPECT_TRUE(rec.calls.empty()) << "no analysis runs";
  ASSERT_EQ(rec.windows->shown.size(), 1u);
  const Shown& s = rec.windows->shown[0];
  EXPECT_EQ(s.title, "Getalfrequentie begingetal 1");
  EXPECT_EQ(s.instruct, "2");
  EXPECT_EQ(FrequencyRowsOf(*s.result), (FrequencyRows{{"125.00", "2"}}));
  // Compares the pointers: it must still be the same table, not an equal copy.
  EXPECT_EQ(DeclaratiesADF::DsInput.get(), source) << "the source list stays as it was";
  EXPECT_EQ(source->rowcount, 3);
}
