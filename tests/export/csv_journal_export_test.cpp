// The journal lines as comma-separated text, in one file or in part files.
#include "export/csv_journal_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "database/table_sets.h"
#include "export/journal_export_fixture.h"
#include "export/journal_line_table.h"
#include "export/xlsx_journal_export.h"
#include "support/csv_records.h"
#include "support/temp_dir.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;
using Fields = CsvRecord;

// write() exports the working database to export.csv in base_. A test that needs several exports
// points base_ at another folder and calls SetUp again to begin afresh there.
class CsvJournalExport : public JournalExportTest {
 protected:
  void SetUp() override {
    // This name and the "97" below return in the first two lines of the block that a failed export
    // adds to the report.
    DeclaratiesADF::sADFsoftware = std::string("Testpakket");
    BeginExport("97");
  }
  bool write(const flat::CsvOptions& o = {}) {
    out_ = base_ / "export.csv";
    return flat::WriteCsvJournal(database(), out_, o);
  }

  fs::path out_;
};

TEST_F(CsvJournalExport, OneQuotedRecordPerLineWithDutchAmounts) {
  // The five lines each bring their own case: a debit with quotes and a line break in its text, a
  // credit whose relation has status O, an empty amount, lower-case keys, and a journal that does
  // not exist.
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc, jrnTp, companyIdent, fiscalYear) VALUES ('V', 'Verkoop', 'S', 'A', '2024');
    INSERT INTO Grootboek (accID, accDesc, accTp, leadCode, leadReference, companyIdent, fiscalYear)
      VALUES ('1300', 'Debiteuren', 'B', 'L1', 'BVorDebHad', 'A', '2024'), ('8000', 'Omzet', 'P', '', NULL, 'A', '2024');
    INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, custSupTp, telephone, commerceNr, custCreditLimit,
      supplierLimit, companyIdent, fiscalYear) VALUES
      ('K1', 'C', 'Klant "Een"; BV', 'C', '010-1', '123', 5000.5, NULL, 'A', '2024'),
      ('K2', 'O', 'Oude klant', 'C', '', '', NULL, NULL, 'A', '2024');
    INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, number, numberExtension, city, postalCode,
      country, companyIdent, fiscalYear) VALUES
      ('K1', 'S', 'C', 'Kerkstraat', '12', 'a', 'Delft', '2611 AA', 'NL', 'A', '2024'),
      ('K1', 'P', 'C', '', '', '', 'Delft', '2600 AB', 'NL', 'A', '2024');
    INSERT INTO Transactieregels (jrnID, periodNumber, Trnr, Trdesc, trDt, nr, accID, effDate, docRef, qntity, desc,
      amnt, amntTp, vatID, curCode, custSupID, companyIdent, fiscalYear) VALUES
      ('V', '3', 'T1', 'Factuur', '2024-03-31', '1', '1300', '2024-03-30', 'F1', 2.5,
       'regel, met "aanhalingstekens"; en' || char(13, 10) || 'een regeleinde', 12.5, 'D', 'H', 'EUR', 'K1', 'A', '2024'),
      ('V', '3', 'T1', 'Factuur', '2024-03-31', '2', '8000', '', '', NULL, 'omzet', 250.75, 'C', '', 'EUR', 'K2', 'A', '2024'),
      ('V', '3', 'T2', '', '2024-03-31', '1', '8000', '', '', NULL, '', NULL, 'C', '', '', '', 'A', '2024'),
      ('V', '3', 'T2', '', '2024-03-31', '2', '1300', '', '', NULL, '', 7, 'd', '', '', 'k1', 'A', '2024'),
      ('X', '3', 'T3', '', '2024-03-31', '1', '8000', '', '', NULL, 'geen dagboek', 1, 'D', '', '', '', 'A', '2024');
  )");
  ASSERT_TRUE(write()) << ErrorModule::ReportText();
  EXPECT_FALSE(ErrorModule::bIsError.load());
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
  // Progress counts journal lines; the header line is not included.
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 5);
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 5);
  EXPECT_EQ(files(), Fields{"export.csv"});

  const std::string text = ReadFile(out_);
  const std::string header = text.substr(0, text.find("\r\n"));
  EXPECT_EQ(header, flat::CsvHeaderLine());
  EXPECT_EQ(header.rfind("DagboekID,DagboekNM,DagboekST,Periode,", 0), 0u);
  EXPECT_TRUE(header.ends_with(",KvKNR,RelLIMdb,RelLIMcr,companyIdent,fiscalYear")) << header;
  // The first quote in the whole text stands directly after the first line end, so the header has
  // none and the first record begins with one.
  EXPECT_EQ(text.find('"'), text.find("\r\n") + 2) << "the header is not quoted";

  const auto recs = ParseCsv(text);
  ASSERT_EQ(recs.size(), 6u);
  // 22 fields for journal, transaction and account, 11 from the amounts up to the relation key, 19
  // for the relation, and 2 for company and year make 54.
  for (const auto& r : recs) EXPECT_EQ(r.size(), 54u);
  // Street, number and extension are joined to "Kerkstraat 12a". The second address has no street,
  // so that field stays empty. The credit limit keeps its decimal point, unlike the amounts, and a
  // NULL limit becomes an empty field.
  const Fields rel1{"C", "Klant \"Een\"; BV", "Kerkstraat 12a", "2611 AA", "Delft", "NL", "", "2600 AB",
                    "Delft", "NL", "010-1", "", "", "", "", "", "123", "5000.5", ""};
  // Expected where no relation is found, and also for K2: it exists, but with status O instead of
  // C. The key itself remains in the field before these.
  const Fields none(19, "");
  auto expect = [](Fields head, Fields mid, const Fields& rel, Fields tail) {
    head.insert(head.end(), mid.begin(), mid.end());
    head.insert(head.end(), rel.begin(), rel.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The three amounts are debit, credit and balance. A debit of 12.5 gives 12,50 and 0,00 with
  // balance 12,50; the credit of 250.75 in the next record gives a balance of -250,75.
  EXPECT_EQ(recs[1], expect({"V", "Verkoop", "S", "3", "T1", "Factuur", "2024-03-31", "", "", "1", "1300", "Debiteuren",
                             "B", "L1", "BVorDebHad", "2024-03-30", "F1", "", "", "", "2.5",
                             "regel, met \"aanhalingstekens\"; en\r\neen regeleinde"},
                            {"12,50", "0,00", "12,50", "H", "EUR", "", "", "", "", "", "K1"}, rel1, {"A", "2024"}));
  EXPECT_EQ(recs[2], expect({"V", "Verkoop", "S", "3", "T1", "Factuur", "2024-03-31", "", "", "2", "8000", "Omzet", "P",
                             "", "", "", "", "", "", "", "", "omzet"},
                            {"0,00", "250,75", "-250,75", "", "EUR", "", "", "", "", "", "K2"}, none, {"A", "2024"}));
  // An empty amount keeps its line; a lower-case d is debit; keys ignore case.
  EXPECT_EQ(Fields(recs[3].begin() + 22, recs[3].begin() + 25), (Fields{"0,00", "", ""}));
  EXPECT_EQ(Fields(recs[4].begin() + 22, recs[4].begin() + 25), (Fields{"7,00", "0,00", "7,00"}));
  // The line carries "k1" and still finds relation K1. Field 33 is the first of the relation's
  // fields and 34 its name.
  EXPECT_EQ(recs[4][33], "C");
  EXPECT_EQ(recs[4][34], "Klant \"Een\"; BV");
  // A line without its journal row is written with empty journal columns.
  EXPECT_EQ(recs[5], expect({"X", "", "", "3", "T3", "", "2024-03-31", "", "", "1", "8000", "Omzet", "P", "", "", "",
                             "", "", "", "", "", "geen dagboek"},
                            {"1,00", "0,00", "1,00", "", "", "", "", "", "", "", ""}, none, {"A", "2024"}));
}

TEST_F(CsvJournalExport, RelationKeysAreNotJoinedTexts) {
  // Relation number and company joined together give "123" for all three lines: 12 with 3, 1 with
  // 23, and 123 with nothing. The fields have to be compared one by one, or lines would get
  // another company's relation.
  exec(R"(
    INSERT INTO Dagboek (jrnID, companyIdent, fiscalYear) VALUES ('M', '3', '2024'), ('M', '23', '2024');
    INSERT INTO Grootboek (accID, companyIdent, fiscalYear) VALUES ('1', '3', '2024'), ('1', '23', '2024');
    INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, companyIdent, fiscalYear) VALUES
      ('1', 'C', 'Een in 23', '23', '2024'), ('12', 'C', 'Twaalf in 3', '3', '2024');
    INSERT INTO Transactieregels (jrnID, accID, amnt, amntTp, custSupID, companyIdent, fiscalYear) VALUES
      ('M', '1', 1, 'D', '12', '3', '2024'), ('M', '1', 1, 'D', '1', '23', '2024'), ('M', '1', 1, 'D', '123', '', '2024');
  )");
  // The empty company gets its journal and account too, so the third line differs from the others
  // in its missing relation alone.
  exec("INSERT INTO Dagboek (jrnID, companyIdent, fiscalYear) VALUES ('M', '', '2024');"
       "INSERT INTO Grootboek (accID, companyIdent, fiscalYear) VALUES ('1', '', '2024');");
  ASSERT_TRUE(write()) << ErrorModule::ReportText();
  const auto recs = ParseCsv(ReadFile(out_));
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[1][34], "Twaalf in 3");
  EXPECT_EQ(recs[2][34], "Een in 23");
  EXPECT_EQ(recs[3][34], "");
}

TEST_F(CsvJournalExport, TotalsEqualTheWorkingDatabase) {
  lines(250);
  // Every seventh row gets an eighth added, so the totals also cover amounts with more than two
  // decimals.
  exec("UPDATE Transactieregels SET amnt = amnt + 0.125 WHERE rowid % 7 = 0");
  ASSERT_TRUE(write());
  double debit = 0, credit = 0, saldo = 0;
  const auto recs = ParseCsv(ReadFile(out_));
  ASSERT_EQ(recs.size(), 251u);
  for (std::size_t i = 1; i < recs.size(); ++i) {
    // The decimal comma becomes a point before reading. An amount without a comma makes replace
    // throw, so that would fail the test as well.
    debit += ReadNumber(std::string(recs[i][22]).replace(recs[i][22].find(','), 1, "."));
    credit += ReadNumber(std::string(recs[i][23]).replace(recs[i][23].find(','), 1, "."));
    saldo += ReadNumber(std::string(recs[i][24]).replace(recs[i][24].find(','), 1, "."));
  }
  db::Connection c(database());
  // SQLite's total() gives 0.0 when there are no rows, where sum() would give NULL.
  auto st = c.prepare(
      "SELECT total(CASE WHEN amntTp = 'D' THEN amnt ELSE 0 END), "
      "total(CASE WHEN amntTp = 'C' THEN amnt ELSE 0 END) FROM Transactieregels");
  ASSERT_TRUE(st.step());
  EXPECT_NEAR(debit, st.getDouble(0), 0.001);
  EXPECT_NEAR(credit, st.getDouble(1), 0.001);
  EXPECT_NEAR(saldo, st.getDouble(0) - st.getDouble(1), 0.001);
}

// Amounts stored with three decimals are listed as stored: rounded line by
// line to cents, a balanced transaction would come out a cent off with no
// word in the report.
TEST_F(CsvJournalExport, ThirdDecimalsKeepTheTransactionBalanced) {
  // T1 has two debits of 10.005 against one credit of 20.01. Rounded up to cents the debits would
  // be 10.01 each, together 20.02, and the transaction would be a cent out of balance.
  exec(R"(
    INSERT INTO Dagboek (jrnID, companyIdent, fiscalYear) VALUES ('M', 'A', '2024');
    INSERT INTO Grootboek (accID, companyIdent, fiscalYear) VALUES ('1000', 'A', '2024'), ('8000', 'A', '2024');
    INSERT INTO Transactieregels (jrnID, Trnr, nr, accID, amnt, amntTp, companyIdent, fiscalYear) VALUES
      ('M', 'T1', '1', '1000', 10.005, 'D', 'A', '2024'), ('M', 'T1', '2', '1000', 10.005, 'D', 'A', '2024'),
      ('M', 'T1', '3', '8000', 20.01, 'C', 'A', '2024'), ('M', 'T2', '1', '1000', 64.938, 'D', 'A', '2024'),
      ('M', 'T2', '2', '8000', 64.938, 'C', 'A', '2024'), ('M', 'T3', '1', '1000', 0.1234, 'D', 'A', '2024'),
      ('M', 'T3', '2', '8000', 0.1234, 'C', 'A', '2024');
  )");
  ASSERT_TRUE(write()) << ErrorModule::ReportText();
  EXPECT_FALSE(ErrorModule::bIsError.load());
  const auto recs = ParseCsv(ReadFile(out_));
  ASSERT_EQ(recs.size(), 8u);
  // Two decimals is the least that is written; further decimals appear where they are stored, so
  // 20.01 gives 20,01 and 0.1234 gives 0,1234.
  const std::vector<Fields> amounts{{"10,005", "0,00", "10,005"}, {"10,005", "0,00", "10,005"},
                                    {"0,00", "20,01", "-20,01"},  {"64,938", "0,00", "64,938"},
                                    {"0,00", "64,938", "-64,938"}, {"0,1234", "0,00", "0,1234"},
                                    {"0,00", "0,1234", "-0,1234"}};
  for (std::size_t i = 0; i < amounts.size(); ++i)
    EXPECT_EQ(Fields(recs[i + 1].begin() + 22, recs[i + 1].begin() + 25), amounts[i]) << "line " << i + 1;
}

TEST_F(CsvJournalExport, PartFilesAroundTheLimit) {
  struct Case {
    int lines;
    std::int64_t limit;
    // The expected number of journal lines in each part, without the header.
    std::vector<int> parts;
  };
  // The limit counts journal lines, so 100 lines at limit 100 fit one part and 101 need two. A
  // limit of 0 or less works as 1, and without lines no part is written at all.
  const Case cases[] = {
      {250, 100, {100, 100, 50}}, {99, 100, {99}},         {100, 100, {100}},       {101, 100, {100, 1}},
      {200, 100, {100, 100}},     {201, 100, {100, 100, 1}}, {3, 0, {1, 1, 1}},     {2, -5, {1, 1}},
      {0, 100, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, limit " + std::to_string(c.limit));
    // Each case has a folder of its own, because files() is compared with the exact list of
    // expected names.
    base_ = dir_ / ("limit " + std::to_string(c.limit) + " lines " + std::to_string(c.lines));
    fs::create_directories(base_);
    SetUp();
    lines(c.lines);
    ASSERT_TRUE(write({true, c.limit})) << ErrorModule::ReportText();
    Fields expectedNames;
    for (std::size_t p = 1; p <= c.parts.size(); ++p) {
      char n[32];
      std::snprintf(n, sizeof n, "export_%03zu.CSV", p);
      expectedNames.push_back(n);
    }
    ASSERT_EQ(files(), expectedNames);
    // This counter runs on across the parts, so a line that is lost, doubled or out of order at a
    // boundary shows up. Field 4 holds the transaction number, which is compared with it.
    int next = 1;
    for (std::size_t p = 0; p < c.parts.size(); ++p) {
      const auto recs = ParseCsv(ReadFile(base_ / expectedNames[p]));
      // Each part repeats the header, hence one record more than its lines.
      ASSERT_EQ(recs.size(), static_cast<std::size_t>(c.parts[p]) + 1);
      EXPECT_EQ(recs[0][0], "DagboekID");
      for (std::size_t r = 1; r < recs.size(); ++r) EXPECT_EQ(recs[r][4], std::to_string(next++));
    }
    EXPECT_EQ(next, c.lines + 1) << "every line once, in order";
  }
}

// Files named as parts that this run did not write (an earlier split run's,
// or the user's own under such a name) are left as they are and named,
// with warnings; the parts this run wrote replace their earlier ones.
TEST_F(CsvJournalExport, PartsThisRunDidNotWriteStayAndAreNamed) {
  struct Case {
    const char* name;
    const char* ext;
    std::function<bool(const fs::path&, bool, std::int64_t)> write;
    // The part numbers that exist before the run; those in named must still be there unchanged
    // afterwards and be mentioned in the report.
    std::vector<std::string> before;
    bool split;
    std::vector<std::string> named;
  };
  const auto csv = [](const fs::path& db, bool split, std::int64_t limit) {
    return flat::WriteCsvJournal(db, db.parent_path() / "export.csv", {split, limit});
  };
  // This export takes no separate split flag. A limit of 1000 is far above the five lines used
  // here and stands for an export in one file.
  const auto xlsx = [](const fs::path& db, bool split, std::int64_t limit) {
    return flat::WriteXlsxJournal(db, db.parent_path() / "export.xlsx", split ? limit : 1000);
  };
  // Five lines at limit 3 make parts 001 and 002. Of 001, 002, 003, 004 and 009 the last three are
  // then left over; 009 shows that a gap in the numbers does not end the search. An export in one
  // file writes no parts, so all earlier ones are named.
  const Case cases[] = {
      {"csv split", ".CSV", csv, {"001", "002", "003", "004", "009"}, true, {"003", "004", "009"}},
      {"csv whole", ".CSV", csv, {"001", "002"}, false, {"001", "002"}},
      {"csv nothing before", ".CSV", csv, {}, true, {}},
      {"xlsx split", ".XLSX", xlsx, {"001", "002", "003"}, true, {"003"}},
      {"xlsx whole", ".XLSX", xlsx, {"002"}, false, {"002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base_ = dir_ / c.name;
    fs::create_directories(base_);
    SetUp();
    lines(5);
    for (const auto& n : c.before) WriteFile(base_ / ("export_" + n + c.ext), "earlier run " + n);
    // Errors are cleared just before the export, so bIsError and the report below say something
    // about this run alone.
    ErrorModule::ResetERROR();
    // Parts left over are a warning: the export still returns true, although bIsError is set.
    ASSERT_TRUE(c.write(database(), c.split, 3)) << ErrorModule::ReportText();
    const std::string report = ErrorModule::ReportText();
    EXPECT_EQ(ErrorModule::bIsError.load(), !c.named.empty()) << report;
    for (const auto& n : c.named) {
      const fs::path left = base_ / ("export_" + n + c.ext);
      EXPECT_EQ(ReadFile(left), "earlier run " + n);
      EXPECT_NE(report.find("  " + left.string()), std::string::npos) << report;
    }
    if (!c.named.empty())
      EXPECT_NE(report.find("niet door deze export geschreven"), std::string::npos) << report;
    // The parts written are this run's: two of at most three lines.
    if (c.split) {
      EXPECT_NE(ReadFile(base_ / ("export_001" + std::string(c.ext))), "earlier run 001");
      EXPECT_NE(ReadFile(base_ / ("export_002" + std::string(c.ext))), "earlier run 002");
    }
    // Parts that were replaced must not be mentioned, or the user would take this run's own files
    // for old ones.
    for (const auto& n : c.before)
      if (std::find(c.named.begin(), c.named.end(), n) == c.named.end())
        EXPECT_EQ(report.find("export_" + n), std::string::npos) << report;
  }
}

TEST_F(CsvJournalExport, WithoutSplitOneFileWhateverTheLimit) {
  lines(5);
  // At limit 2 a split export would make three parts of these five lines; with split off the limit
  // has no effect.
  ASSERT_TRUE(write({false, 2}));
  EXPECT_EQ(files(), Fields{"export.csv"});
  EXPECT_EQ(ParseCsv(ReadFile(out_)).size(), 6u);
}

TEST(CsvJournalParts, NamesAndLimits) {
  EXPECT_EQ(flat::PartFileName("/d/export.csv", 1, ".CSV"), fs::path("/d/export_001.CSV"));
  EXPECT_EQ(flat::PartFileName("/d/Journaal 2023.CSV", 12, ".CSV"), fs::path("/d/Journaal 2023_012.CSV"));
  // Of the two endings the first is taken off, whatever its capitals, so "a.csv" remains. Three
  // digits is the least for the number, and 1000 simply takes four.
  EXPECT_EQ(flat::PartFileName("/d/a.Csv.csv", 1000, ".CSV"), fs::path("/d/a.csv_1000.CSV"));
  EXPECT_EQ(flat::PartFileName("/d/uit", 2, ".XLSX"), fs::path("/d/uit_002.XLSX"));
  EXPECT_EQ(flat::ClampedSplitLimit(0), 1);
  EXPECT_EQ(flat::ClampedSplitLimit(-3), 1);
  EXPECT_EQ(flat::ClampedSplitLimit(1048575), 1048575);
  // An Excel sheet has 1048576 rows and the header takes one of them, so 1048575 lines is the
  // highest limit.
  EXPECT_EQ(flat::ClampedSplitLimit(1048576), 1048575);
  std::string f;
  // A quote inside the field is doubled. Comma, semicolon and line break stay as they are, since
  // the surrounding quotes keep them within the field.
  flat::AppendCsvField(f, "a\"b,c;d\ne");
  EXPECT_EQ(f, "\"a\"\"b,c;d\ne\"");
}

TEST_F(CsvJournalExport, FailuresEndWithTheirBlockAndNoFile) {
  // A working database without the journal tables.
  fs::remove(database());
  { db::Connection c(database()); c.exec("CREATE TABLE Iets (a)"); }
  EXPECT_FALSE(write());
  auto r = report();
  ASSERT_EQ(r.size(), 11u) << ErrorModule::ReportText();
  EXPECT_EQ(r[0], "WRITE, ADFTYPE : 97");
  EXPECT_EQ(r[1], "Software pakket. : Testpakket");
  EXPECT_EQ(r[3].rfind("Foutcode / naam        : 1  --->  ", 0), 0u) << r[3];
  // Code 1 is SQLite's general error, which it gives for a table that does not exist.
  EXPECT_EQ(r[4], "Regel                             : 0");
  // The counting query comes first and already fails, so the line number and the number of lines
  // are still 0.
  EXPECT_EQ(r[5], "Laatste SQL opvraag   : " + std::string(flat::kSelectionCount));
  EXPECT_EQ(r[6], "Aantal regels                : 0");
  EXPECT_EQ(r[8], "Er is een fout ontstaan bij het schrijven naar het outputbestand. Meldt deze fout bij Varnoko Software.");
  EXPECT_EQ(r[10], std::string(78, '-'));
  EXPECT_TRUE(ErrorModule::bIsError.load());
  // The flag that the export has finished is set after a failure too, and no output file is left
  // behind.
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
  EXPECT_EQ(files(), Fields{});

  // No working database at all.
  ErrorModule::ResetERROR();
  // The start of the next block is taken anew after the reset, so that report() returns the rows
  // of the second failure and not those of the first.
  headRows_ = ErrorModule::Rows().size();
  fs::remove(database());
  EXPECT_FALSE(write());
  r = report();
  ASSERT_EQ(r.size(), 11u);
  EXPECT_NE(r[3].find("de werkdatabase bestaat niet"), std::string::npos);
  // SQLite by default creates a database file that is not there. The export has to notice the
  // missing file without leaving an empty one in its place.
  EXPECT_FALSE(fs::exists(database()));

  // An output folder that does not exist.
  SetUp();
  // There are lines to export this time, so the failure comes from the output folder and not from
  // the data.
  lines(3);
  EXPECT_FALSE(flat::WriteCsvJournal(database(), base_ / "geen map" / "x.csv", {}));
  r = report();
  // Two rows fewer than above: the block for a file error has no last query and no number of
  // lines, so its message moves from row 8 to row 6.
  ASSERT_EQ(r.size(), 9u) << ErrorModule::ReportText();
  EXPECT_EQ(r[4], "Regel                             : 0");
  EXPECT_EQ(r[6].rfind("Er is een fout ontstaan bij het schrijven naar het outputbestand. Oorzaak", 0), 0u);
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
}

}  // namespace
}  // namespace sorvex::test
