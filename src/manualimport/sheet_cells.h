#pragma once
// What the spreadsheet readers take from the first sheet of a workbook: the
// used cells as text, how a number or a date cell becomes that text, and the
// limits that keep a small file from unpacking into gigabytes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_store.h"

namespace sorvex::manualimport {

// Bounds on what one workbook may take, counted on what is really unpacked
// and stored, never on the sizes the file states. Tests lower them so that
// a bomb stays small.
struct SheetLimits {
  std::uint64_t unpackedBytes = std::uint64_t{1} << 30;  // all parts (XLSX) or the workbook stream (XLS)
  std::uint64_t cellBytes = 128 * 1024;                  // the text of one cell or shared string
  std::uint64_t markupBytes = 128 * 1024;                // one tag with its attributes, comment or instruction
  std::size_t sharedStrings = 10'000'000;
  std::uint64_t sharedBytes = std::uint64_t{256} << 20;  // the text of all shared strings
  std::size_t cells = 50'000'000;                        // filled cells of the sheet
  std::uint64_t memoryBytes = std::uint64_t{512} << 20;  // strings, cells and row table together
};

// Called now and then while a workbook is unpacked and parsed, with the bytes
// read so far; false stops the read (the user cancelled).
using SheetProgress = std::function<bool(std::uint64_t)>;

// The message when the read was stopped through the progress callback.
inline constexpr std::string_view kSheetReadStopped = "het lezen is afgebroken";

// The cells of a sheet that hold something. Each cell costs its place (8
// bytes) and its text in a compact store: a sheet of millions of cells must
// not cost a string object per cell.
struct SheetCells {
  struct Place {
    std::uint32_t row = 0;  // from 0
    std::uint32_t col = 0;  // from 0
  };
  std::string sheetName;
  std::vector<Place> places;
  CellStore texts;
  // Formula cells that hold no value the workbook stored: empty in `places`
  // order would hide them, so they are named here.
  std::vector<Place> unvalued;
  // The workbook asks for every formula to be calculated on opening.
  bool calculateOnOpen = false;
  // Cells holding an error (their text is the error, "#N/A"), a boolean
  // ("WAAR", "ONWAAR") or a date the spreadsheet cannot show (its text is
  // the serial number): shown as such, but never an empty cell or a value.
  enum class HeldKind : std::uint8_t { Error, Boolean, NoDate };
  struct Held {
    Place place;
    HeldKind kind = HeldKind::Error;
  };
  std::vector<Held> held;
  // Number cells: their text is the number's shortest decimal form with a
  // decimal comma, which a writer reads back exactly.
  std::vector<Place> numbers;
  // Merged ranges: only the first cell of each holds the value the sheet
  // shows across it; the others are empty.
  struct Range {
    Place first, last;
  };
  std::vector<Range> merged;
  std::uint64_t textBytes = 0;

  void Add(std::uint32_t row, std::uint32_t col, std::string_view text) {
    places.push_back({row, col});
    texts.push_back(text);
    textBytes += text.size();
  }
  std::size_t size() const { return places.size(); }
  bool empty() const { return places.empty(); }
  // What the cells take in memory, roughly.
  std::uint64_t MemoryBytes() const {
    return (places.capacity() + numbers.capacity()) * sizeof(Place) + size() * 8 + textBytes;
  }
  void clear() {
    sheetName.clear();
    places = {};
    texts.clear();
    unvalued.clear();
    calculateOnOpen = false;
    held.clear();
    numbers = {};
    merged.clear();
    textBytes = 0;
  }
};

// A number cell at the value the spreadsheet shows and calculates with: 15
// significant digits, with a decimal comma and no exponent (1234.5 gives
// "1234,5", 100/3 gives "33,3333333333333", a formula's 133.82999999999998
// gives "133,83", 1234 gives "1234"). NaN and infinities give "NaN", "INF"
// and "-INF".
std::string CellNumberText(double value);

// The number of a text CellNumberText made (the double nearest to it);
// nothing for any other text.
std::optional<double> CellNumberValue(std::string_view text);

// What a number format shows of a number: the number itself, a date, a date
// with its time of day, or a time only (a clock time or, with "[h]", hours
// that run on past a day). seconds: the format shows seconds.
struct DateShow {
  enum Kind : std::uint8_t { None, Date, DateTime, Time } kind = None;
  bool seconds = false;
  bool elapsed = false;
};

// A date-formatted number as the format shows it: yyyy-mm-dd, with
// " hh:mm" (or " hh:mm:ss") where the format shows the time of day, or
// only hh:mm for a time format; nothing when the spreadsheet cannot show
// the serial as a date (negative, past 9999-12-31, or 60 and 0: the
// 29 February 1900 the 1900 count makes up and its day 0).
// date1904: the workbook counts from 1904.
std::optional<std::string> SerialDateText(double serial, bool date1904, DateShow show = {DateShow::Date});

// Why a date cell is refused, for the serial it holds.
std::string NoDateText(std::string_view serialText);

// What a built-in number format (by id) shows.
DateShow BuiltInDateFormat(int id);

// What a format code shows: outside quoted text and escapes, a day, month
// or year token shows a date, an hour or second token a time ("m" next to
// them is minutes), "[h]", "[m]" or "[s]" hours, minutes or seconds that
// run on.
DateShow DateFormatCode(std::string_view code);

// The text of a boolean cell, as a Dutch spreadsheet shows it.
inline std::string_view BooleanText(bool value) { return value ? "WAAR" : "ONWAAR"; }

// The text of an error code of an Excel 97-2003 cell ("#DIV/0!" for 0x07);
// "#FOUT" for a code no error has.
std::string_view XlsErrorText(std::uint8_t code);

// "A" for column 0, "AB" for column 27.
std::string ColumnLetters(std::int64_t col);

// "C12" for row 11 and column 2 (both from 0).
std::string CellName(std::int64_t row, std::int64_t col);

// "A2:A4" to its first and last cell; false for anything else.
bool ParseRange(std::string_view ref, SheetCells::Range& range);

// A byte count for a message, rounded up: "64 kB", "512 MB".
std::string SizeText(std::uint64_t bytes);

// Whether the cells read so far and the shared strings (their text bytes and
// count) take more memory than the limits allow.
bool OverMemory(const SheetCells& sheet, std::uint64_t sharedBytes, std::size_t sharedCount, const SheetLimits& limits);

// Why a workbook beyond one of its limits is not read, the same for every
// reader.
std::string OverMemoryText(const SheetLimits& limits);
std::string OverCellsText(const SheetLimits& limits);
std::string OverSharedCountText(const SheetLimits& limits);
std::string OverSharedBytesText(const SheetLimits& limits);
std::string LongSharedText(std::size_t number, const SheetLimits& limits);  // number from 1
std::string LongCellText(std::string_view cellName, const SheetLimits& limits);

}  // namespace sorvex::manualimport
