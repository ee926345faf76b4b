#pragma once
// Numbers as the program stores them in texts (a decimal point, no grouping,
// a leading "-") and as it shows them (grouped by threes, a fixed number of
// decimals). Rounding works on the decimal digits, half away from zero, so
// 1.005 shows as 1,01 and not as the binary neighbour's 1,00.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvex {

// Reads the number at the start of a text: blanks, an optional sign, digits
// with an optional "." and decimals, an optional exponent. Reading stops at
// the first character that cannot continue the number; a text that does not
// begin with a number reads as 0.
double ReadNumber(std::string_view text);

// value with exactly `decimals` decimals, rounded half away from zero, the
// integer digits grouped by three with `group` ('\0' for no grouping) and
// `point` as the decimal symbol. A minus sign only when the rounded value is
// not zero. Values that are not finite read as 0.
std::string FormatNumber(double value, int decimals, char point, char group);

// The Dutch screen form: FormatNumber with "," and ".".
inline std::string FormatDutch(double value, int decimals) { return FormatNumber(value, decimals, ',', '.'); }

// The amount forms of the writers, all two decimals from FormatNumber:
// XML "-1234.50", CSV and fixed-width files "-1234,50", screen "-1.234,50".
inline std::string AmountForXml(double value) { return FormatNumber(value, 2, '.', '\0'); }
inline std::string AmountForCsv(double value) { return FormatNumber(value, 2, ',', '\0'); }
inline std::string AmountForScreen(double value) { return FormatDutch(value, 2); }

// The value rounded the way FormatNumber rounds it.
double RoundHalfAway(double value, int decimals);

// The value as a whole number of units of its last decimal (cents for 2),
// when its shortest decimal form has at most `decimals` (0 to 2) decimals, as
// stored amounts mostly have: FormatNumber then shows exactly that number.
// Nothing for any other value, or beyond 10^13.
std::optional<std::int64_t> WholeUnits(double value, int decimals);

// The shortest text with a decimal point that reads back as the same double
// (no grouping, no exponent, no trailing zeros): the stored form of a number.
std::string PlainNumber(double value);

// The value at `digits` significant digits (1 to 17), rounded to nearest, as
// a plain decimal text with a point (no grouping, no exponent, no trailing
// zeros): 133.82999999999998 at 15 gives "133.83". "0" for 0 and for values
// that are not finite.
std::string SignificantPlain(double value, int digits);

// A plain decimal text ("-12.345") as a whole number of units of
// 10^-decimals: further decimals are cut, and reading stops at the first
// character that is no digit or point.
__int128 DecimalUnits(std::string_view text, int decimals);

// A spreadsheet keeps and shows 15 significant digits of a number.
inline constexpr int kSpreadsheetDigits = 15;
// Whether a plain decimal text ("-123456789012345.67") has more significant
// digits than a spreadsheet number keeps where those 15 do not reach its
// cents, so a number cell would hold another amount than the text. (A tail
// below the cents, as a double's 33.333333333333336, is no other amount.)
bool BeyondSpreadsheetDigits(std::string_view plain);

// Adds amounts exactly as the decimals they are stored as: each value is
// taken at its shortest decimal form (rounded half away from zero at the
// fifteenth decimal) and summed in whole units of 10^-15, so 0.1 + 0.2 - 0.3
// is 0 and a column of cents never grows a binary tail. Value() is the
// double nearest to the exact total. Values of 10^22 and more, totals of
// 10^22 and more, or values that are not finite make the total a plain
// double sum.
class ExactSum {
 public:
  void Add(double x);
  void Add(std::int64_t x);
  // A plain decimal text ("-12.345", as Text() writes it) added as written,
  // so totals of totals lose nothing a double would round away.
  void AddDecimal(std::string_view text);
  double Value() const;
  // Value() from the Text() the caller has already made.
  double ValueOfText(std::string_view ownText) const;
  // The exact total as a plain decimal text ("-12.5", "0"), as PlainNumber
  // writes it.
  std::string Text() const;

 private:
  __int128 units_ = 0;  // of 10^-15
  bool plain_ = false;  // the total left the exact range
  double fallback_ = 0;
};

}  // namespace sorvex

namespace DeclaratiesADF {

// A number typed or read with a decimal comma or thousands separators to a
// text with a decimal point: "1.234,56" -> "1234.56", "1,234.5" -> "1234.5";
// other texts come back trimmed only ("1,234.56" and "12,5" stay).
std::string NormaliseerGetalString(std::string_view text);

}  // namespace DeclaratiesADF
