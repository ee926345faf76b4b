#pragma once
// What the spreadsheet readers take from the first sheet of a workbook: the
// used cells as text, and how a number or a date cell becomes that text.
#include <cstdint>
#include <string>
#include <vector>

namespace sorvex::manualimport {

struct SheetCell {
  std::int64_t row = 0;  // from 0
  std::int64_t col = 0;  // from 0
  std::string text;
};

// The cells of a sheet that hold something, in row order and within a row
// in column order.
struct SheetCells {
  std::vector<SheetCell> cells;
};

// A number cell: two decimals with a decimal comma, without a trailing
// ",00" (1234.5 gives "1234,50", 1234 gives "1234", -7.5 gives "-7,50").
// NaN and infinities give "NaN", "INF" and "-INF".
std::string CellNumberText(double value);

// A date-formatted number as yyyy-mm-dd (a time of day is dropped); "" when
// the serial number is no date. date1904: the workbook counts from 1904.
std::string SerialDateText(double serial, bool date1904);

}  // namespace sorvex::manualimport
