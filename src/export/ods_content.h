#pragma once
// The content document (content.xml) of an OpenDocument spreadsheet as the
// program writes it: one element per line, every line ended by CR LF, a
// fixed frame of styles, one or more tables named Blad1, Blad2, ..., each
// with a bold header row, typed data cells and the repeated empty rows that
// fill the sheet. The Dataset writer and the journal export both write
// through this class, so their files share every byte of the frame.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::ods {

inline constexpr std::int64_t kSheetWidth = 16384;
inline constexpr std::int64_t kSheetHeight = 1048576;

// The namespaces the content and the styles document both declare.
inline constexpr std::string_view kDocumentNamespaces =
    R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
    R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
    R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
    R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
    R"(xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:dc="http://purl.org/dc/elements/1.1/" )"
    R"(xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" )"
    R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )"
    R"(xmlns:msoxl="http://schemas.microsoft.com/office/excel/formula")";

// Where the lines go: a text in memory or a file on disk.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

class StringSink : public LineSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// The office:value of an amount: with two decimals, as the cell shows it,
// or `plain` (its stored form) when it has more, so no cell holds another
// value than the one stored.
std::string AmountValue(double number, std::string_view plain);

// A number the content holds as its exact text because a number cell
// would keep fewer digits: the table, the cell ("F12") and the value.
struct TextNumber {
  std::string table, cell, value;
};

class ContentWriter {
 public:
  explicit ContentWriter(LineSink& out) : out_(out) {}

  // The XML declaration through the calculation settings.
  void BeginDocument();
  // Start of table `number` ("Blad" and the number) and its column element.
  void BeginTable(std::int64_t number);
  void BeginHeaderRow() { BeginRow(); }
  // A bold text cell; the text is escaped here.
  void HeaderCell(std::string_view head);
  void BeginRow();
  void EmptyCell();
  // Text, escaped and made valid UTF-8; an empty text is an empty cell.
  void TextCell(std::string_view text);
  // A number: office:value with a decimal point, the shown text with the
  // decimal comma and `decimals` decimals. `value` is the stored form. A
  // value of more significant digits than a spreadsheet number keeps is
  // written as its exact text instead, and listed in TextNumbers().
  void NumberCell(double number, std::string_view value, int decimals);
  // An empty cell with a note (an annotation) saying why it is empty.
  void NotedEmptyCell(std::string_view note);
  // Start of a table of the given name, for what is not a data table.
  void BeginNamedTable(std::string_view name);
  const std::vector<TextNumber>& TextNumbers() const { return textNumbers_; }
  // A date "yyyy-mm-dd", shown as dd-mm-yyyy.
  void DateCell(int year, int month, int day);
  // Closes a row of `cells` cells with the filler that brings it to one cell
  // short of the sheet width (none when nothing is left to fill).
  void EndRow(std::int64_t cells);
  // The empty rows after the last data row, then the end of the table.
  void EndTable(std::int64_t trailingRows);
  void EndDocument();

 private:
  void line(std::string_view text);
  LineSink& out_;
  std::string buf_;
  // Where the next cell goes: its table's name, row and column from 0.
  std::string table_;
  std::int64_t row_ = -1, col_ = 0;
  std::vector<TextNumber> textNumbers_;
};

}  // namespace sorvex::ods
