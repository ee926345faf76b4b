#pragma once
// Taking a flat audit file's line apart by character positions, the file's
// own date and amount forms, and laying fields down again for the writer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding.h"
#include "formats/clair/clair_layout.h"

namespace sorvex::clair {

// One line of the file as characters, in the encoding of its whole file
// (UTF-8, or a single-byte code page: one byte, one character); NUL
// characters become spaces: after the record they are the writer's padding,
// inside it they are kept apart for the report. Characters outside ASCII
// are kept: they count as one position each.
class FlatLine {
 public:
  FlatLine() = default;
  FlatLine(std::string_view bytes, TextEncoding encoding);

  // Number of characters.
  std::size_t length() const { return starts_.size(); }
  // Characters up to the last that is no space (NUL reads as one).
  std::size_t recordLength() const { return recordLength_; }
  // The field's characters, trimmed of surrounding blanks; empty or cut short
  // when the line ends inside it.
  std::string field(Field f) const;
  // Characters from..from+count-1 (1-based), untrimmed.
  std::string chars(std::size_t from, std::size_t count) const;
  const std::string& text() const { return text_; }
  // Bytes that are no UTF-8 where the file is UTF-8 (read as Latin-1, one
  // byte one character, so every field keeps its place).
  bool invalid() const { return invalid_; }
  // Positions (1-based, rising) of the NUL characters inside the record,
  // that is before its last character that is no NUL. They read as spaces.
  const std::vector<std::size_t>& nulsInRecord() const { return nuls_; }

 private:
  std::string text_;                // UTF-8
  bool invalid_ = false;
  std::size_t recordLength_ = 0;
  std::vector<std::size_t> starts_;  // byte offset of every character
  std::vector<std::size_t> nuls_;
};

// A date of the file as it reads. The layout writes day, month, year
// ("05-01-2023", "5-1-23", "05012023", "050123"); some software writes the
// month first. A text reads one way only, both ways (neither part above 12)
// or not at all (another form, or no day of the calendar either way).
struct FileDate {
  enum class Kind { Empty, Either, DayFirst, MonthFirst, NoDate };
  Kind kind = Kind::Empty;
  // "yyyy-mm-dd": read day first when that is a date, else month first;
  // empty for Empty and NoDate.
  std::string stored;
  // The year had two digits: 00-49 read as 2000-2049, 50-99 as 1950-1999.
  bool twoDigitYear = false;
};
FileDate ReadFileDate(std::string_view trimmed);

// A file's amount with its grouping removed and a decimal comma: "1.234,56"
// and "1,234.56" give "1234,56"; a whole number is in cents ("12345" gives
// "123,45"); a text that is no number comes back unchanged.
std::string FileAmountText(std::string_view trimmed);

// ---- writing ----

// Appends `text` cut or filled with spaces to `width` characters. Carriage
// returns, line feeds and NUL become spaces, so a record never splits; a
// byte that is not UTF-8 becomes "?".
void PutField(std::string& record, std::string_view text, std::size_t width);
// The stored date "yyyy-mm-dd" as "dd-mm-yyyy"; nothing when it is no date.
std::optional<std::string> DateForm(std::string_view stored);
// The magnitude of an amount with two decimals and a decimal comma.
std::string AmountForm(double value);

// ---- reporting ----

// The rows of the error report that show a line of the file: the heading,
// the line as text (without the NUL padding after its record) and, only when
// it holds bytes that are not text, the line as base64.
void AddLineRows(std::string_view line);

}  // namespace sorvex::clair
