#include "manualimport/sheet_cells.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/number_text.h"
#include "core/stored_date.h"

namespace sorvex::manualimport {

namespace {

constexpr std::int64_t kDays1899_12_31 = -25568;  // days from 1970-01-01
constexpr std::int64_t kDays1904_01_01 = -24107;
constexpr double kLastSerial = 2958465;           // 9999-12-31 in the 1900 count

}  // namespace

std::string CellNumberText(double value) {
  // No finite number: its name, never a made-up 0.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";  // -0 too
  char buffer[400];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, res.ptr);
  if (const auto point = text.find('.'); point != std::string::npos) text[point] = ',';
  return text;
}

std::optional<double> CellNumberValue(std::string_view text) {
  std::string plain(text);
  if (const auto comma = plain.find(','); comma != std::string::npos) plain[comma] = '.';
  double v = 0;
  const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), v, std::chars_format::fixed);
  if (plain.empty() || res.ec != std::errc() || res.ptr != plain.data() + plain.size()) return std::nullopt;
  return v;
}

std::string NoDateText(std::string_view serialText) {
  return "is opgemaakt als datum, maar het getal " + std::string(serialText) +
         " is geen datum die het rekenprogramma kan tonen";
}

std::optional<std::string> SerialDateText(double serial, bool date1904) {
  const double last = date1904 ? kLastSerial - 1462 : kLastSerial;
  if (!std::isfinite(serial) || serial < 0 || serial >= last + 1) return std::nullopt;
  const auto days = static_cast<std::int64_t>(std::floor(serial));
  if (date1904) return IsoDateText(CivilFromDays(kDays1904_01_01 + days));
  // The 1900 count holds a 29 February 1900 that never was (serial 60) and
  // shows 0 as "0-1-1900".
  if (days == 60 || days == 0) return std::nullopt;
  return IsoDateText(CivilFromDays(kDays1899_12_31 + (days > 60 ? days - 1 : days)));
}

}  // namespace sorvex::manualimport

namespace sorvex::manualimport {

// Built-in number formats that show a date or time.
bool BuiltInDateFormat(int id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A format code shows a date when, outside quoted text, escapes and
// brackets, it holds a day, month, year, hour or second token.
bool DateFormatCode(std::string_view code) {
  bool quoted = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (quoted) {
      quoted = c != '"';
      continue;
    }
    if (c == '"') quoted = true;
    else if (c == '\\' || c == '_' || c == '*') ++i;
    else if (c == '[') {
      const auto close = code.find(']', i);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (std::strchr("dDmMyYhHsS", c)) return true;
  }
  return false;
}

std::string_view XlsErrorText(std::uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return "#FOUT";
  }
}

std::string ColumnLetters(std::int64_t col) {
  std::string letters;
  for (std::int64_t n = col + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

std::string CellName(std::int64_t row, std::int64_t col) { return ColumnLetters(col) + std::to_string(row + 1); }

namespace {

bool ParseCell(std::string_view ref, SheetCells::Place& place) {
  std::size_t i = 0;
  std::uint64_t col = 0, row = 0;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && col <= 16384; ++i) col = col * 26 + static_cast<std::uint64_t>(ref[i] - 'A' + 1);
  const std::size_t digits = i;
  for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && row <= 1048576; ++i) row = row * 10 + static_cast<std::uint64_t>(ref[i] - '0');
  if (col == 0 || col > 16384 || row == 0 || row > 1048576 || i == digits || i != ref.size()) return false;
  place = {static_cast<std::uint32_t>(row - 1), static_cast<std::uint32_t>(col - 1)};
  return true;
}

}  // namespace

bool ParseRange(std::string_view ref, SheetCells::Range& range) {
  const auto colon = ref.find(':');
  if (colon == std::string_view::npos) return false;
  return ParseCell(ref.substr(0, colon), range.first) && ParseCell(ref.substr(colon + 1), range.last) &&
         range.first.row <= range.last.row && range.first.col <= range.last.col;
}

std::string SizeText(std::uint64_t bytes) {
  if (bytes < (1 << 20)) return std::to_string((bytes + 1023) >> 10) + " kB";
  return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

bool OverMemory(const SheetCells& sheet, std::uint64_t sharedBytes, std::size_t sharedCount, const SheetLimits& limits) {
  return sharedBytes + 8 * sharedCount + sheet.MemoryBytes() > limits.memoryBytes;
}

std::string OverMemoryText(const SheetLimits& limits) {
  return "het werkblad vraagt meer dan " + SizeText(limits.memoryBytes) +
         " werkgeheugen; zo'n werkboek wordt niet ingelezen";
}

std::string OverCellsText(const SheetLimits& limits) {
  return "het eerste werkblad heeft meer dan " + std::to_string(limits.cells) + " gevulde cellen";
}

std::string OverSharedCountText(const SheetLimits& limits) {
  return "het werkboek heeft meer dan " + std::to_string(limits.sharedStrings) + " gedeelde teksten";
}

std::string OverSharedBytesText(const SheetLimits& limits) {
  return "de gedeelde teksten van het werkboek beslaan meer dan " + SizeText(limits.sharedBytes);
}

std::string LongSharedText(std::size_t number, const SheetLimits& limits) {
  return "gedeelde tekst " + std::to_string(number) + " is langer dan " + SizeText(limits.cellBytes) +
         "; zo'n werkboek wordt niet ingelezen";
}

std::string LongCellText(std::string_view cellName, const SheetLimits& limits) {
  return "cel " + std::string(cellName) + " bevat meer dan " + SizeText(limits.cellBytes) +
         " tekst; zo'n werkboek wordt niet ingelezen";
}

}  // namespace sorvex::manualimport
