#pragma once
// Helpers of the manual-import tests: a row table as plain rows, and small
// XLSX packages put together from their XML parts.
#include <zip.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/dataset.h"

namespace sorvex::test {

using SheetRows = std::vector<std::vector<std::string>>;

// The heads (as "name:type") as the first row, then every row whole.
inline SheetRows RowsOf(const Dataset& table) {
  SheetRows out;
  std::vector<std::string> heads;
  for (std::size_t c = 0; c < table.sHead.size(); ++c)
    heads.push_back(table.sHead[c] + ":" + std::to_string(table.stype[c]));
  out.push_back(heads);
  for (std::int64_t r = 1; r <= table.rowcount; ++r) {
    std::vector<std::string> row;
    for (std::int64_t c = 1; c <= table.colcount; ++c) row.push_back(table.GetCell(r, c));
    out.push_back(row);
  }
  return out;
}

// Writes an XLSX package holding the given parts (name to XML); the package
// and workbook relations and a one-sheet workbook are added unless given.
inline void WriteXlsxParts(const std::filesystem::path& file, std::map<std::string, std::string> parts) {
  parts.emplace("_rels/.rels",
                R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
  parts.emplace("xl/_rels/workbook.xml.rels",
                R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
                R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
                R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)");
  parts.emplace("xl/workbook.xml",
                R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
                R"(<sheet name="Blad1" sheetId="1" r:id="rId1"/></sheets></workbook>)");
  std::filesystem::remove(file);
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("cannot create " + file.string());
  for (const auto& [name, xml] : parts) {
    zip_source_t* src = zip_source_buffer(z, xml.data(), xml.size(), 0);
    if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("zip add " + name);
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip close");
}

// A worksheet part around the given sheetData content.
inline std::string SheetXml(const std::string& sheetData) {
  return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
         sheetData + "</sheetData></worksheet>";
}

}  // namespace sorvex::test
