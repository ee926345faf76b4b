/*
 * Takes the bytes of a flat file's line apart and puts values back into its fixed-width form. A
 * FlatLine decodes a line once and keeps the byte offset of each character, so that fields can be
 * cut by position even where characters take several bytes. ReadFileDate and FileAmountText then
 * interpret the trimmed text of a field; PutField, DateForm and AmountForm go the other way for
 * the writer. AddLineRows shows a line in the error report, whichever side it came from.
 */
#include "formats/clair/clair_text.h"

#include <algorithm>
#include <cmath>

#include "core/amount_text.h"
#include "core/encoding.h"
#include "core/error_report.h"
#include "core/number_text.h"
#include "core/stored_date.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "formats/xml/import_report.h"

namespace sorvex::clair {

FlatLine::FlatLine(std::string_view bytes, TextEncoding encoding) {
  // Bytes that are no valid UTF-8 in a UTF-8 file get no conversion: the nullopt sends the line to
  // the byte loop below, which treats the whole line byte by byte, its valid sequences included.
  if (encoding == TextEncoding::UTF8 && IsValidUtf8(bytes)) {
    text_.assign(bytes);
  } else if (auto converted = encoding == TextEncoding::UTF8 ? std::nullopt : ToUtf8(bytes, encoding)) {
    text_ = std::move(*converted);
  } else {
    // A byte without a character in the file's encoding keeps its value as
    // a character of its own (Latin-1), so the line keeps its positions.
    text_.clear();
    for (char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      const std::uint32_t cp = encoding == TextEncoding::UTF8 ? c : HighByteCodePoint(encoding, c);
      AppendUtf8(text_, cp == 0 ? c : cp);
    }
    invalid_ = encoding == TextEncoding::UTF8;
  }
  starts_.reserve(text_.size());
  std::size_t record = 0;  // characters up to the last one that is no NUL
  for (std::size_t i = 0; i < text_.size();) {
    // starts_ does not hold this character yet, so its size plus one is the 1-based position. For
    // "ab", NUL, "c", NUL, NUL the list becomes 3, 5, 6 and the record ends at 4; the trimming
    // after the loop leaves 3.
    if (text_[i] == '\0') {
      text_[i] = ' ';
      nuls_.push_back(starts_.size() + 1);
    } else {
      record = starts_.size() + 1;
      if (text_[i] != ' ') recordLength_ = record;
    }
    starts_.push_back(i);
    // A length of zero still moves one byte on, or the loop would never end.
    const std::size_t n = Utf8SequenceAt(text_, i);
    i += n == 0 ? 1 : n;
  }
  // NULs after the record are the writer's padding; only those inside it
  // stood where a character of a field belongs.
  while (!nuls_.empty() && nuls_.back() > record) nuls_.pop_back();
}

std::string FlatLine::chars(std::size_t from, std::size_t count) const {
  if (from == 0 || from > starts_.size() || count == 0) return {};
  const std::size_t first = from - 1;
  const std::size_t last = std::min(starts_.size(), first + count);  // one past
  // A character ends where the next one starts. With ten characters, from 9 and count 5, `last` is
  // 10 and the text runs to its end: characters 9 and 10.
  const std::size_t end = last < starts_.size() ? starts_[last] : text_.size();
  return text_.substr(starts_[first], end - starts_[first]);
}

std::string FlatLine::field(Field f) const { return Trim(chars(f.start, f.width)); }

namespace {

bool isWholeNumber(std::string_view t) {
  std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

bool allDigits(std::string_view t) {
  return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

// Expects digits only, and few enough for an int; ReadFileDate checks both before it calls this.
int number(std::string_view digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// A two-digit year by a fixed window: 00-49 is 2000-2049, 50-99 is 1950-1999.
int fullYear(std::string_view digits) {
  const int y = number(digits);
  return digits.size() == 4 ? y : (y < 50 ? 2000 : 1900) + y;
}

std::optional<std::string> dateOf(int year, int month, int day) {
  const std::string text = IsoDateText(CalendarDate{year, month, day});
  // The calendar check is left to ReadStoredDate, so 31 February gives nothing.
  if (!ReadStoredDate(text)) return std::nullopt;
  return text;
}

}  // namespace

FileDate ReadFileDate(std::string_view text) {
  FileDate d;
  if (text.empty()) return d;
  // From here an early return means "not a date"; Empty is kept for an empty field.
  d.kind = FileDate::Kind::NoDate;
  std::string_view first, second, year;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    const auto dash2 = text.find('-', dash + 1);
    if (dash2 == std::string_view::npos) return d;
    first = text.substr(0, dash);
    second = text.substr(dash + 1, dash2 - dash - 1);
    year = text.substr(dash2 + 1);
    // A text with the year in front, such as "2023-01-05", ends here as NoDate.
    if (first.size() > 2 || second.size() > 2) return d;
  } else if (text.size() == 8 || text.size() == 6) {
    first = text.substr(0, 2);
    second = text.substr(2, 2);
    year = text.substr(4);
  } else {
    return d;
  }
  if (!allDigits(first) || !allDigits(second) || !allDigits(year) || (year.size() != 4 && year.size() != 2))
    return d;
  const int y = fullYear(year), a = number(first), b = number(second);
  d.twoDigitYear = year.size() == 2;
  // Both orders are tried: "05-01-2023" is a date either way and gives Either with 2023-01-05,
  // "25-01-2023" only day first, "01-25-2023" only month first.
  const auto dayFirst = dateOf(y, b, a);
  const auto monthFirst = dateOf(y, a, b);
  if (dayFirst && monthFirst) {
    d.kind = FileDate::Kind::Either;
    d.stored = *dayFirst;
  } else if (dayFirst) {
    d.kind = FileDate::Kind::DayFirst;
    d.stored = *dayFirst;
  } else if (monthFirst) {
    d.kind = FileDate::Kind::MonthFirst;
    d.stored = *monthFirst;
  }
  return d;
}

std::string FileAmountText(std::string_view t) {
  if (t.find_first_of(",.") == std::string_view::npos) {
    if (t.empty()) return "0,00";
    if (!isWholeNumber(t)) return std::string(t);
    // Cents, shifted on the digits so no value is rounded.
    std::string sign;
    std::string digits(t);
    if (digits[0] == '-' || digits[0] == '+') {
      if (digits[0] == '-') sign = "-";
      digits.erase(0, 1);
    }
    // At least three digits, so one is left before the comma: "5" becomes "005" and then "0,05",
    // "-12" becomes "-0,12".
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return sign + digits.substr(0, digits.size() - 2) + "," + digits.substr(digits.size() - 2);
  }
  if (t.size() <= 2) return std::string(t);
  // A separator counts as the decimal sign only in the third place from the end; "12,5" and
  // "1.234" therefore come back unchanged.
  const std::size_t c = t.size() - 3;
  const std::string head(t.substr(0, c));
  const auto without = [&](char drop) {
    std::string out;
    for (char ch : head)
      if (ch != drop) out += ch;
    return out;
  };
  if (t[c] == ',') return without('.') + std::string(t.substr(c));
  if (t[c] == '.') return without(',') + "," + std::string(t.substr(c + 1));
  return std::string(t);
}

void PutField(std::string& record, std::string_view text, std::size_t width) {
  std::size_t chars = 0;
  // The width counts characters, not bytes, and a bad byte counts as one; the loop stops at the
  // width, so the padding below cannot underflow.
  for (std::size_t i = 0; i < text.size() && chars < width; ++chars) {
    const std::size_t n = Utf8SequenceAt(text, i);
    if (n == 0) {
      record += '?';
      ++i;
      continue;
    }
    if (n == 1 && (text[i] == '\r' || text[i] == '\n' || text[i] == '\0'))
      record += ' ';
    else
      record.append(text.substr(i, n));
    i += n;
  }
  record.append(width - chars, ' ');
}

std::optional<std::string> DateForm(std::string_view stored) {
  const auto d = ReadStoredDate(stored);
  if (!d) return std::nullopt;
  const auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  return two(d->day) + "-" + two(d->month) + "-" + std::to_string(d->year);
}

std::string AmountForm(double value) { return FormatNumber(std::fabs(value), 2, ',', '\0'); }

void AddLineRows(std::string_view line) {
  // A record is padded with NUL bytes to its buffer's size: no part of it.
  while (!line.empty() && line.back() == '\0') line.remove_suffix(1);
  // Tab is the one control character below 32 that still passes as text.
  const bool text = IsValidUtf8(line) && std::none_of(line.begin(), line.end(), [](char c) {
                      return static_cast<unsigned char>(c) < 32 && c != '\t';
                    });
  ErrorModule::AddERRORrow("Regel met fout leesbaar en als base64:");
  ErrorModule::AddERRORrow(text ? std::string(line) : DECLenFUNCTIES::sCleanUFT8(line));
  ErrorModule::AddERRORrow("");
  if (text) return;
  ErrorModule::AddERRORrow(xmlimport::Base64(line));
  ErrorModule::AddERRORrow("");
}

}  // namespace sorvex::clair
