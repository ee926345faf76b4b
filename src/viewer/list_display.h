#pragma once
// How the result list shows a column and its cells, by the column's type
// code: alignment, width, check boxes, and the text of each cell formatted
// for the screen (Dutch symbols: 1.234,50).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::viewer {

enum class Align { Left, Right };

struct ColumnLook {
  Align align = Align::Left;
  int width = 250;        // pixels
  bool checkBox = false;  // type 7: a tick instead of text
};

ColumnLook LookOfType(std::int64_t type);

// "250,100,70": the widths of the columns in order, as one list.
std::string WidthList(const std::vector<std::int64_t>& types);

// The text a cell shows: amounts with two decimals, whole numbers without,
// per-cell typed cells by their first letter, check-box cells without text,
// everything else as stored.
std::string DisplayText(std::int64_t type, std::string_view stored);

// The text a copy of a cell carries (clipboard): what the list shows, except
// that a number with more decimals than its column shows keeps all of them
// ("0,335", not "0,34"), so a copy never rounds a stored value. Check-box
// cells are the caller's: their state lives in the list, not in the text.
std::string CopyText(std::int64_t type, std::string_view stored);

// What a total cell holds and shows when the sum cannot be held in a number
// (it ran past the largest one): never a 0 that passes for a real total.
inline constexpr const char* kTotalTooLarge = "Te groot";
// The stored text of a total: its plain number, or kTotalTooLarge.
std::string TotalCell(double total);

// A check-box cell is ticked when it holds "true" in any letter case.
bool IsTicked(std::string_view stored);

// Amount and whole-number columns take part in the sums.
inline bool IsNumericType(std::int64_t type) { return type == 2 || type == 5; }

// The number an amount (2) or whole-number (5) cell shows, as a number:
// the stored value rounded to the decimals of its display.
double ShownValue(std::int64_t type, std::string_view stored);

}  // namespace sorvex::viewer
