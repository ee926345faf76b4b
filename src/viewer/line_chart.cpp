#include "viewer/line_chart.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "core/stored_date.h"

namespace sorvex::viewer {

namespace {

constexpr double kDay = 86400.0;

std::string DateText(double seconds) { return IsoDateText(CivilFromDays(static_cast<std::int64_t>(std::floor(seconds / kDay)))); }

struct Point {
  double t, v;
};

// Liang-Barsky: the part of the segment inside the rectangle, if any.
bool Clip(ChartLine& l, double left, double top, double right, double bottom) {
  const double dx = l.x2 - l.x1, dy = l.y2 - l.y1;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {l.x1 - left, right - l.x1, l.y1 - top, bottom - l.y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) {
      if (r > t1) return false;
      if (r > t0) t0 = r;
    } else {
      if (r < t0) return false;
      if (r < t1) t1 = r;
    }
  }
  const ChartLine whole = l;
  l.x1 = whole.x1 + t0 * dx;
  l.y1 = whole.y1 + t0 * dy;
  l.x2 = whole.x1 + t1 * dx;
  l.y2 = whole.y1 + t1 * dy;
  return true;
}

}  // namespace

std::string AxisNumber(double value) { return FormatNumber(value, 2, ',', '\0'); }

ChartDrawing LineChart(const Dataset& table, double W, double H, bool trend, bool show, const std::string& title,
                       double labelWidth) {
  ChartDrawing out;
  // Too small for the plot area: the scales would divide by zero or less.
  if (!show || 0.8 * H - 50 <= 0 || 0.9 * W - 100 <= 0) return out;
  if (!title.empty()) out.title = {0.05 * W + 100, std::max(12.0, 0.05 * H - 4), title};

  std::vector<Point> rows;
  for (std::size_t k = 0; k + 1 < table.CellCount(); k += 2) {
    const auto date = ReadStoredDate(table.CellAt(k));
    if (!date) continue;
    rows.push_back({static_cast<double>(DaysFromCivil(*date)) * kDay, ReadNumber(table.CellAt(k + 1))});
  }
  const double x0 = 0.05 * W + 100;
  out.lines.push_back({x0, 0.05 * H, x0, 0.95 * H - 50, ChartColour::Black});

  double sum = 0, vMin = 0, vMax = 0;
  for (const Point& p : rows) {
    sum += p.v;
    if (p.v > vMax) vMax = p.v;
    if (p.v < vMin) vMin = p.v;
  }
  const double mean = rows.empty() ? 0 : sum / static_cast<double>(rows.size());
  const double tFirst = rows.empty() ? 0 : rows.front().t;
  const double tLast = rows.empty() ? 0 : rows.back().t;
  const double tMid = (tFirst + tLast) / 2;

  double slope = 0, intercept = 0;
  bool trendDrawn = false;
  if (trend) {
    double sxy = 0, sxx = 0;
    for (const Point& p : rows) {
      const double dx = p.t - tMid;
      sxy += dx * (p.v - mean);
      sxx += dx * dx;
    }
    // All dates on the middle one: no slope to draw.
    if (sxx > 0) {
      slope = sxy / sxx;
      intercept = mean - slope * tMid;
      trendDrawn = true;
    }
  }

  const double range = std::fabs(vMax) + std::fabs(vMin);
  double kV = range / (0.8 * H - 50);
  if (kV == 0) kV = 1;
  auto y = [&](double v) { return 0.1 * H + (vMax - v) / kV; };
  out.lines.push_back({x0, y(0), 0.95 * W, y(0), ChartColour::Black});

  for (int k = 1; k <= 11; ++k) {
    const double vk = vMax - (k - 1) * (range / 10);
    out.lines.push_back({x0 - 5, y(vk), x0 + 5, y(vk), ChartColour::Black});
    out.texts.push_back({0.05 * W, y(vk) + 3, AxisNumber(vk)});
  }

  // Without two distinct dates there is no time scale.
  if (tLast <= tFirst) return out;
  const double kT = (tLast - tFirst) / (0.9 * W - 100);
  auto x = [&](double t) { return x0 + (t - tFirst) / kT; };
  for (int k = 1; k <= 12; ++k) {
    const double tk = tFirst + k * ((tLast - tFirst) / 12);
    out.lines.push_back({x(tk), 0.05 * H, x(tk), 0.95 * H - 50, ChartColour::Black});
  }
  // Labels every s-th grid line, s the smallest divisor of twelve that
  // leaves a label's width and a small gap between them; a label that
  // repeats the day before it is left out.
  constexpr double kGap = 8;
  const double step = (0.9 * W - 100) / 12;
  int every = 12;
  for (int s : {1, 2, 3, 4, 6}) {
    if (step * s >= labelWidth + kGap) {
      every = s;
      break;
    }
  }
  std::string previous;
  double clearFrom = -1e300;  // where the next label may begin
  for (int k = 0; k <= 12; k += every) {
    const double tk = k == 12 ? tLast : tFirst + k * ((tLast - tFirst) / 12);
    std::string text = DateText(tk);
    // Kept inside the picture; one that would then touch its neighbour is skipped.
    const double left = std::clamp(x(tk) - labelWidth / 2, 0.0, std::max(0.0, W - labelWidth));
    if (text == previous || left < clearFrom) continue;
    previous = text;
    clearFrom = left + labelWidth + kGap;
    out.texts.push_back({left, H - 30, std::move(text)});
  }

  double qx = 0, qy = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double px = x(rows[i].t), py = y(rows[i].v);
    if (i == 0) {
      qx = px;
      qy = py;
    }
    out.lines.push_back({px, qy, qx, qy, ChartColour::Blue});
    out.lines.push_back({px, py, px, qy, ChartColour::Blue});
    out.circles.push_back({px - 2, py - 2, 5});
    qx = px;
    qy = py;
  }
  if (trendDrawn) {
    ChartLine t{x0, y(slope * tFirst + intercept), x(tLast), y(slope * tLast + intercept), ChartColour::Red};
    if (Clip(t, x0, 0.05 * H, 0.95 * W, 0.95 * H - 50)) out.lines.push_back(t);
  }
  return out;
}

}  // namespace sorvex::viewer
