// Cut-off, empty and misrecognised input files, run as the program itself:
// each fails with its message and exit status, and the loaded working
// database stays byte for byte. (The formats the command line does not
// convert are read as the window's job reads them, in broken_files_test.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/clair/clair_layout.h"
#include "support/file_checksum.h"
#include "support/program_run.h"
#include "support/small_audit_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using sorvex::test::ReadFile;
using sorvex::test::TempDir;
using sorvex::test::WriteFile;

// A complete small XAF 2.0 file: one account and one transaction with a debit and a credit of
// 10.00. The tests below cut it at a fraction of its length or take its one transaction element
// away, so keep it at a single transaction.
const std::string kXaf2 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile>\n<header>"
    "<auditfileVersion>CLAIR2.00.00</auditfileVersion><companyID>T2</companyID><companyName>Twee BV</companyName>"
    "<fiscalYear>2023</fiscalYear><startDate>2023-01-01</startDate><endDate>2023-12-31</endDate>"
    "<currencyCode>EUR</currencyCode><dateCreated>2024-01-02</dateCreated><productID>Boekhouder</productID>"
    "<productVersion>1</productVersion></header>\n"
    "<generalLedger><ledgerAccount><accountID>1000</accountID><accountDesc>Kas</accountDesc>"
    "<accountType>B</accountType></ledgerAccount></generalLedger>\n"
    "<transactions><numberEntries>1</numberEntries><journal><journalID>M</journalID><description>Memoriaal"
    "</description><transaction><transactionID>1</transactionID><period>1</period>"
    "<transactionDate>2023-01-05</transactionDate>\n<line><recordID>1</recordID><accountID>1000</accountID>"
    "<effectiveDate>2023-01-05</effectiveDate><description>Kas in</description><debitAmount>10.00</debitAmount>"
    "</line>\n<line><recordID>2</recordID><accountID>1000</accountID><effectiveDate>2023-01-05</effectiveDate>"
    "<description>Kas uit</description><creditAmount>10.00</creditAmount></line>\n</transaction></journal>"
    "</transactions>\n</auditfile>\n";

// Kept apart because the opening tag alone also serves as a broken file. It must stay above kSaft,
// which is built from it when the program starts.
const std::string kSaftOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AuditFile xmlns=\"urn:StandardAuditFile-Taxation-Financial:NO\">";
// Holds a header and one account but no ledger entries; the test on lines outside transactions
// inserts those itself.
const std::string kSaft =
    kSaftOpen +
    "\n<Header><AuditFileVersion>1.0</AuditFileVersion><AuditFileCountry>NO</AuditFileCountry>"
    "<AuditFileDateCreated>2024-01-02</AuditFileDateCreated><SoftwareCompanyName>Leverandor</SoftwareCompanyName>"
    "<Company><RegistrationNumber>999999999</RegistrationNumber><Name>Noors AS</Name></Company>"
    "<DefaultCurrencyCode>NOK</DefaultCurrencyCode><SelectionCriteria><PeriodStart>1</PeriodStart>"
    "<PeriodStartYear>2023</PeriodStartYear><PeriodEnd>12</PeriodEnd><PeriodEndYear>2023</PeriodEndYear>"
    "</SelectionCriteria></Header>\n<MasterFiles><GeneralLedgerAccounts><Account><AccountID>1920</AccountID>"
    "<AccountDescription>Bank</AccountDescription><StandardAccountID>19</StandardAccountID><AccountType>GL</AccountType>"
    "</Account></GeneralLedgerAccounts>"
    "</MasterFiles>\n</AuditFile>\n";

// A fixed-width record with the values at their positions.
std::string Record(const std::vector<std::pair<sorvex::clair::Field, std::string>>& values, std::size_t length) {
  // Field positions count from 1 and string positions from 0, hence the minus one. A value longer
  // than its field is cut and a shorter one leaves spaces behind it. As many characters are
  // replaced as are put in, so the record keeps its length.
  std::string r(length, ' ');
  for (const auto& [f, v] : values) r.replace(f.start - 1, std::min(v.size(), f.width), v.substr(0, f.width));
  return r;
}

// The line count and totals are passed as text, so that a test can make them disagree with the
// lines or leave them blank.
std::string ClairHeader(const std::string& count, const std::string& debit, const std::string& credit) {
  namespace H = sorvex::clair::header;
  return Record({{{1, 12}, "CLAIR1.00.00"},
                 {H::kSoftware, "Boekhouder"},
                 {H::kCompanyIdent, "VLAK"},
                 {H::kFiscalYear, "2023"},
                 {H::kCompanyName, "Vlak BV"},
                 {H::kLineCount, count},
                 {H::kDateCreated, "02-01-2024"},
                 {H::kDebitTotal, debit},
                 {H::kCreditTotal, credit}},
                sorvex::clair::kHeaderLength);
}

// Builds a line of transaction 1 on account 1000. Amounts are written with a decimal comma and
// dates as day-month-year, as in the header.
std::string ClairLine(const std::string& nr, const std::string& debit, const std::string& credit) {
  namespace L = sorvex::clair::line;
  return Record({{L::kJournal, "M"},
                 {L::kJournalDesc, "Memoriaal"},
                 {L::kPeriod, "1"},
                 {L::kTransaction, "1"},
                 {L::kLineNumber, nr},
                 {L::kDate, "05-01-2023"},
                 {L::kAccount, "1000"},
                 {L::kEffDate, "05-01-2023"},
                 {L::kDebit, debit},
                 {L::kCredit, credit}},
                sorvex::clair::kLineLength);
}

// Puts a line end after each record, the last one included. A test that needs a file broken off
// within a line adds that piece after the call.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// A flat file that agrees with itself: two lines, with 10,00 debit and 10,00 credit as the header
// says. It uses the functions above and is the valid counterpart of the broken flat files.
const std::string kClair = Lines({ClairHeader("2", "10,00", "10,00"), ClairLine("1", "10,00", "0,00"),
                                  ClairLine("2", "0,00", "10,00")});

// Rounds the length down, so 1001 bytes at 0.3 leave 300.
std::string Cut(const std::string& s, double part) { return s.substr(0, static_cast<std::size_t>(s.size() * part)); }

struct BrokenCase {
  std::string name;
  std::string bytes;
  std::string message;  // part of what the program says on stderr
};

// Each test starts with a working database loaded by the program itself. Check then writes broken
// files one by one, runs the program on them and compares the database with its state before the
// first.
class BrokenInputFiles : public ::testing::Test {
 protected:
  TempDir dir;
  // Built from dir, so it has to be declared after it; members are initialised in the order of
  // their declaration.
  fs::path data = dir / "xdg" / "Sorvex";

  void SetUp() override {
    fs::create_directories(data);
    WriteFile(dir / "good.xaf", sorvex::test::SmallXaf32("Oud BV"));
    // This run has to succeed, since Check needs a loaded data.sqlite whose checksum it can
    // compare.
    ASSERT_EQ(Run("good.xaf -e DBASE -o loaded.sqlite"), 0) << Err();
  }
  // Returns the exit status. In these tests 0 is a clean run, 1 a failure and 3 a file that was
  // read with warnings.
  int Run(const std::string& args) { return sorvex::test::RunProgram(dir.path(), args); }
  std::string Err() { return ReadFile(dir / "err.txt"); }

  // Takes the checksum once, before the first case, so changes cannot go unnoticed from one case
  // to the next. The cases share the output name out.sqlite, and a file left by one of them would
  // fail those after it.
  void Check(const std::vector<BrokenCase>& cases) {
    const std::string before = sorvex::test::FileChecksum(data / "data.sqlite");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      WriteFile(dir / c.name, c.bytes);
      // The quotes keep a file name in one piece on the command line.
      EXPECT_EQ(Run("'" + c.name + "' -e DBASE -o out.sqlite"), 1) << Err();
      EXPECT_NE(Err().find(c.message), std::string::npos) << Err();
      EXPECT_EQ(sorvex::test::FileChecksum(data / "data.sqlite"), before);
      EXPECT_FALSE(fs::exists(dir / "out.sqlite"));
    }
  }
};

// Shows that the whole files can be read. Without this, a failure of a cut-off version could come
// from a fault in the sample instead of from the cut.
TEST_F(BrokenInputFiles, WholeFilesOfEachFormatAreRead) {
  // Two entries test the recognition of the format: a flat file behind a UTF-8 byte order mark,
  // and a root element that comes after 6000 characters of comment. There substr(38) drops the
  // sample's own XML declaration, which is 38 characters long and may stand nowhere but at the
  // very start.
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"twee.xaf", kXaf2}, {"noors.xml", kSaft}, {"vlak.adf", kClair},
           {"bom.adf", "\xEF\xBB\xBF" + kClair},
           {"commentaar.xaf", "<?xml version=\"1.0\"?><!--" + std::string(6000, 'x') + "-->" +
                                  sorvex::test::SmallXaf32("Lang BV").substr(38)}}) {
    SCOPED_TRACE(name);
    WriteFile(dir / name, bytes);
    EXPECT_EQ(Run(name + " -e DBASE -o " + name + ".sqlite"), 0) << Err();
  }
}

// The cuts fall at different depths of the file, yet the message is the same: the root element was
// not closed. Much of the content has already been read by the cut at 95 percent, and still
// nothing of it may reach the working database.
TEST_F(BrokenInputFiles, CutOffFilesFailAndKeepTheWorkingDatabase) {
  const std::string xaf3 = sorvex::test::SmallXaf32("Nieuw BV");
  std::vector<BrokenCase> cases;
  for (double part : {0.3, 0.6, 0.95}) {
    // Makes the file name differ per cut, so that a failure points to the case.
    const std::string pct = std::to_string(static_cast<int>(part * 100));
    cases.push_back({"xaf3_" + pct + ".xaf", Cut(xaf3, part), "voordat het hoofdelement <auditfile> is afgesloten"});
    cases.push_back({"xaf2_" + pct + ".xaf", Cut(kXaf2, part), "voordat het hoofdelement <auditfile> is afgesloten"});
  }
  // The file stops right after the root's opening tag, so there is an element to recognise but no
  // content.
  cases.push_back({"saft_open_root.xml", kSaftOpen, "voordat het hoofdelement <AuditFile> is afgesloten"});
  cases.push_back({"saft_60.xml", Cut(kSaft, 0.6), "voordat het hoofdelement <AuditFile> is afgesloten"});
  Check(cases);
}

// These files are well-formed XML, so no parser error gives them away; the reader itself has to
// notice what is absent. The message follows what is there: an empty root lacks both header and
// company, and with a header just the company is named.
TEST_F(BrokenInputFiles, FilesWithoutTheirRequiredPartsFail) {
  Check({
      {"xaf3_root.xaf", "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\"/>",
       "Het bestand bevat geen <header> en geen <company>"},
      {"xaf3_header.xaf",
       "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\"><header><fiscalYear>2023</fiscalYear></header>"
       "</auditfile>",
       "Het bestand bevat geen <company>"},
      {"xaf2_root.xaf", "<auditfile><auditfileVersion>CLAIR2.00.00</auditfileVersion></auditfile>",
       "Het bestand bevat geen <header>"},
      {"saft_root.xml", "<AuditFile xmlns=\"urn:StandardAuditFile-Taxation-Financial:NO\"/>",
       "Het bestand bevat geen <Header>"},
  });
}

TEST_F(BrokenInputFiles, FlatFilesThatDisagreeWithTheirHeaderFail) {
  const std::string header = ClairHeader("2", "10,00", "10,00");
  Check({
      {"alleen_kop.adf", Lines({ClairHeader("4", "1210,00", "1210,00")}), "De kopregel noemt 4 boekingsregels"},
      {"kop_113.adf", header.substr(0, 113), "De kopregel is afgekapt: hij houdt op bij kolom 114"},
      {"regel_2_afgekapt.adf", Lines({header, ClairLine("1", "10,00", "0,00")}) + ClairLine("2", "0,00", "10,00").substr(0, 120),
       "Het bestand is afgekapt: regel 3 houdt op bij kolom 121, zonder regeleinde"},
      {"regel_weg.adf", Lines({header, ClairLine("1", "10,00", "0,00")}),
       "De kopregel noemt 2 boekingsregels, maar het bestand bevat er 1: minder regels dan de kopregel noemt; het "
       "bestand houdt op bij regel 2"},
      {"geen_aantal.adf", Lines({ClairHeader("", "10,00", "10,00"), ClairLine("1", "10,00", "0,00"),
                                 ClairLine("2", "0,00", "10,00")}),
       "Het aantal regels in de kopregel (\"\", regel 1, kolom 223) is geen getal"},
  });
}

// Totals in the header are a fact to name, not a reason to drop the file:
// the lines are read and the run ends with warnings.
TEST_F(BrokenInputFiles, FlatFileTotalsThatDisagreeAreNamedAndTheFileIsRead) {
  // The header claims 12,00 debit while the lines add up to 10,00; the credit total and the line
  // count agree, so the debit total is the one thing to name.
  WriteFile(dir / "totaal.adf", Lines({ClairHeader("2", "12,00", "10,00"), ClairLine("1", "10,00", "0,00"),
                                       ClairLine("2", "0,00", "10,00")}));
  // Status 3 and not 1: the output file must exist this time, unlike in the cases that go through
  // Check.
  EXPECT_EQ(Run("totaal.adf -e DBASE -o out.sqlite"), 3) << Err();
  EXPECT_NE(Err().find("Bestand totaal.adf, regel 1, kolom 243, debettotaal \"12,00\": de debetbedragen van de "
                       "boekingsregels tellen op tot 10,00"),
            std::string::npos)
      << Err();
  EXPECT_TRUE(fs::exists(dir / "out.sqlite"));
}

// Said on the command line as in the window: what the file is, and its name.
TEST_F(BrokenInputFiles, EmptyAndNearlyEmptyFilesAreNamedForWhatTheyAre) {
  Check({
      {"leeg.xaf", "", "leeg.xaf is leeg (0 bytes); het is geen auditfile. Er is niets ingelezen."},
      {"bom.xaf", "\xEF\xBB\xBF",
       "bom.xaf is leeg: het bevat alleen een byte-order-markering (BOM); het is geen auditfile. Er is niets "
       "ingelezen."},
      {"kop.xaf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
       "kop.xaf bevat alleen een XML-declaratie en geen enkel element: het is leeg of afgekapt en geen auditfile. "
       "Er is niets ingelezen."},
      {"tag.xaf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\"\n  xmlns:xsi",
       "tag.xaf is afgekapt in het eerste element <auditfile>: het houdt op in de begintag, bij regel 3, kolom 12; "
       "het is geen auditfile. Er is niets ingelezen."},
  });
}

// A version mark of XAF 2.0 over the content of an XAF 3 file: not read as
// an XAF 2.0 file without its lines.
TEST_F(BrokenInputFiles, AVersionMarkThatDisagreesWithTheContentFails) {
  std::string xaf3 = sorvex::test::SmallXaf32("Nieuw BV");
  // Removes the namespace, 41 characters with its leading space, since it would identify the file
  // as XAF 3. Should the sample change and the text not be found, replace throws and the test
  // fails instead of running on an unchanged file.
  xaf3.replace(xaf3.find(" xmlns=\"http://www.auditfiles.nl/XAF/3.2\""), 41, "");
  // The 8 characters of the header tag are replaced by the same tag followed by a version mark.
  // The mark now points to XAF 2.0 while the content still has a company element, and the message
  // has to name both sides.
  xaf3.replace(xaf3.find("<header>"), 8, "<header><auditfileVersion>CLAIR3.2.00</auditfileVersion>");
  Check({{"clair32.xaf", xaf3,
          "Het bestand is herkend als XAF 2.0-auditfile (zonder namespace), maar bevat geen <generalLedger>, "
          "<customersSuppliers> of <transactions> in <auditfile>; wel <company> in <auditfile>, dat hoort bij een "
          "XAF 3.x-, XAF 4.0- of XAA-auditfile."}});
}

// The format must follow from the root element and its namespace. In the last case the audit file
// tag stands inside a comment and the real root is html, so the file is not recognised.
TEST_F(BrokenInputFiles, ACommentCannotChangeTheFormat) {
  // A payroll file that names SAF-T in a comment stays a payroll file, which
  // the command line does not convert; a root in a foreign namespace is no
  // SAF-T file.
  Check({
      {"salaris.xml",
       "<?xml version=\"1.0\"?><!-- StandardAuditFile --><auditfile "
       "xmlns=\"http://www.auditfiles.nl/XAS/2013\"></auditfile>",
       "XAS"},
      {"vreemd.xml", "<AuditFile xmlns=\"urn:iets-anders\"><Header/></AuditFile>", "niet herkend"},
      {"commentaar_saft.xaf", "<!-- <auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\"> --><html/>", "niet herkend"},
  });
}

}  // namespace

// Lines that stand outside every transaction carry no transaction number or
// date in these formats: a file whose lines all stand so would be a ledger
// without lines, so it fails, naming the elements and their count.
TEST_F(BrokenInputFiles, FilesWhoseLinesAllStandOutsideTransactionsFail) {
  // Removes the text from the opening tag up to the first line, which takes the transaction's
  // number and date along, and then the first closing tag. The lines are left directly inside the
  // journal and the XML stays well-formed. This works for a sample with a single transaction; with
  // more, the later ones would remain.
  const auto unwrap = [](std::string xml, const std::string& open, const std::string& firstLine,
                         const std::string& close) {
    const std::size_t from = xml.find(open);
    xml.erase(from, xml.find(firstLine, from) - from);
    xml.erase(xml.find(close), close.size());
    return xml;
  };
  // Two lines that balance at 10.00, used once inside a journal and once without one.
  const std::string saftLines =
      "<Line><RecordID>1</RecordID><AccountID>1920</AccountID><DebitAmount><Amount>10.00</Amount></DebitAmount>"
      "</Line><Line><RecordID>2</RecordID><AccountID>3000</AccountID><CreditAmount><Amount>10.00</Amount>"
      "</CreditAmount></Line>";
  // Inserts the entries just before the closing root tag of a copy of kSaft, so the sample itself
  // stays as it is for other tests.
  const auto saft = [&](const std::string& entries) {
    std::string xml = kSaft;
    xml.insert(xml.find("</AuditFile>"), "<GeneralLedgerEntries><NumberOfEntries>1</NumberOfEntries>" + entries +
                                             "</GeneralLedgerEntries>\n");
    return xml;
  };
  // In each case two lines are found in the wrong place, and the message gives the element name in
  // the spelling of the format together with that count. The two SAF-T cases put the lines under a
  // journal and directly under the entries.
  Check({
      {"xaf3_journaal.xaf", unwrap(sorvex::test::SmallXaf32("Nieuw BV"), "<transaction>", "<trLine>", "</transaction>"),
       "Het bestand bevat 2 elementen op de plaats van boekingsregels (<trLine> 2 keer) en geen enkele regel in een "
       "vorm die gelezen wordt"},
      {"xaf2_journaal.xaf", unwrap(kXaf2, "<transaction>", "<line>", "</transaction>"),
       "Het bestand bevat 2 elementen op de plaats van boekingsregels (<line> 2 keer)"},
      {"saft_journal_lines.xml",
       saft("<Journal><JournalID>GL</JournalID><Lines>" + saftLines + "</Lines></Journal>"),
       "Het bestand bevat 2 elementen op de plaats van boekingsregels (<Line> 2 keer)"},
      {"saft_entries.xml", saft(saftLines),
       "Het bestand bevat 2 elementen op de plaats van boekingsregels (<Line> 2 keer)"},
  });
}
