// The journal lines as an XLSX workbook, read back cell by cell.
#include "export/xlsx_journal_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "export/journal_export_fixture.h"
#include "export/journal_line_table.h"
#include "support/temp_dir.h"
#include "support/xlsx_cells.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// "A1" style reference of a 0-based row and column.
std::string Ref(int row, int col) {
  std::string letters;
  // Column letters have no zero digit, hence the c - 1 in both places. Column 21 gives V; column
  // 26 starts with c = 27, gives A, goes on with 26 / 26 = 1 and gives A again, so AA.
  for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

class XlsxJournalExport : public JournalExportTest {
 protected:
  // Tests also call this themselves to begin a new export halfway. The 95 comes back in the error
  // block as "ADFTYPE : 95".
  void SetUp() override { BeginExport("95"); }
  void lines(int n) const { JournalExportTest::lines(n, "2024-01-31"); }
  static std::string cell(const std::map<std::string, XlsxCell>& s, int row, int col) {
    const auto it = s.find(Ref(row, col));
    return it == s.end() ? "<none>" : it->second.value;
  }
};

TEST_F(XlsxJournalExport, SheetsHeaderCellsAndInformation) {
  exec(R"(
    INSERT INTO Algemeen (companyIdent, fiscalYear, companyName, startDate, endDate, taxRegIdent, sourceFileName)
      VALUES ('A', '2024', 'Bedrijf A', NULL, '2024-12-31', NULL, 'a.xaf');
    INSERT INTO Adressen (custSupID, ADRESsoort, streetname, number, city, companyIdent, fiscalYear)
      VALUES ('****', 's', 'Markt', '1', 'Gouda', 'A', '2024');
    INSERT INTO Dagboek (jrnID, desc, companyIdent, fiscalYear) VALUES ('V', 'Verkoop', 'A', '2024');
    INSERT INTO Grootboek (accID, accDesc, companyIdent, fiscalYear) VALUES ('8000', 'Omzet', 'A', '2024');
    INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, custCreditLimit, companyIdent, fiscalYear)
      VALUES ('K1', 'C', 'Klant', 1500, 'A', '2024');
    INSERT INTO Transactieregels (jrnID, Trnr, trDt, accID, effDate, qntity, desc, amnt, amntTp, custSupID,
      companyIdent, fiscalYear) VALUES
      ('V', 'T1', '2024-03-31', '8000', 'onbekend', 3, 'omzet', 1234.5, 'C', 'K1', 'A', '2024'),
      ('V', 'T2', '2024-04-01', '8000', '', NULL, '', 10, 'D', 'K9', 'A', '2024'),
      ('V', 'T3', '2024-04-02', '8000', '', NULL, '', '1.234,56', 'D', '', 'A', '2024'),
      ('V', 'T4', '2024-04-02', '8000', '', NULL, '', 'NaN', 'D', '', 'A', '2024');
  )");
  const fs::path out = base_ / "uit.xlsx";
  // The limit is far above the four lines, so everything lands in one file under the given name.
  ASSERT_TRUE(flat::WriteXlsxJournal(database(), out, 1000000)) << ErrorModule::ReportText();
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
  EXPECT_EQ(files(), std::vector<std::string>{"uit.xlsx"});
  const auto x = ReadXlsx(out);
  ASSERT_EQ(x.sheetNames, (std::vector<std::string>{"Mutaties", "Auditfile info"}));
  const auto& m = x.sheets[0];
  for (int c = 0; c < 55; ++c) {
    EXPECT_EQ(cell(m, 0, c), flat::kColumns[c].header);
    EXPECT_TRUE(m.at(Ref(0, c)).bold);
  }
  EXPECT_EQ(cell(m, 1, 0), "V");
  EXPECT_FALSE(m.at("A2").bold);
  EXPECT_EQ(cell(m, 1, 1), "Verkoop");
  EXPECT_TRUE(m.at(Ref(1, 6)).isNumber);   // TransDT as a date serial
  EXPECT_EQ(cell(m, 1, 6), "45382");        // 2024-03-31
  EXPECT_EQ(cell(m, 1, 15), "1");           // not a date: 1900-01-01
  EXPECT_EQ(cell(m, 1, 20), "3");
  // T1 is a credit of 1234.5: column 22 shows 0, column 23 the amount, and column 24 the amount
  // with its sign, negative for credit.
  EXPECT_EQ(cell(m, 1, 22), "0");
  EXPECT_EQ(cell(m, 1, 23), "1234.5");
  EXPECT_EQ(cell(m, 1, 24), "-1234.5");
  // Format 4 is the built-in number format with thousands separators and two decimals.
  EXPECT_EQ(m.at(Ref(1, 23)).numFmt, 4);
  EXPECT_EQ(cell(m, 1, 34), "Klant");
  EXPECT_EQ(cell(m, 1, 50), "1500");
  EXPECT_EQ(cell(m, 1, 54), "Bedrijf A");
  EXPECT_EQ(cell(m, 2, 15), "<none>");       // an empty value writes no cell
  EXPECT_EQ(cell(m, 2, 22), "10");
  EXPECT_EQ(cell(m, 2, 34), "<none>");       // K9 is no current relation
  // Stored texts that are no numbers stay as they are, never another number.
  EXPECT_EQ(cell(m, 3, 22), "1.234,56");
  EXPECT_FALSE(m.at(Ref(3, 22)).isNumber);
  EXPECT_EQ(cell(m, 4, 22), "NaN");
  EXPECT_FALSE(m.at(Ref(4, 22)).isNumber);
  // Four lines fill rows 1 to 4, so row 5 must be absent.
  EXPECT_EQ(cell(m, 5, 0), "<none>");

  const auto& i = x.sheets[1];
  EXPECT_EQ(cell(i, 0, 0), "Auditfile info");
  EXPECT_EQ(cell(i, 3, 2), "Veld");
  // startDate and taxRegIdent are both NULL in the table, yet only taxRegIdent gets a row, with an
  // empty value. The address fields carry the prefix STREET.
  const std::vector<std::pair<std::string, std::string>> rows{
      {"companyName", "Bedrijf A"}, {"endDate", "2024-12-31"}, {"taxRegIdent", ""},
      {"STREETstreetname", "Markt"}, {"STREETnumber", "1"},     {"STREETcity", "Gouda"},
      {"sourceFileName", "a.xaf"}};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(cell(i, 4 + r, 0), "A");
    EXPECT_EQ(cell(i, 4 + r, 2), rows[r].first);
    EXPECT_EQ(cell(i, 4 + r, 3), rows[r].second);
  }
  // The seven fields take rows 4 to 10; row 11 stays blank before the general block starts at 12.
  EXPECT_EQ(cell(i, 11, 2), "<none>");
  EXPECT_EQ(cell(i, 12, 0), "****");
  EXPECT_EQ(cell(i, 12, 2), "GENERIEK");
  EXPECT_EQ(cell(i, 13, 2), "linescount");
  EXPECT_EQ(cell(i, 15, 2), "totalcredit");
}

TEST_F(XlsxJournalExport, PartFilesAroundTheLimit) {
  struct Case {
    int lines;
    std::int64_t limit;
    std::vector<int> parts;  // empty: one file under the output's name
  };
  // A count equal to the limit still gives one plain file, and one line more starts numbered
  // parts. 200 lines make two full parts without an empty third, and a limit of 0 works as one
  // line per file.
  const Case cases[] = {{250, 100, {100, 100, 50}}, {99, 100, {}},       {100, 100, {}}, {101, 100, {100, 1}},
                        {200, 100, {100, 100}},     {201, 100, {100, 100, 1}}, {2, 0, {1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, limit " + std::to_string(c.limit));
    // Each case has its own folder, so files() lists the output of that case alone.
    base_ = dir_ / ("limit " + std::to_string(c.limit) + " lines " + std::to_string(c.lines));
    fs::create_directories(base_);
    // Starts the export afresh in the new folder. The line numbers are expected from 1 again, so
    // lines of the case before must not remain.
    SetUp();
    lines(c.lines);
    ASSERT_TRUE(flat::WriteXlsxJournal(database(), base_ / "uit.xlsx", c.limit)) << ErrorModule::ReportText();
    std::vector<std::string> names;
    std::vector<int> sizes = c.parts;
    if (sizes.empty()) {
      names.push_back("uit.xlsx");
      sizes.push_back(c.lines);
    }
    for (std::size_t p = 1; p <= c.parts.size(); ++p) {
      char n[32];
      // Parts count from 1 with three digits and an upper-case extension: uit_001.XLSX. A single
      // file keeps the name as given.
      std::snprintf(n, sizeof n, "uit_%03zu.XLSX", p);
      names.push_back(n);
    }
    // An exact match, so no uit.xlsx may be left beside the parts.
    ASSERT_EQ(files(), names);
    // Runs on across the parts: with 250 lines the second part must start at 101. A line lost or
    // doubled at a boundary shifts every number after it.
    int next = 1;
    for (std::size_t p = 0; p < names.size(); ++p) {
      const auto x = ReadXlsx(base_ / names[p]);
      ASSERT_EQ(x.sheetNames.size(), 2u);
      const auto& m = x.sheets[0];
      EXPECT_EQ(cell(m, 0, 0), "DagboekID");
      for (int r = 1; r <= sizes[p]; ++r) EXPECT_EQ(cell(m, r, 4), std::to_string(next++));
      EXPECT_EQ(cell(m, sizes[p] + 1, 0), "<none>");
    }
    EXPECT_EQ(next, c.lines + 1);
  }
}

TEST_F(XlsxJournalExport, FailuresEndWithTheirBlockAndNoFile) {
  // The new database lacks the expected tables, so the counting query, the first one, fails before
  // any row is written. That is why the block shows row and column 0.
  fs::remove(database());
  { db::Connection c(database()); c.exec("CREATE TABLE Iets (a)"); }
  EXPECT_FALSE(flat::WriteXlsxJournal(database(), base_ / "uit.xlsx", 100));
  auto r = report();
  ASSERT_EQ(r.size(), 11u) << ErrorModule::ReportText();
  EXPECT_EQ(r[0], "WRITE, EXCEL");
  EXPECT_EQ(r[2], "SQL                             : " + std::string(flat::kSelectionCount));
  EXPECT_EQ(r[3], "Regel / kolom              : 0    /   0");
  // The first number is the limit passed to the call.
  EXPECT_EQ(r[5], "Splitinstelling              : 100   /   0");
  EXPECT_EQ(r[6], "Status                          : SQL");
  EXPECT_EQ(r[8], "Onbekende fout");
  EXPECT_TRUE(ErrorModule::bIsError.load());
  // The finished flag is set after a failure just as after a success.
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
  EXPECT_EQ(files(), std::vector<std::string>{});

  fs::remove(database());
  SetUp();
  lines(2);
  // The folder "geen map" does not exist, so here the database is fine and the output cannot be
  // created.
  EXPECT_FALSE(flat::WriteXlsxJournal(database(), base_ / "geen map" / "uit.xlsx", 100));
  r = report();
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back(), std::string(78, '-'));
  // This failure opens its block with the export type instead of "WRITE, EXCEL". Finding it at
  // index 0 also shows that SetUp cleared the earlier report.
  EXPECT_EQ(r[0], "WRITE, ADFTYPE : 95");
}

// Values a cell cannot take as stored, a line without its journal row, and
// the main filter.
TEST_F(XlsxJournalExport, LongTextsImpossibleDaysEveryLineAndTheFilter) {
  // hex(zeroblob(20000)) gives 40000 characters, more than the 32767 a cell can hold. Journal X
  // has no row in Dagboek, and T3 belongs to another fiscal year.
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc, companyIdent, fiscalYear) VALUES ('V', 'Verkoop', 'A', '2024');
    INSERT INTO Transactieregels (jrnID, Trnr, trDt, effDate, accID, desc, amnt, amntTp, companyIdent, fiscalYear)
    VALUES
      ('V', 'T1', '2024-02-30', NULL, '8000', replace(hex(zeroblob(20000)), '0', 'a'), 1, 'D', 'A', '2024'),
      ('X', 'T2', '2024-02-29', '2024-02-29 10:30', '8000', 'zonder dagboek', 2, 'C', 'A', '2024'),
      ('V', 'T3', '2024-02-28', '2024-02-28T00:00:00', '8000', 'ander jaar', 3, 'C', 'A', '2023');
  )");
  const fs::path out = base_ / "uit.xlsx";
  ASSERT_TRUE(flat::WriteXlsxJournal(database(), out, 1000000)) << ErrorModule::ReportText();
  // Shortening a text is reported but does not fail the export. Cell V2 is column 21 of the first
  // data row.
  EXPECT_EQ(report(), std::vector<std::string>{
                          "Tekst ingekort tot 32767 tekens (meer past niet in een cel): uit.xlsx, blad Mutaties, cel V2"});
  auto x = ReadXlsx(out);
  const auto* m = &x.sheets[0];
  EXPECT_EQ(cell(*m, 1, 21), std::string(32767, 'a'));
  // A day that does not exist stays as read; a real one is a date cell.
  EXPECT_EQ(cell(*m, 1, 6), "2024-02-30");
  EXPECT_FALSE(m->at("G2").isNumber);
  // A line whose journal is unknown is still exported; only the journal's description is left out.
  EXPECT_EQ(cell(*m, 2, 0), "X");
  EXPECT_EQ(cell(*m, 2, 1), "<none>");
  EXPECT_EQ(cell(*m, 2, 6), "45351");
  EXPECT_EQ(cell(*m, 2, 21), "zonder dagboek");
  // A date with a time stays as stored, a cell of the day would drop it;
  // midnight drops nothing and is a date cell.
  EXPECT_EQ(cell(*m, 2, 15), "2024-02-29 10:30");
  EXPECT_FALSE(m->at("P3").isNumber);
  EXPECT_EQ(cell(*m, 3, 15), "45350");
  // Without a filter the line of fiscal year 2023 is exported too.
  EXPECT_EQ(cell(*m, 3, 4), "T3");
  EXPECT_EQ(cell(*m, 4, 0), "<none>");

  // With the main filter on one year, only that year's lines.
  DeclaratiesADF::sFILTERyear = DeclaratiesADF::BuildInCondition("fiscalYear", {"2023"});
  SetUp();
  // The result is kept in a variable so that the static filter can be emptied before ASSERT_TRUE
  // may return; otherwise the filter would carry over into later tests.
  const bool written = flat::WriteXlsxJournal(database(), out, 1000000);
  DeclaratiesADF::sFILTERyear = std::string();
  ASSERT_TRUE(written) << ErrorModule::ReportText();
  x = ReadXlsx(out);
  // Assigning x replaced its sheets, so the old pointer no longer holds and must be taken again.
  m = &x.sheets[0];
  // T3 is dated 2024-02-28 but has fiscalYear 2023: the filter goes by the fiscal year, not by the
  // date.
  EXPECT_EQ(cell(*m, 1, 4), "T3");
  EXPECT_EQ(cell(*m, 2, 0), "<none>");
  // The total counts the filtered lines, one of the three stored.
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 1);
}

}  // namespace
}  // namespace sorvex::test
