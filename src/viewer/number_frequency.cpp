// The number-frequency drill-down of a Benford result: the amounts that
// begin with a digit, from the working database or from the shown list the
// result was computed from.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/module_state.h"
#include "core/number_text.h"
#include "viewer/drill_openers.h"
#include "viewer/opener_pattern.h"

namespace sorvex::viewer {

namespace {

// The first character of the absolute amount times 1000 written as plain
// decimal text: the leading significant digit for amounts of at least
// 0.001, "0" below. Six decimals absorb the binary noise of the product
// (0.57 * 1000 is 569.99999999999989).
char LeadingCharacter(double x) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.6f", x * 1000);
  return buffer[0];
}

}  // namespace

Dataset NumberFrequency(const Dataset& source, std::int64_t digit) {
  Dataset out;
  out.AddHead("amnt", kTypeText);
  out.AddHead("LinesCount", kTypeWhole);
  const std::string wanted = std::to_string(digit);
  if (wanted.size() != 1) return out;

  std::vector<std::string> keys;
  std::vector<std::int64_t> counts;
  std::unordered_map<std::string, std::size_t> position;
  for (std::int64_t r = 1; r <= source.rowcount; ++r) {
    for (std::int64_t c = 1; c <= source.colcount; ++c) {
      const double x = std::fabs(ReadNumber(source.Cell(r, c)));
      if (LeadingCharacter(x) != wanted[0]) continue;
      std::string key = AmountForXml(x);
      auto [it, added] = position.try_emplace(key, keys.size());
      if (added) {
        keys.push_back(std::move(key));
        counts.push_back(1);
      } else {
        ++counts[it->second];
      }
    }
  }
  // Ascending by count with equal counts in their order of appearance, then
  // walked from the end: the most frequent first.
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return counts[a] < counts[b]; });
  for (auto i = order.rbegin(); i != order.rend(); ++i) out.AddRow({keys[*i], std::to_string(counts[*i])});
  return out;
}

}  // namespace sorvex::viewer

namespace DeclaratiesADF {

void ShowGetalfreqentie(std::int64_t digit, bool fromList) {
  using namespace sorvex::viewer;
  const std::string title = "Getalfrequentie begingetal " + std::to_string(digit);
  if (!fromList) {
    auto a = NewAnalyse();
    a->getal = digit;
    OpenResult([&] { return a->DSanalyse(8); }, title);
    return;
  }
  const DatasetPtr source = DsInput.get();
  OpenResult([&] { return NumberFrequency(source ? *source : Dataset{}, digit); }, title, "2");
}

}  // namespace DeclaratiesADF
