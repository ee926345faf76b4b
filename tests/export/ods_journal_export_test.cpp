// The journal lines as an ODS package, read back row by row.
#include "export/ods_journal_export.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "database/ravavide.h"
#include "database/table_sets.h"
#include "export/journal_export_fixture.h"
#include "export/journal_line_table.h"
#include "support/file_size_limit.h"
#include "support/ods_cells.h"
#include "support/temp_dir.h"
#include "support/xlsx_cells.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Builds the expected header row from the exporter's own column table, in that table's order,
// without the two columns that the ODS sheet leaves out. A column added to the table appears here
// by itself, so the count of 53 checked in the first test is what makes such a change visible.
std::vector<std::string> Heads() {
  std::vector<std::string> out;
  for (const auto& c : flat::kColumns)
    if (c.header != "GrootboekRGS" && c.header != "companyName") out.emplace_back(c.header);
  return out;
}

class OdsJournalExport : public JournalExportTest {
 protected:
  // The failures test also calls this by hand between its cases, so that each case reads a fresh
  // report. It has to stay repeatable within one test.
  void SetUp() override { BeginExport("95"); }
};

// Companies A and B share journal V, account 8000 and relation K1 on purpose. A lookup that
// ignored the company would give T1 or T3 the other company's names, or put a line on the sheet
// twice. The four lines also cover a credit, two spellings of debit, dates in several forms and a
// journal that does not exist.
TEST_F(OdsJournalExport, RowsWithTheirJournalAccountAndRelation) {
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc, jrnTp, companyIdent, fiscalYear) VALUES ('V', 'Verkoop', 'S', 'A', '2024'),
      ('V', 'Verkoop B', 'S', 'B', '2024');
    INSERT INTO Grootboek (accID, accDesc, accTp, leadCode, companyIdent, fiscalYear) VALUES
      ('8000', 'Omzet', 'P', '80', 'A', '2024'), ('8000', 'Omzet B', 'P', '80', 'B', '2024');
    INSERT INTO Relaties (custSupID, CUSTstatus, custSupTp, custSupName, telephone, custCreditLimit, supplierLimit,
      companyIdent, fiscalYear) VALUES ('K1', 'C', 'C', 'Klant & Zn', '010', 2500, NULL, 'A', '2024'),
      ('K1', 'C', 'C', 'Klant van B', '', NULL, NULL, 'B', '2024'),
      ('K2', 'O', 'C', 'Oud', '', NULL, NULL, 'A', '2024');
    INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, number, numberExtension, postalCode, city,
      country, companyIdent, fiscalYear) VALUES
      ('K1', 'S', 'C', 'Kerkstraat', '12', 'A', '1234 AB', 'Gouda', 'NL', 'A', '2024'),
      ('K1', 'P', 'C', '', '', '', '9999 ZZ', 'Delft', 'NL', 'A', '2024');
    INSERT INTO Transactieregels (jrnID, periodNumber, Trnr, Trdesc, trDt, accID, effDate, qntity, desc, amnt, amntTp,
      vatID, curCode, bankAccNr, invRef, custSupID, companyIdent, fiscalYear) VALUES
      ('V', '3', 'T1', 'Factuur', '2024-03-07', '8000', 'onbekend', 2.5, 'omzet <1>', 250.75, 'C', 'H', 'EUR',
       'NL01', 'F1', 'K1', 'A', '2024'),
      ('V', '4', 'T2', '', '2024-04-01', '8000', '2024-04-01 10:30', NULL, '', 10, 'd', '', '', '', '', 'K2', 'A',
       '2024'),
      ('V', '4', 'T3', '', '2024-04-02', '8000', '2024-04-02T00:00:00', NULL, '', 5, 'D', '', '', '', '', 'K1', 'B',
       '2024'),
      ('X', '4', 'T4', '', '2024-04-02', '8000', '', NULL, '', 5, 'D', '', '', '', '', '', 'A', '2024');
  )");
  const fs::path out = dir_ / "uit.ods";
  ASSERT_TRUE(flat::WriteOdsJournal(database(), out)) << ErrorModule::ReportText();
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
  EXPECT_EQ(DeclaratiesADF::sADFstatus.get(), "TRAN");
  // T4 is counted too: a line whose journal has no Dagboek row is kept, not dropped.
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 4);
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 4);
  EXPECT_EQ(files(), std::vector<std::string>{"uit.ods"});  // no content file left behind

  const auto t = ReadOds(out);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].name, "Blad1");
  std::vector<std::string> h = Heads();
  ASSERT_EQ(h.size(), 53u);
  std::vector<std::string> e(24, "");
  // Line T1: credit, relation K1 of company A with both addresses.
  std::vector<std::string> r1{"V", "Verkoop", "S", "3", "T1", "Factuur", "07-03-2024", "", "", "", "8000", "Omzet",
                              "P", "80", "01-01-1900", "", "", "", "", "2,50", "omzet <1>", "0,00", "250,75",
                              "-250,75", "H", "EUR", "NL01", "F1", "", "", "", "K1", "C", "Klant & Zn",
                              "Kerkstraat 12A", "1234 AB", "Gouda", "NL", "", "9999 ZZ", "Delft", "NL", "010", "", "",
                              "", "", "", "", "2500,00", "", "A", "2024"};
  // T2: "d" is debit; K2 is no current relation. A date with a time stays
  // as stored; one of midnight (T3) is the day.
  std::vector<std::string> r2{"V", "Verkoop", "S", "4", "T2", "", "01-04-2024", "", "", "", "8000", "Omzet", "P", "80",
                              "2024-04-01 10:30", "", "", "", "", "", "", "10,00", "0,00", "10,00", "", "", "", "", "", "", "",
                              "K2"};
  // Pads the row to 51 columns, after which company and year fill the last two of the 53.
  r2.resize(51, "");
  r2.push_back("A");
  r2.push_back("2024");
  // T3 of company B gets B's relation, not A's.
  std::vector<std::string> r3{"V", "Verkoop B", "S", "4", "T3", "", "02-04-2024", "", "", "", "8000", "Omzet B", "P",
                              "80", "02-04-2024", "", "", "", "", "", "", "5,00", "0,00", "5,00", "", "", "", "", "",
                              "", "", "K1", "C", "Klant van B"};
  r3.resize(51, "");
  r3.push_back("B");
  r3.push_back("2024");
  // T4 has no journal row: its journal columns stay empty.
  std::vector<std::string> r4{"X", "", "", "4", "T4", "", "02-04-2024", "", "", "", "8000", "Omzet", "P", "80",
                              "", "", "", "", "", "", "", "5,00", "0,00", "5,00"};
  r4.resize(51, "");
  r4.push_back("A");
  r4.push_back("2024");
  EXPECT_EQ(t[0].Texts(), (Rows{h, r1, r2, r3, r4}));
  const auto v = t[0].Values();
  // Texts() holds what a cell shows and Values() the value stored behind it, so 07-03-2024 is
  // 2024-03-07 here. Index 14 comes from effDate: the unreadable 'onbekend' of T1 turns into
  // 1900-01-01, while the empty one of T4 stays empty.
  EXPECT_EQ(v[1][6], "2024-03-07");
  EXPECT_EQ(v[1][14], "1900-01-01");
  EXPECT_EQ(v[2][14], "2024-04-01 10:30");
  EXPECT_EQ(v[3][14], "2024-04-02");
  // Index 23 is debit minus credit. T1 has 0 debit and 250.75 credit, so the balance is negative.
  EXPECT_EQ(v[1][23], "-250.75");
  EXPECT_EQ(v[1][49], "2500.00");
  // A row that stands for many rows spans 16384 columns, a single row 16383. In the header, 53
  // titles and one last cell repeated 16330 times add up to that 16383.
  for (const auto& row : t[0].rows) EXPECT_EQ(row.width(), row.repeat > 1 ? 16384 : 16383);
  EXPECT_EQ(t[0].rows[0].cells.back().repeat, 16330);
  EXPECT_EQ(t[0].rows[0].cells[0].style, "ce2");
  EXPECT_EQ(t[0].rows[1].cells[0].style, "ce1");
  // One header, four lines and a filler row repeated 1048571 times make 1048576 rows, the height
  // checked on the next line.
  EXPECT_EQ(t[0].rows.back().repeat, 1048575 - 4);
  EXPECT_EQ(t[0].height(), 1048576);

  const std::string content = ReadZipEntry(out, "content.xml");
  EXPECT_EQ(content.substr(0, 5), "<?xml");
  EXPECT_EQ(content.substr(content.size() - 2), "\r\n");
}

TEST_F(OdsJournalExport, NoLinesStillGivesTheHeaderAndTheSheet) {
  ASSERT_TRUE(flat::WriteOdsJournal(database(), dir_ / "leeg.ods")) << ErrorModule::ReportText();
  const auto t = ReadOds(dir_ / "leeg.ods");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].Texts(), (Rows{Heads()}));
  // Only the header comes before the filler here, so the filler covers 1048576 - 1 rows.
  EXPECT_EQ(t[0].rows.back().repeat, 1048575);
}

// Past a sheet's rows the lines go on in a further table with its own header,
// so no repeat count turns zero or negative.
TEST_F(OdsJournalExport, LinesGoOnInFurtherTables) {
  exec("INSERT INTO Dagboek (jrnID, companyIdent, fiscalYear) VALUES ('M', 'C', '2024');"
       "INSERT INTO Grootboek (accID, companyIdent, fiscalYear) VALUES ('1', 'C', '2024');");
  struct Case {
    int lines;
    std::vector<int> tables;
  };
  // The writer is told to put 3 lines in a table. Six lines show that an exact multiple ends
  // without an extra table that would hold just a header; a seventh line then opens the third
  // table.
  const Case cases[] = {{3, {3}}, {4, {3, 1}}, {6, {3, 3}}, {7, {3, 3, 1}}};
  int done = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // The counter keeps its value between cases, because lines from an earlier case stay in the
    // database. Going from 3 to 4 lines takes one insert, going on to 6 takes two more. Trnr is
    // the running number, starting at 1.
    for (; done < c.lines; ++done)
      exec("INSERT INTO Transactieregels (jrnID, accID, Trnr, amnt, amntTp, companyIdent, fiscalYear) VALUES ('M', '1', '" +
           std::to_string(done + 1) + "', 1, 'D', 'C', '2024')");
    ASSERT_TRUE(flat::WriteOdsJournal(database(), dir_ / "uit.ods", 3)) << ErrorModule::ReportText();
    const auto t = ReadOds(dir_ / "uit.ods");
    ASSERT_EQ(t.size(), c.tables.size());
    // Not reset for each table: Trnr, at index 4, has to run on from one table to the next. A line
    // lost, repeated or out of order at the border would break the count.
    int next = 1;
    for (std::size_t i = 0; i < t.size(); ++i) {
      EXPECT_EQ(t[i].name, "Blad" + std::to_string(i + 1));
      const auto texts = t[i].Texts();
      ASSERT_EQ(texts.size(), static_cast<std::size_t>(c.tables[i]) + 1);
      EXPECT_EQ(texts[0], Heads());
      for (int r = 1; r <= c.tables[i]; ++r) EXPECT_EQ(texts[r][4], std::to_string(next++));
      EXPECT_EQ(t[i].height(), 1048576);
    }
    EXPECT_EQ(next, c.lines + 1);
  }
  // A full table has 1 header and 1048574 lines, which leaves 1048576 - 1 - 1048574 = 1 row for
  // the filler. One line more would bring its repeat count to zero.
  EXPECT_EQ(flat::kOdsJournalRowsPerTable, 1048574);
}

// Three failures in turn: a write that hits a size limit, a database that is not there and a
// target folder that is not there. Each has to return false, leave a report block and put no new
// file in the folder.
TEST_F(OdsJournalExport, FailuresEndWithTheirBlockAndNoFile) {
  // The recursive query makes 3000 lines with a long description, so that the content is far
  // larger than the 16 KiB allowed below and the write fails partway.
  exec("INSERT INTO Dagboek (jrnID, companyIdent, fiscalYear) VALUES ('M', 'C', '2024');"
       "INSERT INTO Grootboek (accID, companyIdent, fiscalYear) VALUES ('1', 'C', '2024');"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
       "INSERT INTO Transactieregels (jrnID, accID, Trnr, desc, amnt, amntTp, companyIdent, fiscalYear) "
       "SELECT 'M', '1', i, 'een omschrijving die ruimte kost', i, 'D', 'C', '2024' FROM n;");
  const fs::path out = dir_ / "uit.ods";
  // The old text has to survive the failure, so the writer may replace this file only once the new
  // package is complete.
  WriteFile(out, "oud bestand");
  {
    // A full disk: the content file cannot grow past a few kilobytes.
    FileSizeLimit limit(16 * 1024);
    // The limit lasts only for this block, so the report and the files are read back without it.
    EXPECT_FALSE(flat::WriteOdsJournal(database(), out));
  }
  auto r = report();
  // The positions are part of what is checked: the error code and its name at index 3, the
  // explanation at index 6 and a closing rule of 78 dashes at index 8.
  ASSERT_EQ(r.size(), 9u) << ErrorModule::ReportText();
  EXPECT_EQ(r[0], "WRITE, ADFTYPE : 95");
  EXPECT_EQ(r[3].rfind("Foutcode / naam        : 27  --->  ", 0), 0u) << r[3];
  // The cause in Dutch, never the system's English text.
  EXPECT_NE(r[3].find("het bestand wordt groter dan toegestaan"), std::string::npos) << r[3];
  EXPECT_EQ(r[4].rfind("Regel                             : ", 0), 0u);
  EXPECT_EQ(r[6].rfind("Er is een fout ontstaan bij het schrijven naar het outputbestand.", 0), 0u);
  EXPECT_EQ(r[8], std::string(78, '-'));
  EXPECT_TRUE(ErrorModule::bIsError.load());
  // This flag says that the run has ended, not that it succeeded. It is set after a failure as
  // well, and bIsError tells the two apart.
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
  EXPECT_EQ(ReadFile(out), "oud bestand");
  EXPECT_EQ(files(), std::vector<std::string>{"uit.ods"});

  // A missing working database.
  SetUp();
  EXPECT_FALSE(flat::WriteOdsJournal(dir_ / "weg.sqlite", dir_ / "b.ods"));
  r = report();
  // This block is two lines longer than the one for a failed write, and it gives the number of
  // lines as 0.
  ASSERT_EQ(r.size(), 11u) << ErrorModule::ReportText();
  EXPECT_EQ(r[6], "Aantal regels                : 0");
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
  EXPECT_FALSE(fs::exists(dir_ / "b.ods"));

  // A folder that is not there.
  SetUp();
  EXPECT_FALSE(flat::WriteOdsJournal(database(), dir_ / "geen map" / "c.ods"));
  r = report();
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[8], std::string(78, '-'));
  // uit.ods is still there from the first case. Nothing may have been added beside it, neither a
  // target nor a scratch file.
  EXPECT_EQ(files(), std::vector<std::string>{"uit.ods"});
}

// A cancel that arrives after the last row (fewer rows than a poll step, so
// the first look is while the package is made) still keeps the old file.
TEST_F(OdsJournalExport, ACancelWhilePackingKeepsTheOldFile) {
  lines(10);
  const fs::path out = dir_ / "uit.ods";
  WriteFile(out, "oud bestand");
  // Requested before the call, so that it is already waiting when the writer first looks.
  job::RequestCancel();
  EXPECT_FALSE(flat::WriteOdsJournal(database(), out));
  // Begins a new job so that the cancel request does not carry over into a later test in the same
  // process.
  job::BeginJob();
  EXPECT_EQ(ReadFile(out), "oud bestand");
  EXPECT_EQ(files(), std::vector<std::string>{"uit.ods"});
  // A cancelled run is neither an error nor a finished one, so both flags stay off, whereas the
  // full disk above sets both.
  EXPECT_FALSE(ErrorModule::bIsError.load());
  EXPECT_FALSE(DeclaratiesADF::bADFklaar.load());
}

// The spreadsheet code writes ODS when the setting says so, XLSX otherwise.
TEST_F(OdsJournalExport, SpreadsheetCodeFollowsTheOdsSetting) {
  for (const bool ods : {true, false}) {
    SCOPED_TRACE(ods);
    DeclaratiesADF::bODS = ods;
    RAVavide e;
    e.fDatabase = database();
    // The name has no extension, so the format has to be told from the content: an ODS package has
    // a mimetype entry, an XLSX package has [Content_Types].xml.
    e.fAuditfileOUT = dir_ / "uit";
    ASSERT_TRUE(e.WriteFormat("95")) << ErrorModule::ReportText();
    EXPECT_EQ(ReadZipEntry(dir_ / "uit", ods ? "mimetype" : "[Content_Types].xml").empty(), false);
    // Removed so that the second pass cannot read the package left by the first.
    fs::remove(dir_ / "uit");
  }
  // The setting is global, so it is put back to XLSX for the tests that follow.
  DeclaratiesADF::bODS = false;
}

}  // namespace
}  // namespace sorvex::test
