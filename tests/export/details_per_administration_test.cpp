// Three administrations side by side: two broken years of one company that
// changed its name, VAT number, address and a customer's bank account in
// between, and another company of the second year. Whatever is written for
// one of them (every writer under the main filter, the command line's split
// write, the info sheet, the planning sheet, the window's file information)
// holds that administration's details and none of the others', in either
// order of reading; the XML files keep to their official schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/main_filter_selection.h"
#include "export/planning_sheet.h"
#include "jobs/job_worker.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/window_read.h"
#include "support/xlsx_cells.h"
#include "support/xml_check.h"
#include "support/zip_check.h"
#include "viewer/file_information.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;
using sorvex::test::ReadFile;
using sorvex::test::ShellQuote;
using sorvex::test::TestData;

// Builds an audit file for each row of one table, reads them all into a working database and
// searches what is written from it for the values of each row. SetUp writes the files and Read
// loads them. The outputs then come from Probe, the program itself or a direct call, and end in
// ExpectOnlyItsOwn, which compares the markers found with the row's own list and demands none of
// another row. This works because the searched values differ between the rows; the shared code K1
// and year 2021 are not searched. Reading has to come first, since CodeOf and Probe look in the
// working database.
struct Admin {
  std::string ident, name, vat, street, city, bank, customer, year, start, end, trDate, amount;
};

// Tests address these rows by index: File(i) is made from row i, and the shared-year test expects
// rows 1 and 2 to be the two of 2021. A value searched by MarkersIn must not occur inside a value
// of another row, or a correct output would count as a leak. Amounts need three digits before the
// point, because MarkersIn cuts them at fixed positions.
const Admin kAdmins[] = {
    {"K1", "Oude Naam BV", "NL001234567B01", "Oude Gracht", "Utrecht", "NL11INGB0001111111", "Klant Eerst",
     "2020", "2019-07-01", "2020-06-30", "2019-08-05", "111.11"},
    {"K1", "Nieuwe Naam BV", "NL002345678B02", "Verhuisd Laan", "Zwolle", "NL22RABO0002222222", "Klant Later",
     "2021", "2020-07-01", "2021-06-30", "2020-08-05", "222.22"},
    {"K2", "Ander Bedrijf BV", "NL003456789B03", "Derde Weg", "Almere", "NL33ABNA0003333333", "Klant Ander",
     "2021", "2021-01-01", "2021-12-31", "2021-03-05", "333.33"},
};

// Gives the date as formats without separators write it: 2019-07-01 becomes 20190701. The remove
// call only moves the kept characters forward, so the erase is needed to cut off the tail.
std::string Compact(const std::string& date) {
  std::string d = date;
  d.erase(std::remove(d.begin(), d.end(), '-'), d.end());
  return d;
}

// Pastes the row into the XML without escaping, so a value with an ampersand or an angle bracket
// would make the file malformed. The one transaction books the amount as debit on 1300 and as
// credit on 8000, which keeps it balanced and equal to both totals; the lines count of 2 belongs
// to these two lines. The single period spans the whole year, so trDate has to lie between start
// and end.
std::string AuditFile(const Admin& a) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<auditfile xmlns="http://www.auditfiles.nl/XAF/3.2">
 <header><fiscalYear>)" + a.year + "</fiscalYear><startDate>" + a.start + "</startDate><endDate>" + a.end +
         R"(</endDate>
  <curCode>EUR</curCode><dateCreated>2022-01-15</dateCreated><softwareDesc>Proef</softwareDesc>
  <softwareVersion>1</softwareVersion></header>
 <company><companyIdent>)" + a.ident + "</companyIdent><companyName>" + a.name +
         "</companyName><taxRegistrationCountry>NL</taxRegistrationCountry><taxRegIdent>" + a.vat +
         "</taxRegIdent><streetAddress><streetname>" + a.street + "</streetname><number>7</number><city>" + a.city +
         R"(</city><postalCode>1234AB</postalCode><country>NL</country></streetAddress>
  <customersSuppliers><customerSupplier><custSupID>D1</custSupID><custSupName>)" + a.customer +
         R"(</custSupName><custSupTp>C</custSupTp><bankAccount><bankAccNr>)" + a.bank + R"(</bankAccNr></bankAccount>
  </customerSupplier></customersSuppliers>
  <generalLedger>
   <ledgerAccount><accID>1300</accID><accDesc>Debiteuren</accDesc><accTp>B</accTp></ledgerAccount>
   <ledgerAccount><accID>8000</accID><accDesc>Omzet</accDesc><accTp>P</accTp></ledgerAccount>
  </generalLedger>
  <periods><period><periodNumber>1</periodNumber><startDatePeriod>)" + a.start +
         "</startDatePeriod><endDatePeriod>" + a.end + R"(</endDatePeriod></period></periods>
  <transactions><linesCount>2</linesCount><totalDebit>)" + a.amount + "</totalDebit><totalCredit>" + a.amount +
         R"(</totalCredit>
   <journal><jrnID>VK</jrnID><desc>Verkoopboek</desc><jrnTp>S</jrnTp>
    <transaction><nr>1</nr><desc>Factuur</desc><periodNumber>1</periodNumber><trDt>)" + a.trDate +
         "</trDt><amnt>" + a.amount + R"(</amnt><amntTp>D</amntTp>
     <trLine><nr>1</nr><accID>1300</accID><docRef>F1</docRef><effDate>)" + a.trDate +
         "</effDate><desc>Factuur</desc><custSupID>D1</custSupID><amnt>" + a.amount + R"(</amnt><amntTp>D</amntTp></trLine>
     <trLine><nr>2</nr><accID>8000</accID><docRef>F1</docRef><effDate>)" + a.trDate +
         "</effDate><desc>Omzet</desc><amnt>" + a.amount + R"(</amnt><amntTp>C</amntTp></trLine>
    </transaction>
   </journal>
  </transactions>
 </company>
</auditfile>
)";
}

// The details of an administration that a text names, as a list of the
// markers found (each in every form the formats write it).
std::vector<std::string> MarkersIn(const std::string& text, const Admin& a) {
  // The result follows the order of the marker list below, not the place in the text, so equal
  // contents give equal lists.
  std::vector<std::string> found;
  const auto has = [&](const std::string& s) { return text.find(s) != std::string::npos; };
  // Splits 111.11 into 111 and 11, so that the amount is recognised both as 111.11 and as 111,11.
  const std::string whole = a.amount.substr(0, 3), cents = a.amount.substr(4);
  // The names on the left are the vocabulary of the own lists in Writers and in the tests; a name
  // that is not here would be reported as lacking. The VAT number also counts without its first
  // two letters, so 001234567B01 is enough for NL001234567B01.
  const std::vector<std::pair<std::string, bool>> markers = {
      {"name", has(a.name)},
      {"vat", has(a.vat) || has(a.vat.substr(2))},
      {"street", has(a.street)},
      {"city", has(a.city)},
      {"bank", has(a.bank)},
      {"customer", has(a.customer)},
      {"start", has(a.start) || has(Compact(a.start))},
      {"end", has(a.end) || has(Compact(a.end))},
      {"line date", has(a.trDate) || has(Compact(a.trDate))},
      {"amount", has(whole + "." + cents) || has(whole + "," + cents)},
  };
  for (const auto& [marker, present] : markers)
    if (present) found.push_back(marker);
  return found;
}

// Every entry of a ZIP package (XLSX, ODS, GDPdU) as one text.
std::string ZipText(const fs::path& file) { return sorvex::test::ZipEntriesText(file).value_or(""); }

// Gives each test its own input files and the calls to load them and to write one administration.
// The order is SetUp, Read, then CodeOf or Probe. Both of these ask the working database for the
// code, so before a read there is nothing for them to find.
class DetailsPerAdministration : public sorvex::test::DataFolderReadTest {
 protected:
  // The inputs lie in a folder of their own because the split test hands that whole folder to the
  // program and then looks for the results one level higher.
  fs::path inputs = dir / "in";

  void SetUp() override {
    // This override replaces the one of the base fixture, whose preparation would be skipped
    // without the explicit call.
    DataFolderReadTest::SetUp();
    fs::create_directories(inputs);
    for (std::size_t i = 0; i < std::size(kAdmins); ++i)
      sorvex::test::WriteFile(File(i), AuditFile(kAdmins[i]));
  }
  // Counts from one in the file name: row 0 is adm1.xaf and row 2 is adm3.xaf.
  fs::path File(std::size_t i) const { return inputs / ("adm" + std::to_string(i + 1) + ".xaf"); }

  // The files are passed on in the order given, which lets a test choose which administration is
  // read last. The list is taken by value, so the caller's own list survives the move.
  JobEnd Read(std::vector<fs::path> files) {
    return sorvex::test::ReadAsTheWindow(std::move(files), working, false, true);
  }
  // The code the rows of an administration carry (the second K1 year keeps K1).
  std::string CodeOf(const Admin& a) {
    // Searches by name because the names differ in all three rows while K1 stands in two of them.
    // No matching row gives an empty code.
    sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
    return c.queryText("SELECT companyIdent FROM Algemeen WHERE companyName = ?", a.name).value_or("");
  }
  // Runs the write with the company and the year of the row as filter and returns the exit status.
  // Messages land in err.txt, which the redirection empties at each run, so a test must read it
  // before the next call.
  int Probe(const Admin& a, const std::string& type, const fs::path& target) {
    return sorvex::test::RunProbe(dir.path(),
                                  "--db " + ShellQuote(working) + " --entity " + ShellQuote(CodeOf(a)) + " --year " +
                                      a.year + " write " + type + " " + ShellQuote(target),
                                  ">/dev/null 2>" + ShellQuote(dir / "err.txt"));
  }
};

// One output format with what the tests demand of it. The own list names the markers that must be
// present; it does not limit the search for leaks, which covers the full marker list for every
// format.
struct Writer {
  std::string type, extension;
  fs::path schema;                  // "" none
  std::vector<std::string> own;     // what the format carries of its administration
  bool everyAdministration = false;
};

// XAF32 has to stay the first entry, because the split test takes its marker list by index 0. A
// format gets a shorter list where it is not expected to carry a detail: CSV, for example, is held
// to the line date and the amount and not to the name.
std::vector<Writer> Writers() {
  const std::vector<std::string> all = {"name", "vat", "street", "city", "bank", "customer",
                                        "start", "end", "line date", "amount"};
  return {
      {"XAF32", ".xaf", TestData("xaf32/XmlAuditfileFinancieel3.2.xsd"), all},
      {"XAF31", ".xaf", TestData("xaf31/AuditfileFinancieelVersie3.1.xsd"), all},
      {"XAF40", ".xaf", TestData("xaf40/XmlAuditfileFinancieel4.0.xsd"), {"name", "street", "city", "start", "end",
                                                                         "line date", "amount"}},
      {"XAF20", ".xml", TestData("xaf20/clair2-auditfile.xsd"), {"name", "start", "end", "line date", "amount"}},
      {"ADF", ".adf", {}, {"name", "amount"}},
      {"CSV", ".csv", {}, {"line date", "amount"}},
      {"FEC", ".txt", {}, {"line date", "amount"}},
      {"XLSX", ".xlsx", {}, {"name", "start", "end", "amount"}},
      {"ODS", ".ods", {}, {"line date", "amount"}},
      // The archive holds every loaded administration, and says so.
      {"GDPDU", ".zip", {}, {"line date", "amount"}, true},
  };
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The markers of `own` that a text lacks, and those of every other
// administration it holds.
void ExpectOnlyItsOwn(const std::string& text, std::size_t mine, const std::vector<std::string>& own,
                      const std::string& what) {
  // A marker of its own that is found but not listed is no failure, only a listed one that is
  // missing. For the CSV of row 0 this means that 2019-08-05 or 20190805 and 111.11 or 111,11 must
  // occur.
  const std::vector<std::string> found = MarkersIn(text, kAdmins[mine]);
  for (const auto& m : own) EXPECT_TRUE(Has(found, m)) << what << ": lacks its " << m;
  for (std::size_t other = 0; other < std::size(kAdmins); ++other) {
    if (other == mine) continue;
    // Comparing the whole list with an empty one makes a failure show which details leaked. An
    // empty text passes here and is caught above, by the markers it lacks.
    std::vector<std::string> leaked = MarkersIn(text, kAdmins[other]);
    // Two administrations of one company share what did not change.
    EXPECT_EQ(leaked, std::vector<std::string>{}) << what << ": holds details of " << kAdmins[other].name;
  }
}

TEST_F(DetailsPerAdministration, EveryOutputOfAnAdministrationHoldsItsOwnDetailsOnly) {
  SORVEX_NEED_TEST_DATA(TestData("xaf32/XmlAuditfileFinancieel3.2.xsd"));
  // Both orders are needed because a value left over from the file read last would belong to row 2
  // in the first pass and to row 0 in the second. One order alone could hide such a leftover in
  // the output it happens to fit.
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "read last to first" : "read first to last");
    std::vector<fs::path> files{File(0), File(1), File(2)};
    if (reversed) std::reverse(files.begin(), files.end());
    ASSERT_EQ(Read(files), JobEnd::Completed) << ErrorModule::ReportText();
    for (const Writer& w : Writers()) {
      for (std::size_t i = 0; i < std::size(kAdmins); ++i) {
        const std::string what = w.type + " of " + kAdmins[i].name;
        const fs::path target = dir / ("uit_" + w.type + "_" + std::to_string(i) + w.extension);
        // Both passes use the same target names, so a file of the first pass has to go or it could
        // be taken for the result of the second.
        fs::remove(target);
        const int status = Probe(kAdmins[i], w.type, target);
        // Status 3 is accepted beside 0, as the archive of all administrations ends with it by
        // design. Any other status stops the test, since the checks below need the written file.
        ASSERT_TRUE(status == 0 || status == 3) << what << ": " << status << " " << ReadFile(dir / "err.txt");
        // The entries of a package are normally compressed, so a search in the raw bytes would
        // miss the details; these three extensions are unpacked first.
        const bool package = w.extension == ".xlsx" || w.extension == ".ods" || w.extension == ".zip";
        const std::string text = package ? ZipText(target) : ReadFile(target);
        // The archive contains the lines of all three rows, so the search for leaks would fail on
        // the whole text. It is held to status 3 and a message instead, and the search is narrowed
        // to the parts that describe one administration.
        if (w.everyAdministration) {
          EXPECT_EQ(status, 3) << what;
          EXPECT_NE(ReadFile(dir / "err.txt").find("buiten het filter"), std::string::npos) << what;
          for (const auto& m : w.own) EXPECT_TRUE(Has(MarkersIn(text, kAdmins[i]), m)) << what << ": lacks " << m;
          // Its general details are those of the administration chosen.
          ExpectOnlyItsOwn(sorvex::test::ReadZipEntry(target, "generalinfo.csv"), i, {"name", "vat"},
                           what + ", general info");
          const std::string index = sorvex::test::ReadZipEntry(target, "index.xml");
          // Keeps the index up to the end of the supplier block. Without that closing tag the
          // whole index would be searched, because substr then runs to the end.
          const std::string supplier = index.substr(0, index.find("</DataSupplier>"));
          ExpectOnlyItsOwn(supplier, i, {"name"}, what + ", supplier");
        } else {
          ExpectOnlyItsOwn(text, i, w.own, what);
        }
        if (!w.schema.empty()) EXPECT_EQ(sorvex::test::XmlSchemaErrors(target, w.schema), "") << what;
      }
    }
    // The planning sheet and the window's file information, per filter.
    for (std::size_t i = 0; i < std::size(kAdmins); ++i) {
      {
        // The inner block closes this connection before the sheet is written, as the writer opens
        // the database itself by its path.
        sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
        sorvex::database::ChooseMainFilter(c, {CodeOf(kAdmins[i])}, {kAdmins[i].year});
      }
      const fs::path planning = dir / ("planning_" + std::to_string(i) + ".xlsx");
      fs::remove(planning);
      // An empty optional is the result expected of a successful write.
      ASSERT_EQ(DECLenFUNCTIES::WriteVisionPlannerSheet(working, planning), std::nullopt);
      ExpectOnlyItsOwn(ZipText(planning), i, {"name", "amount"}, "planning sheet of " + kAdmins[i].name);
    }
    // The filter was set in this process, not in a separate run, so it would otherwise still hold
    // the last row's choice when the next pass starts reading.
    sorvex::database::ClearMainFilter();
  }
}

// A filter on one year that two companies share: every file written holds
// one administration, its own details only, and keeps to the schema.
TEST_F(DetailsPerAdministration, AYearOfTwoCompaniesIsWrittenOneFileEach) {
  SORVEX_NEED_TEST_DATA(TestData("xaf32/XmlAuditfileFinancieel3.2.xsd"));
  ASSERT_EQ(Read({File(1), File(0), File(2)}), JobEnd::Completed) << ErrorModule::ReportText();
  for (const Writer& w : Writers()) {
    if (w.schema.empty()) continue;
    // A folder for each format lets the loop below count exactly the files of one run.
    const fs::path out = dir / ("jaar_" + w.type);
    fs::create_directories(out);
    // No company is given, so the filter of 2021 selects rows 1 and 2 and leaves out row 0, the
    // 2020 year of K1. The target is a single name although two files are expected, and the test
    // does not rely on the names they get.
    const int status = sorvex::test::RunProbe(
        dir.path(),
        "--db " + ShellQuote(working) + " --year 2021 write " + w.type + " " + ShellQuote(out / ("j" + w.extension)),
        ">/dev/null 2>" + ShellQuote(dir / "err.txt"));
    ASSERT_TRUE(status == 0 || status == 3)
        << w.type << " " << ReadFile(dir / "err.txt");
    std::vector<bool> seen(std::size(kAdmins), false);
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(out)) {
      ++files;
      const std::string text = ReadFile(e.path());
      // Finds the owner by the first company name that occurs in the text. If none does, the index
      // ends at 3 and the assertion stops the test before it is used on the table.
      std::size_t mine = 0;
      while (mine < std::size(kAdmins) && text.find(kAdmins[mine].name) == std::string::npos) ++mine;
      ASSERT_LT(mine, std::size(kAdmins)) << e.path().filename();
      // Two files of one administration would also give the right number of files; this tells them
      // apart.
      EXPECT_FALSE(seen[mine]) << e.path().filename();
      seen[mine] = true;
      ExpectOnlyItsOwn(text, mine, w.own, w.type + " " + e.path().filename().string());
      EXPECT_EQ(sorvex::test::XmlSchemaErrors(e.path(), w.schema), "") << e.path().filename();
    }
    EXPECT_EQ(files, 2u) << w.type << " " << ReadFile(dir / "err.txt");
    EXPECT_TRUE(seen[1] && seen[2]) << w.type;
  }
}

// The window lists one group per administration: each group's rows name
// that administration's details only.
TEST_F(DetailsPerAdministration, TheFileInformationOfEachAdministrationIsItsOwn) {
  ASSERT_EQ(Read({File(2), File(0), File(1)}), JobEnd::Completed) << ErrorModule::ReportText();
  const Dataset info = sorvex::viewer::LoadFileInformation(working, "FIN");
  ASSERT_GT(info.rowcount, 0);
  // The rows of a group follow its first column's administration code and year.
  std::vector<std::string> groups(std::size(kAdmins));
  std::string all;
  for (std::int64_t r = 1; r <= info.rowcount; ++r) {
    std::string line;
    // The bar between the cells keeps the end of one and the start of the next from forming a
    // value that neither holds.
    for (std::int64_t c = 1; c <= info.colcount; ++c) line += info.GetCell(r, c) + "|";
    all += line + "\n";
    // Code and year are both needed: K1 alone fits rows 0 and 1, and 2021 alone fits rows 1 and 2.
    // A line that fits no row stays out of the groups but is shown through the full text if a
    // group turns out empty.
    for (std::size_t i = 0; i < std::size(kAdmins); ++i)
      if (info.GetCell(r, 1) == CodeOf(kAdmins[i]) && info.GetCell(r, 2) == kAdmins[i].year) groups[i] += line + "\n";
  }
  for (std::size_t i = 0; i < std::size(kAdmins); ++i) {
    ASSERT_FALSE(groups[i].empty()) << kAdmins[i].name << "\n" << all;
    // Bank, customer, line date and amount are not demanded here, yet those of another
    // administration would still count as a leak.
    ExpectOnlyItsOwn(groups[i], i, {"name", "vat", "street", "city", "start", "end"},
                     "file information of " + kAdmins[i].name);
  }
}

// The command line's split write of the three: one file per administration,
// each its own and valid.
TEST_F(DetailsPerAdministration, TheSplitWriteGivesEachAdministrationItsOwnFile) {
  SORVEX_NEED_TEST_DATA(TestData("xaf32/XmlAuditfileFinancieel3.2.xsd"));
  const fs::path run = dir / "run";
  // The program gets the folder, not the three files, and one output name. The results are then
  // recognised by that name with an underscore behind its stem.
  const int status = sorvex::test::RunProgram(run, sorvex::test::ShellQuote(inputs) + " -e XAF32 -m " +
                                                       sorvex::test::ShellQuote(dir / "alles.xaf"));
  ASSERT_TRUE(status == 0 || status == 3) << status << ReadFile(run / "err.txt");
  std::vector<fs::path> written;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().rfind("alles_", 0) == 0) written.push_back(e.path());
  ASSERT_EQ(written.size(), std::size(kAdmins)) << ReadFile(run / "err.txt");
  std::vector<bool> seen(std::size(kAdmins), false);
  for (const fs::path& file : written) {
    const std::string text = ReadFile(file);
    // Reads the name from its XML element instead of searching the text, so that exactly one
    // company element per file is proved as well.
    const auto names = sorvex::test::XmlElementTexts(file, "companyName");
    ASSERT_EQ(names.size(), 1u) << file.filename();
    std::size_t mine = 0;
    while (mine < std::size(kAdmins) && kAdmins[mine].name != names[0]) ++mine;
    ASSERT_LT(mine, std::size(kAdmins)) << names[0];
    EXPECT_FALSE(seen[mine]) << names[0] << " twice";
    seen[mine] = true;
    ExpectOnlyItsOwn(text, mine, Writers()[0].own, file.filename().string());
    EXPECT_EQ(sorvex::test::XmlSchemaErrors(file, TestData("xaf32/XmlAuditfileFinancieel3.2.xsd")), "")
        << file.filename();
  }
}

}  // namespace
