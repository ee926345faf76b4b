/*
 * Checks how CSV, XLS and XLSX files are read into one row table, and what ends such a read:
 * damaged content, a bound on size or memory, or a cancel. Many tests write a small file into a
 * temporary directory, pass it to ReadLineFiles and compare the whole table as text. Others call
 * the XLSX or XLS sheet reader directly and look at the cells it gathered, or check the date
 * formats alone. After a failure or a cancel nothing of the files may remain, not even of those
 * read before.
 */
#include "manualimport/line_readers.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <limits>

#include "core/module_state.h"
#include "database/format_recognition.h"
#include "manualimport/manual_import_state.h"
#include "manualimport/row_table_fixture.h"
#include "manualimport/xls_fixture.h"
#include "manualimport/sheet_cells.h"
#include "manualimport/xls_sheet.h"
#include "manualimport/xlsx_sheet.h"
#include "support/temp_dir.h"

namespace {

namespace ADF = DeclaratiesADF;
using namespace sorvex;
using manualimport::ReadLineFiles;
using test::RowsOf;
using test::SheetRows;
using test::WriteFile;
using End = database::TaskEnd;

class LineReaders : public ::testing::Test {
 protected:
  // Reads files of dir_ in the order given. With skip, the first row of each file after the first
  // is left out, as a repeated heading would be.
  manualimport::LinePassResult Read(const std::vector<std::string>& names, bool skip = true) {
    std::vector<std::filesystem::path> files;
    for (const auto& n : names) files.push_back(dir_ / n);
    return ReadLineFiles(files, skip, control_);
  }
  test::TempDir dir_;
  // Shared with the test body, so a cancel requested before Read still stands when the read
  // begins.
  database::TaskControl control_;
};

TEST_F(LineReaders, CsvRowsWidenToTheWidestLineAndMarkBlankRows) {
  WriteFile(dir_ / "a.csv", "k1;k2;k3\n1;2;3\n\n4;5\n  \n;\n");
  const auto r = Read({"a.csv"});
  ASSERT_EQ(r.end, End::Completed) << r.error;
  // The first entry lists the columns, the others are rows with the mark X in front. The empty
  // line gives no row, while the line of blanks and the lone separator each give a row marked 1;
  // the blanks themselves are kept.
  EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7", "DATA001:1", "DATA002:1", "DATA003:1"},
                                        {"", "k1", "k2", "k3"},
                                        {"", "1", "2", "3"},
                                        {"", "4", "5", ""},
                                        {"1", "  ", "", ""},
                                        {"1", "", "", ""}}));
}

// A CSV file whose row table would pass the memory bound is refused
// naming the bound and the line it was reached on, and nothing of the pass
// is kept; one under the bound is read whole.
TEST_F(LineReaders, ACsvBeyondTheMemoryBoundIsRefusedNamingIt) {
  std::string text = "Datum;Rekening;Omschrijving;Bedrag\n";
  for (int i = 1; i < 3000; ++i) text += "2024-01-01;4000;Huur " + std::to_string(i) + ";12,50\n";
  WriteFile(dir_ / "m.csv", text);
  manualimport::LineReadOptions options;
  options.limits.memoryBytes = 64 * 1024;
  const auto refused = ReadLineFiles({dir_ / "m.csv"}, false, control_, options);
  EXPECT_EQ(refused.end, End::Failed);
  EXPECT_EQ(refused.error,
            "Het bestand m.csv kon niet worden gelezen: het bestand vraagt meer dan 64 kB werkgeheugen (bij regel "
            "1024); zo'n bestand wordt niet ingelezen.");
  EXPECT_EQ(refused.table.rowcount, 0);
  options.limits.memoryBytes = 1024 * 1024;
  const auto read = ReadLineFiles({dir_ / "m.csv"}, false, control_, options);
  ASSERT_EQ(read.end, End::Completed) << read.error;
  ASSERT_EQ(read.table.rowcount, 3000);
  EXPECT_EQ(read.table.GetCell(3000, 4), "Huur 2999");
  EXPECT_EQ(read.sources.Where(3000), "regel 3000 van m.csv");
}

TEST_F(LineReaders, ANarrowFirstLineIsWidenedLater) {
  WriteFile(dir_ / "a.csv", "kop\n1;2;3;4\n");
  const auto r = Read({"a.csv"});
  // The table takes its width from the widest line so far; the row already stored gets empty cells
  // for the columns added after it.
  EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7", "DATA001:1", "DATA002:1", "DATA003:1", "DATA004:1"},
                                        {"", "kop", "", "", ""},
                                        {"", "1", "2", "3", "4"}}));
}

TEST_F(LineReaders, LaterFilesLoseTheirFirstRowOnlyWithTheSkipOption) {
  WriteFile(dir_ / "a.csv", "kop;b\n1;2\n");
  // The empty lines in front do not use up the skip: it is the first record, kop;b, that is left
  // out and not the first line.
  WriteFile(dir_ / "b.csv", "\n\nkop;b\n3;4\n");
  const SheetRows skipped{{"X:7", "DATA001:1", "DATA002:1"}, {"", "kop", "b"}, {"", "1", "2"}, {"", "3", "4"}};
  EXPECT_EQ(RowsOf(Read({"a.csv", "b.csv"}, true).table), skipped);
  SheetRows kept = skipped;
  // Place 3 comes after the column list and the two rows of a.csv, where the heading of b.csv
  // stands when it is kept.
  kept.insert(kept.begin() + 3, {"", "kop", "b"});
  EXPECT_EQ(RowsOf(Read({"a.csv", "b.csv"}, false).table), kept);
}

TEST_F(LineReaders, ShowsTheFileCounterAndReadsEachFileByItsOwnKind) {
  WriteFile(dir_ / "a.csv", "1;2\n");
  // The extension picks the reader in any letter case. Only C1 is filled, so the 7 must land in
  // the third column and widen the CSV row before it.
  test::WriteXlsxParts(dir_ / "b.XLSX", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="C1"><v>7</v></c></row>)")}});
  const auto r = Read({"a.csv", "b.XLSX"}, false);
  ASSERT_EQ(r.end, End::Completed) << r.error;
  // The counter is left as the last file set it: file 2 of 2.
  EXPECT_EQ(ADF::sSHARE.get(), "2 / 2");
  EXPECT_EQ(ADF::sADFstatus.get(), "MUT");
  EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7", "DATA001:1", "DATA002:1", "DATA003:1"},
                                        {"", "1", "2", ""},
                                        {"", "", "", "7"}}));
}

TEST_F(LineReaders, AFileThatCannotBeReadStopsThePassAndKeepsNothing) {
  // Read first in each case below, so that rows left behind by a good file would show in the
  // table.
  WriteFile(dir_ / "goed.csv", "1;2\n");
  WriteFile(dir_ / "kapot.xlsx", "PK geen zip");
  // 101 separators make 102 fields, one more than a line may have.
  WriteFile(dir_ / "breed.csv", "a\n" + std::string(101, ';') + "\n");
  WriteFile(dir_ / "tekst.txt", "1;2\n");
  using namespace std::string_literals;
  WriteFile(dir_ / "unicode.csv", "\xFF\xFE" "D\0a\0t\0u\0m\0;\0"s);  // Excel's "Unicode text"
  WriteFile(dir_ / "zondermerk.csv", "D\0a\0t\0u\0m\0;\0"s);
  WriteFile(dir_ / "oud.xls", "geen werkboek");
  // The part breaks off after 27 characters, which is why the message points at column 28.
  test::WriteXlsxParts(dir_ / "slecht.xlsx", {{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}});
  // One row past the last of a sheet, 1048576; the next file goes one column past the last, XFD.
  test::WriteXlsxParts(dir_ / "ver.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="A1048577"><v>1</v></c></row>)")}});
  test::WriteXlsxParts(dir_ / "breder.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")}});
  std::string unnamed;  // cells without a reference count on past the last column
  // One more than the 16384 columns of a sheet, so it is the last cell that has no place left.
  for (int i = 0; i < 16385; ++i) unnamed += "<c><v>1</v></c>";
  test::WriteXlsxParts(dir_ / "doorgeteld.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml("<row>" + unnamed + "</row>")}});
  // Index 3 into a workbook without shared strings: refused and not shown as an empty cell.
  test::WriteXlsxParts(dir_ / "gedeeld.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="A1" t="s"><v>3</v></c></row>)")}});
  // An index no integer type can hold; it must be checked as a number before it is converted,
  // since converting it out of range is undefined.
  test::WriteXlsxParts(dir_ / "gedeeld1e300.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="A1" t="s"><v>1e300</v></c></row>)")}});
  // Read as a second file: its first row is left out.
  test::WriteXlsxParts(dir_ / "hoeken.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>2</v></c></row>)")}});
  // The last case has two filled cells, but a table is a full rectangle. Without its first row,
  // skipped as in any second file, it would span 1048575 by 16384, some 17 billion cells, so the
  // size must be judged before the table is made.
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
      {"slecht.xlsx", "Het bestand slecht.xlsx kon niet worden gelezen: onderdeel xl/worksheets/sheet1.xml is geen geldige XML: het onderdeel is leeg of afgebroken op regel 1, kolom 28 (melding van de XML-lezer: no element found)."},
      {"doorgeteld.xlsx", "Het bestand doorgeteld.xlsx kon niet worden gelezen: het eerste werkblad heeft een ongeldige celverwijzing."},
      {"gedeeld.xlsx", "Het bestand gedeeld.xlsx kon niet worden gelezen: het eerste werkblad verwijst naar een gedeelde tekst die niet in het werkboek staat."},
      {"gedeeld1e300.xlsx", "Het bestand gedeeld1e300.xlsx kon niet worden gelezen: het eerste werkblad verwijst naar een gedeelde tekst die niet in het werkboek staat."},
      {"hoeken.xlsx", "Het bestand hoeken.xlsx kon niet worden gelezen: het werkblad beslaat 1048575 rijen en 16384 kolommen, meer dan 50000000 cellen."},
  };
  for (const Case& c : cases) {
    const auto r = Read({"goed.csv", c.second});
    EXPECT_EQ(r.end, End::Failed) << c.second;
    EXPECT_EQ(r.error, c.error);
    // Only the mark column is left: the row of goed.csv is gone as well, so a caller cannot
    // mistake part of a pass for the whole.
    EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7"}})) << c.second;
  }
}

TEST_F(LineReaders, ACancelledReadKeepsNothing) {
  WriteFile(dir_ / "a.csv", "1;2\n");
  control_.RequestCancel();
  const auto r = Read({"a.csv"});
  EXPECT_EQ(r.end, End::Cancelled);
  EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7"}}));
}

TEST_F(LineReaders, EmptyFilesGiveOnlyTheMarkColumn) {
  WriteFile(dir_ / "a.csv", "");
  WriteFile(dir_ / "b.csv", "\n\r\n");
  const auto r = Read({"a.csv", "b.csv"});
  // A file without records is no error: the pass completes, with no rows and no data columns.
  EXPECT_EQ(r.end, End::Completed);
  EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7"}}));
}

// A date-formatted number shows what its format shows: the day, the day
// with its time, or a time only; AM/PM and "m" between hours and seconds
// are no month.
TEST(SheetDates, ANumberShowsWhatItsFormatShows) {
  using manualimport::DateFormatCode;
  using manualimport::SerialDateText;
  const struct {
    const char* code;
    // The whole part counts days and the fraction is the part of a day: 45322 is 2024-01-31 and
    // .75 is 18:00. Serial 60 is the 29 February 1900 that spreadsheets count but the calendar
    // lacks, so it gives no date. A serial of 0.5 has no day, so it shows under a time format
    // only.
    double serial;
    const char* shown;  // "" for no date
  } cases[] = {
      {"dd-mm-yyyy", 45322.75, "2024-01-31"},
      {"d/m/yy h:mm", 45322.75, "2024-01-31 18:00"},
      {"dd-mm-yyyy hh:mm:ss", 45322.5000115741, "2024-01-31 12:00:01"},
      {"dd-mm-yyyy hh:mm", 45322.9999999, "2024-02-01"},  // rounds to midnight
      {"[$-413]d mmmm yyyy", 45322, "2024-01-31"},
      {"h:mm", 0.5, "12:00"},
      {"h:mm AM/PM", 45322.75, "18:00"},
      {"mm:ss", 0.0006944444444, "00:01:00"},
      {"[h]:mm", 1.5, "36:00"},
      {"[Red]dd-mm-yyyy;@", 45322, "2024-01-31"},
      {"dd-mm-yyyy", 60, ""},
      {"dd-mm-yyyy hh:mm", 0.5, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const auto show = DateFormatCode(c.code);
    ASSERT_NE(show.kind, manualimport::DateShow::None);
    EXPECT_EQ(SerialDateText(c.serial, false, show).value_or(""), c.shown);
  }
  // Letters in quotes or in a bracket such as [Red] belong to no date, so the d in them must not
  // turn an amount into a day.
  for (const char* number : {"0.00", "#,##0.00 \"d\"", "\"\u20AC\" #,##0.00;[Red]-\"\u20AC\" #,##0.00", "0%", "General", "0.00E+00"})
    EXPECT_EQ(DateFormatCode(number).kind, manualimport::DateShow::None) << number;
  // Built-in formats: 14 a day, 22 a day and time, 20 a time.
  EXPECT_EQ(SerialDateText(45322.75, false, manualimport::BuiltInDateFormat(14)).value_or(""), "2024-01-31");
  EXPECT_EQ(SerialDateText(45322.75, false, manualimport::BuiltInDateFormat(22)).value_or(""), "2024-01-31 18:00");
  EXPECT_EQ(SerialDateText(45322.75, false, manualimport::BuiltInDateFormat(20)).value_or(""), "18:00");
  // Counted from 1904 the same day has a serial 1462 lower: 43860 + 1462 = 45322.
  EXPECT_EQ(SerialDateText(43860.75, true, manualimport::BuiltInDateFormat(22)).value_or(""), "2024-01-31 18:00");
}

// Cells of every kind, written by hand so that each kind is certain.
TEST_F(LineReaders, XlsxCellsByKind) {
  // The s of a cell is an index into cellXfs, not a format number: s="1" is the built-in date 14,
  // s="2" the custom date with time, and s="3" a number format whose d stands in quotes, so 2.5
  // stays a number.
  const std::string styles =
      R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="dd/mm/yyyy hh:mm"/><numFmt numFmtId="165" formatCode="&quot;dag&quot; 0.00"/></numFmts>)"
      R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)";
  // Text 1 joins its two runs and leaves out the phonetic text in rPh. Text 2 is blanks only and
  // must keep them.
  const std::string shared =
      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>tekst</t></si>)"
      R"(<si><r><t>rijk </t></r><r><t>opgemaakt</t></r><rPh><t>x</t></rPh></si><si><t xml:space="preserve">   </t></si></sst>)";
  // _x000D_ is the escape for a carriage return and _x005F_ the one for an underscore, so the
  // second leaves "_x_x" as plain text and is not decoded once more.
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
  // The sheet begins at row 2, and nothing is made for row 1 above it. Row 6, absent between 5 and
  // 7, does give a blank row marked 1. The last row states no number, so it follows row 7, and its
  // cells count on from column A.
  EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7", "DATA001:1", "DATA002:1", "DATA003:1", "DATA004:1", "DATA005:1", "DATA006:1"},
                                        {"", "", "tekst", "rijk opgemaakt", "in\rline_x_x", "", ""},
                                        {"", "", "1234,5", "1234", "-7,5", "0,25", "0,004"},
                                        // Serial 60 is no day: its number stays, known as such.
                                        {"", "", "2024-03-31", "2024-03-31 18:00", "2,5", "60", ""},
                                        {"", "", "WAAR", "#DIV/0!", "   ", "", ""},
                                        {"1", "", "", "", "", "", ""},
                                        {"", "", "", "", "formule", "", ""},
                                        {"", "1", "2", "", "", "", ""}}));
}

TEST_F(LineReaders, XlsxPlacesCellsByTheirOwnColumnAndCountsFrom1904) {
  const std::string workbook1904 =
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<workbookPr date1904="1"/><sheets><sheet name="a" sheetId="1" r:id="rId1"/></sheets></workbook>)";
  test::WriteXlsxParts(dir_ / "c.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="C1"><v>1</v></c><c r="D1"><v>2</v></c></row>)")}});
  // With the 1904 count, serial 0 is a real day, 1904-01-01.
  test::WriteXlsxParts(dir_ / "a.xlsx",
                       {{"xl/worksheets/sheet1.xml", test::SheetXml(R"(<row r="1"><c r="A1" s="1"><v>0</v></c><c r="E1"><v>5</v></c></row>)")},
                        {"xl/workbook.xml", workbook1904},
                        {"xl/styles.xml", R"(<styleSheet><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)"}});
  const auto first = Read({"c.xlsx"});
  // The table begins at the first column in use, and the names keep the sheet's own positions: C
  // and D give DATA003 and DATA004.
  EXPECT_EQ(RowsOf(first.table), (SheetRows{{"X:7", "DATA003:1", "DATA004:1"}, {"", "1", "2"}}));
  // Read without the skip, as the only row of a.xlsx would be left out otherwise. Its cells A1 and
  // E1 widen the table on both sides, so the row already stored must shift to stay under columns 3
  // and 4.
  const auto both = Read({"c.xlsx", "a.xlsx"}, false);
  EXPECT_EQ(RowsOf(both.table), (SheetRows{{"X:7", "DATA001:1", "DATA002:1", "DATA003:1", "DATA004:1", "DATA005:1"},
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
  // A format with a day only, so the 13:30 in the value below is not shown.
  format_set_num_format(date, "yyyy-mm-dd");
  lxw_datetime when = {2024, 12, 31, 13, 30, 0};
  worksheet_write_string(first, 0, 0, "Datum", nullptr);
  worksheet_write_string(first, 0, 1, "Bedrag", nullptr);
  worksheet_write_datetime(first, 1, 0, &when, date);
  worksheet_write_number(first, 1, 1, -1234.567, nullptr);
  worksheet_write_boolean(first, 2, 1, 1, nullptr);
  // Would turn up as a row of its own if more than the first sheet were read.
  worksheet_write_string(second, 0, 0, "niet lezen", nullptr);
  // Closing writes the file and frees the workbook with its sheets and formats, so none of these
  // pointers may be used after it.
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  const auto r = Read({"boek.xlsx"});
  ASSERT_EQ(r.end, End::Completed) << r.error;
  EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7", "DATA001:1", "DATA002:1"},
                                        {"", "Datum", "Bedrag"},
                                        {"", "2024-12-31", "-1234,567"},
                                        {"", "", "WAAR"}}));
}

TEST_F(LineReaders, XlsCellsByKind) {
  using C = test::XlsCell;
  // A cell is given as row, column (both from 0), kind, number and text. The date cell holds a
  // time as well, .75, but shows its day alone.
  WriteFile(dir_ / "oud.XLS", test::XlsWorkbook({{0, 0, C::Text, 0, "Datum"},
                                                  {0, 1, C::Text, 0, "Bedrag"},
                                                  {1, 0, C::Date, 45382.75},
                                                  {1, 1, C::Number, -1234.567},
                                                  {2, 1, C::Number, 1234},
                                                  {3, 1, C::Boolean}}));
  const auto r = Read({"oud.XLS"});
  ASSERT_EQ(r.end, End::Completed) << r.error;
  EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7", "DATA001:1", "DATA002:1"},
                                        {"", "Datum", "Bedrag"},
                                        {"", "2024-03-31", "-1234,567"},
                                        {"", "", "1234"},
                                        // A boolean shows as such, as in an XLSX workbook.
                                        {"", "", "WAAR"}}));
}

TEST_F(LineReaders, TasksFillTheRowTableOfThePass) {
  WriteFile(dir_ / "a.csv", "1;2\n");
  // The task takes no file list of its own but reads this global, and leaves its table in DSdata.
  ModuleManualImport::fManualFiles = {dir_ / "a.csv"};
  const auto out = manualimport::ImportCSVdata(control_);
  EXPECT_TRUE(out.ok());
  EXPECT_EQ(out.count, 1);
  EXPECT_EQ(RowsOf(*ModuleManualImport::DSdata.get()), (SheetRows{{"X:7", "DATA001:1", "DATA002:1"}, {"", "1", "2"}}));
  // The global outlives the test, and the file it names is deleted with the directory. The checks
  // above do not end the test when they fail, so this line is reached either way.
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
  // An empty answer means the sheet was read. 1e999 is too large for a double and keeps its text.
  // The 12,5 has a comma, which is no decimal sign in the file format, so it passes as it stands,
  // whereas 2.5 is a number and is shown with a comma.
  ASSERT_EQ(manualimport::ReadXlsxFirstSheet(dir.path() / "nan.xlsx", sheet), "");
  std::vector<std::string> texts(sheet.texts.begin(), sheet.texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"NaN", "INF", "-inf", "12,5", "1e999", "2,5"}));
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
  // Lowers two limits and leaves the others at their defaults, so that a case can fail only on the
  // one it names.
  const auto limits = [](std::uint64_t unpacked, std::size_t cells) {
    manualimport::SheetLimits l;
    l.unpackedBytes = unpacked;
    l.cells = cells;
    return l;
  };
  // 1000000 bytes are 976.6 kB, rounded up to 977 in the message. A limit is the most that is
  // allowed: the last case has exactly 2000 cells under a limit of 2000 and passes.
  struct Case {
    manualimport::SheetLimits limits;
    std::string why;
  } cases[] = {
      {limits(1'000'000, 50'000'000),
       "het werkboek pakt uit tot meer dan 977 kB (bij onderdeel xl/worksheets/sheet1.xml); zo'n werkboek wordt niet ingelezen"},
      {limits(4'000'000, 1'000), "het eerste werkblad heeft meer dan 1000 gevulde cellen"},
      {limits(4'000'000, 2'000), ""},
  };
  for (const Case& c : cases) {
    manualimport::SheetCells sheet;
    EXPECT_EQ(manualimport::ReadXlsxFirstSheet(dir.path() / "bom.xlsx", sheet, c.limits), c.why);
    // A refused sheet holds no cells at all, not those gathered up to the limit.
    EXPECT_EQ(sheet.size(), c.why.empty() ? 2000u : 0u);
  }
}

}  // namespace

namespace {

using namespace sorvex;
using test::RowsOf;
using test::SheetRows;
using End = database::TaskEnd;

// Made by LibreOffice 7.4 from formules-bron.csv beside it (soffice
// --headless --convert-to ods with formulas evaluated, then --convert-to
// xls): formulas that give numbers, texts, an empty text, an error and a
// boolean. LibreOffice stores the value of a formula that gives a text as
// the number 0 (it writes no STRING record), so that is what the file holds.
TEST(SheetFormulas, XlsFormulaCellsGiveTheValueTheWorkbookStored) {
  const auto file = std::filesystem::path(SORVEX_TEST_FIXTURES) / "manualimport" / "formules.xls";
  database::TaskControl control;
  const auto r = manualimport::ReadLineFiles({file}, true, control);
  ASSERT_EQ(r.end, End::Completed) << r.error;
  EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7", "DATA001:1", "DATA002:1", "DATA003:1", "DATA004:1", "DATA005:1", "DATA006:1"},
                                        {"", "Omschrijving", "Aantal", "Prijs", "Bedrag", "Label", "Leeg"},
                                        {"", "Appels", "2", "12,5", "25", "0", ""},
                                        {"", "Peren", "3", "12,5", "37,5", "0", "#DIV/0!"},
                                        {"", "Kiwi", "4", "12,5", "50", "0", "WAAR"},
                                        {"", "Druiven", "5", "12,5", "62,5", "tekst", ""},
                                        {"", "Mango", "6", "12,5", "75", "", ""},
                                        {"", "Totaal", "", "", "250", "", ""}}));
  // Rows count from 1 here but columns from 0, without X: row 7 is "Totaal" and column 3 is D.
  EXPECT_EQ(r.sources.WhereCell(7, 3), "cel D7 van blad formules in formules.xls");
}

// A formula that gives a text keeps it in the STRING record after it, as
// Excel writes it.
TEST(SheetFormulas, XlsFormulaTextComesFromTheStringRecord) {
  using C = test::XlsCell;
  test::TempDir dir;
  test::WriteFile(dir.path() / "f.xls", test::XlsWorkbook({{0, 0, C::FormulaNumber, 37.5},
                                                           {0, 1, C::FormulaText, 0, "Appels stuk"},
                                                           {0, 2, C::FormulaError},
                                                           {1, 0, C::FormulaText, 0, ""}}));
  database::TaskControl control;
  const auto r = manualimport::ReadLineFiles({dir.path() / "f.xls"}, true, control);
  ASSERT_EQ(r.end, End::Completed) << r.error;
  // The second row holds one formula whose text is empty, and it counts as blank. That differs
  // from a formula with no stored value at all, which keeps its row unmarked in the XLSX test
  // below.
  EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7", "DATA001:1", "DATA002:1", "DATA003:1"},
                                        {"", "37,5", "Appels stuk", "#DIV/0!"},
                                        {"1", "", "", ""}}));
}

// A formula that was never calculated holds no value: its cell is in the
// table (empty) and known as such, so that a writer can name it.
TEST(SheetFormulas, XlsxFormulaWithoutStoredValueIsKnownAsSuch) {
  test::TempDir dir;
  test::WriteXlsxParts(dir.path() / "f.xlsx",
                       {{"xl/worksheets/sheet1.xml",
                         test::SheetXml(R"(<row r="1"><c r="A1"><v>2</v></c><c r="B1"><f>A1*2</f></c>)"
                                        R"(<c r="C1" t="str"><f>"x"</f><v>x</v></c></row>)"
                                        R"(<row r="2"><c r="A2"><v>3</v></c><c r="B2"><f>A2*2</f><v>6</v></c></row>)"
                                        R"(<row r="3"><c r="D3"><f>A2*2</f></c></row>)")}});
  database::TaskControl control;
  const auto r = manualimport::ReadLineFiles({dir.path() / "f.xlsx"}, true, control);
  ASSERT_EQ(r.end, End::Completed) << r.error;
  EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7", "DATA001:1", "DATA002:1", "DATA003:1", "DATA004:1"},
                                        {"", "2", "", "x", ""},
                                        {"", "3", "6", "", ""},
                                        // A row of such a formula alone is no blank row.
                                        {"", "", "", "", ""}}));
  // Row from 1 and column from 0: B1 and D3 are the formulas without a value. B2 and C1 are
  // formulas too, but each has a stored value and so is not reported.
  EXPECT_TRUE(r.sources.Unvalued(1, 1));
  EXPECT_TRUE(r.sources.Unvalued(3, 3));
  EXPECT_FALSE(r.sources.Unvalued(2, 1));
  EXPECT_FALSE(r.sources.Unvalued(1, 2));
}

// Sets the size the package states for one entry, in its local header and
// in the central directory, to `size`: a lie the reader must not believe.
void UnderstateSize(const std::filesystem::path& file, const std::string& entry, std::uint32_t size) {
  std::string bytes = test::ReadFile(file);
  // Writes four bytes, the lowest first, as the ZIP headers store a size.
  const auto put = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  };
  // The bytes go through unsigned char because a plain char may be negative and would spoil the
  // upper bits.
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
  };
  int patched = 0;
  // 46 bytes is the fixed part of a central directory entry, the longer of the two headers, so the
  // fields read below stay inside the file.
  for (std::size_t at = 0; at + 46 < bytes.size(); ++at) {
    // In a local header the length of the name is at 26, the name at 30 and the unpacked size at
    // 22.
    if (bytes.compare(at, 4, "PK\x03\x04") == 0 && bytes.compare(at + 30, u16(at + 26), entry) == 0 && u16(at + 26) == entry.size())
      put(at + 22), ++patched;
    // In the central directory the same three are at 28, 46 and 24.
    if (bytes.compare(at, 4, "PK\x01\x02") == 0 && bytes.compare(at + 46, u16(at + 28), entry) == 0 && u16(at + 28) == entry.size())
      put(at + 24), ++patched;
  }
  // One local header and one central entry. Another count means the name was not found or that
  // packed data happened to look like a header, and the file is then not written back.
  ASSERT_EQ(patched, 2);
  test::WriteFile(file, bytes);
}

// Bombs are kept small by low limits; each names the limit it passed.
TEST(SheetLimits, WorkbooksAreBoundedByWhatIsReallyUnpackedAndStored) {
  test::TempDir dir;
  const auto& d = dir.path();
  std::string rows;
  for (int r = 1; r <= 2000; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>1</v></c></row>";
  test::WriteXlsxParts(d / "liegt.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(rows + std::string(3'000'000, ' '))}});
  // The package now states 100 bytes for a part of over 3 million, so a check that relies on the
  // stated size would let it through.
  UnderstateSize(d / "liegt.xlsx", "xl/worksheets/sheet1.xml", 100);
  std::string many, long100, lone;
  for (int i = 0; i < 2000; ++i) many += "<si><t>t" + std::to_string(i) + "</t></si>";
  // Each text stays under the 10 kB for one cell, but together they make 100000 characters, past
  // the 64 kB for all shared texts.
  for (int i = 0; i < 100; ++i) long100 += "<si><t>" + std::string(1000, 'a') + "</t></si>";
  const auto sst = [](const std::string& si) { return "<sst>" + si + "</sst>"; };
  const std::string oneCell = test::SheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  test::WriteXlsxParts(d / "teksten.xlsx", {{"xl/worksheets/sheet1.xml", oneCell}, {"xl/sharedStrings.xml", sst(many)}});
  test::WriteXlsxParts(d / "lang.xlsx", {{"xl/worksheets/sheet1.xml", oneCell}, {"xl/sharedStrings.xml", sst(long100)}});
  test::WriteXlsxParts(d / "eentekst.xlsx",
                       {{"xl/worksheets/sheet1.xml", oneCell}, {"xl/sharedStrings.xml", sst("<si><t>" + std::string(20'000, 'b') + "</t></si>")}});
  test::WriteXlsxParts(d / "eencel.xlsx", {{"xl/worksheets/sheet1.xml",
                                            test::SheetXml(R"(<row r="2"><c r="B2" t="inlineStr"><is><t>)" + std::string(20'000, 'c') +
                                                           "</t></is></c></row>")}});
  test::WriteXlsxParts(d / "veel.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(rows)}});
  std::vector<test::XlsCell> xlsCells;
  // The product makes a double of the row number; an integer variable in braces would be a
  // narrowing conversion.
  for (std::uint16_t r = 0; r < 2000; ++r) xlsCells.push_back({r, 0, test::XlsCell::Number, 1.0 * r});
  test::WriteFile(d / "veel.xls", test::XlsWorkbook(xlsCells));
  test::WriteFile(d / "lang.xls", test::XlsWorkbook({{0, 0, test::XlsCell::Text, 0, std::string(20'000, 'd')}}));
  // A small file whose cells all show one long shared text.
  std::vector<test::XlsCell> sameText;
  // 300 cells of 400 characters show 120000 in all, past the bound of 64 kB, although the file
  // stores the text far more compactly. The memory must be counted by what the cells show and not
  // by the size of the file.
  for (std::uint16_t r = 0; r < 300; ++r) sameText.push_back({r, 0, test::XlsCell::Text, 0, std::string(400, 'e')});
  test::WriteFile(d / "breed.xls", test::XlsWorkbook(sameText));

  // Set low enough that each file passes one of them. The cases check which limit is named, so a
  // changed value may let another limit strike first.
  manualimport::SheetLimits low;
  low.unpackedBytes = 1 << 20;
  low.cellBytes = 10 * 1024;
  low.sharedStrings = 1000;
  low.sharedBytes = 64 * 1024;
  low.memoryBytes = 64 * 1024;
  const std::string tail = "; zo'n werkboek wordt niet ingelezen.";
  struct Case {
    const char* file;
    std::string why;
  } cases[] = {
      {"liegt.xlsx", "het werkboek pakt uit tot meer dan 1 MB (bij onderdeel xl/worksheets/sheet1.xml)" + tail},
      {"teksten.xlsx", "het werkboek heeft meer dan 1000 gedeelde teksten."},
      {"lang.xlsx", "de gedeelde teksten van het werkboek beslaan meer dan 64 kB."},
      {"eentekst.xlsx", "gedeelde tekst 1 is langer dan 10 kB" + tail},
      {"eencel.xlsx", "cel B2 bevat meer dan 10 kB tekst" + tail},
      {"veel.xlsx", "het werkblad vraagt meer dan 64 kB werkgeheugen" + tail},
      {"veel.xls", "het werkboek is groter dan 32 kB" + tail},
      {"breed.xls", "het werkblad vraagt meer dan 64 kB werkgeheugen" + tail},
      {"lang.xls", "gedeelde tekst 1 is langer dan 10 kB" + tail},
  };
  for (const Case& c : cases) {
    database::TaskControl control;
    // The second member, the poll callback, is left empty; the read must do without one.
    const auto r = manualimport::ReadLineFiles({d / c.file}, true, control, {low, {}});
    EXPECT_EQ(r.end, End::Failed) << c.file;
    EXPECT_EQ(r.error, "Het bestand " + std::string(c.file) + " kon niet worden gelezen: " + c.why);
    EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7"}})) << c.file;
  }
  // The same files within the default limits are read.
  for (const char* file : {"veel.xlsx", "veel.xls", "breed.xls", "eencel.xlsx"}) {
    // Shows that the refusals above came from the lowered limits and not from a fault in how the
    // files were made.
    database::TaskControl control;
    EXPECT_EQ(manualimport::ReadLineFiles({d / file}, true, control).end, End::Completed) << file;
  }
}

// "Annuleren" during the unpacking stops the read at the next poll, long
// before the workbook is through; nothing is kept.
TEST(SheetLimits, ACancelDuringTheReadStopsItPromptly) {
  test::TempDir dir;
  const auto& d = dir.path();
  std::string rows;
  for (int r = 1; r <= 20000; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) + "</v></c></row>";
  // The blanks make the part unpack to more than 4 MB, so that a cancel at 256 kB falls early in
  // the read.
  test::WriteXlsxParts(d / "groot.xlsx", {{"xl/worksheets/sheet1.xml", test::SheetXml(rows + std::string(4'000'000, ' '))}});
  std::vector<test::XlsCell> xlsCells;
  for (std::uint16_t r = 0; r < 3000; ++r) xlsCells.push_back({r, 0, test::XlsCell::Number, 1.0 * r});
  test::WriteFile(d / "groot.xls", test::XlsWorkbook(xlsCells));
  struct Case {
    const char* file;
    std::uint64_t cancelAt;  // bytes read when the user presses "Annuleren"
    // For the XLSX file this is one step of 64 kB past the cancel. The XLS file is cancelled at
    // the first poll.
    std::uint64_t stopBy;    // the read has stopped before this many bytes
  } cases[] = {{"groot.xlsx", 256 * 1024, 256 * 1024 + 65536}, {"groot.xls", 0, 40'000}};
  for (const Case& c : cases) {
    database::TaskControl control;
    std::uint64_t last = 0;
    int pollsAfterCancel = 0;
    manualimport::LineReadOptions options;
    options.onPoll = [&](std::uint64_t bytes) {
      last = bytes;
      // Looked at before the request below, so the poll that asks for the cancel is not counted,
      // but a later one would be.
      if (control.CancelRequested()) ++pollsAfterCancel;
      if (bytes >= c.cancelAt) control.RequestCancel();
    };
    const auto r = manualimport::ReadLineFiles({d / c.file}, true, control, options);
    EXPECT_EQ(r.end, End::Cancelled) << c.file;
    // A cancel is no failure, so there is no message to show.
    EXPECT_EQ(r.error, "") << c.file;
    EXPECT_EQ(RowsOf(r.table), (SheetRows{{"X:7"}})) << c.file;
    EXPECT_LE(last, c.stopBy) << c.file;
    EXPECT_EQ(pollsAfterCancel, 0) << c.file;
  }
}

}  // namespace

namespace {

using namespace sorvex;

// A character outside the BMP is two UTF-16 units; a string table broken
// between them goes on in a CONTINUE record with its own flag byte.
TEST(XlsText, ASurrogatePairSplitOverAContinueRecordIsJoined) {
  test::TempDir dir;
  const std::string text = "Bon \U0001F600 x";
  // Counted in UTF-16 units: "Bon " takes the first four and the character after it the fifth and
  // sixth. A break at 5 thus falls between its two halves, at 4 just before them and at 6 just
  // after.
  for (const double breakAt : {0.0, 4.0, 5.0, 6.0}) {
    SCOPED_TRACE(breakAt);
    test::WriteFile(dir.path() / "w.xls", test::XlsWorkbook({{0, 0, test::XlsCell::WideText, breakAt, text}}));
    manualimport::SheetCells sheet;
    ASSERT_EQ(manualimport::ReadXlsFirstSheet(dir.path() / "w.xls", sheet), "");
    ASSERT_EQ(sheet.size(), 1u);
    EXPECT_EQ(std::string(sheet.texts[0]), text);
  }
}

// The sheet offset of the workbook must point at the sheet's start.
TEST(XlsText, ASheetOffsetThatMissesTheSheetIsRefused) {
  test::TempDir dir;
  std::string bytes = test::XlsWorkbook({{0, 0, test::XlsCell::Number, 1}});
  // BOUNDSHEET: id 0x0085, 13 bytes, the offset first.
  const std::size_t at = bytes.find(std::string("\x85\x00\x0D\x00", 4));
  // The search text is made with its length of 4, as it holds zero bytes that would otherwise end
  // it. Without this check, a record that is not found would lead to a write far outside the
  // string.
  ASSERT_NE(at, std::string::npos);
  // The offset follows the four bytes of the record header, its lowest byte first. Changing that
  // byte alone keeps the workbook whole but makes the offset miss the start of the sheet.
  bytes[at + 4] = static_cast<char>(bytes[at + 4] + 4);
  test::WriteFile(dir.path() / "v.xls", bytes);
  manualimport::SheetCells sheet;
  EXPECT_EQ(manualimport::ReadXlsFirstSheet(dir.path() / "v.xls", sheet),
            "het eerste werkblad begint niet waar het werkboek het aangeeft; het werkboek is beschadigd");
  EXPECT_TRUE(sheet.empty());
}

// Two entries of one name (or one name in two letter cases) say two things
// at once: the package is refused.
TEST(XlsxPackage, TwoEntriesOfOneNameAreRefused) {
  test::TempDir dir;
  const std::string one = test::SheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  const std::string two = test::SheetXml(R"(<row r="1"><c r="A1"><v>2</v></c></row>)");
  // Part names in such a package are compared without regard to letter case, so these two are one
  // part with two contents.
  test::WriteXlsxParts(dir.path() / "hoofd.xlsx", {{"xl/worksheets/sheet1.xml", one}, {"XL/worksheets/sheet1.xml", two}});
  // The parts are handed over by name, and a map cannot hold one name twice, so the second gets a
  // name of the same length and is renamed in the finished file.
  test::WriteXlsxParts(dir.path() / "twee.xlsx", {{"xl/worksheets/sheet1.xml", one}, {"xl/worksheets/sheet9.xml", two}});
  // The second entry renamed in the local and central headers alike.
  std::string bytes = test::ReadFile(dir.path() / "twee.xlsx");
  // Place 5 is the digit. The new name is as long as the old one, so the lengths and offsets in
  // the package still hold; the search then moves on, as the text at this spot no longer matches.
  for (std::size_t at = bytes.find("sheet9.xml"); at != std::string::npos; at = bytes.find("sheet9.xml", at))
    bytes[at + 5] = '1';
  test::WriteFile(dir.path() / "twee.xlsx", bytes);
  for (const char* name : {"hoofd.xlsx", "twee.xlsx"}) {
    SCOPED_TRACE(name);
    manualimport::SheetCells sheet;
    const std::string why = manualimport::ReadXlsxFirstSheet(dir.path() / name, sheet);
    // rfind with position 0 tests how the message begins. The name between is left open, as either
    // spelling may be the one reported.
    EXPECT_EQ(why.rfind("het pakket bevat onderdeel ", 0), 0u) << why;
    EXPECT_NE(why.find("sheet1.xml twee keer; zo'n werkboek wordt niet ingelezen"), std::string::npos) << why;
    EXPECT_TRUE(sheet.empty());
  }
}

// The XML parser holds a whole tag before it hands it on: a tag, an
// attribute, a sheet name or a comment past 128 kB is refused as it streams
// in, not after it was held.
TEST(XlsxLimits, LongMarkupIsRefusedAtTheBound) {
  test::TempDir dir;
  const std::size_t bound = 128 * 1024;
  // Puts the name into the tag of the sheet, where the parser must hold it together with the rest
  // of that tag.
  const auto workbook = [](const std::string& name) {
    return R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
           R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
           R"(<sheet name=")" + name + R"(" sheetId="1" r:id="rId1"/></sheets></workbook>)";
  };
  const std::string cell = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
  const std::string refusedBook =
      "onderdeel xl/workbook.xml bevat een element of opmerking van meer dan 128 kB; zo'n werkboek wordt niet ingelezen";
  const std::string refusedSheet = "onderdeel xl/worksheets/sheet1.xml bevat een element of opmerking van meer dan 128 "
                                   "kB; zo'n werkboek wordt niet ingelezen";
  // The bound is on markup, not on text. A > inside a quoted attribute does not end its tag, and a
  // < inside CDATA begins none, so both have to be told apart from real tags. The name of bound -
  // 200 leaves room for the rest of its tag.
  struct Case {
    const char* what;
    std::map<std::string, std::string> parts;
    std::string why;
  } cases[] = {
      {"a sheet name within the bound", {{"xl/workbook.xml", workbook(std::string(bound - 200, 'n'))}}, ""},
      {"a sheet name just past it", {{"xl/workbook.xml", workbook(std::string(bound + 1, 'n'))}}, refusedBook},
      {"a sheet name of 4 MB", {{"xl/workbook.xml", workbook(std::string(4 << 20, 'n'))}}, refusedBook},
      {"an attribute of a cell",
       {{"xl/worksheets/sheet1.xml",
         test::SheetXml(R"(<row r="1"><c r="A1" x=")" + std::string(bound, 'a') + R"("><v>1</v></c></row>)")}},
       refusedSheet},
      {"an attribute full of >",
       {{"xl/worksheets/sheet1.xml",
         test::SheetXml(R"(<row r="1" x=')" + std::string(bound, '>') + R"('><c r="A1"><v>1</v></c></row>)")}},
       refusedSheet},
      {"a comment", {{"xl/worksheets/sheet1.xml", test::SheetXml("<!--" + std::string(bound, 'c') + "-->" + cell)}},
       refusedSheet},
      {"a long text is a cell's business",
       {{"xl/worksheets/sheet1.xml",
         test::SheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + std::string(bound - 10, 't') +
                        "</t></is></c></row>")}},
       ""},
      {"text in CDATA", {{"xl/worksheets/sheet1.xml", test::SheetXml("<![CDATA[" + std::string(bound, '<') + "]]>" + cell)}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto parts = c.parts;
    // Adds a plain sheet only where the case brings none: emplace leaves a part that is already
    // there as it is.
    parts.emplace("xl/worksheets/sheet1.xml", test::SheetXml(cell));
    test::WriteXlsxParts(dir.path() / "m.xlsx", parts);
    std::uint64_t most = 0;
    // Returning true lets the read go on; it serves here only to note how far the reader came.
    const manualimport::SheetProgress seen = [&](std::uint64_t bytes) {
      most = std::max(most, bytes);
      return true;
    };
    manualimport::SheetCells sheet;
    EXPECT_EQ(manualimport::ReadXlsxFirstSheet(dir.path() / "m.xlsx", sheet, {}, seen), c.why);
    // Read in chunks of 64 kB: refused within one chunk past the bound.
    if (!c.why.empty()) EXPECT_LT(most, 2 * bound + (64 << 10));
  }
}

}  // namespace
