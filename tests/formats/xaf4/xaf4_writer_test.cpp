/*
 * Fills a database with SQL, has `xaf4::WriteXAF4` write it as XAF 4.0 and compares the lines of
 * the file, the error report and the progress fields with what is expected. A test first inserts
 * its rows, then calls `write()`, then reads the result. The report is global and `write()` does
 * not clear it, so a test that writes more than once and then looks at the report calls
 * `ErrorModule::ResetERROR()` in between. Notes about values left out or filled in are found in
 * `reportRows()`, while `otherReportRows()` can be empty at the same time. A write can succeed and
 * still set `bIsError`, when something could not be written as stored.
 */
#include "formats/xaf4/xaf4_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "database/table_sets.h"
#include "formats/xml/xml_writer_fixture.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/xml_check.h"
#include "support/test_data.h"

using namespace sorvex;
namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;

namespace {

// Adds to the shared writer fixture a complete administration and a call of the XAF 4.0 writer.
// Tests that need only a few rows start from `fillHeader()` and insert the rest themselves.
class Xaf4Writer : public test::XmlWriterTest {
 protected:
  // An administration with every section filled, valid for the schema.
  void fillComplete() {
    // The entries balance: V1 has 121 debit against 100 and 21 credit, K1 has 50.50 on both sides.
    // Every account, relation, VAT code and period that a line names has a row of its own, so
    // nothing has to be reported. The raw string is interrupted around the two non-ASCII
    // characters because escapes such as \xC3 are not interpreted inside a raw string literal.
    exec(R"(
      INSERT INTO Algemeen (fiscalYear, startDate, endDate, curCode, dateCreated, softwareDesc, softwareVersion,
        RGSVersion, Commercenr, companyIdent, companyName, taxRegistrationCountry, taxRegIdent)
        VALUES ('2023', '2023-01-01', '2023-12-31', 'EUR', '2024-02-01', 'Boekhoudpakket', '7.1', '3.7',
        '12345678', 'A', 'Caf)" "\xC3\xA9" R"( & Zn )" "\xE2\x82\xAC" R"(', 'NL', 'NL001234567B01');
      INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, number, city, postalCode, country,
        companyIdent, fiscalYear)
        VALUES ('****', 'S', 'C', 'Hoofdstraat', '1', 'Utrecht', '3511AA', 'NL', 'A', '2023');
      INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, eMail, taxRegistrationCountry, custSupTp, opBalDesc,
        opBalTp, companyIdent, fiscalYear) VALUES ('R1', 'C', 'Klant & Co', 'a@b.nl', 'BE', 'C', 0, 'D', 'A', '2023');
      INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, city, country, companyIdent, fiscalYear)
        VALUES ('R1', 'S', 'C', 'Rue Haute', 'Brussel', 'BE', 'A', '2023');
      INSERT INTO Grootboek (accID, accDesc, accTp, leadReference, companyIdent, fiscalYear) VALUES
        ('1000', 'Kas', 'B', 'BLimKas', 'A', '2023'), ('1500', 'Te betalen btw', 'B', NULL, 'A', '2023'),
        ('8000', 'Omzet', 'P', 'WOmzNop', 'A', '2023');
      INSERT INTO BTWcodes (vatID, vatDesc, vatToPayAccID) VALUES ('H', 'Hoog tarief', '1500');
      INSERT INTO Perioden (periodNumber, periodDesc, startDatePeriod, endDatePeriod)
        VALUES ('1', 'Januari', '2023-01-01', '2023-01-31');
      INSERT INTO Dagboek (jrnID, desc, jrnTp, companyIdent, fiscalYear) VALUES
        ('V', 'Verkoop', 'S', 'A', '2023'), ('K', 'Kas', 'C', 'A', '2023');
      INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, trDt, Trdesc, sourceID, userID, nr, accID, docRef,
        effDate, Settdate, desc, amnt, amntTp, custSupID, costID, prodID, projID, bankAccNr, vatID, vatPerc, vatAmnt,
        vatAmntTp, curCode, curAmnt, companyIdent, fiscalYear) VALUES
        ('V1', 'V', '1', '2023-01-15', 'Factuur 1', 'S', 'U', '1', '1000', 'F1', '2023-01-15', '2023-02-15',
          'Kas ontvangst', 121, 'D', 'R1', 'K1', 'P1', 'J1', 'NL91ABNA0417164300', NULL, NULL, NULL, NULL, 'USD',
          130.5, 'A', '2023'),
        ('V1', 'V', '1', '2023-01-15', 'Factuur 1', 'S', 'U', '2', '8000', 'F1', '2023-01-15', NULL, 'Omzet',
          100, 'C', NULL, NULL, NULL, NULL, NULL, 'H', 21, 21, 'C', NULL, NULL, 'A', '2023'),
        ('V1', 'V', '1', '2023-01-15', 'Factuur 1', 'S', 'U', '3', '1500', 'F1', '2023-01-15', NULL, 'Btw',
          21, 'C', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'A', '2023'),
        ('K1', 'K', '1', '2023-01-20', 'Kas', NULL, NULL, '1', '1000', 'K1', '2023-01-20', NULL, 'Kas',
          50.5, 'D', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'A', '2023'),
        ('K1', 'K', '1', '2023-01-20', 'Kas', NULL, NULL, '2', '8000', 'K1', '2023-01-20', NULL, 'Omzet',
          50.5, 'C', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'A', '2023');
    )");
  }

  // Can be called repeatedly in one test; with the same name the new file takes the place of the
  // former one. `bADFklaar` is cleared first, so a true value afterwards was set by this write.
  // The path stays in `out_` for the checks that read the file.
  bool write(const std::string& name = "out.xaf") {
    out_ = dir_ / name;
    ADF::sADFtype = std::string("40");
    ADF::bADFklaar.store(false);
    return xaf4::WriteXAF4(db_, out_, "40");
  }
};

const std::string kSchema = "xaf40/XmlAuditfileFinancieel4.0.xsd";

}  // namespace

TEST_F(Xaf4Writer, DocumentFrameIsValidAndEndsEveryLineWithCrLf) {
  fillComplete();
  ASSERT_TRUE(write());
  EXPECT_TRUE(ADF::bADFklaar.load());
  // Every section is filled with values the schema takes, so any row here would be a report
  // without cause.
  EXPECT_EQ(otherReportRows(), std::vector<std::string>{});
  const auto l = lines();
  // The checks below index into the lines and take ranges from both ends; stopping here keeps a
  // short file from making them read outside the vector.
  ASSERT_GT(l.size(), 20u);
  EXPECT_EQ(l[0], "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
  EXPECT_EQ(l[1],
            "<auditfile xmlns=\"http://www.odb.belastingdienst.nl/Belastingdienst/BCPP/1.1/structures/"
            "XmlauditfileXAF_4.0\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:str=\"http://www.odb.belastingdienst.nl/Belastingdienst/BCPP/1.1/structures/XmlauditfileXAF_4.0\" "
            "xsi:schemaLocation=\"http://www.odb.belastingdienst.nl/Belastingdienst/BCPP/1.1/structures/"
            "XmlauditfileXAF_4.0 XmlAuditfileXAF_4.0.xsd\">");
  // The ranges cover the lines at index 2 to 12. `Commercenr` and `companyName` are stored in the
  // same table row as these values but belong to the company, so they must not appear before the
  // header closes.
  EXPECT_EQ(std::vector<std::string>(l.begin() + 2, l.begin() + 13),
            (std::vector<std::string>{"\t<header>", "\t\t<fiscalYear>2023</fiscalYear>",
                                      "\t\t<startDate>2023-01-01</startDate>", "\t\t<endDate>2023-12-31</endDate>",
                                      "\t\t<curCode>EUR</curCode>", "\t\t<dateCreated>2024-02-01</dateCreated>",
                                      "\t\t<softwareDesc>Boekhoudpakket</softwareDesc>",
                                      "\t\t<softwareVersion>7.1</softwareVersion>",
                                      "\t\t<RGSVersion>3.7</RGSVersion>", "\t</header>", "\t<company>"}));
  EXPECT_EQ(std::vector<std::string>(l.end() - 3, l.end()),
            (std::vector<std::string>{"\t\t</transactions>", "\t</company>", "</auditfile>"}));
  // UTF-8 as stored, no byte-order mark, every line feed after a CR.
  const std::string t = text();
  EXPECT_EQ(t.rfind("<?xml", 0), 0u);
  EXPECT_TRUE(hasLine("\t\t<companyName>Caf\xC3\xA9 &amp; Zn \xE2\x82\xAC</companyName>"));
  // Counts the line feeds and those preceded by a carriage return; equal numbers mean that no bare
  // line feed was written. The test on `i > 0` keeps the look at the previous character inside the
  // string.
  std::size_t lf = 0, crlf = 0;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == '\n') ++lf, crlf += (i > 0 && t[i - 1] == '\r');
  EXPECT_EQ(lf, crlf);
  // `between` gives the first block only, here account 1000. The column `leadReference` comes out
  // as the element `RGScode`.
  EXPECT_EQ(between("\t\t\t<ledgerAccount>", "\t\t\t</ledgerAccount>"),
            (std::vector<std::string>{"\t\t\t\t<accID>1000</accID>", "\t\t\t\t<accDesc>Kas</accDesc>",
                                      "\t\t\t\t<accTp>B</accTp>", "\t\t\t\t<RGScode>BLimKas</RGScode>"}));
  // The first line in the file is K1's, although V1 was inserted first: journal K comes before V.
  // Columns that are NULL, such as the settlement date, the cost centre and the VAT fields, give
  // no element at all, and 50.5 gets two decimals.
  EXPECT_EQ(between("\t\t\t\t\t<trLine>", "\t\t\t\t\t</trLine>"),
            (std::vector<std::string>{
                "\t\t\t\t\t\t<nr>1</nr>", "\t\t\t\t\t\t<accID>1000</accID>", "\t\t\t\t\t\t<docRef>K1</docRef>",
                "\t\t\t\t\t\t<effDate>2023-01-20</effDate>", "\t\t\t\t\t\t<desc>Kas</desc>",
                "\t\t\t\t\t\t<amnt>50.50</amnt>", "\t\t\t\t\t\t<amntTp>D</amntTp>"}));
  // These values come from the first line of V1, which has the optional columns filled: `costID`
  // becomes `cost`, `Settdate` becomes `settDate` and `sourceID` becomes `Source`.
  EXPECT_TRUE(hasLine("\t\t\t\t\t\t<cost>K1</cost>"));
  EXPECT_TRUE(hasLine("\t\t\t\t\t\t<settDate>2023-02-15</settDate>"));
  EXPECT_TRUE(hasLine("\t\t\t\t\t<Source>S</Source>"));
  EXPECT_TRUE(hasLine("\t\t\t\t\t\t\t<curAmnt>130.50</curAmnt>"));
  // A stored balance of 0 is a value and is written; only NULL leaves the element out.
  EXPECT_TRUE(hasLine("\t\t\t\t<opBalDesc>0.00</opBalDesc>"));
  EXPECT_EQ(ADF::sADFstatus.get(), "TRAN");
  // The total is the three lines of V1 and the two of K1, and the current count has reached it
  // when the write ends.
  EXPECT_EQ(ADF::iADFtotal.load(), 5);
  EXPECT_EQ(ADF::iADFcurrent.load(), 5);
  // The schema is asked for only at this point, so none of the checks above depends on that file.
  SORVEX_NEED_TEST_DATA(test::TestData(kSchema));
  EXPECT_EQ(test::XmlSchemaErrors(out_, test::TestData(kSchema)), "");
}

// Values an import takes as they stand are escaped too: a stored "&" or "<"
// never changes the document.
TEST_F(Xaf4Writer, EveryTextIsEscapedAlsoWhereTakenAsStored) {
  fillHeader();
  // One transaction with two lines: the first has a "<" in its number and must be written escaped,
  // the second has the side "D&" and must not be written at all. The header values are set to
  // texts with markup as well.
  exec(R"(UPDATE Algemeen SET fiscalYear = '20&3', curCode = '<E>', Commercenr = 'K&K', taxRegIdent = 'NL<1>';
    INSERT INTO Dagboek (jrnID, desc) VALUES ('M', 'Memoriaal');
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, accID, amnt, amntTp)
      VALUES ('M', 'T1', '1<2', '2023-01-01', '1000', 5, 'D'), ('M', 'T1', '3', '2023-01-01', '1000', 5, 'D&');)");
  ASSERT_TRUE(write());
  // A raw "&" or "<" from any of these columns would already make the document malformed.
  EXPECT_EQ(test::XmlWellFormedErrors(out_), "");
  // A year the schema does not take is the start date's, and named.
  for (const char* line : {"\t\t<fiscalYear>2023</fiscalYear>", "\t\t<curCode>&lt;E&gt;</curCode>",
                           "\t\t<Commercenr>K&amp;K</Commercenr>", "\t\t<taxRegIdent>NL&lt;1&gt;</taxRegIdent>",
                           "\t\t\t\t\t\t<nr>1&lt;2</nr>"})
    EXPECT_TRUE(hasLine(line)) << line;
  // A side that is not D or C: the line is left out, and named.
  EXPECT_FALSE(hasLine("\t\t\t\t\t\t<nr>3</nr>"));
  EXPECT_NE(ErrorModule::ReportText().find("amntTp is geen D of C: regel niet geschreven: 1 regels"),
            std::string::npos);
  // A left-out line is named as journal/transaction/line, followed by its amount and side. The
  // report shows the stored text, so the "&" is not escaped here.
  EXPECT_NE(ErrorModule::ReportText().find("M/T1/3 (5 D&)"), std::string::npos);
}

TEST_F(Xaf4Writer, CompanyFieldsAndStreetAddressesOfTheOwnAdministration) {
  fillHeader();
  // Of these four addresses only Laan may be written: the first is a postal address, the third
  // belongs to administration B and the fourth to relation R9. The type "s" in lower case and the
  // status "X" do not keep Laan out.
  exec(R"(UPDATE Algemeen SET companyIdent = 'A';
    INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, city, companyIdent, fiscalYear) VALUES
       ('****', 'P', 'C', 'Postbus 1', NULL, 'A', '2023'), ('****', 's', 'X', 'Laan', 'Gouda', 'A', '2023'),
       ('****', 'S', 'C', 'Elders', NULL, 'B', '2023'), ('R9', 'S', 'C', 'Relatie', NULL, 'A', '2023'))");
  struct Case {
    std::string stored, line;
  };
  // Two characters are written as stored, also in lower case. An empty country or one of three
  // letters becomes NL, since the address that is written names no country either. BEL is last, so
  // the file and the report examined after the loop are those of that case.
  for (const auto& c : std::vector<Case>{{"BE", "<taxRegistrationCountry>BE</taxRegistrationCountry>"},
                                        {"be", "<taxRegistrationCountry>be</taxRegistrationCountry>"},
                                        {"", "<taxRegistrationCountry>NL</taxRegistrationCountry>"},
                                        {"BEL", "<taxRegistrationCountry>NL</taxRegistrationCountry>"}}) {
    conn_.execute("UPDATE Algemeen SET taxRegistrationCountry = ?", c.stored);
    // Without this the rows of the earlier cases would stay in the report, and the row numbers
    // checked after the loop would not be those of the last write.
    ErrorModule::ResetERROR();
    ASSERT_TRUE(write());
    EXPECT_TRUE(hasLine("\t\t" + c.line)) << c.stored;
  }
  // No Commercenr line when it is empty; the postal address is left out
  // (XAF 4.0 has none) and said so; other administrations' addresses stay out.
  EXPECT_EQ(between("\t\t<companyName>Test</companyName>", "\t\t<customersSuppliers>"),
            (std::vector<std::string>{"\t\t<taxRegistrationCountry>NL</taxRegistrationCountry>",
                                      "\t\t<taxRegIdent></taxRegIdent>", "\t\t<streetAddress>",
                                      "\t\t\t<streetname>Laan</streetname>", "\t\t\t<city>Gouda</city>",
                                      "\t\t</streetAddress>"}));
  const auto rows = otherReportRows();
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], "WRITE, ADFTYPE : 40");
  EXPECT_NE(rows[3].find("1 postadres(sen) niet geschreven"), std::string::npos) << rows[3];
  // The write itself returned true; leaving out the postal address is enough to set the error
  // flag.
  EXPECT_TRUE(ErrorModule::bIsError.load());
}

// Lines of journals without a journal row are written under their own
// journal id; a journal of several administrations writes each one's lines
// once, in its own journal.
TEST_F(Xaf4Writer, EveryLineIsWrittenOnceInTheJournalOfItsAdministration) {
  fillHeader();
  // Three situations in one database: journal M with a row for each of two administrations,
  // journal N with two identical rows that have no administration, and a line of journal Z, which
  // has no journal row. Joining lines to journals on the id alone would write the lines of M and N
  // twice.
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc, companyIdent, fiscalYear) VALUES
      ('M', 'Memoriaal A', 'A', '2023'), ('M', 'Memoriaal B', 'B', '2023'), ('N', 'Dubbel', NULL, NULL),
      ('N', 'Dubbel', NULL, NULL);
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, accID, amnt, amntTp, companyIdent, fiscalYear) VALUES
      ('M', 'T1', '1', '2023-01-01', 'a1', 1, 'D', 'A', '2023'),
      ('M', 'T1', '1', '2023-01-01', 'b1', 2, 'D', 'B', '2023'),
      ('N', 'T1', '1', '2023-01-01', 'n1', 3, 'C', NULL, NULL),
      ('Z', 'T9', '1', '2023-01-01', 'z1', 3, 'C', 'A', '2023');)");
  ASSERT_TRUE(write());
  const auto all = lines();
  std::vector<std::string> accounts, journals;
  for (const auto& l : all) {
    // The number of tabs tells the elements apart: an `accID` at six tabs belongs to an entry
    // line, while one of the general ledger stands at four. The tabs are cut off before comparing.
    if (l.rfind("\t\t\t\t\t\t<accID>", 0) == 0) accounts.push_back(l.substr(6));
    if (l.rfind("\t\t\t\t<jrnID>", 0) == 0) journals.push_back(l.substr(4));
  }
  EXPECT_EQ(accounts, (std::vector<std::string>{"<accID>a1</accID>", "<accID>b1</accID>", "<accID>n1</accID>",
                                               "<accID>z1</accID>"}));
  // M appears once for each administration, N once despite its two rows, and Z with the id taken
  // from its line.
  EXPECT_EQ(journals, (std::vector<std::string>{"<jrnID>M</jrnID>", "<jrnID>M</jrnID>", "<jrnID>N</jrnID>",
                                                "<jrnID>Z</jrnID>"}));
  // The announced number of lines equals the four stored, so no line was counted for two journals.
  EXPECT_TRUE(hasLine("\t\t\t<linesCount>4</linesCount>"));
  EXPECT_EQ(ADF::iADFcurrent.load(), 4);
}

TEST_F(Xaf4Writer, TransactionHeadsAndGeneratedNumbers) {
  fillHeader();
  // The first line has no `trDt` and is dated by its `effDate`. The second has neither, as
  // 0000-00-00 is no date. The third and fourth differ only in the case of their number, T and t,
  // and form one transaction, dated by `trDt` even where `effDate` is later. The fifth has month
  // 13 and no `effDate`, so it is left out and journal B has no transaction.
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc) VALUES ('A', 'Een'), ('B', 'Twee');
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, effDate, periodNumber, accID, amnt, amntTp) VALUES
      ('A', NULL, NULL, NULL, '2023-04-01', NULL, '1', 1, 'D'),
      ('A', '', NULL, '0000-00-00', NULL, '3', '2', 1, 'D'),
      ('A', 'T', NULL, '2023-03-31', '2023-04-01', '3', '3', 1, 'D'),
      ('A', 't', '7', '2023-03-31', NULL, '3', '4', 1, 'C'),
      ('B', NULL, NULL, '2023-13-45', NULL, '3', '5', 1, 'C');)");
  ASSERT_TRUE(write());
  std::vector<std::string> heads;
  // Keeps the elements directly inside a transaction, at exactly five tabs, and drops the opening
  // and closing tags of the lines, which stand at the same depth.
  for (const auto& l : lines())
    if (l.rfind("\t\t\t\t\t<", 0) == 0 && l.rfind("\t\t\t\t\t<trLine>", 0) != 0 && l[5] != '\t' &&
        l.rfind("\t\t\t\t\t</", 0) != 0)
      heads.push_back(l.substr(5));
  // Lines without a usable trDt or effDate are left out (named), never dated
  // 1900-01-01.
  EXPECT_EQ(heads, (std::vector<std::string>{
                       // Without a period number: the month of the transaction date.
                       "<nr>*000001*</nr>", "<desc></desc>", "<periodNumber>4</periodNumber>", "<trDt>2023-04-01</trDt>",
                       "<nr>T</nr>", "<desc></desc>", "<periodNumber>3</periodNumber>", "<trDt>2023-03-31</trDt>"}));
  std::vector<std::string> numbers;
  for (const auto& l : lines())
    if (l.rfind("\t\t\t\t\t\t<nr>", 0) == 0) numbers.push_back(l.substr(6));
  // A missing line number is filled in per transaction: the line of *000001* gets 1, and the first
  // of T gets 1 again. The stored 7 is kept as it is.
  EXPECT_EQ(numbers, (std::vector<std::string>{"<nr>1</nr>", "<nr>1</nr>", "<nr>7</nr>"}));
  EXPECT_TRUE(otherReportRows().empty()) << ErrorModule::ReportText();
  const auto rows = reportRows();
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      "Foutcode / naam        : 5  --->  geen geldige trDt en geen geldige effDate: regel niet "
                      "geschreven: 2 regels"),
            rows.end())
      << ErrorModule::ReportText();
  // Transaction and line number are both missing, so nothing stands between and after the slashes.
  // No number is generated for a line that is left out.
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Eerste                        : A// (1 D), B// (1 C)"), rows.end())
      << ErrorModule::ReportText();
}

TEST_F(Xaf4Writer, StoredTextThatIsNoAmountLeavesTheLineOutAndIsNamed) {
  fillHeader();
  // SQLite keeps a text that does not look like a number as text, even in a numeric column, so
  // "twaalf" reaches the writer unchanged. Turned into a number it would become 0 and be written
  // as an amount nobody entered.
  exec(R"(INSERT INTO Dagboek (jrnID, desc) VALUES ('M', 'Memoriaal');
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, accID, amnt, amntTp, vatID, vatPerc, vatAmnt, vatAmntTp)
      VALUES ('M', 'T1', '1', '2023-01-01', '1000', 'twaalf', 'D', 'H', NULL, 0, NULL);)");
  ASSERT_TRUE(write());
  EXPECT_EQ(text().find("<trLine>"), std::string::npos);
  // The count is of the lines that are written, so the left-out line is not in it.
  EXPECT_TRUE(hasLine("\t\t\t<linesCount>0</linesCount>"));
  EXPECT_TRUE(otherReportRows().empty()) << ErrorModule::ReportText();
  const auto rows = reportRows();
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      "Foutcode / naam        : 5  --->  amnt is geen getal: regel niet geschreven: 1 regels"),
            rows.end())
      << ErrorModule::ReportText();
  // The stored text itself is quoted, which lets the user find the line and see what is wrong with
  // it.
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Eerste                        : M/T1/1 (twaalf D)"), rows.end());
  EXPECT_TRUE(ErrorModule::bIsError.load());
}

TEST_F(Xaf4Writer, FailedWriteLeavesNoFileAndReportsTheLine) {
  fillComplete();
  {
    // Room for the head only, as on a full disk.
    test::FileSizeLimit limit(600);
    // The limit holds only inside this block; the checks after it and the second write are not
    // bound by it.
    EXPECT_FALSE(write());
  }
  // The part that did fit on the disk is removed again, leaving only the database of the test.
  EXPECT_EQ(files(), std::vector<std::string>{"data.sqlite"});
  const auto rows = otherReportRows();
  // The rows are read by index below, so their number has to be right before going on.
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0], "WRITE, ADFTYPE : 40");
  EXPECT_EQ(rows[1], "Software pakket. : Boekhoudpakket");
  // `rfind` with position 0 tests how a row begins; the rest of these rows depends on where and
  // why the write stopped.
  EXPECT_EQ(rows[3].rfind("Foutcode / naam        : ", 0), 0u);
  EXPECT_EQ(rows[4].rfind("Regel                             : ", 0), 0u);
  EXPECT_EQ(rows[6].rfind("Er is een fout ontstaan bij het schrijven naar het outputbestand.", 0), 0u);
  EXPECT_EQ(rows[8], std::string(78, '-'));
  EXPECT_TRUE(ErrorModule::bIsError.load());

  // A folder that does not exist: no file either.
  ErrorModule::ResetERROR();
  // The writer does not create the folder. `out_` is set here and the writer is called directly,
  // with the report cleared first, so the nine rows below are those of this failure alone.
  out_ = dir_ / "missing" / "out.xaf";
  EXPECT_FALSE(xaf4::WriteXAF4(db_, out_, "40"));
  EXPECT_FALSE(fs::exists(out_));
  EXPECT_EQ(otherReportRows().size(), 9u);
}

TEST_F(Xaf4Writer, VatCodesFromTheLinesWhenNoTableAndNoEmptySections) {
  fillHeader();
  ASSERT_TRUE(write());
  // With only a header there are no VAT codes, periods or opening balance, and nothing may stand
  // between the general ledger and the transactions. The transactions section itself stays, with
  // its counts and totals at zero.
  EXPECT_EQ(between("\t\t</generalLedger>", "\t\t</transactions>"),
            (std::vector<std::string>{"\t\t<transactions>", "\t\t\t<linesCount>0</linesCount>",
                                      "\t\t\t<totalDebit>0.00</totalDebit>", "\t\t\t<totalCredit>0.00</totalCredit>"}));
  // There is no row in `BTWcodes`, so the codes are collected from the lines. V21 gets its rate as
  // description, 21 becoming "21.0". The second line has a rate but an empty code, and gives no
  // entry.
  exec(R"(INSERT INTO Dagboek (jrnID, desc) VALUES ('M', 'Memoriaal');
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, accID, amnt, amntTp, vatID, vatPerc) VALUES
      ('M', 'T1', '1', '2023-01-01', '1', 1, 'D', 'V21', 21), ('M', 'T1', '2', '2023-01-01', '2', 1, 'C', '', 6);)");
  ASSERT_TRUE(write());
  EXPECT_EQ(between("\t\t<vatCodes>", "\t\t</vatCodes>"),
            (std::vector<std::string>{"\t\t\t<vatCode>", "\t\t\t\t<vatID>V21</vatID>", "\t\t\t\t<vatDesc>21.0</vatDesc>",
                                      "\t\t\t</vatCode>"}));
}

TEST_F(Xaf4Writer, LedgerAccountsInTextOrderWithTheirRequiredElements) {
  fillHeader();
  // The numbers are chosen so that text order differs from numeric order: 10, 1000, 200, 9. The
  // row with only NULLs sorts first and is still written, with its three required elements empty.
  // An empty or NULL `leadReference` gives no `RGScode`, but a single space counts as a value and
  // is written.
  exec(R"(INSERT INTO Grootboek (accID, accDesc, accTp, leadReference) VALUES
    ('9', 'Negen', 'B', ''), ('200', 'Tweehonderd', 'P', 'WBedOvpUit'), ('1000', NULL, 'B', NULL),
    ('10', 'Tien', 'B', ' '), (NULL, NULL, NULL, NULL);)");
  ASSERT_TRUE(write());
  EXPECT_EQ(between("\t\t<generalLedger>", "\t\t</generalLedger>"),
            (std::vector<std::string>{
                "\t\t\t<ledgerAccount>", "\t\t\t\t<accID></accID>", "\t\t\t\t<accDesc></accDesc>",
                "\t\t\t\t<accTp></accTp>",
                "\t\t\t</ledgerAccount>", "\t\t\t<ledgerAccount>", "\t\t\t\t<accID>10</accID>",
                "\t\t\t\t<accDesc>Tien</accDesc>", "\t\t\t\t<accTp>B</accTp>", "\t\t\t\t<RGScode> </RGScode>",
                "\t\t\t</ledgerAccount>", "\t\t\t<ledgerAccount>", "\t\t\t\t<accID>1000</accID>",
                "\t\t\t\t<accDesc></accDesc>", "\t\t\t\t<accTp>B</accTp>", "\t\t\t</ledgerAccount>",
                "\t\t\t<ledgerAccount>", "\t\t\t\t<accID>200</accID>", "\t\t\t\t<accDesc>Tweehonderd</accDesc>",
                "\t\t\t\t<accTp>P</accTp>", "\t\t\t\t<RGScode>WBedOvpUit</RGScode>", "\t\t\t</ledgerAccount>",
                "\t\t\t<ledgerAccount>", "\t\t\t\t<accID>9</accID>", "\t\t\t\t<accDesc>Negen</accDesc>",
                "\t\t\t\t<accTp>B</accTp>", "\t\t\t</ledgerAccount>"}));
}

// A relation number of two administrations: each relation gets the
// addresses of its own administration, found by a bound value.
TEST_F(Xaf4Writer, RelationsWithTheAddressesOfTheirOwnAdministration) {
  fillHeader();
  // First without relations: nothing may stand between the tags of the section.
  ASSERT_TRUE(write());
  EXPECT_EQ(between("\t\t<customersSuppliers>", "\t\t</customersSuppliers>"), std::vector<std::string>{});
  // The apostrophe in R'1 would end a string literal if the number were pasted into the query for
  // the addresses. Both administrations use that number, and B also has an address of 2024, so the
  // company and the year have to match as well. R3 is not written because of its status "c" in
  // lower case, and the postal address is no street address.
  exec(R"(
    INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, taxRegistrationCountry, custSupTp, opBalDesc,
      clBalDesc, companyIdent, fiscalYear) VALUES
      ('R''1', 'C', 'Een', 'BEL', 'X', 12.5, NULL, 'A', '2023'), ('R''1', 'C', 'Twee', 'de', NULL, NULL, 0, 'B', '2023'),
      ('R3', 'c', 'Niet', NULL, NULL, NULL, NULL, NULL, NULL);
    INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, city, companyIdent, fiscalYear) VALUES
      ('R''1', 'S', 'C', 'Plaats A', 'A', '2023'), ('R''1', 'S', 'C', 'Plaats B', 'B', '2023'),
      ('R''1', 'S', 'C', 'Ander jaar', 'B', '2024'), ('R''1', 'P', 'X', 'Niet', 'A', '2023');)");
  // The first write left its own notes; clearing them makes the searches and the row count below
  // apply to the second write only.
  ErrorModule::ResetERROR();
  ASSERT_TRUE(write());
  EXPECT_EQ(between("\t\t<customersSuppliers>", "\t\t</customersSuppliers>"),
            (std::vector<std::string>{
                "\t\t\t<customerSupplier>", "\t\t\t\t<custSupID>R&apos;1</custSupID>",
                "\t\t\t\t<custSupName>Een</custSupName>", "\t\t\t\t<opBalDesc>12.50</opBalDesc>",
                "\t\t\t\t<streetAddress>", "\t\t\t\t\t<city>Plaats A</city>", "\t\t\t\t</streetAddress>",
                "\t\t\t</customerSupplier>", "\t\t\t<customerSupplier>", "\t\t\t\t<custSupID>R&apos;1</custSupID>",
                "\t\t\t\t<custSupName>Twee</custSupName>", "\t\t\t\t<taxRegistrationCountry>de</taxRegistrationCountry>",
                "\t\t\t\t<clBalDesc>0.00</clBalDesc>", "\t\t\t\t<streetAddress>", "\t\t\t\t\t<city>Plaats B</city>",
                "\t\t\t\t</streetAddress>", "\t\t\t</customerSupplier>"}));
  // The relation type outside the list, beside the note that the ledger is
  // empty (its own tests check that one).
  const auto rows = reportRows();
  const auto type = std::find(rows.begin(), rows.end(),
                              "Foutcode / naam        : 5  --->  custSupTp staat niet in de lijst van het schema: "
                              "niet geschreven: 1 waarden");
  // The iterator is dereferenced on the next line, so the test has to stop when the note was not
  // found. The row after a note names the first values it is about.
  ASSERT_NE(type, rows.end());
  EXPECT_EQ(*(type + 1), "Eerste                        : X");
  // The three-letter country is left out, and named too.
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      "Foutcode / naam        : 5  --->  taxRegistrationCountry is niet 2 tekens lang: niet "
                      "geschreven: 1 waarden"),
            rows.end());
  // The header has no country and the company no address with one: NL is
  // written, and said to be filled in.
  EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                         [](const std::string& r) {
                           return r.find("taxRegistrationCountry van het bedrijf ontbreekt en het adres noemt geen "
                                         "land: NL ingevuld") != std::string::npos;
                         }),
            rows.end());
  // Fixes the size of the whole report: an extra or a missing note changes it, even when all the
  // searches above succeed.
  EXPECT_EQ(rows.size(), 28u);
}

TEST_F(Xaf4Writer, TheEngineReachesTheWriterByItsCode) {
  // The administration is complete, so going through the engine must give no report rows either.
  fillComplete();
  RAVavide engine;
  // The engine takes its database and output path from its fields, and the format type from the
  // global state, which is set here because `write()` is not used. The code "40" passed to
  // `WriteFormat` then selects the writer.
  engine.fDatabase = db_;
  engine.fAuditfileOUT = dir_ / "engine.xaf";
  ADF::sADFtype = std::string("40");
  EXPECT_TRUE(engine.WriteFormat("40"));
  EXPECT_EQ(test::XmlWellFormedErrors(engine.fAuditfileOUT), "");
  EXPECT_TRUE(otherReportRows().empty());
}
