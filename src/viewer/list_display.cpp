/*
 * Turns a column's type code and a cell's stored text into what the result list shows, what a copy
 * carries and what counts as the shown number. DisplayText forms the screen text. CopyText calls
 * it first to learn whether there is anything to show, then formats numbers again from the stored
 * text so that hidden decimals survive. A total that no number can hold is stored as
 * kTotalTooLarge, and both pass that text on unchanged.
 */
#include "viewer/list_display.h"

#include <algorithm>
#include <cmath>

#include "core/amount_text.h"
#include "core/number_text.h"
#include "core/text.h"

namespace sorvex::viewer {

ColumnLook LookOfType(std::int64_t type) {
  switch (type) {
    case 2: case 5: return {Align::Right, 100, false};
    case 6: return {Align::Right, 70, false};
    case 7: return {Align::Left, 70, true};
    case 3: case 4: return {Align::Left, 70, false};
    // A code not listed above gets the wide text look, with the same values as a default
    // ColumnLook.
    default: return {Align::Left, 250, false};
  }
}

std::string WidthList(const std::vector<std::int64_t>& types) {
  std::string out;
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(LookOfType(types[i]).width);
  }
  return out;
}

std::string DisplayText(std::int64_t type, std::string_view stored) {
  // A number column's empty cell has no value (an undefined ratio, a missing
  // period): showing 0,00 there would pass for a real amount.
  if ((type == 2 || type == 5) && stored.find_first_not_of(' ') == std::string_view::npos) return {};
  // This text is no number, so it has to leave before the switch hands the cell to ReadNumber.
  if ((type == 2 || type == 5) && stored == kTotalTooLarge) return std::string(stored);
  switch (type) {
    case 2: return FormatDutch(ReadNumber(stored), 2);
    case 5: return FormatDutch(ReadNumber(stored), 0);
    case 6: {
      if (stored.empty()) return {};
      const std::string_view rest = stored.substr(1);
      switch (stored[0]) {
        case 'S': case 's': return std::string(rest);
        case 'R': case 'r': return FormatDutch(ReadNumber(rest), 2);
        case 'I': case 'i': return FormatDutch(ReadNumber(rest), 0);
        default: return {};
      }
    }
    case 7: return {};
    default: return std::string(stored);
  }
}

namespace {

// The decimals of a number's stored form, within what a double holds.
int StoredDecimals(double value) {
  const std::string plain = PlainNumber(value);
  const std::size_t dot = plain.find('.');
  if (dot == std::string::npos) return 0;
  std::size_t end = plain.size();
  while (end > dot + 1 && plain[end - 1] == '0') --end;
  // For 0.335 the dot is at 1 and end is 5, which gives 5 - 1 - 1 = 3 decimals; trailing zeros are
  // already off end.
  return static_cast<int>(std::min<std::size_t>(end - dot - 1, 17));
}

std::string NumberCopy(std::string_view stored, int shown) {
  // A stored text that is no number is copied as it is, never as 0,00.
  const AmountReading reading = ReadAmount(stored);
  if (reading.kind == AmountReading::Kind::Refused) return std::string(stored);
  const double value = ReadNumber(reading.text);
  return FormatDutch(value, std::max(shown, StoredDecimals(value)));
}

}  // namespace

std::string CopyText(std::int64_t type, std::string_view stored) {
  const std::string shown = DisplayText(type, stored);
  // An empty per-cell typed cell leaves here, so stored[0] below has a character to read.
  if (shown.empty() || shown == kTotalTooLarge) return shown;
  switch (type) {
    case 2: return NumberCopy(stored, 2);
    case 5: return NumberCopy(stored, 0);
    case 6:
      if (stored[0] == 'R' || stored[0] == 'r') return NumberCopy(stored.substr(1), 2);
      if (stored[0] == 'I' || stored[0] == 'i') return NumberCopy(stored.substr(1), 0);
      return shown;
    default: return shown;
  }
}

// Infinity and NaN both fail isfinite and become the marker text.
std::string TotalCell(double total) { return std::isfinite(total) ? PlainNumber(total) : kTotalTooLarge; }

bool IsTicked(std::string_view stored) { return EqualsNoCase(stored, "true"); }

double ShownValue(std::int64_t type, std::string_view stored) {
  // A stored 12.346 counts as 12.35 in an amount column and as 12 in a whole-number column.
  return RoundHalfAway(ReadNumber(stored), type == 2 ? 2 : 0);
}

}  // namespace sorvex::viewer
