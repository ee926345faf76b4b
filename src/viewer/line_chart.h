#pragma once
// The line chart of values over time, worked out as plain shapes (lines,
// circles, texts) in the coordinates of a picture of a given size, so the
// chart window only paints them. The input is the chart table: columns
// "Date" ("yyyy-mm-dd") and "Data" (a number), in date order.
#include <cstdint>
#include <string>
#include <vector>

#include "core/dataset.h"

namespace sorvex::viewer {

enum class ChartColour { Black, Blue, Red };

struct ChartLine {
  double x1, y1, x2, y2;
  ChartColour colour;
};
struct ChartCircle {
  double left, top, size;  // outline inside a size x size square
};
struct ChartText {
  double x, baseline;
  std::string text;
};

struct ChartDrawing {
  std::vector<ChartLine> lines;
  std::vector<ChartCircle> circles;  // blue
  std::vector<ChartText> texts;      // black, Helvetica 10 pt
  ChartText title{0, 0, {}};         // bold, above the plot; empty: none
};

inline constexpr const char* kChartFont = "Helvetica";
inline constexpr int kChartFontPoints = 10;

// The width a date label "yyyy-mm-dd" takes in the chart font, when the
// caller cannot measure it.
inline constexpr double kDateLabelWidth = 70;

// On a white picture of width x height. Nothing is drawn (a plain white
// picture) when `show` is false or when the picture leaves no room for the
// plot area. Rows whose date is not "yyyy-mm-dd" are left out; with the
// first and last date equal there is no date axis, series or trend line.
// The time axis is cut in twelve; a grid line gets its date only where the
// label keeps clear of the one before it (labelWidth wide, centred) and
// names another day, so labels never overlap. The trend line is clipped to
// the plot area.
ChartDrawing LineChart(const Dataset& table, double width, double height, bool trend, bool show = true,
                       const std::string& title = {}, double labelWidth = kDateLabelWidth);

// A number with two decimals, a decimal comma, a minus only when negative.
std::string AxisNumber(double value);

}  // namespace sorvex::viewer
