#include "viewer/line_chart.h"

#include <gtest/gtest.h>

using namespace sorvex::viewer;
using V = std::vector<std::string>;

namespace {

Dataset Chart(const std::vector<std::pair<std::string, std::string>>& rows) {
  Dataset d;
  d.AddHead("Date", 3);
  d.AddHead("Data", 2);
  for (const auto& [date, value] : rows) d.AddRow({date, value});
  return d;
}

const ChartLine* Find(const ChartDrawing& c, ChartColour colour, std::size_t nth = 0) {
  for (const ChartLine& l : c.lines)
    if (l.colour == colour && nth-- == 0) return &l;
  return nullptr;
}

TEST(LineChart, PlacesOnAnEightFiftyByFourFiftyCanvas) {
  const ChartDrawing c = LineChart(Chart({{"2023-01-01", "-20"}, {"2023-06-01", "100"}, {"2024-01-01", "50"}}), 850, 450, false);
  const ChartLine& axis = c.lines[0];
  EXPECT_DOUBLE_EQ(axis.x1, 142.5);
  EXPECT_DOUBLE_EQ(axis.y1, 22.5);
  EXPECT_DOUBLE_EQ(axis.y2, 377.5);
  const ChartLine& zero = c.lines[1];
  EXPECT_DOUBLE_EQ(zero.x2, 807.5);
  // vMax at 45, vMin at 355: zero sits 100/120 of the way down.
  EXPECT_DOUBLE_EQ(zero.y1, 45 + 310.0 * 100 / 120);
  ASSERT_EQ(c.texts.size(), 11u + 13u);
  EXPECT_DOUBLE_EQ(c.texts[0].x, 42.5);
  EXPECT_EQ(c.texts[0].text, "100,00");
  EXPECT_DOUBLE_EQ(c.texts[0].baseline, 48);
  EXPECT_EQ(c.texts[10].text, "-20,00");
  EXPECT_DOUBLE_EQ(c.texts[10].baseline, 358);
  EXPECT_DOUBLE_EQ(c.texts.back().x, 117.5);
  EXPECT_DOUBLE_EQ(c.texts.back().baseline, 420);
  EXPECT_EQ(c.texts.back().text, "2023-01-01");
  // Step line: horizontal to the next date, then up or down; a circle a row.
  ASSERT_EQ(c.circles.size(), 3u);
  EXPECT_DOUBLE_EQ(c.circles[0].left, 140.5);
  const ChartLine* last = Find(c, ChartColour::Blue, 5);
  ASSERT_TRUE(last);
  EXPECT_DOUBLE_EQ(last->x1, 807.5);
  EXPECT_EQ(Find(c, ChartColour::Red), nullptr);
}

TEST(LineChart, DateGridInTwelveEqualSteps) {
  const ChartDrawing c = LineChart(Chart({{"2023-01-01", "1"}, {"2024-01-01", "2"}}), 850, 450, false);
  V labels;
  for (std::size_t i = 11; i < c.texts.size(); ++i) labels.push_back(c.texts[i].text);
  EXPECT_EQ(labels, (V{"2023-01-31", "2023-03-02", "2023-04-02", "2023-05-02", "2023-06-02", "2023-07-02",
                       "2023-08-01", "2023-09-01", "2023-10-01", "2023-11-01", "2023-12-01", "2024-01-01",
                       "2023-01-01"}));
}

TEST(LineChart, ValueLabelsAndSigns) {
  const struct {
    std::vector<std::pair<std::string, std::string>> rows;
    V firstAndLast;
    double zeroY;
  } cases[] = {
      {{{"2023-01-01", "0"}, {"2023-01-02", "50"}, {"2023-01-03", "100"}}, {"100,00", "0,00"}, 0.9 * 450 - 50},
      {{{"2023-01-01", "-5"}, {"2023-01-02", "-10"}}, {"0,00", "-10,00"}, 45},
      {{{"2023-01-01", "0"}, {"2023-01-02", "x"}}, {"0,00", "0,00"}, 45},
      {{}, {"0,00", "0,00"}, 45},
  };
  for (const auto& c : cases) {
    const ChartDrawing d = LineChart(Chart(c.rows), 850, 450, true);
    EXPECT_EQ(d.texts[0].text, c.firstAndLast[0]);
    EXPECT_EQ(d.texts[10].text, c.firstAndLast[1]);
    EXPECT_DOUBLE_EQ(d.lines[1].y1, c.zeroY);
  }
  EXPECT_EQ(LineChart(Chart({{"2023-01-01", "0"}, {"2023-01-02", "50"}, {"2023-01-03", "100"}}), 850, 450, false).texts[1].text,
            "90,00");
}

TEST(LineChart, TrendAboutTheMiddleOfTheDates) {
  const ChartDrawing c = LineChart(Chart({{"2023-03-01", "0"}, {"2023-03-02", "1"}, {"2023-03-11", "10"}}), 850, 450, true);
  const ChartLine* t = Find(c, ChartColour::Red);
  ASSERT_TRUE(t);
  // vMax 10 at 45, vMin 0 at 355: y(v) = 355 - 31 v.
  EXPECT_NEAR(t->y1, 355 - 31 * (-92.0 / 99), 1e-9);
  EXPECT_NEAR(t->y2, 355 - 31 * (818.0 / 99), 1e-9);
  EXPECT_DOUBLE_EQ(t->x1, 142.5);
  EXPECT_DOUBLE_EQ(t->x2, 807.5);
  // Two rows: the trend joins them.
  const ChartDrawing two = LineChart(Chart({{"2023-03-01", "4"}, {"2023-03-05", "8"}}), 850, 450, true);
  const ChartLine* j = Find(two, ChartColour::Red);
  ASSERT_TRUE(j);
  EXPECT_DOUBLE_EQ(j->y1, two.circles[0].top + 2);
  EXPECT_DOUBLE_EQ(j->y2, two.circles[1].top + 2);
}

TEST(LineChart, NothingOrNoTimeAxis) {
  const Dataset one = Chart({{"2023-01-01", "5"}});
  EXPECT_TRUE(LineChart(one, 850, 450, true, false).lines.empty());
  for (auto [w, h] : {std::pair{850.0, 62.5}, std::pair{111.0, 450.0}, std::pair{0.0, 0.0}, std::pair{64.0, 64.0}})
    EXPECT_TRUE(LineChart(one, w, h, true).lines.empty()) << w << "x" << h;
  const ChartDrawing c = LineChart(one, 850, 450, true);
  EXPECT_EQ(c.lines.size(), 2u + 11u);  // axes and value ticks only
  EXPECT_TRUE(c.circles.empty());
}

}  // namespace
