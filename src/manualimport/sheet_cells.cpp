/*
 * Converts between what a workbook stores and the text the import works with: numbers, date
 * serials, error codes, cell names and size limits. A date passes through two steps:
 * BuiltInDateFormat or DateFormatCode works out a DateShow from the cell's format, and
 * SerialDateText uses that to write the serial as a date, a clock time or both. CellNumberText and
 * CellNumberValue form a pair around the decimal comma. Input that cannot be converted gives an
 * empty optional or false, and the caller decides what to do with it. No function keeps state
 * between calls.
 */
#include "manualimport/sheet_cells.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/number_text.h"
#include "core/stored_date.h"

namespace sorvex::manualimport {

namespace {

// Day 0 of the 1900 count, so that serial 1 falls on 1900-01-01.
constexpr std::int64_t kDays1899_12_31 = -25568;  // days from 1970-01-01
constexpr std::int64_t kDays1904_01_01 = -24107;
constexpr double kLastSerial = 2958465;           // 9999-12-31 in the 1900 count

}  // namespace

std::string CellNumberText(double value) {
  // No finite number: its name, never a made-up 0.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";  // -0 too
  // The spreadsheet shows and calculates with 15 significant digits: a
  // formula's 133.82999999999998 is its 133.83.
  std::string text = SignificantPlain(value, 15);
  if (const auto point = text.find('.'); point != std::string::npos) text[point] = ',';
  return text;
}

// Reads the whole text or nothing: "1,5" gives 1.5, while "1.234,5" becomes "1.234.5" and is
// refused, as are an exponent, a leading space and a plus sign. "INF" and "NaN" do parse, so a
// caller that needs a finite number has to test for it.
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

namespace {

std::string TwoDigits(std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The hours come separately because an elapsed time may pass 23; seconds supplies only the minutes
// and seconds. Hours 27 with 1800 seconds gives "27:30".
std::string ClockText(std::int64_t hours, std::int64_t seconds, bool withSeconds) {
  std::string t = TwoDigits(hours) + ":" + TwoDigits(seconds / 60 % 60);
  if (withSeconds) t += ":" + TwoDigits(seconds % 60);
  return t;
}

}  // namespace

std::optional<std::string> SerialDateText(double serial, bool date1904, DateShow show) {
  // The 1904 count starts 1462 days later, so the same last date has a serial that much lower.
  const double last = date1904 ? kLastSerial - 1462 : kLastSerial;
  // Testing against last + 1 leaves room for a clock time on the last day itself.
  if (!std::isfinite(serial) || serial < 0 || serial >= last + 1) return std::nullopt;
  // Times are shown to the second (or minute) the format gives, rounded
  // as the spreadsheet rounds them.
  const auto step = show.seconds ? 1.0 : 60.0;
  const auto totalSeconds = static_cast<std::int64_t>(std::llround(serial * 86400.0 / step) * static_cast<std::int64_t>(step));
  if (show.kind == DateShow::Time) {
    // Serial 1.5 is 129600 seconds: "36:00" as elapsed time, "12:00" as time of day.
    const std::int64_t hours = show.elapsed ? totalSeconds / 3600 : totalSeconds / 3600 % 24;
    return ClockText(hours, totalSeconds % 3600, show.seconds);
  }
  // A date with a time takes its day from the rounded seconds, so 45000.99999 shown to the minute
  // becomes midnight of day 45001. A date alone is floored and stays on day 45000.
  const auto days = show.kind == DateShow::DateTime ? totalSeconds / 86400 : static_cast<std::int64_t>(std::floor(serial));
  // Rounding up can carry the last day past the end of the range.
  if (days > static_cast<std::int64_t>(last)) return std::nullopt;
  std::string date;
  if (date1904) {
    date = IsoDateText(CivilFromDays(kDays1904_01_01 + days));
  } else {
    // The 1900 count holds a 29 February 1900 that never was (serial 60) and
    // shows 0 as "0-1-1900".
    if (days == 60 || days == 0) return std::nullopt;
    // Serials after 60 move back one day to step over the day that never was: 59 is 1900-02-28 and
    // 61 is 1900-03-01.
    date = IsoDateText(CivilFromDays(kDays1899_12_31 + (days > 60 ? days - 1 : days)));
  }
  const std::int64_t ofDay = totalSeconds % 86400;
  // At midnight only the date is written.
  if (show.kind == DateShow::DateTime && ofDay != 0) date += " " + ClockText(ofDay / 3600, ofDay % 3600, show.seconds);
  return date;
}

}  // namespace sorvex::manualimport

namespace sorvex::manualimport {

DateShow BuiltInDateFormat(int id) {
  if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
    return {DateShow::Date};
  if (id == 22) return {DateShow::DateTime};
  // The last two values are seconds and elapsed. Within this branch id >= 45 can only mean 45 to
  // 47.
  if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47))
    return {DateShow::Time, id == 19 || id == 21 || id == 33 || id >= 45, id == 46};
  return {};
}

// Walks through the code once and notes which date and time letters occur outside quotes, escapes
// and colour or locale brackets. "dd-mm-yyyy hh:mm" finds a date in d, the first m and y, and a
// time in h and the second m, so it gives DateTime without seconds.
DateShow DateFormatCode(std::string_view code) {
  // Only the first section (positive numbers) says how a date shows.
  bool quoted = false, date = false, time = false, seconds = false, elapsed = false;
  char previous = 0;  // the last date or time letter: "m" after "h" is minutes
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (quoted) {
      quoted = c != '"';
      continue;
    }
    if (c == ';') break;
    if (c == '"') quoted = true;
    else if (c == '\\' || c == '_' || c == '*') ++i;
    else if (c == '[') {
      const auto close = code.find(']', i);
      // Without a closing bracket the scan ends, and what was found so far decides.
      if (close == std::string_view::npos) break;
      const std::string_view inside = code.substr(i + 1, close - i - 1);
      // One time letter, repeated or not, as in [h] or [mm], means elapsed time. Other brackets,
      // such as [Red], are skipped whole so that their letters do not count.
      if (!inside.empty() && inside.find_first_not_of(inside[0]) == std::string_view::npos &&
          std::strchr("hHmMsS", inside[0])) {
        time = elapsed = true;
        seconds = seconds || inside[0] == 's' || inside[0] == 'S';
        // Lets the "mm" of "[h]:mm" be read as minutes.
        previous = static_cast<char>(inside[0] | 0x20);
      }
      i = close;
    } else {
      const char lower = static_cast<char>(c | 0x20);
      if (lower == 'd' || lower == 'y') {
        date = true;
      } else if (lower == 'h') {
        time = true;
      } else if (lower == 's' && std::isalpha(static_cast<unsigned char>(c))) {
        time = seconds = true;
      } else if (lower == 'm' && std::isalpha(static_cast<unsigned char>(c))) {
        // Minutes after an hour or before a second, a month otherwise.
        std::size_t run = i;
        while (run < code.size() && (code[run] | 0x20) == 'm') ++run;
        std::size_t j = run;
        while (j < code.size() && std::strchr(":.,- /", code[j])) ++j;
        // In "mm:ss" no hour comes before, but the first letter after the separators is an s, so
        // these are minutes.
        const bool beforeSeconds = j < code.size() && (code[j] | 0x20) == 's';
        if (previous == 'h' || beforeSeconds) time = true;
        else date = true;
        // The loop's own ++i then lands on the first character after the run.
        i = run - 1;
        previous = 'm';
        continue;
      } else if (lower == 'a') {
        // AM/PM and A/P say how hours show, not a month.
        const auto lowerOf = [&](std::size_t n) {
          std::string t(code.substr(i, n));
          for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          return t;
        };
        // Steps over the whole marker, as the m in "AM/PM" would otherwise be taken for a month or
        // minutes.
        if (lowerOf(5) == "am/pm") i += 4;
        else if (lowerOf(3) == "a/p") i += 2;
        continue;
      } else {
        // Separators and other characters leave previous alone, so the colon in "h:mm" does not
        // hide the h from the m.
        continue;
      }
      previous = lower;
    }
  }
  if (date) return {time ? DateShow::DateTime : DateShow::Date, seconds, false};
  if (time) return {DateShow::Time, seconds, elapsed};
  return {};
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
    // An unknown code still gives a text, so the cell does not pass for an empty one.
    default: return "#FOUT";
  }
}

std::string ColumnLetters(std::int64_t col) {
  std::string letters;
  // Letters have no zero digit, hence the n - 1 in each step: column 27 starts with n = 28, gives
  // B, goes on with n = 1, gives A, and ends as "AB".
  for (std::int64_t n = col + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

std::string CellName(std::int64_t row, std::int64_t col) { return ColumnLetters(col) + std::to_string(row + 1); }

namespace {

bool ParseCell(std::string_view ref, SheetCells::Place& place) {
  std::size_t i = 0;
  std::uint64_t col = 0, row = 0;
  // The bound in the loop condition stops the count before it can overflow; the test after both
  // loops then refuses the reference.
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && col <= 16384; ++i) col = col * 26 + static_cast<std::uint64_t>(ref[i] - 'A' + 1);
  const std::size_t digits = i;
  for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && row <= 1048576; ++i) row = row * 10 + static_cast<std::uint64_t>(ref[i] - '0');
  // Only capitals followed by digits pass: "AB12" gives row 11 and column 27, while "$A$1" and
  // "a1" are refused. place is written only on success.
  if (col == 0 || col > 16384 || row == 0 || row > 1048576 || i == digits || i != ref.size()) return false;
  place = {static_cast<std::uint32_t>(row - 1), static_cast<std::uint32_t>(col - 1)};
  return true;
}

}  // namespace

// A single cell without a colon is no range, and a reversed one such as "C4:A2" is refused. range
// may be partly filled when this returns false, so use it only after true.
bool ParseRange(std::string_view ref, SheetCells::Range& range) {
  const auto colon = ref.find(':');
  if (colon == std::string_view::npos) return false;
  return ParseCell(ref.substr(0, colon), range.first) && ParseCell(ref.substr(colon + 1), range.last) &&
         range.first.row <= range.last.row && range.first.col <= range.last.col;
}

// Rounds up, so a single byte reads "1 kB" and one byte over 1 MB reads "2 MB".
std::string SizeText(std::uint64_t bytes) {
  if (bytes < (1 << 20)) return std::to_string((bytes + 1023) >> 10) + " kB";
  return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

bool OverMemory(const SheetCells& sheet, std::uint64_t sharedBytes, std::size_t sharedCount, const SheetLimits& limits) {
  // Adds 8 bytes for each shared text to the bytes of the texts and of the sheet. A total exactly
  // at the limit still passes.
  return sharedBytes + 8 * sharedCount + sheet.MemoryBytes() > limits.memoryBytes;
}

// Names the limit that was passed, not the size that was found, as do the messages below.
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
