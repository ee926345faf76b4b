/*
 * Streams the content document of an OpenDocument spreadsheet as XML, passing each piece to out_
 * as soon as it is made. Calls must nest like the elements they write: document, table, row,
 * cells, and then the matching ends in reverse; the order is not checked. The current table name,
 * row and column are tracked along the way, so that a number which has to be stored as text can be
 * recorded with its place in textNumbers_.
 */
#include "export/ods_content.h"

#include <cstdio>

#include "core/number_text.h"
#include "database/engine_text.h"
#include "export/xlsx_writer.h"

namespace sorvex::ods {

namespace {

// After the XML declaration and the document element.
constexpr std::string_view kFrameHead[] = {
    "<office:font-face-decls>",
    R"(<style:font-face style:name="Calibri" svg:font-family="Calibri"/>)",
    "</office:font-face-decls>",
    "<office:automatic-styles>",
    R"(<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default" )"
    R"(style:data-style-name="N0"/>)",
    R"(<style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Default" )"
    R"(style:data-style-name="N0">)",
    R"(<style:text-properties fo:font-weight="bold" style:font-weight-asian="bold" )"
    R"(style:font-weight-complex="bold"/>)",
    "</style:style>",
    R"(<style:style style:name="ce3" style:family="table-cell" style:parent-style-name="Default" )"
    R"(style:data-style-name="N0">)",
    R"(<style:text-properties fo:font-style="italic" style:font-style-asian="italic" )"
    R"(style:font-style-complex="italic"/>)",
    "</style:style>",
    R"(<style:style style:name="co1" style:family="table-column">)",
    R"(<style:table-column-properties fo:break-before="auto" style:column-width="1.69333333333333cm"/>)",
    "</style:style>",
    R"(<style:style style:name="ro1" style:family="table-row">)",
    R"(<style:table-row-properties style:row-height="15pt" style:use-optimal-row-height="true" )"
    R"(fo:break-before="auto"/>)",
    "</style:style>",
    R"(<style:style style:name="ta1" style:family="table" style:master-page-name="mp1">)",
    R"(<style:table-properties table:display="true" style:writing-mode="lr-tb"/>)",
    "</style:style>",
    "</office:automatic-styles>",
    "<office:body>",
    "<office:spreadsheet>",
    R"(<table:calculation-settings table:case-sensitive="false" )"
    R"(table:search-criteria-must-apply-to-whole-cell="false"/>)",
};

// Closes both the paragraph and the cell, so it fits only cells that opened a text:p.
constexpr std::string_view kCellEnd = "</text:p></table:table-cell>";

}  // namespace

std::string AmountValue(double number, std::string_view plain) {
  // The caller's plain text is used only when two decimals would lose something: 12.5 becomes
  // "12.50", while 12.345 keeps the text passed in.
  if (WholeUnits(number, 2)) return FormatNumber(number, 2, '.', '\0');
  return std::string(plain);
}

void ContentWriter::line(std::string_view text) {
  buf_.assign(text);
  // The line break falls between elements, because each cell passes its text and closing tags in
  // one call; a break inside a paragraph would become part of the cell's text.
  buf_ += "\r\n";
  out_.Write(buf_);
}

void ContentWriter::BeginDocument() {
  // The XML declaration must be the first thing written. The document element, and the body and
  // spreadsheet elements at the end of kFrameHead, stay open until EndDocument.
  line(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
  line("<office:document-content " + std::string(kDocumentNamespaces) + ">");
  for (auto l : kFrameHead) line(l);
}

void ContentWriter::BeginTable(std::int64_t number) { BeginNamedTable("Blad" + std::to_string(number)); }

void ContentWriter::BeginNamedTable(std::string_view name) {
  // The name is kept unescaped for textNumbers_, while the attribute gets the escaped form.
  // Starting row_ at -1 makes the first BeginRow land on row 0.
  table_ = std::string(name);
  row_ = -1;
  line(R"(<table:table table:name=")" + escapeXMLdata(name) + R"(" table:style-name="ta1">)");
  line(R"(<table:table-column table:style-name="co1" table:number-columns-repeated=")" +
       std::to_string(kSheetWidth) + R"(" table:default-cell-style-name="ce1"/>)");
}

void ContentWriter::HeaderCell(std::string_view head) {
  ++col_;
  line(R"(<table:table-cell office:value-type="string" table:style-name="ce2"><text:p>)" + escapeXMLdata(head) +
       std::string(kCellEnd));
}

void ContentWriter::BeginRow() {
  ++row_;
  col_ = 0;
  line(R"(<table:table-row table:style-name="ro1">)");
}

void ContentWriter::EmptyCell() {
  ++col_;
  line("<table:table-cell/>");
}

void ContentWriter::NotedEmptyCell(std::string_view note) {
  // An empty cell still advances the column, otherwise the places recorded for later cells in the
  // row would be too far left.
  ++col_;
  line("<table:table-cell><office:annotation><text:p>" + escapeXMLdata(note) + "</text:p></office:annotation>" +
       "</table:table-cell>");
}

void ContentWriter::TextCell(std::string_view text) {
  // Returns before the increment below, as EmptyCell counts the column itself.
  if (text.empty()) return EmptyCell();
  ++col_;
  line(R"(<table:table-cell office:value-type="string" table:style-name="ce1"><text:p>)" + escapeXMLdata(text) +
       std::string(kCellEnd));
}

void ContentWriter::NumberCell(double number, std::string_view value, int decimals) {
  // A number for which this test holds is written as a string cell, so that its digits survive as
  // text.
  if (BeyondSpreadsheetDigits(value)) {
    // The place is taken before the increment: col_ still equals the number of cells already
    // written, which is this cell's zero-based column. For the third cell it is 2.
    textNumbers_.push_back({table_, xlsx::CellName(static_cast<std::uint32_t>(row_), static_cast<std::uint16_t>(col_)),
                            std::string(value)});
    ++col_;
    line(R"(<table:table-cell office:value-type="string" table:style-name="ce1"><text:p>)" + escapeXMLdata(value) +
         std::string(kCellEnd));
    return;
  }
  ++col_;
  // The cell carries the number twice: office:value holds the given text, which goes in unescaped
  // and needs a dot as decimal sign, and the paragraph holds the display form with a comma. For
  // 12.5 with value "12.50" and two decimals these are "12.50" and "12,50".
  line(R"(<table:table-cell office:value-type="float" office:value=")" + std::string(value) +
       R"(" table:style-name="ce1"><text:p>)" + FormatNumber(number, decimals, ',', '\0') + std::string(kCellEnd));
}

void ContentWriter::DateCell(int year, int month, int day) {
  ++col_;
  char iso[32], shown[32];
  // The attribute needs the ISO order, the visible text has the day first: 7 March 2023 gives
  // "2023-03-07" and "07-03-2023". The parts are written as given, so the caller must pass a real
  // date.
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
  std::snprintf(shown, sizeof shown, "%02d-%02d-%04d", day, month, year);
  line(R"(<table:table-cell office:value-type="date" office:date-value=")" + std::string(iso) +
       R"(" table:style-name="ce1"><text:p>)" + shown + std::string(kCellEnd));
}

void ContentWriter::EndRow(std::int64_t cells) {
  const std::int64_t filler = kSheetWidth - cells - 1;
  // The filler is one repeated empty cell, written only for a positive count, since a repeat
  // attribute of zero or less is not valid. The number of cells comes from the caller, not from
  // col_.
  if (filler > 0) line(R"(<table:table-cell table:number-columns-repeated=")" + std::to_string(filler) + R"("/>)");
  line("</table:table-row>");
}

void ContentWriter::EndTable(std::int64_t trailingRows) {
  // One repeated row stands for all the empty rows below the data, which keeps the file small
  // however many there are; zero or less writes none.
  if (trailingRows > 0) {
    line(R"(<table:table-row table:number-rows-repeated=")" + std::to_string(trailingRows) +
         R"(" table:style-name="ro1">)");
    line(R"(<table:table-cell table:number-columns-repeated=")" + std::to_string(kSheetWidth) + R"("/>)");
    line("</table:table-row>");
  }
  line("</table:table>");
}

void ContentWriter::EndDocument() {
  // Closes, innermost first, the three elements that BeginDocument left open. The last table must
  // have been ended before this.
  line("</office:spreadsheet>");
  line("</office:body>");
  line("</office:document-content>");
}

}  // namespace sorvex::ods
