#pragma once
// Reads back what a written XLSX file holds, for tests: sheet names, cells
// by reference ("B7") with their value and the number format and boldness
// of their style.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sorvex::test {

struct XlsxCell {
  std::string value;      // shared strings resolved; numbers as written in the file
  bool isNumber = false;
  int numFmt = 0;         // number format id of the cell's style
  bool bold = false;
};

struct XlsxContent {
  std::vector<std::string> sheetNames;
  // One map per sheet, in workbook order.
  std::vector<std::map<std::string, XlsxCell>> sheets;
  // Raw XML of each sheet, for checks on sheet settings.
  std::vector<std::string> sheetXml;
};

// The bytes of one entry of a ZIP file; throws std::runtime_error when the
// file or the entry is not there.
std::string ReadZipEntry(const std::filesystem::path& file, const std::string& name);

// Throws std::runtime_error when the file is no readable XLSX package.
XlsxContent ReadXlsx(const std::filesystem::path& file);

}  // namespace sorvex::test
