#include "manualimport/line_readers.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <limits>

#include "core/module_state.h"
#include "database/format_recognition.h"
#include "manualimport/manual_import_state.h"
#include "manualimport/row_table_fixture.h"
#include "manualimport/xls_fixture.h"
#include "manualimport/xlsx_sheet.h"
#include "support/temp_dir.h"

namespace {

namespace ADF = DeclaratiesADF;
using namespace sorvex;
using manualimport::ReadLineFiles;
using test::RowsOf;
using test::TableRows;
using test::WriteFile;
using End = database::TaskEnd;

class LineReaders : public ::testing::Test {
 protected:
  manualimport::LinePassResult Read(const std::vector<std::string>& names, bool skip = true) {
    std::vector<std::filesystem::path> files;
    for (const auto& n : names) files.push_back(dir_ / n);
    return ReadLineFiles(files, skip, control_);
  }
  test::TempDir dir_;
  database::TaskControl control_;
};

TEST_F(LineReaders, CsvRowsWidenToTheWidestLineAndMarkBlankRows) {
  WriteFile(dir_ / "a.csv", "k1;k2;k3\n1;2;3\n\n4;5\n  \n;\n");
  const auto r = Read({"a.csv"});
  ASSERT_EQ(r.end, End::Completed) << r.error;
  EXPECT_EQ(RowsOf(r.table), (TableRows{{"X:7", "DATA001:1", "DATA002:1", "DATA003:1"},
                                        {"", "k1", "k2", "k3"},
                                        {"", "1", "2", "3"},
                                        {"", "4", "5", ""},
                                        {"1", "  ", "", ""},
                                        {"1", "", "", ""}}));
}

TEST_F(LineReaders, ANarrowFirstLineIsWidenedLater) {
  WriteFile(dir_ / "a.csv", "kop\n1;2;3;4\n");
  const auto r = Read({"a.csv"});
  EXPECT_EQ(RowsOf(r.table), (TableRows{{"X:7", "DATA001:1", "DATA002:1", "DATA003:1", "DATA004:1"},
                                        {"", "kop", "", "", ""},
                                        {"", "1", "2", "3", "4"}}));
}

TEST_F(LineReaders, LaterFilesLoseTheirFirstRowOnlyWithTheSkipOption) {
  WriteFile(dir_ / "a.csv", "kop;b\n1;2\n");
  WriteFile(dir_ / "b.csv", "\n\nkop;b\n3;4\n");
  const TableRows skipped{{"X:7", "DATA001:1", "DATA002:1"}, {"", "kop", "b"}, {"", "1", "2"}, {"", "3", "4"}};
  EXPECT_EQ(RowsOf(Read({"a.csv", "b.csv"}, true).table), skipped);
  TableRows kept = skipped;
  kept.insert(kept.begin() + 3, {"", "kop", "b"});
  EXPECT_EQ(RowsOf(Read({"a.csv", "b.csv"}, false).table), kept);
}

TEST_F(LineReaders, ShowsTheFileCounterAndReadsEachFileByItsOwnKind) {
  WriteFile(dir_ / "a.csv", "1;2\n");
  test::WriteXlsxParts(dir_ / "b.XLSX", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="C1"><v>7</v></c></row>)")}});
  const auto r = Read({"a.csv", "b.XLSX"}, false);
  ASSERT_EQ(r.end, End::Completed) << r.error;
  EXPECT_EQ(ADF::sSHARE.get(), "2 / 2");
  EXPECT_EQ(ADF::sADFstatus.get(), "MUT");
  EXPECT_EQ(RowsOf(r.table), (TableRows{{"X:7", "DATA001:1", "DATA002:1", "DATA003:1"},
                                        {"", "1", "2", ""},
                                        {"", "", "", "7"}}));
}

TEST_F(LineReaders, AFileThatCannotBeReadStopsThePassAndKeepsNothing) {
  WriteFile(dir_ / "goed.csv", "1;2\n");
  WriteFile(dir_ / "kapot.xlsx", "PK geen zip");
  WriteFile(dir_ / "breed.csv", "a\n" + std::string(101, ';') + "\n");
  WriteFile(dir_ / "tekst.txt", "1;2\n");
  using namespace std::string_literals;
  WriteFile(dir_ / "unicode.csv", "\xFF\xFE" "D\0a\0t\0u\0m\0;\0"s);  // Excel's "Unicode text"
  WriteFile(dir_ / "zondermerk.csv", "D\0a\0t\0u\0m\0;\0"s);
  WriteFile(dir_ / "oud.xls", "geen werkboek");
  test::WriteXlsxParts(dir_ / "slecht.xlsx", {{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}});
  test::WriteXlsxParts(dir_ / "ver.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="A1048577"><v>1</v></c></row>)")}});
  test::WriteXlsxParts(dir_ / "breder.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")}});
  std::string unnamed;  // cells without a reference count on past the last column
  for (int i = 0; i < 16385; ++i) unnamed += "<c><v>1</v></c>";
  test::WriteXlsxParts(dir_ / "doorgeteld.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml("<row>" + unnamed + "</row>")}});
  test::WriteXlsxParts(dir_ / "gedeeld.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="A1" t="s"><v>3</v></c></row>)")}});
  test::WriteXlsxParts(dir_ / "gedeeld1e300.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="A1" t="s"><v>1e300</v></c></row>)")}});
  // Read as a second file: its first row is left out.
  test::WriteXlsxParts(dir_ / "hoeken.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>2</v></c></row>)")}});
  struct Case {
    const char* second;
    std::string error;
  } cases[] = {
      {"kapot.xlsx", "Het bestand kapot.xlsx kon niet worden gelezen: geen XLSX-werkboek (het ZIP-pakket kan niet worden geopend)."},
      {"breed.csv", "Het bestand breed.csv kon niet worden gelezen: regel 2 heeft meer dan 101 velden."},
      {"weg.csv", "Het bestand weg.csv kon niet worden gelezen: het bestand bestaat niet (meer)."},
      {"tekst.txt", "Het bestand tekst.txt kon niet worden gelezen: het is geen CSV-, XLS- of XLSX-bestand."},
      {"unicode.csv", std::string(database::kUtf16NotRead) + " Bestand: unicode.csv"},
      {"zondermerk.csv", std::string(database::kUtf16NotRead) + " Bestand: zondermerk.csv"},
      {"oud.xls", "Het bestand oud.xls kon niet worden gelezen: geen leesbaar Excel 97-2003 werkboek."},
      {"ver.xlsx", "Het bestand ver.xlsx kon niet worden gelezen: het eerste werkblad heeft een ongeldige celverwijzing."},
      {"breder.xlsx", "Het bestand breder.xlsx kon niet worden gelezen: het eerste werkblad heeft een ongeldige celverwijzing."},
      {"slecht.xlsx", "Het bestand slecht.xlsx kon niet worden gelezen: onderdeel xl/worksheets/sheet1.xml is geen geldige XML (regel 1: no element found)."},
      {"doorgeteld.xlsx", "Het bestand doorgeteld.xlsx kon niet worden gelezen: het eerste werkblad heeft een ongeldige celverwijzing."},
      {"gedeeld.xlsx", "Het bestand gedeeld.xlsx kon niet worden gelezen: het eerste werkblad verwijst naar een gedeelde tekst die niet in het werkboek staat."},
      {"gedeeld1e300.xlsx", "Het bestand gedeeld1e300.xlsx kon niet worden gelezen: het eerste werkblad verwijst naar een gedeelde tekst die niet in het werkboek staat."},
      {"hoeken.xlsx", "Het bestand hoeken.xlsx kon niet worden gelezen: het werkblad beslaat 1048575 rijen en 16384 kolommen, meer dan 50000000 cellen."},
  };
  for (const Case& c : cases) {
    const auto r = Read({"goed.csv", c.second});
    EXPECT_EQ(r.end, End::Failed) << c.second;
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(RowsOf(r.table), (TableRows{{"X:7"}})) << c.second;
  }
}

TEST_F(LineReaders, ACancelledReadKeepsNothing) {
  WriteFile(dir_ / "a.csv", "1;2\n");
  control_.RequestCancel();
  const auto r = Read({"a.csv"});
  EXPECT_EQ(r.end, End::Cancelled);
  EXPECT_EQ(RowsOf(r.table), (TableRows{{"X:7"}}));
}

TEST_F(LineReaders, EmptyFilesGiveOnlyTheMarkColumn) {
  WriteFile(dir_ / "a.csv", "");
  WriteFile(dir_ / "b.csv", "\n\r\n");
  const auto r = Read({"a.csv", "b.csv"});
  EXPECT_EQ(r.end, End::Completed);
  EXPECT_EQ(RowsOf(r.table), (TableRows{{"X:7"}}));
}

// Cells of every kind, written by hand so that each kind is certain.
TEST_F(LineReaders, XlsxCellsByKind) {
  const std::string styles =
      R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="dd/mm/yyyy hh:mm"/><numFmt numFmtId="165" formatCode="&quot;dag&quot; 0.00"/></numFmts>)"
      R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)";
  const std::string shared =
      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>tekst</t></si>)"
      R"(<si><r><t>rijk </t></r><r><t>opgemaakt</t></r><rPh><t>x</t></rPh></si><si><t xml:space="preserve">   </t></si></sst>)";
  const std::string sheet = test::SheetXml(
      R"(<row r="2"><c r="B2" t="s"><v>0</v></c><c r="C2" t="s"><v>1</v></c><c r="D2" t="inlineStr"><is><t>in_x000D_line_x005F_x_x</t></is></c></row>)"
      R"(<row r="3"><c r="B3"><v>1234.5</v></c><c r="C3"><v>1234</v></c><c r="D3"><v>-7.5</v></c><c r="E3"><v>0.25</v></c><c r="F3"><v>0.004</v></c></row>)"
      R"(<row r="4"><c r="B4" s="1"><v>45382</v></c><c r="C4" s="2"><v>45382.75</v></c><c r="D4" s="3"><v>2.5</v></c><c r="E4" s="1"><v>60</v></c></row>)"
      R"(<row r="5"><c r="B5" t="b"><v>1</v></c><c r="C5" t="e"><v>#DIV/0!</v></c><c r="D5" t="s"><v>2</v></c></row>)"
      R"(<row r="7"><c r="D7" t="str"><f>A1</f><v>formule</v></c></row>)"
      R"(<row><c><v>1</v></c><c><v>2</v></c></row>)");
  test::WriteXlsxParts(dir_ / "a.xlsx",
                       {{"xl/worksheets/sheet1.xml", sheet}, {"xl/styles.xml", styles}, {"xl/sharedStrings.xml", shared}});
  const auto r = Read({"a.xlsx"});
  ASSERT_EQ(r.end, End::Completed) << r.error;
  EXPECT_EQ(RowsOf(r.table), (TableRows{{"X:7", "DATA001:1", "DATA002:1", "DATA003:1", "DATA004:1", "DATA005:1", "DATA006:1"},
                                        {"", "", "tekst", "rijk opgemaakt", "in\rline_x_x", "", ""},
                                        {"", "", "1234,50", "1234", "-7,50", "0,25", "0"},
                                        {"", "", "2024-03-31", "2024-03-31", "2,50", "", ""},
                                        {"1", "", "", "", "   ", "", ""},
                                        {"1", "", "", "", "", "", ""},
                                        {"", "", "", "", "formule", "", ""},
                                        {"", "1", "2", "", "", "", ""}}));
}

TEST_F(LineReaders, XlsxPlacesCellsByTheirOwnColumnAndCountsFrom1904) {
  const std::string workbook1904 =
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<workbookPr date1904="1"/><sheets><sheet name="a" sheetId="1" r:id="rId1"/></sheets></workbook>)";
  test::WriteXlsxParts(dir_ / "c.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="C1"><v>1</v></c><c r="D1"><v>2</v></c></row>)")}});
  test::WriteXlsxParts(dir_ / "a.xlsx",
                       {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="A1" s="1"><v>0</v></c><c r="E1"><v>5</v></c></row>)")},
                        {"xl/workbook.xml", workbook1904},
                        {"xl/styles.xml", R"(<styleSheet><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)"}});
  const auto first = Read({"c.xlsx"});
  EXPECT_EQ(RowsOf(first.table), (TableRows{{"X:7", "DATA003:1", "DATA004:1"}, {"", "1", "2"}}));
  const auto both = Read({"c.xlsx", "a.xlsx"}, false);
  EXPECT_EQ(RowsOf(both.table), (TableRows{{"X:7", "DATA001:1", "DATA002:1", "DATA003:1", "DATA004:1", "DATA005:1"},
                                           {"", "", "", "1", "2", ""},
                                           {"", "1904-01-01", "", "", "", "5"}}));
}

// A workbook as a spreadsheet program writes it: several sheets, shared
// strings, number formats, only the first sheet read.
TEST_F(LineReaders, XlsxWrittenByASpreadsheetLibrary) {
  const auto file = dir_ / "boek.xlsx";
  lxw_workbook* wb = workbook_new(file.c_str());
  lxw_worksheet* first = workbook_add_worksheet(wb, "Mutaties");
  lxw_worksheet* second = workbook_add_worksheet(wb, "Anders");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy-mm-dd");
  lxw_datetime when = {2024, 12, 31, 13, 30, 0};
  worksheet_write_string(first, 0, 0, "Datum", nullptr);
  worksheet_write_string(first, 0, 1, "Bedrag", nullptr);
  worksheet_write_datetime(first, 1, 0, &when, date);
  worksheet_write_number(first, 1, 1, -1234.567, nullptr);
  worksheet_write_boolean(first, 2, 1, 1, nullptr);
  worksheet_write_string(second, 0, 0, "niet lezen", nullptr);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  const auto r = Read({"boek.xlsx"});
  ASSERT_EQ(r.end, End::Completed) << r.error;
  EXPECT_EQ(RowsOf(r.table), (TableRows{{"X:7", "DATA001:1", "DATA002:1"},
                                        {"", "Datum", "Bedrag"},
                                        {"", "2024-12-31", "-1234,57"},
                                        {"1", "", ""}}));
}

TEST_F(LineReaders, XlsCellsByKind) {
  using C = test::XlsCell;
  WriteFile(dir_ / "oud.XLS", test::XlsWorkbook({{0, 0, C::Text, 0, "Datum"},
                                                  {0, 1, C::Text, 0, "Bedrag"},
                                                  {1, 0, C::Date, 45382.75},
                                                  {1, 1, C::Number, -1234.567},
                                                  {2, 1, C::Number, 1234},
                                                  {3, 1, C::Boolean}}));
  const auto r = Read({"oud.XLS"});
  ASSERT_EQ(r.end, End::Completed) << r.error;
  EXPECT_EQ(RowsOf(r.table), (TableRows{{"X:7", "DATA001:1", "DATA002:1"},
                                        {"", "Datum", "Bedrag"},
                                        {"", "2024-03-31", "-1234,57"},
                                        {"", "", "1234"},
                                        // freexl gives a boolean as the whole number 1 or 0.
                                        {"", "", "1"}}));
}

TEST_F(LineReaders, TasksFillTheRowTableOfThePass) {
  WriteFile(dir_ / "a.csv", "1;2\n");
  ModuleManualImport::fManualFiles = {dir_ / "a.csv"};
  const auto out = manualimport::ImportCSVdata(control_);
  EXPECT_TRUE(out.ok());
  EXPECT_EQ(out.count, 1);
  EXPECT_EQ(RowsOf(*ModuleManualImport::DSdata.get()), (TableRows{{"X:7", "DATA001:1", "DATA002:1"}, {"", "1", "2"}}));
  ModuleManualImport::fManualFiles.clear();
}

}  // namespace

namespace {

using namespace sorvex;

// A value that is no finite number stays the text it is, never 0.
TEST(XlsxLimits, ANumberCellThatIsNoNumberKeepsItsText) {
  test::TempDir dir;
  test::WriteXlsxParts(dir.path() / "nan.xlsx",
                       {{"xl/worksheets/sheet1.xml",
                         test::SheetXml(R"(<row r="1"><c r="A1"><v>NaN</v></c><c r="B1"><v>INF</v></c>)"
                                        R"(<c r="C1"><v>-inf</v></c><c r="D1"><v>12,5</v></c><c r="E1"><v>1e999</v></c>)"
                                        R"(<c r="F1"><v>2.5</v></c></row>)")}});
  manualimport::SheetCells sheet;
  ASSERT_EQ(manualimport::ReadXlsxFirstSheet(dir.path() / "nan.xlsx", sheet), "");
  std::vector<std::string> texts;
  for (const auto& c : sheet.cells) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"NaN", "INF", "-inf", "12,5", "1e999", "2,50"}));
  EXPECT_EQ(manualimport::CellNumberText(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(manualimport::CellNumberText(-std::numeric_limits<double>::infinity()), "-INF");
}

// A part that unpacks beyond the limit is refused before it is parsed;
// the limits are lowered here so that the package stays small.
TEST(XlsxLimits, APartThatUnpacksTooFarOrTooManyCellsIsRefused) {
  test::TempDir dir;
  std::string rows;
  for (int r = 1; r <= 2000; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>1</v></c></row>";
  const std::string padding(3'000'000, ' ');  // compresses to a few kilobytes
  test::WriteXlsxParts(dir.path() / "bom.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(rows + padding)}});
  EXPECT_LT(std::filesystem::file_size(dir.path() / "bom.xlsx"), 100'000u);
  struct Case {
    manualimport::XlsxLimits limits;
    std::string why;
  } cases[] = {
      {{1'000'000, 50'000'000},
       "onderdeel xl/worksheets/sheet1.xml pakt uit tot meer dan 1 MB; zo'n werkboek wordt niet ingelezen"},
      {{4'000'000, 1'000}, "het eerste werkblad heeft meer dan 1000 gevulde cellen"},
      {{4'000'000, 2'000}, ""},
  };
  for (const Case& c : cases) {
    manualimport::SheetCells sheet;
    EXPECT_EQ(manualimport::ReadXlsxFirstSheet(dir.path() / "bom.xlsx", sheet, c.limits), c.why);
    EXPECT_EQ(sheet.cells.size(), c.why.empty() ? 2000u : 0u);
  }
}

}  // namespace
