// Result tables written as ODS and XLSX and read back: the bytes of the
// content document, the package around it, every column type, the split into
// tables and part files, and the failures.
#include "export/dataset_spreadsheet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "core/error_report.h"
#include "core/module_state.h"
#include "export/auto_export.h"
#include "export/ods_content.h"
#include "export/ods_package.h"
#include "support/crlf_lines.h"
#include "support/ods_cells.h"
#include "support/temp_dir.h"
#include "support/xlsx_cells.h"
#include "support/xml_check.h"
#include "support/zip_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;
using ods::ODSwrite;

// Builds a table from literal lists: the heads go in first, each with its column type, then the
// rows as plain text. A cell stays the text a query would hand over, so the column type alone
// decides how the writer encodes it.
Dataset Table(std::vector<std::pair<std::string, std::int64_t>> heads, std::vector<std::vector<std::string>> rows) {
  Dataset d;
  for (auto& [name, type] : heads) d.AddHead(name, type);
  for (auto& r : rows) d.AddRow(r);
  return d;
}

// Renders a table to the content document in memory, without a package or a file on disk. The
// writer only holds a pointer to d, which is fine here because the call ends before d can go away.
// A small perTable makes a table split after a few rows instead of 999999.
std::string Content(const Dataset& d, std::int64_t perTable = ods::kDatasetRowsPerTable) {
  ODSwrite w;
  w.datasetIN = &d;
  w.rowsPerTable = perTable;
  return w.ODSmaakContent();
}

// Lists the entry names in the order the archive stores them, with the compression method of each
// in the same order when methods is given. An archive that does not open gives an empty list, so a
// comparison with the expected names fails instead of crashing.
std::vector<std::string> Entries(const fs::path& file, std::vector<int>* methods = nullptr) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
  if (!z) return {};
  std::vector<std::string> out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    // The name belongs to the open archive, so it is copied into a string before zip_close.
    out.push_back(st.name);
    if (methods) methods->push_back(st.comp_method);
  }
  zip_close(z);
  return out;
}

// Pins the whole body of the smallest useful document line by line, so a change in row, filler or
// closing lines shows up here first.
TEST(DatasetOds, ContentDocumentOfOneRow) {
  const Dataset d = Table({{"Name", kTypeText}, {"Amount", kTypeAmount}}, {{"A&B", "12.5"}});
  // The progress counter is shared by the whole process, so it starts at zero here. Afterwards it
  // stands at 1: the data row counts, the header row does not.
  DeclaratiesADF::iADFcurrent = 0;
  ODSwrite w;
  w.datasetIN = &d;
  const auto lines = CrlfLines(w.ODSmaakContent());
  EXPECT_EQ(w.iRowCount, 1);
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 1);
  // 28 lines up to and including the column definition, 5 for the header row (open, two cells,
  // filler, close), 5 for the data row, 4 for the trailing empty rows with the end of the table,
  // and 3 closing the document: 45 in all.
  ASSERT_EQ(lines.size(), 28u + 5 + 5 + 4 + 3);
  EXPECT_EQ(lines[0], R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
  EXPECT_EQ(lines[26], R"(<table:table table:name="Blad1" table:style-name="ta1">)");
  EXPECT_EQ(lines[27], R"(<table:table-column table:style-name="co1" table:number-columns-repeated="16384" )"
                       R"(table:default-cell-style-name="ce1"/>)");
  const std::vector<std::string> rest(lines.begin() + 28, lines.end());
  // The repeat counts follow from the sheet size. Each row fills 16383 columns, so two cells leave
  // a filler of 16381. The rows add up to 1048575: one header, one data row and 1048573 repeated
  // empty ones. The amount 12.5 gets two decimals, with a point in the value and a comma in the
  // shown text.
  EXPECT_EQ(rest, (std::vector<std::string>{
                      R"(<table:table-row table:style-name="ro1">)",
                      R"(<table:table-cell office:value-type="string" table:style-name="ce2"><text:p>Name</text:p></table:table-cell>)",
                      R"(<table:table-cell office:value-type="string" table:style-name="ce2"><text:p>Amount</text:p></table:table-cell>)",
                      R"(<table:table-cell table:number-columns-repeated="16381"/>)",
                      "</table:table-row>",
                      R"(<table:table-row table:style-name="ro1">)",
                      R"(<table:table-cell office:value-type="string" table:style-name="ce1"><text:p>A&amp;B</text:p></table:table-cell>)",
                      R"(<table:table-cell office:value-type="float" office:value="12.50" table:style-name="ce1"><text:p>12,50</text:p></table:table-cell>)",
                      R"(<table:table-cell table:number-columns-repeated="16381"/>)",
                      "</table:table-row>",
                      R"(<table:table-row table:number-rows-repeated="1048573" table:style-name="ro1">)",
                      R"(<table:table-cell table:number-columns-repeated="16384"/>)",
                      "</table:table-row>",
                      "</table:table>",
                      "</office:spreadsheet>",
                      "</office:body>",
                      "</office:document-content>",
                  }));
  EXPECT_EQ(ParseOdsContent(Content(d)).size(), 1u);  // well-formed
}

// One cell of each kind, as its line in the content document.
TEST(DatasetOds, CellEncodingByColumnType) {
  // One stored text with the column type it is read under, and the exact line it must become.
  struct Case {
    std::int64_t type;
    std::string text;
    std::string cell;
  };
  const std::string str = R"(<table:table-cell office:value-type="string" table:style-name="ce1"><text:p>)";
  const std::string end = "</text:p></table:table-cell>";
  // Builds a number cell from two texts, because they can differ: v is the machine value with a
  // point, t is what the reader sees with a comma and rounded. For 1234.555 these are 1234.555 and
  // 1234,56.
  const auto flt = [&](std::string v, std::string t) {
    return R"(<table:table-cell office:value-type="float" office:value=")" + v +
           R"(" table:style-name="ce1"><text:p>)" + t + end;
  };
  // The same for a date: v is the ISO day and t the day-month-year text, so 2023-01-15 is shown as
  // 15-01-2023.
  const auto date = [&](std::string v, std::string t) {
    return R"(<table:table-cell office:value-type="date" office:date-value=")" + v +
           R"(" table:style-name="ce1"><text:p>)" + t + end;
  };
  // An empty text gives a bare cell without type or style, whatever the column type. A text that
  // only becomes empty because its control character is dropped, such as the single 0x1A above,
  // still gets a full string cell.
  const std::string empty = "<table:table-cell/>";
  const Case cases[] = {
      {kTypeText, "a\"b<c>'d\ne\rf", str + "a&quot;b&lt;c&gt;&apos;d&#xA;e&#xD;f" + end},
      {kTypeText, "x\x1Ay", str + "xy" + end},
      {kTypeText, "\x1A", str + end},
      {kTypeText, "", empty},
      {kTypeCode, "0012", str + "0012" + end},
      {kTypeAmount, "-3", flt("-3.00", "-3,00")},
      {kTypeAmount, "1234.555", flt("1234.555", "1234,56")},  // the value as stored
      {kTypeAmount, "0.1234", flt("0.1234", "0,12")},
      {kTypeAmount, "", empty},
      {kTypeAmount, "abc", str + "abc" + end},           // no number: kept as text
      {kTypeWhole, "7", flt("7", "7")},
      {kTypeWhole, "12.7", flt("12.7", "13")},           // the value keeps its decimals
      {kTypeDate, "2023-01-15", date("2023-01-15", "15-01-2023")},
      {kTypeDate, "2024-02-29 10:00:00", str + "2024-02-29 10:00:00" + end},  // a time: kept as stored
      {kTypeDate, "2024-02-29T00:00:00", date("2024-02-29", "29-02-2024")},  // midnight drops nothing
      {kTypeDate, "woord", str + "woord" + end},         // no date: kept as text
      {kTypeDate, "", empty},
      {kTypeYesNo, "true", str + "true" + end},
      {kTypeYesNo, "", empty},
      {kTypePerCell, "R12.5", flt("12.50", "12,50")},
      {kTypePerCell, "r12.5", flt("12.50", "12,50")},
      {kTypePerCell, "I7", flt("7", "7")},
      {kTypePerCell, "Sabc", str + "abc" + end},
      {kTypePerCell, "R", empty},
      {kTypePerCell, "X12", str + "X12" + end},
      {99, "iets", str + "iets" + end},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.text);
    const Dataset d = Table({{"K", c.type}}, {{c.text}});
    const auto lines = CrlfLines(Content(d));
    ASSERT_GT(lines.size(), 35u);
    EXPECT_EQ(lines[33], c.cell);
    EXPECT_EQ(lines[34], R"(<table:table-cell table:number-columns-repeated="16382"/>)");
  }
}

// Covers the edges of the row loop: heads without rows, no columns at all, and several rows. In
// each case the open row must be closed before the trailing empty rows begin.
TEST(DatasetOds, HeadsAreEscapedAndEmptyTablesCloseTheSheet) {
  const Dataset heads = Table({{"A&B", kTypeText}, {"<x>", kTypeText}}, {});
  auto lines = CrlfLines(Content(heads));
  EXPECT_EQ(lines[29], R"(<table:table-cell office:value-type="string" table:style-name="ce2"><text:p>A&amp;B</text:p></table:table-cell>)");
  EXPECT_EQ(lines[30], R"(<table:table-cell office:value-type="string" table:style-name="ce2"><text:p>&lt;x&gt;</text:p></table:table-cell>)");
  // Without data rows the trailing count is 1048576 - 0 - 2 = 1048574. Two heads put this line at
  // 33: 28 opens the header row, 29 and 30 are the heads, 31 the filler and 32 the close.
  EXPECT_EQ(lines[33], R"(<table:table-row table:number-rows-repeated="1048574" table:style-name="ro1">)");

  // A table without heads still gets a header row, made of one filler over the full 16383 columns.
  const Dataset none;
  lines = CrlfLines(Content(none));
  EXPECT_EQ(lines[28], R"(<table:table-row table:style-name="ro1">)");
  EXPECT_EQ(lines[29], R"(<table:table-cell table:number-columns-repeated="16383"/>)");
  EXPECT_EQ(lines[30], "</table:table-row>");
  EXPECT_EQ(lines[31], R"(<table:table-row table:number-rows-repeated="1048574" table:style-name="ro1">)");

  // Three rows: every row closed, the trailing count 1048571.
  const Dataset three = Table({{"A", kTypeText}}, {{"1"}, {"2"}, {"3"}});
  const auto t = ParseOdsContent(Content(three));
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].rows.back().repeat, 1048571);
  EXPECT_EQ(t[0].height(), 1048575);
  // The last entry is the repeated empty row, which spans 16384 columns, so the width check stops
  // just before it.
  for (std::size_t r = 0; r + 1 < t[0].rows.size(); ++r) EXPECT_EQ(t[0].rows[r].width(), 16383);
}

TEST(DatasetOds, CellsEndingInsideARowStillCloseIt) {
  Dataset d = Table({{"A", kTypeText}, {"B", kTypeText}, {"C", kTypeText}}, {{"1", "2", "3"}});
  // sData is the flat list of cells, row after row, so a cell pushed directly leaves a row of one
  // cell where the three heads call for three.
  d.sData.push_back("4");  // a fifth cell only: the second row is short
  const auto t = ParseOdsContent(Content(d));
  EXPECT_EQ(t[0].Texts(), (std::vector<std::vector<std::string>>{{"A", "B", "C"}, {"1", "2", "3"}, {"4", "", ""}}));
  // Even the short row must fill 16383 columns in total; a writer that closes rows only after the
  // last column would leave this one open.
  EXPECT_EQ(t[0].rows[2].width(), 16383);
}

// Runs the split with a limit of 3 rows a table. The limit counts data rows only, since every
// table repeats the header on top of them.
TEST(DatasetOds, RowsSpreadOverTablesWithTheirOwnHeader) {
  struct Case {
    int rows, perTable;
    std::vector<int> tables;
  };
  // An exact multiple opens no extra empty table (6 rows give two tables, not three), while zero
  // rows still give one table with just its header.
  const Case cases[] = {{3, 3, {3}}, {4, 3, {3, 1}}, {7, 3, {3, 3, 1}}, {6, 3, {3, 3}}, {0, 3, {0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows");
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= c.rows; ++i) rows.push_back({std::to_string(i), "x"});
    const Dataset d = Table({{"N", kTypeWhole}, {"T", kTypeText}}, rows);
    const auto t = ParseOdsContent(Content(d, c.perTable));
    ASSERT_EQ(t.size(), c.tables.size());
    // next runs on over all tables, so a row dropped or written twice at a table border shifts
    // every later number. After 7 rows it stands at 8.
    int next = 1;
    for (std::size_t i = 0; i < t.size(); ++i) {
      EXPECT_EQ(t[i].name, "Blad" + std::to_string(i + 1));
      const auto texts = t[i].Texts();
      ASSERT_EQ(texts.size(), static_cast<std::size_t>(c.tables[i] + 1));
      EXPECT_EQ(texts[0], (std::vector<std::string>{"N", "T"}));
      for (int r = 1; r <= c.tables[i]; ++r) EXPECT_EQ(texts[r][0], std::to_string(next++));
      // The header and the data rows come off the sheet height, plus one more row that stays
      // unused: with 3 rows, 1048576 - 3 - 2 = 1048573.
      EXPECT_EQ(t[i].rows.back().repeat, ods::kSheetHeight - c.tables[i] - 2);
    }
    EXPECT_EQ(next, c.rows + 1);
  }
  // The real limit is checked against the sheet height too: a full table of 999999 rows still
  // leaves 48575 empty rows, so the trailing count never becomes zero or negative.
  EXPECT_EQ(ods::kDatasetRowsPerTable, 999999);
  EXPECT_EQ(ods::kSheetHeight - ods::kDatasetRowsPerTable - 2, 48575);
}

TEST(DatasetOds, PackageEntriesInOrderMimetypeStoredFirst) {
  TempDir dir;
  const fs::path out = dir / "x.ods";
  // An older file stands at the target, so the write also has to replace it.
  WriteFile(out, "oud");
  const Dataset d = Table({{"Name", kTypeText}, {"Amount", kTypeAmount}}, {{"A&B", "12.5"}});
  // The writer reports by its return text: empty means success, anything else is the error
  // message. The last argument chooses ODS when true and XLSX when false.
  ASSERT_EQ(ods::WriteDatasetFile(d, out, true), "");
  std::vector<int> methods;
  EXPECT_EQ(Entries(out, &methods), (std::vector<std::string>{"mimetype", "META-INF/", "META-INF/manifest.xml",
                                                               "meta.xml", "styles.xml", "content.xml"}));
  EXPECT_EQ(methods, (std::vector<int>{ZIP_CM_STORE, ZIP_CM_STORE, ZIP_CM_DEFLATE, ZIP_CM_DEFLATE, ZIP_CM_DEFLATE,
                                       ZIP_CM_DEFLATE}));
  // A reader finds the media type at a fixed place: no extra field.
  const std::string bytes = ReadFile(out);
  // A local ZIP header is 30 bytes long, followed by the name and then any extra field. The 8-byte
  // name ends at 38, so finding the 46 characters of the media type right there proves both that
  // no extra field sits between and that the entry is stored uncompressed.
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(bytes.substr(38, 46), "application/vnd.oasis.opendocument.spreadsheet");
  EXPECT_EQ(ZipIntegrityErrors(out), "");
  EXPECT_EQ(ReadZipEntry(out, "content.xml"), Content(d));
  for (const char* part : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"}) {
    SCOPED_TRACE(part);
    const fs::path f = dir / "part.xml";
    WriteFile(f, ReadZipEntry(out, part));
    EXPECT_EQ(XmlWellFormedErrors(f), "");
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // Only the target and the part.xml this test wrote itself may remain, so a temporary file left
  // beside the target fails here.
  EXPECT_EQ(left, (std::vector<std::string>{"part.xml", "x.ods"}));
}

TEST(DatasetOds, FixedParts) {
  EXPECT_EQ(ods::MimetypeText(), "application/vnd.oasis.opendocument.spreadsheet");
  const auto styles = CrlfLines(ods::StylesText()), manifest = CrlfLines(ods::ManifestText());
  ASSERT_EQ(styles.size(), 34u);
  // The last line carries a marker because the text ends without CR LF. The content document does
  // end in CR LF, so its last line in the first test has no marker.
  EXPECT_EQ(styles.back(), "</office:document-styles><no CR LF>");
  ASSERT_EQ(manifest.size(), 9u);
  EXPECT_EQ(manifest[2], R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>)");
  EXPECT_EQ(manifest.back(), "</manifest:manifest><no CR LF>");
  // Five past midnight and two seconds on the first of January, UTC.
  const auto meta = CrlfLines(ods::MetaText(1704067502));
  ASSERT_EQ(meta.size(), 10u);
  EXPECT_EQ(meta[3], "<meta:generator>Sorvex</meta:generator>");
  EXPECT_EQ(meta[6], "<meta:creation-date>2024-01-01T00:05:02Z</meta:creation-date>");
  EXPECT_EQ(meta[7], "<dc:date>2024-01-01T00:05:02Z</dc:date>");
  EXPECT_EQ(meta.back(), "</office:document-meta><no CR LF>");
  EXPECT_EQ(ods::MetaText(0).find('*'), std::string::npos);
}

// Writes one table exactly at the in-memory limit and one a single cell past it. With one column,
// cells and rows count the same. Both must give the same bytes as the document built in memory,
// and nothing may stay behind in the scratch folder.
TEST(DatasetOds, LargeTablesStreamThroughAPrivateFileThatIsRemoved) {
  TempDir dir;
  fs::create_directories(dir / "data");
  for (const std::int64_t cells : {ods::kInMemoryCells, ods::kInMemoryCells + 1}) {
    SCOPED_TRACE(cells);
    Dataset d;
    d.AddHead("Nr", kTypeWhole);
    for (std::int64_t i = 1; i <= cells; ++i) d.AddRow({std::to_string(i)});
    ODSwrite w;
    w.datasetIN = &d;
    w.fODSfileOUT = dir / "groot.ods";
    w.scratchFolder = dir / "data";
    w.maakODSbestand();
    EXPECT_EQ(w.iRowCount, cells);
    EXPECT_TRUE(fs::is_empty(dir / "data"));
    EXPECT_EQ(ReadZipEntry(w.fODSfileOUT, "content.xml"), Content(d));
  }
}

TEST(DatasetOds, FailuresLeaveTheTargetAsItWas) {
  TempDir dir;
  const Dataset d = Table({{"A", kTypeText}}, {{"1"}});
  // A folder that cannot be written.
  fs::create_directories(dir / "ro");
  chmod((dir / "ro").c_str(), 0555);
  // Root may write to a folder whatever its mode, so the write can succeed there and the checks on
  // this case are skipped.
  const bool root = ::geteuid() == 0;
  const std::string msg = ods::WriteDatasetFile(d, dir / "ro" / "x.ods", true);
  // The write permission comes back before the checks, so the temporary folder can be emptied even
  // when one of them fails.
  chmod((dir / "ro").c_str(), 0755);
  if (!root) {
    EXPECT_NE(msg, "");
    EXPECT_TRUE(fs::is_empty(dir / "ro"));
  }
  // A folder as target, and a missing folder.
  fs::create_directories(dir / "map.ods");
  EXPECT_NE(ods::WriteDatasetFile(d, dir / "map.ods", true), "");
  EXPECT_TRUE(fs::is_directory(dir / "map.ods"));
  EXPECT_NE(ods::WriteDatasetFile(d, dir / "nergens" / "x.ods", true), "");
  EXPECT_NE(ods::WriteDatasetFile(d, dir / "nergens" / "x.xlsx", false), "");
  // A missing folder is an error for both formats; the writer must not create it on the way.
  EXPECT_FALSE(fs::exists(dir / "nergens"));
}

// Every column type through both formats to the same texts.
TEST(DatasetSpreadsheet, EveryColumnTypeRoundTrips) {
  TempDir dir;
  // The rows mix filled, empty and negative values, escapes, a line break and non-ASCII letters.
  // The per-cell column holds an amount, a text and a whole number in turn, so its type has to be
  // decided again for each row.
  const Dataset d = Table({{"Tekst", kTypeText},
                           {"Bedrag", kTypeAmount},
                           {"Datum", kTypeDate},
                           {"Code", kTypeCode},
                           {"Aantal", kTypeWhole},
                           {"Per cel", kTypePerCell},
                           {"Ja/nee", kTypeYesNo}},
                          {{"Één & <twee>", "-1234.5", "2024-02-29", "007", "42", "R12.5", "true"},
                           {"", "", "", "", "", "Sabc", "false"},
                           {"regel\nnieuw", "0", "1999-12-31", "A", "-3", "I7", ""}});
  ASSERT_EQ(ods::WriteDatasetFile(d, dir / "t.ods", true), "");
  const auto t = ReadOds(dir / "t.ods");
  ASSERT_EQ(t.size(), 1u);
  // Values gives the machine value of a cell instead of the shown text, hence -1234.50 with a
  // point and the ISO date.
  EXPECT_EQ(t[0].Values(), (std::vector<std::vector<std::string>>{
                               {"Tekst", "Bedrag", "Datum", "Code", "Aantal", "Per cel", "Ja/nee"},
                               {"Één & <twee>", "-1234.50", "2024-02-29", "007", "42", "12.50", "true"},
                               {"", "", "", "", "", "abc", "false"},
                               {"regel\nnieuw", "0.00", "1999-12-31", "A", "-3", "7", ""}}));

  // The split size is a process-wide setting that other tests change. Set far above the three rows
  // here, it keeps the export in one file under the chosen name.
  DeclaratiesADF::ISplitSET = 1000000;
  ASSERT_EQ(ods::WriteDatasetFile(d, dir / "t.xlsx", false), "");
  const auto x = ReadXlsx(dir / "t.xlsx");
  ASSERT_EQ(x.sheetNames, std::vector<std::string>{"Mutaties"});
  const auto& s = x.sheets[0];
  const auto cell = [&](const std::string& ref) {
    const auto it = s.find(ref);
    return it == s.end() ? std::string("<none>") : it->second.value;
  };
  // A workbook stores the bare number, so -1234.5 gets no extra decimal, and a date is a day
  // count: 2024-01-01 is 45292, and 59 days later 2024-02-29 is 45351. Empty texts leave no cell
  // at all, and A5 shows that nothing follows the last row.
  const std::vector<std::pair<std::string, std::string>> expect{
      {"A1", "Tekst"}, {"G1", "Ja/nee"},   {"A2", "Één & <twee>"}, {"B2", "-1234.5"}, {"C2", "45351"},
      {"D2", "007"},   {"E2", "42"},       {"F2", "12.5"},         {"G2", "true"},    {"A3", "<none>"},
      {"B3", "<none>"}, {"F3", "abc"},     {"G3", "false"},        {"A4", "regel\nnieuw"}, {"B4", "0"},
      {"E4", "-3"},    {"F4", "7"},        {"G4", "<none>"},       {"A5", "<none>"}};
  for (const auto& [ref, value] : expect) EXPECT_EQ(cell(ref), value) << ref;
  EXPECT_TRUE(s.at("A1").bold);
  // Built-in number formats of the workbook: 4 shows thousands separators with two decimals, 3 the
  // same without decimals. F2 and F4 share a column but differ, because the format follows the
  // cell.
  EXPECT_EQ(s.at("B2").numFmt, 4);
  EXPECT_EQ(s.at("E2").numFmt, 3);
  EXPECT_EQ(s.at("F2").numFmt, 4);
  EXPECT_EQ(s.at("F4").numFmt, 3);
  EXPECT_FALSE(s.at("F3").isNumber);
}

// 123456789012345.67 has 17 digits, more than a workbook number keeps. ODS stores the value as
// text in the XML, so it survives there; XLSX has to fall back to a text cell and report it.
TEST(DatasetSpreadsheet, AnAmountOfMoreDigitsThanANumberCellKeepsIsWrittenExactly) {
  TempDir dir;
  const Dataset d = Table({{"Bedrag", kTypeAmount}, {"Aantal", kTypeWhole}},
                          {{"123456789012345.67", "12345678901234567"}, {"33.333333333333336", "7"}});
  ASSERT_EQ(ods::WriteDatasetFile(d, dir / "t.ods", true), "");
  EXPECT_EQ(ReadOds(dir / "t.ods")[0].Values()[1][0], "123456789012345.67");
  // The report gathers messages for the whole process, so it is emptied before the write to be
  // checked and again at the end for the tests that follow.
  ErrorModule::ResetERROR();
  DeclaratiesADF::ISplitSET = 1000000;
  ASSERT_EQ(ods::WriteDatasetFile(d, dir / "t.xlsx", false), "");
  const auto x = ReadXlsx(dir / "t.xlsx");
  const auto& s = x.sheets[0];
  EXPECT_EQ(s.at("A2").value, "123456789012345.67");
  EXPECT_FALSE(s.at("A2").isNumber);
  // A whole number a double cannot hold is no number: its text as it stands.
  EXPECT_EQ(s.at("B2").value, "12345678901234567");
  // A result's binary tail below the cents stays a number.
  EXPECT_TRUE(s.at("A3").isNumber);
  const std::string report = ErrorModule::ReportText();
  EXPECT_NE(report.find("cel A2: 123456789012345.67"), std::string::npos) << report;
  ErrorModule::ResetERROR();
}

TEST(DatasetXlsx, PartFilesAroundTheSplitSize) {
  struct Case {
    int rows;
    std::int64_t split;
    std::vector<int> parts;  // empty: one file under the chosen name
  };
  // Parts appear only when there are more rows than the split size: 3 rows at 3 stay one file, 2
  // rows at 1 become two. A size of zero or below switches the split off.
  const Case cases[] = {{7, 3, {3, 3, 1}}, {6, 3, {3, 3}}, {3, 3, {}}, {2, 3, {}},
                        {5, 0, {}},        {5, -1, {}},    {2, 1, {1, 1}}, {0, 3, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, split " + std::to_string(c.split));
    TempDir dir;
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= c.rows; ++i) rows.push_back({std::to_string(i), "x"});
    const Dataset d = Table({{"N", kTypeWhole}, {"T", kTypeText}}, rows);
    DeclaratiesADF::ISplitSET = c.split;
    DeclaratiesADF::iADFcurrent = 0;
    ASSERT_EQ(ods::WriteDatasetFile(d, dir / "ExportDetails.xlsx", false), "");
    EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), c.rows);
    std::vector<std::string> names, found;
    std::vector<int> sizes = c.parts;
    // Without parts there is one file under the chosen name, holding all the rows.
    if (sizes.empty()) names.push_back("ExportDetails.xlsx"), sizes.push_back(c.rows);
    for (std::size_t p = 1; p <= c.parts.size(); ++p) {
      char n[40];
      // Part files get a three-digit number and the extension in capitals, as in
      // ExportDetails_001.XLSX. The zero padding also makes the sorted directory listing match the
      // part order.
      std::snprintf(n, sizeof n, "ExportDetails_%03zu.XLSX", p);
      names.push_back(n);
    }
    for (const auto& e : fs::directory_iterator(dir.path())) found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found, names);
    // As with the ODS tables, the numbering runs on over the files, so a row lost or repeated
    // between two parts is caught. Each part repeats the heading row, which puts data row r in
    // sheet row r + 1.
    int next = 1;
    for (std::size_t p = 0; p < names.size(); ++p) {
      const auto x = ReadXlsx(dir / names[p]);
      const auto& s = x.sheets[0];
      if (sizes[p] == 0) {
        // No rows: the heading row alone.
        EXPECT_EQ(s.size(), 2u);
        EXPECT_EQ(s.at("A1").value, "N");
        EXPECT_EQ(s.at("B1").value, "T");
        continue;
      }
      EXPECT_EQ(s.at("A1").value, "N");
      EXPECT_TRUE(s.at("B1").bold);
      for (int r = 1; r <= sizes[p]; ++r) EXPECT_EQ(s.at("A" + std::to_string(r + 1)).value, std::to_string(next++));
      // The row below the last data row must be absent: with 3 rows the data ends at A4, so A5 may
      // not exist.
      EXPECT_EQ(s.count("A" + std::to_string(sizes[p] + 2)), 0u);
    }
    EXPECT_EQ(next, c.rows + 1);
  }
  DeclaratiesADF::ISplitSET = 1000000;
}

TEST(DatasetSpreadsheet, SharedTableToSharedFileByTheSetting) {
  TempDir dir;
  auto d = std::make_shared<Dataset>(Table({{"A", kTypeText}}, {{"1"}, {"2"}}));
  d->rowcount = 2;
  // ExportSharedDataset takes no table, path or format as arguments; it reads them from these
  // three globals, so they have to be set before each call. Dshare shares ownership of the table
  // with d.
  DeclaratiesADF::Dshare = d;
  for (const bool odsOn : {true, false}) {
    SCOPED_TRACE(odsOn);
    const fs::path out = dir / (odsOn ? "r.ods" : "r.xlsx");
    DeclaratiesADF::Fshare = out;
    DeclaratiesADF::bODS = odsOn;
    database::TaskControl control;
    const auto outcome = ods::ExportSharedDataset(control);
    EXPECT_TRUE(outcome.ok()) << outcome.error;
    EXPECT_EQ(control.iUITVtotaal.load(), 2);
    if (odsOn) {
      EXPECT_EQ(ReadOds(out)[0].Texts(), (std::vector<std::vector<std::string>>{{"A"}, {"1"}, {"2"}}));
    } else {
      EXPECT_EQ(ReadXlsx(out).sheets[0].at("A3").value, "2");
    }
  }
  // A target in a missing folder has to come back as a failed outcome with a message.
  DeclaratiesADF::Fshare = dir / "nergens" / "r.ods";
  DeclaratiesADF::bODS = true;
  database::TaskControl control;
  const auto failed = ods::ExportSharedDataset(control);
  EXPECT_EQ(failed.end, database::TaskEnd::Failed);
  EXPECT_NE(failed.error, "");
  // The globals outlive this test, so the table, the path and the format choice are put back for
  // the tests that run after it.
  DeclaratiesADF::Dshare = nullptr;
  DeclaratiesADF::Fshare = fs::path();
  DeclaratiesADF::bODS = false;
}

// The automated exports write their report tables through the same writer.
TEST(DatasetSpreadsheet, AutomatedExportsWriteThroughIt) {
  TempDir dir;
  const Dataset d = Table({{"A", kTypeText}, {"B", kTypeAmount}}, {{"x", "1.5"}});
  // The table writer has the same form as WriteDatasetFile: table, target, true for ODS, and an
  // empty text on success. The two formats differ as before: 1.50 in ODS, 1.5 in the workbook.
  const auto writers = autoexport::DefaultWriters();
  ASSERT_EQ(writers.table(d, dir / "r.ods", true), "");
  EXPECT_EQ(ReadOds(dir / "r.ods")[0].Values(), (std::vector<std::vector<std::string>>{{"A", "B"}, {"x", "1.50"}}));
  ASSERT_EQ(writers.table(d, dir / "r.xlsx", false), "");
  EXPECT_EQ(ReadXlsx(dir / "r.xlsx").sheets[0].at("B2").value, "1.5");
}

}  // namespace
}  // namespace sorvex::test

namespace sorvex::test {
namespace {

// Cells a result can hold that a workbook cell cannot take as they are.
TEST(DatasetXlsx, EmptyTableOverLongTextAndADayThatDoesNotExist) {
  TempDir dir;
  DeclaratiesADF::ISplitSET = 1000000;
  ErrorModule::ResetERROR();
  // No rows: the heading row still names the columns.
  const Dataset empty = Table({{"Rekening", kTypeText}, {"Saldo", kTypeAmount}}, {});
  ASSERT_EQ(ods::WriteDatasetFile(empty, dir / "leeg.xlsx", false), "");
  const auto e = ReadXlsx(dir / "leeg.xlsx");
  ASSERT_EQ(e.sheets.size(), 1u);
  EXPECT_EQ(e.sheets[0].size(), 2u);
  EXPECT_EQ(e.sheets[0].at("A1").value, "Rekening");
  EXPECT_EQ(e.sheets[0].at("B1").value, "Saldo");
  // An empty table is an ordinary result and may not raise the error flag.
  EXPECT_FALSE(ErrorModule::bIsError.load());

  // "é" takes two bytes: the cut counts characters and keeps them whole.
  const std::string longText = std::string(32766, 'a') + "\xC3\xA9" + "rest";
  const Dataset d = Table({{"Omschrijving", kTypeText}, {"Datum", kTypeDate}},
                          {{"kort", "2024-02-30"}, {longText, "2024-02-29"}, {"tijd", "2024-02-29 10:30"},
                           {"middernacht", "2024-02-29T00:00:00"}});
  ASSERT_EQ(ods::WriteDatasetFile(d, dir / "t.xlsx", false), "");
  const auto x = ReadXlsx(dir / "t.xlsx");
  const auto& s = x.sheets[0];
  EXPECT_EQ(s.at("A3").value, std::string(32766, 'a') + "\xC3\xA9");
  // February 2024 ends on the 29th, so this day has no day count. It stays as text and does not
  // roll over to the first of March.
  EXPECT_EQ(s.at("B2").value, "2024-02-30");
  EXPECT_FALSE(s.at("B2").isNumber);
  EXPECT_EQ(s.at("B3").value, "45351");
  // A date with a time stays as stored; midnight is the day.
  EXPECT_EQ(s.at("B4").value, "2024-02-29 10:30");
  EXPECT_FALSE(s.at("B4").isNumber);
  EXPECT_EQ(s.at("B5").value, "45351");
  const auto rows = ErrorModule::Rows();
  // One cell was shortened, so exactly one message may start with this word. It is also the last
  // row of the report: the odd dates further on add nothing after it. A3 in the message is the
  // second data row, one below its number because of the heading.
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("Tekst", 0) == 0; }), 1);
  EXPECT_EQ(rows.back(), "Tekst ingekort tot 32767 tekens (meer past niet in een cel): t.xlsx, blad Mutaties, cel A3");
  EXPECT_TRUE(ErrorModule::bIsError.load());
  ErrorModule::ResetERROR();
}

}  // namespace
}  // namespace sorvex::test
