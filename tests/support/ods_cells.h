#pragma once
// Reads back the content document of a written ODS file, for tests: its
// tables with their rows and cells as a spreadsheet program sees them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvex::test {

struct OdsCell {
  std::string type;   // office:value-type, empty for an empty cell
  std::string value;  // office:value or office:date-value
  std::string text;   // the text:p content, entities resolved
  std::string style;  // table:style-name
  std::int64_t repeat = 1;
};

struct OdsRow {
  std::vector<OdsCell> cells;
  std::int64_t repeat = 1;
  // Cells the row covers, repeats counted.
  std::int64_t width() const;
};

struct OdsTable {
  std::string name;
  std::vector<OdsRow> rows;
  // The texts of every row that holds a non-empty cell, without the filler
  // at its end: the table as a reader would export it.
  std::vector<std::vector<std::string>> Texts() const;
  // The same with the typed value where there is one (office:value or
  // office:date-value), else the text.
  std::vector<std::vector<std::string>> Values() const;
  // Rows the table covers, repeats counted.
  std::int64_t height() const;
};

// Parses a content document; throws std::runtime_error on malformed XML.
std::vector<OdsTable> ParseOdsContent(const std::string& xml);
// The tables of an ODS file's content.xml.
std::vector<OdsTable> ReadOds(const std::filesystem::path& file);

}  // namespace sorvex::test
