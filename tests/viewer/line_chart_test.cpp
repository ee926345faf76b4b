#include "viewer/line_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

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

// Gives the nth line of a colour in drawing order, counted from 0, or null when there are fewer.
// The count drops just on a colour match, because && skips nth-- otherwise. The pointer goes into
// c.lines, so the drawing must outlive it.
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
  // Indexes 0 to 10 are the value labels from top to bottom, 11 to 17 the dates.
  ASSERT_EQ(c.texts.size(), 11u + 7u);
  EXPECT_DOUBLE_EQ(c.texts[0].x, 42.5);
  EXPECT_EQ(c.texts[0].text, "100,00");
  // Baselines lie 3 below the height they name: 45 + 3 here and 355 + 3 for the lowest label.
  EXPECT_DOUBLE_EQ(c.texts[0].baseline, 48);
  EXPECT_EQ(c.texts[10].text, "-20,00");
  EXPECT_DOUBLE_EQ(c.texts[10].baseline, 358);
  // Date labels centred under their grid line, 70 wide by default.
  EXPECT_DOUBLE_EQ(c.texts[11].x, 107.5);
  EXPECT_DOUBLE_EQ(c.texts[11].baseline, 420);
  EXPECT_EQ(c.texts[11].text, "2023-01-01");
  // The last date stands at 807.5, so its label starts half a width earlier: 807.5 - 35.
  EXPECT_DOUBLE_EQ(c.texts.back().x, 772.5);
  EXPECT_EQ(c.texts.back().text, "2024-01-01");
  EXPECT_TRUE(c.title.text.empty());
  // Step line: horizontal to the next date, then up or down; a circle a row.
  ASSERT_EQ(c.circles.size(), 3u);
  // A circle's left edge is 2 before its point: 142.5 - 2.
  EXPECT_DOUBLE_EQ(c.circles[0].left, 140.5);
  const ChartLine* last = Find(c, ChartColour::Blue, 5);
  ASSERT_TRUE(last);
  EXPECT_DOUBLE_EQ(last->x1, 807.5);
  EXPECT_EQ(Find(c, ChartColour::Red), nullptr);
}

V DateLabels(const ChartDrawing& c) {
  V labels;
  for (std::size_t i = 11; i < c.texts.size(); ++i) labels.push_back(c.texts[i].text);
  return labels;
}

// The count may not pass 366: the month table has twelve entries and the year does not roll over.
std::vector<std::pair<std::string, std::string>> Days(int count) {
  // count consecutive days from 2024-01-01 (a leap year), value = day number.
  static const int kMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<std::pair<std::string, std::string>> rows;
  int m = 0, d = 1;
  for (int i = 0; i < count; ++i) {
    // Ten characters of date and the closing zero.
    char text[11];
    std::snprintf(text, sizeof text, "2024-%02d-%02d", m + 1, d);
    rows.emplace_back(text, std::to_string(i));
    // The day rolls over after the row is stored: after 31 January d becomes 32, which is more
    // than 31, so the next row is 1 February.
    if (++d > kMonth[m]) d = 1, ++m;
  }
  return rows;
}

TEST(LineChart, DateGridInTwelveStepsLabelledWhereLabelsFit) {
  // 665 wide / 12 = 55 a step: a 70-wide label goes on every other line.
  const ChartDrawing c = LineChart(Chart({{"2023-01-01", "1"}, {"2024-01-01", "2"}}), 850, 450, false);
  EXPECT_EQ(std::count_if(c.lines.begin(), c.lines.end(),
                          [](const ChartLine& l) { return l.x1 == l.x2 && l.colour == ChartColour::Black; }),
            1 + 12);  // the value axis and twelve grid lines
  // A step is 365 / 12 = 30.4 days and every second line has a label. The second label is at day
  // 60.8, cut to 60, which is 2 March; the third at day 121.7, cut to 121, is 2 May.
  EXPECT_EQ(DateLabels(c), (V{"2023-01-01", "2023-03-02", "2023-05-02", "2023-07-02", "2023-09-01", "2023-11-01",
                              "2024-01-01"}));
}

TEST(LineChart, DateLabelsNeverOverlap) {
  const struct {
    int dates;
    V labels;  // at 850 x 450
  } cases[] = {
      {2, {"2024-01-01", "2024-01-02"}},
      {30, {"2024-01-01", "2024-01-05", "2024-01-10", "2024-01-15", "2024-01-20", "2024-01-25", "2024-01-30"}},
      {365, {"2024-01-01", "2024-03-01", "2024-05-01", "2024-07-01", "2024-08-30", "2024-10-30", "2024-12-30"}},
  };
  for (const auto& k : cases) {
    const Dataset table = Chart(Days(k.dates));
    EXPECT_EQ(DateLabels(LineChart(table, 850, 450, false)), k.labels) << k.dates;
    for (double width : {250.0, 400.0, 850.0, 1600.0}) {
      for (double labelWidth : {50.0, 70.0, 120.0}) {
        const ChartDrawing c = LineChart(table, width, 450, false, true, {}, labelWidth);
        SCOPED_TRACE(std::to_string(k.dates) + " dates, " + std::to_string(width) + " wide");
        // Eleven value labels and at least one date must be there before index 11 is read.
        ASSERT_GE(c.texts.size(), 12u);
        EXPECT_EQ(c.texts[11].text, "2024-01-01") << "the first date is always named";
        for (std::size_t i = 11; i < c.texts.size(); ++i) {
          EXPECT_GE(c.texts[i].x, 0);
          EXPECT_LE(c.texts[i].x + labelWidth, width);
          // The first date has no date label before it; index 10 is a value label in another
          // column.
          if (i > 11) {
            EXPECT_GE(c.texts[i].x, c.texts[i - 1].x + labelWidth) << c.texts[i].text;
            // With two dates several grid lines fall on the same day, so a repeated name must be
            // dropped even where it would fit.
            EXPECT_NE(c.texts[i].text, c.texts[i - 1].text);
          }
        }
      }
    }
  }
}

TEST(LineChart, TitleAboveThePlot) {
  const ChartDrawing c = LineChart(Chart(Days(3)), 850, 450, false, true, "1100 Bank");
  EXPECT_EQ(c.title.text, "1100 Bank");
  EXPECT_DOUBLE_EQ(c.title.x, 142.5);
  // The title stands 4 above the top of the plot, which is at 22.5.
  EXPECT_DOUBLE_EQ(c.title.baseline, 18.5);
}

TEST(LineChart, ValueLabelsAndSigns) {
  // The scale takes in zero: with -5 and -10 the top label is 0,00 and the zero line is at the
  // top, 45. A word counts as 0, and a table without rows still gets its labels.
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
  // Labels go down by a tenth of the range, so the second one is 100 - 10.
  EXPECT_EQ(LineChart(Chart({{"2023-01-01", "0"}, {"2023-01-02", "50"}, {"2023-01-03", "100"}}), 850, 450, false).texts[1].text,
            "90,00");
}

TEST(LineChart, TrendAboutTheMiddleOfTheDates) {
  // The dates lie -5, -4 and 5 days from the middle date, and the mean value is 11/3. The products
  // of those offsets with the values less their mean add up to 182/3, the squared offsets to 66,
  // which gives a slope of 91/99 a day. Five days either side of the middle that is -92/99 and
  // 818/99.
  const ChartDrawing c = LineChart(Chart({{"2023-03-01", "0"}, {"2023-03-02", "1"}, {"2023-03-11", "10"}}), 850, 450, true);
  const ChartLine* t = Find(c, ChartColour::Red);
  ASSERT_TRUE(t);
  // vMax 10 at 45, vMin 0 at 355: y(v) = 355 - 31 v. The whole line runs
  // from (142.5, y(-92/99)) = (142.5, 383.81) below the plot, which ends at
  // 377.5, to (807.5, y(818/99)); it is cut where it enters the plot.
  const double yStart = 355 - 31 * (-92.0 / 99), yEnd = 355 - 31 * (818.0 / 99);
  EXPECT_DOUBLE_EQ(t->y1, 377.5);
  // The cut moves x in proportion to the height cut off: 6.31 of 284.95 high gives 14.72 of the
  // 665 wide, so the line starts near 157.22.
  EXPECT_NEAR(t->x1, 142.5 + 665 * (yStart - 377.5) / (yStart - yEnd), 1e-9);
  EXPECT_NEAR(t->y2, yEnd, 1e-9);
  EXPECT_DOUBLE_EQ(t->x2, 807.5);
  // Two rows: the trend joins them.
  const ChartDrawing two = LineChart(Chart({{"2023-03-01", "4"}, {"2023-03-05", "8"}}), 850, 450, true);
  const ChartLine* j = Find(two, ChartColour::Red);
  ASSERT_TRUE(j);
  // A circle's top plus 2 is its centre, the point of the row itself.
  EXPECT_DOUBLE_EQ(j->y1, two.circles[0].top + 2);
  EXPECT_DOUBLE_EQ(j->y2, two.circles[1].top + 2);
}

TEST(LineChart, NothingOrNoTimeAxis) {
  const Dataset one = Chart({{"2023-01-01", "5"}});
  EXPECT_TRUE(LineChart(one, 850, 450, true, false).lines.empty());
  // Sizes that leave no room for a plot give a drawing without lines, zero included.
  for (auto [w, h] : {std::pair{850.0, 62.5}, std::pair{111.0, 450.0}, std::pair{0.0, 0.0}, std::pair{64.0, 64.0}})
    EXPECT_TRUE(LineChart(one, w, h, true).lines.empty()) << w << "x" << h;
  // One date spans no time, so there are no date lines, steps or trend, although the trend was
  // asked for.
  const ChartDrawing c = LineChart(one, 850, 450, true);
  EXPECT_EQ(c.lines.size(), 2u + 11u);  // axes and value ticks only
  EXPECT_TRUE(c.circles.empty());
}

}  // namespace
