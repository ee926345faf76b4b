// XAF 2.0 files read into the financial tables: amounts and their sides, the
// VAT of a line, journals, relations, the header and split sets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/xml/import_fixture.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;

std::string Xaf20(const std::string& body, const std::string& companyID = "C1",
                  const std::string& extraHeader = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile>\n<header>"
         "<auditfileVersion>CLAIR2.00.00</auditfileVersion><companyID>" + companyID +
         "</companyID><companyName>Test BV</companyName><companyAddress>Kerkstraat 1</companyAddress>"
         "<companyCity>Delft</companyCity><fiscalYear>2023</fiscalYear><startDate>2023-01-01</startDate>"
         "<endDate>2023-12-31</endDate><currencyCode>EUR</currencyCode><dateCreated>2024-01-02</dateCreated>"
         "<productID>Boekhouder</productID><productVersion>2.1</productVersion>" + extraHeader +
         "</header>\n" + body + "\n</auditfile>\n";
}

// One journal "M1" with the transactions given.
std::string Transactions(const std::string& inner, const std::string& journalHead =
                                                        "<journalID>M1</journalID><description>Memoriaal</description>") {
  // The entry count is always written as 1, however many transactions are passed in.
  return "<transactions><numberEntries>1</numberEntries><journal>" + journalHead + inner + "</journal></transactions>";
}

// Each line gets recordID 1 and account 1000, so lines in one file cannot be told apart by number;
// tests with several of them order by rowid instead.
std::string Line(const std::string& inner) {
  return "<line><recordID>1</recordID><accountID>1000</accountID>" + inner + "</line>";
}

// The tests go through one call that takes a list of files, because a split set is read as a
// single job; the form for one XML text writes it to audit.xml first.
class Xaf2ReaderTest : public XmlImportTest {
 protected:
  xmlimport::XmlImportResult readFiles(const std::vector<std::filesystem::path>& files) {
    return importAs("20", files);
  }
  xmlimport::XmlImportResult read(const std::string& xml) { return readFiles({write("audit.xml", xml)}); }
};

struct LineCase {
  const char* inner;     // the line's amount and VAT elements
  // NULL shows as "~" and empty text as nothing between the bars. The amount is stored without its
  // sign, and amntOriginalSign is expected to be P in all cases, also where a minus was written.
  const char* line;      // amnt|amntTp|amntOriginalSign|vatAmnt|vatAmntTp
  const char* vatRows;   // vatAmnt|vatAmntTp of the BTWdetails rows, ";"-joined
};

// Reads each line as a file of its own, so the sign rule for the whole file is decided by that one
// line. This is why -551.82 beside a debit column stays a credit, while -5 in a line without a
// debit column becomes a debit.
TEST_F(Xaf2ReaderTest, AmountsAndTheirVatGetTheirSides) {
  // The side of the VAT follows from comparing its written sign with that of the line's amount,
  // not from the stored side alone. Credit -30.00 with VAT 2.73 has different signs, so the line
  // is C and its VAT D; credit -2727.27 with VAT -272.73 has equal signs, so both are C. Zero has
  // no sign to compare and takes the line's side, also when written as -0.00.
  const LineCase cases[] = {
      {"<debitAmount>0.00</debitAmount><creditAmount>12.50</creditAmount>", "12.5|C|P|~|~", ""},
      {"<debitAmount>12.50</debitAmount><creditAmount>0.00</creditAmount>", "12.5|D|P|~|~", ""},
      {"<debitAmount>-12.50</debitAmount>", "12.5|C|P|~|~", ""},
      {"<creditAmount>-5</creditAmount>", "5.0|D|P|~|~", ""},
      // Both columns written, the credit with a minus: a credit.
      {"<debitAmount>0.00</debitAmount><creditAmount>-551.82</creditAmount>", "551.82|C|P|~|~", ""},
      // A negative line with VAT: the VAT stands on the line's corrected side.
      {"<debitAmount>-12.50</debitAmount><vat><vatAmount>-2.10</vatAmount></vat>", "12.5|C|P|2.1|C", "2.1|C"},
      {"<debitAmount>12.50</debitAmount><vat><vatAmount>2.10</vatAmount></vat>", "12.5|D|P|2.1|D", "2.1|D"},
      // VAT before the amount still gets the line's side.
      {"<vat><vatAmount>2.10</vatAmount></vat><creditAmount>12.50</creditAmount>", "12.5|C|P|2.1|C", "2.1|C"},
      // A VAT amount of the other sign than its line stands on the other side.
      {"<debitAmount>12.50</debitAmount><vat><vatAmount>-2.10</vatAmount></vat>", "12.5|D|P|2.1|C", "2.1|C"},
      {"<debitAmount>0.00</debitAmount><creditAmount>-30.00</creditAmount><vat><vatAmount>2.73</vatAmount></vat>",
       "30.0|C|P|2.73|D", "2.73|D"},
      // A zero VAT amount stands on its line's side.
      {"<debitAmount>0.00</debitAmount><creditAmount>-551.82</creditAmount><vat><vatAmount>0.00</vatAmount></vat>",
       "551.82|C|P|0.0|C", "0.0|C"},
      {"<debitAmount>-1.00</debitAmount><vat><vatAmount>-0.00</vatAmount></vat>", "1.0|C|P|0.0|C", "0.0|C"},
      {"<debitAmount>0.00</debitAmount><creditAmount>-2727.27</creditAmount><vat><vatAmount>-272.73</vatAmount>"
       "</vat>",
       "2727.27|C|P|272.73|C", "272.73|C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inner);
    newDatabase();
    ASSERT_EQ(read(Xaf20(Transactions("<transaction><transactionID>1</transactionID>" + Line(c.inner) +
                                      "</transaction>"))).outcome,
              xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    EXPECT_EQ(one("SELECT amnt, amntTp, amntOriginalSign, vatAmnt, vatAmntTp FROM Transactieregels"), c.line);
    std::string vat;
    // The rows are joined into one text so that it also shows how many there are: an empty result
    // means a line without VAT made no BTWdetails row, and a second row would show up after a ";".
    for (const auto& r : rows("SELECT vatAmnt, vatAmntTp FROM BTWdetails ORDER BY rowid")) vat += (vat.empty() ? "" : ";") + r;
    EXPECT_EQ(vat, c.vatRows);
  }
}

// One sign rule for the whole file. A file that writes every credit with a
// minus in the credit column, beside a debit column (as Banana does), means
// the column as the side in both columns; any other file turns the side of a
// minus in both. A storno of a negative debit and a negative credit thus
// stays one balanced transaction either way; a transaction that does not
// balance as read is named with its lines.
TEST_F(Xaf2ReaderTest, OneSignRuleForTheWholeFileKeepsEachTransactionBalanced) {
  // A nullptr leaves the element out, which is not the same as passing "0.00": whether a debit
  // column stands beside a negative credit helps decide how its minus is read.
  const auto line = [](const char* nr, const char* account, const char* debit, const char* credit) {
    std::string l = "<line><recordID>" + std::string(nr) + "</recordID><accountID>" + account + "</accountID>";
    if (debit) l += "<debitAmount>" + std::string(debit) + "</debitAmount>";
    if (credit) l += "<creditAmount>" + std::string(credit) + "</creditAmount>";
    return l + "</line>";
  };
  const auto transaction = [](const char* id, const std::string& lines) {
    return "<transaction><transactionID>" + std::string(id) + "</transactionID>" + lines + "</transaction>";
  };
  // The storno of the issue: a minus in each column.
  const std::string storno = transaction("S", line("1", "1000", "-2.345", "0.00") + line("2", "4000", "0.00", "-2.345"));
  // The credit of 10.00 without a minus is enough to make a minus turn the side throughout the
  // file.
  const std::string ordinary = transaction("O", line("3", "1000", "10.00", "0.00") + line("4", "8000", "0.00", "10.00"));
  // Here the credit carries a minus beside a debit column. Joined to the storno, it leaves no
  // credit amount in the file that is positive.
  const std::string banana =
      transaction("B", line("5", "1000", "10.00", "0.00") + line("6", "8000", "0.00", "-10.00"));
  // Each case is checked from several sides: the stored lines, the totals per account, whether the
  // sign rule is named, and the rows the report must hold or must not hold.
  struct Case {
    const char* what;
    std::string transactions;
    std::vector<std::string> lines;     // nr|accID|amnt|amntTp
    std::vector<std::string> accounts;  // accID|debit|credit
    bool ruleNamed;                     // the credit column's sign named once
    const char* unbalanced;             // the report's entry, or nullptr
    const char* named = nullptr;        // another row the report holds
  };
  // The storno shows the rule's effect. With an ordinary credit in the file, debit -2.345 becomes
  // C and credit -2.345 becomes D; with only negative credits they stay D and C. With two amounts
  // in a line, credit is taken from debit after the rule is applied: -5.00 and -3.00 turn into
  // credit 5 and debit 3, leaving credit 2.00, while 5.00 and -3.00 in a file of negative credits
  // leave debit 2.00. With three decimals, 1.005 less 0.335 is reported as 0.670.
  const Case cases[] = {
      {"ordinary credits: a minus turns the side in both columns",
       storno + ordinary,
       {"1|1000|2.345|C", "2|4000|2.345|D", "3|1000|10.0|D", "4|8000|10.0|C"},
       {"1000|10.00|2.35", "4000|2.35|0.00", "8000|0.00|10.00"},
       false,
       nullptr},
      {"every credit with a minus beside a debit column: the column is the side in both",
       storno + banana,
       {"1|1000|2.345|D", "2|4000|2.345|C", "5|1000|10.0|D", "6|8000|10.0|C"},
       {"1000|12.35|0.00", "4000|0.00|2.35", "8000|0.00|10.00"},
       true,
       nullptr},
      {"a credit with a minus in a line of one column: a debit",
       transaction("C", line("1", "1000", nullptr, "-5.00") + line("2", "8000", nullptr, "-5.00") +
                            line("3", "8000", "0.00", "10.00")),
       {"1|1000|5.0|D", "2|8000|5.0|D", "3|8000|10.0|C"},
       {"1000|5.00|0.00", "8000|5.00|10.00"},
       false,
       nullptr},
      {"a transaction that does not balance as read: named with its lines",
       transaction("U", line("1", "1000", "4.69", "0.00") + line("2", "8000", "0.00", "2.345")) + ordinary,
       {"1|1000|4.69|D", "2|8000|2.345|C", "3|1000|10.0|D", "4|8000|10.0|C"},
       {"1000|14.69|0.00", "8000|0.00|12.35"},
       false,
       "  Bestand audit.xml, regel 4: dagboek M1, boeking U: 2.345; regels: 1 1000 D 4.69; 2 8000 C 2.345"},
      // An amount in both columns of a line: the line books their difference,
      // under the file's one sign rule, and says so.
      {"both columns of a line hold an amount",
       transaction("T", line("1", "1000", "5.00", "3.00") + line("2", "8000", "0.00", "2.00")) + ordinary,
       {"1|1000|2.0|D", "2|8000|2.0|C", "3|1000|10.0|D", "4|8000|10.0|C"},
       {"1000|12.00|0.00", "8000|0.00|12.00"},
       false,
       nullptr,
       "  Bestand audit.xml, regel 4, debitAmount en creditAmount: \"debet 5.00, credit 3.00\" (beide kolommen met "
       "een bedrag): het verschil opgeslagen, debet 2.00"},
      {"both columns with a minus, ordinary credits",
       transaction("T", line("1", "1000", "-5.00", "-3.00") + line("2", "8000", "2.00", "0.00")) + ordinary,
       {"1|1000|2.0|C", "2|8000|2.0|D", "3|1000|10.0|D", "4|8000|10.0|C"},
       {"1000|10.00|2.00", "8000|2.00|10.00"},
       false,
       nullptr,
       "  Bestand audit.xml, regel 4, debitAmount en creditAmount: \"debet -5.00, credit -3.00\" (beide kolommen "
       "met een bedrag): het verschil opgeslagen, credit 2.00"},
      {"both columns in a file that writes every credit with a minus",
       transaction("T", line("1", "1000", "5.00", "-3.00") + line("2", "8000", "0.00", "-2.00")) + banana,
       {"1|1000|2.0|D", "2|8000|2.0|C", "5|1000|10.0|D", "6|8000|10.0|C"},
       {"1000|12.00|0.00", "8000|0.00|12.00"},
       true,
       nullptr,
       "  Bestand audit.xml, regel 4, debitAmount en creditAmount: \"debet 5.00, credit -3.00\" (beide kolommen met "
       "een bedrag): het verschil opgeslagen, debet 2.00"},
      {"both columns with three decimals",
       transaction("T", line("1", "1000", "1.005", "0.335") + line("2", "8000", "0.00", "0.67")) + ordinary,
       {"1|1000|0.67|D", "2|8000|0.67|C", "3|1000|10.0|D", "4|8000|10.0|C"},
       {"1000|10.67|0.00", "8000|0.00|10.67"},
       false,
       nullptr,
       "  Bestand audit.xml, regel 4, debitAmount en creditAmount: \"debet 1.005, credit 0.335\" (beide kolommen met "
       "een bedrag): het verschil opgeslagen, debet 0.670"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    newDatabase();
    ErrorModule::ResetERROR();
    // One transaction per line of the file, so the report's line is the transaction's.
    std::string body = Transactions(c.transactions);
    for (std::size_t at = 0; (at = body.find("</transaction>", at)) != std::string::npos; at += 15)
      body.insert(at + 14, "\n");
    ASSERT_EQ(read(Xaf20(body)).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    EXPECT_EQ(rows("SELECT nr, accID, amnt, amntTp FROM Transactieregels ORDER BY rowid"), c.lines);
    // SQLite's total() gives 0.0 when no row passes the filter, where sum() would give NULL, so an
    // account without credits reads "0.00". The totals are rounded to two decimals: 2.345 plus 10
    // is 12.345 and is expected as 12.35.
    EXPECT_EQ(rows("SELECT accID, printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'D')), "
                   "printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'C')) FROM Transactieregels GROUP BY accID "
                   "ORDER BY accID"),
              c.accounts);
    const auto report = reportRows();
    const std::string text = ErrorModule::ReportText();
    // Comparing with the flag checks both directions: the sentence must be there for a file with
    // only negative credits, and must be absent for the others.
    EXPECT_EQ(text.find("het bestand schrijft zijn creditbedragen met een minteken") != std::string::npos, c.ruleNamed)
        << text;
    if (c.unbalanced) {
      // The whole row has to match, including the difference and each line's side: 4.69 debit
      // against 2.345 credit leaves 2.345.
      EXPECT_NE(std::find(report.begin(), report.end(), c.unbalanced), report.end()) << text;
    } else {
      // A case without an expected entry must balance after the sign rule, so even the heading may
      // not appear.
      EXPECT_EQ(text.find("niet in evenwicht"), std::string::npos) << text;
    }
    if (c.named) EXPECT_NE(std::find(report.begin(), report.end(), c.named), report.end()) << text;
  }
}

// The second transaction leaves out nearly everything the first one has, so a value that the
// reader carries over from one transaction to the next would show in its row.
TEST_F(Xaf2ReaderTest, LineFieldsAndTransactionValuesGoToEveryLineOfTheirOwnTransaction) {
  read(Xaf20(Transactions(
      "<transaction><transactionID> T1 </transactionID><description>Eerste</description><period>3</period>"
      "<transactionDate>2023-03-01</transactionDate><sourceID>u1</sourceID>" +
      Line("<custSupID> 100 </custSupID><documentID>F1</documentID><effectiveDate>2023-03-02</effectiveDate>"
           "<description>Regel</description><debitAmount>10.00</debitAmount><costDesc>K</costDesc>"
           "<productDesc>P</productDesc><projectDesc>J</projectDesc><vat><vatCode>H</vatCode>"
           "<vatPercentage>21</vatPercentage></vat><currency><currencyCode>USD</currencyCode>"
           "<currencyDebitAmount>11.00</currencyDebitAmount><currencyCreditAmount>0.00</currencyCreditAmount>"
           "</currency>") +
      "</transaction><transaction><transactionID>T2</transactionID>" +
      Line("<custSupID>  </custSupID><effectiveDate>2023-3-2</effectiveDate><creditAmount>10.00</creditAmount>") +
      "</transaction>")));
  // Ids lose the blanks around them and period 3 becomes 03. The sourceID fills both sourceID and
  // userID, and the descriptions of cost, product and project serve as their ids. The zero
  // currency credit leaves the 11.00 of the debit in place. In the second row the transaction's
  // own missing values are empty text, while the line's are NULL, as is a custSupID of blanks
  // alone.
  EXPECT_THAT(rows("SELECT Trnr, jrnID, periodNumber, trDt, Trdesc, sourceID, userID, custSupID, docRef, effDate, "
                   "costID, prodID, projID, curCode, curAmnt, vatID, vatPerc FROM Transactieregels ORDER BY rowid"),
              ElementsAre("T1|M1|03|2023-03-01|Eerste|u1|u1|100|F1|2023-03-02|K|P|J|USD|11.0|H|21.0",
                          // Nothing of the transaction before it; "2023-3-2" is no
                          // date and is left empty.
                          "T2|M1||||||~|~|~|~|~|~|~|~|~|~"));
  EXPECT_NE(ErrorModule::ReportText().find("effectiveDate: \"2023-3-2\""), std::string::npos);
  // The transaction's own table does hold NULL for values that were not in the file, unlike the
  // copies on its lines.
  EXPECT_THAT(rows("SELECT nr, jrnID, desc, periodNumber, trDt, sourceID FROM Transacties ORDER BY rowid"),
              ElementsAre("T1|M1|Eerste|03|2023-03-01|u1", "T2|M1|~|~|~|~"));
}

// effectiveDate follows the one date rule of every reader: a date or a date
// and time as the schema types write them is stored as read, blanks around
// it dropped; anything else is stored empty and named.
TEST_F(Xaf2ReaderTest, EffectiveDateFollowsTheOneDateRule) {
  struct Case {
    const char* text;
    // quote() writes NULL as the word and text within quotes, so an empty date ('') and a refused
    // one (NULL) stay apart.
    const char* stored;  // quote(effDate)
    bool named;
  };
  // A time zone is dropped after a bare date but kept after a date and time. An empty element is
  // not an error and is stored as empty text without a report row. A blank instead of the T, an
  // hour of 25 and 30 February are all refused. The only slashed date in the file is the one being
  // tested, so nothing else can settle 02/03/2023.
  const Case cases[] = {
      {"2023-03-02", "'2023-03-02'", false},
      {"2023-03-02T10:30:00", "'2023-03-02T10:30:00'", false},
      {"2023-03-02T00:00:00Z", "'2023-03-02T00:00:00Z'", false},
      {" 2023-03-02\n", "'2023-03-02'", false},
      {"2023-03-02+01:00", "'2023-03-02'", false},
      {"", "''", false},
      {"2023-02-30", "NULL", true},
      {"2023-03-02 10:30", "NULL", true},
      {"2023-03-02T25:00:00", "NULL", true},
      // Day first: read, and named as read; where day and month could be
      // either, named and stored empty.
      {"02-03-2023", "'2023-03-02'", true},
      {"02/03/2023", "NULL", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    newDatabase();
    ErrorModule::ResetERROR();
    ASSERT_EQ(read(Xaf20(Transactions("<transaction><transactionID>1</transactionID><transactionDate>2023-03-01"
                                      "</transactionDate>" +
                                      Line(std::string("<effectiveDate>") + c.text +
                                           "</effectiveDate><debitAmount>1.00</debitAmount>") +
                                      "</transaction>")))
                  .outcome,
              xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    // The other columns are checked along with the date, because a refused date may cost the line
    // neither its amount nor its transaction's date.
    EXPECT_THAT(rows("SELECT Trnr, trDt, accID, quote(effDate), amnt, amntTp FROM Transactieregels"),
                ElementsAre(std::string("1|2023-03-01|1000|") + c.stored + "|1.0|D"));
    const std::string report = ErrorModule::ReportText();
    EXPECT_EQ(report.find("Bestand audit.xml, regel 4, effectiveDate: \"" + std::string(c.text) + "\"") !=
                  std::string::npos,
              c.named)
        << report;
  }
}

// Follows journals from their id to one row each in Dagboek, and checks that no line is lost when
// journals are merged.
TEST_F(Xaf2ReaderTest, JournalsGetTheirIdTypeAndOneRowPerId) {
  // The same transaction is used in all five journals, so the lines differ only in the journal
  // they belong to.
  const std::string tr = "<transaction><transactionID>1</transactionID>" + Line("") + "</transaction>";
  // The five journals cover an empty id, an id of two blanks, a journal described as an opening
  // balance, and one id that occurs twice. The journal typed Memoriaal but described as
  // "Beginbalans 2023" is expected with type O, and M1, which has no type, with Z.
  read(Xaf20("<transactions>"
             "<journal><journalID></journalID><description>Kas</description>" + tr + "</journal>"
             "<journal><journalID>  </journalID><description>Bank</description>" + tr + "</journal>"
             "<journal><journalID>BB</journalID><type>Memoriaal</type><description>Beginbalans 2023</description>" +
             tr + "</journal>"
             "<journal><journalID>M1</journalID><description>Eerste</description>" + tr + "</journal>"
             "<journal><journalID>M1</journalID><description>Eerste</description>" + tr + "</journal>"
             "</transactions>"));
  // An id of blanks alone is no id: it meets the empty one, and both are named.
  EXPECT_THAT(rows("SELECT jrnID, desc, jrnTp FROM Dagboek ORDER BY rowid"),
              ElementsAre("*EMPTY*|**** MISSING LEDGER NAME ****|B", "BB|Beginbalans 2023|O", "M1|Eerste|Z"));
  // Five lines under three ids: the lines of merged journals keep their place and point to the one
  // row that remains.
  EXPECT_THAT(rows("SELECT jrnID FROM Transactieregels ORDER BY rowid"),
              ElementsAre("*EMPTY*", "*EMPTY*", "BB", "M1", "M1"));
  // Both ids are quoted in the report as they were written, so the blanks remain visible although
  // they count as no id.
  EXPECT_NE(ErrorModule::ReportText().find("dagboek \"  \" en \"\""), std::string::npos) << ErrorModule::ReportText();
}

// Checks that the company id and fiscal year of the header reach the ledger, address and VAT code
// rows, and that written words are turned into the tables' short codes.
TEST_F(Xaf2ReaderTest, HeaderLedgerRelationsAndVatCodes) {
  // Starts from a value the file does not contain. Since numberEntries is "abc", the 0 expected at
  // the end shows that the reader replaced the 99 and did not merely leave the total alone.
  DeclaratiesADF::iADFtotal = 99;
  read(Xaf20("<generalLedger><ledgerAccount><accountID>1000</accountID><accountDesc>Kas</accountDesc>"
             "<accountType>Balans</accountType><leadCode>10</leadCode><leadDescription>Liquide</leadDescription>"
             "</ledgerAccount></generalLedger>"
             "<customerSuppliers><customerSupplier><custSupID> 100 </custSupID><companyName>Klant</companyName>"
             "<streetAddress><address>Laan 2</address><city>Gouda</city><country>Nederland</country>"
             "</streetAddress><postalAddress><city>Gouda</city></postalAddress></customerSupplier>"
             "<customerSupplier><custSupID>200</custSupID><type>crediteur</type></customerSupplier>"
             "</customerSuppliers>"
             "<transactions><numberEntries>abc</numberEntries><journal><journalID>M</journalID>"
             "<transaction><transactionID>1</transactionID>" +
             Line("<vat><vatCode>H</vatCode></vat>") + Line("<vat><vatCode>H</vatCode></vat>") +
             "</transaction></journal></transactions>"));
  EXPECT_EQ(one("SELECT ADFtype, companyIdent, companyName, fiscalYear, startDate, endDate, curCode, dateCreated, "
                "softwareDesc, softwareVersion FROM Algemeen"),
            "2.0|C1|Test BV|2023|2023-01-01|2023-12-31|EUR|2024-01-02|Boekhouder|2.1");
  // Product name and version from the header are joined with a space.
  EXPECT_EQ(DeclaratiesADF::sADFsoftware.get(), "Boekhouder 2.1");
  EXPECT_EQ(one("SELECT accID, accDesc, accTp, leadCode, leadDescription, companyIdent, fiscalYear FROM Grootboek"),
            "1000|Kas|B|10|Liquide|C1|2023");
  // A relation without a type is stored as B and "crediteur" as S. The missing name of 200 remains
  // NULL.
  EXPECT_THAT(rows("SELECT custSupID, custSupName, custSupTp FROM Relaties ORDER BY rowid"),
              ElementsAre("100|Klant|B", "200|~|S"));
  // The company's own address from the header is stored under the id "****". Street addresses get
  // S and postal ones P, and "Nederland" becomes NL. Relation 200 has no address element and so
  // gets no row.
  EXPECT_THAT(rows("SELECT custSupID, ADRESsoort, streetname, city, country, companyIdent, fiscalYear FROM Adressen "
                   "ORDER BY rowid"),
              ElementsAre("****|S|Kerkstraat 1|Delft|~|C1|2023", "100|S|Laan 2|Gouda|NL|C1|2023",
                          "100|P|~|Gouda|~|C1|2023"));
  // Both lines use code H, but the code is stored once.
  EXPECT_THAT(rows("SELECT vatID, companyIdent, fiscalYear FROM BTWcodes"), ElementsAre("H|C1|2023"));
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 0);
}

// Uses element names in mixed case and other spellings for the same things. No company name is
// given, so the name of the software's maker is expected in its place, and the file has no
// transactions at all.
TEST_F(Xaf2ReaderTest, ElementNamesInAnyCaseAndTheVariantSpellings) {
  read("<AUDITFILE><Header><CompanyID>X</CompanyID><FiscalYear>2022</FiscalYear>"
       "<SoftwareCompanyName>Maker</SoftwareCompanyName><AuditFileDateCreated>2023-01-01</AuditFileDateCreated>"
       "</Header><GeneralLedger><LedgerAccount><AccountID>1</AccountID></LedgerAccount></GeneralLedger>"
       "<CustomersSuppliers><CustomersSupplier><CustSupID>9</CustSupID></CustomersSupplier></CustomersSuppliers>"
       "</AUDITFILE>");
  EXPECT_EQ(one("SELECT companyIdent, fiscalYear, companyName, dateCreated FROM Algemeen"), "X|2022|Maker|2023-01-01");
  EXPECT_EQ(one("SELECT accID, companyIdent FROM Grootboek"), "1|X");
  EXPECT_EQ(one("SELECT custSupID, fiscalYear FROM Relaties"), "9|2022");
}

// The replacement works on the text of the whole file, before dates are read and entities
// resolved, which explains both expected values.
TEST_F(Xaf2ReaderTest, SpecialCharactersBecomeSpacesWhenAsked) {
  DeclaratiesADF::bDeleteSpecial = true;
  // The # and the & each become a space. With its ampersand gone, "&amp;" is no longer an entity,
  // so "amp;" stays behind as ordinary text: "A B amp;C".
  read(Xaf20("<customersSuppliers><customerSupplier><custSupID>1</custSupID><companyName>A#B&amp;C</companyName>"
             "</customerSupplier></customersSuppliers>" +
             Transactions("<transaction><transactionID>1</transactionID>" +
                          Line("<effectiveDate>2023/01/05</effectiveDate>") + "</transaction>")));
  // The option is static and would otherwise still be on for whatever is read next in this
  // process.
  DeclaratiesADF::bDeleteSpecial = false;
  EXPECT_EQ(one("SELECT custSupName FROM Relaties WHERE custSupID = '1'"), "A B amp;C");
  // "2023/01/05" became "2023 01 05", which is no date.
  EXPECT_EQ(one("SELECT effDate FROM Transactieregels"), "~");
}

TEST_F(Xaf2ReaderTest, AFileCutOffIsAFailedReadThatStoresNothing) {
  const std::string full =
      Xaf20(Transactions("<transaction><transactionID>1</transactionID>" + Line("") + Line("") + "</transaction>"));
  // Cuts just before the transaction's closing tag, so the header and two complete lines have been
  // read by the time the text ends.
  const auto r = read(full.substr(0, full.find("</transaction>")));
  EXPECT_EQ(r.outcome, xmlimport::XmlImportOutcome::Failed);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_NE(ErrorModule::ReportText().find("voordat het hoofdelement <auditfile> is afgesloten"), std::string::npos)
      << ErrorModule::ReportText();
  // Even the header, which was complete, may not be kept: a failed read leaves neither general
  // data nor lines behind.
  EXPECT_EQ(count("Algemeen"), 0);
  EXPECT_EQ(count("Transactieregels"), 0);
}

// The header inside is one the reader would know, so it is the root element alone that makes the
// file unacceptable. The report has to name the root that was found.
TEST_F(Xaf2ReaderTest, AFileWithoutAuditfileRootIsAFailedRead) {
  const auto r = read("<?xml version=\"1.0\"?><notes><header><companyID>X</companyID></header></notes>");
  EXPECT_NE(r.outcome, xmlimport::XmlImportOutcome::Finished);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_NE(ErrorModule::ReportText().find("<notes>"), std::string::npos) << ErrorModule::ReportText();
}

// Reads two files as one set. Each part carries its own relation, address, transaction and opening
// balance line, all marked with the part's number, so the rows left show which file they came
// from.
TEST_F(Xaf2ReaderTest, SplitSetSkipsLaterRelationsAndOpeningBalancesWhenAsked) {
  // These options are set before the read: the files form one set, and relations and opening
  // balances are taken from the first file only.
  DeclaratiesADF::bOPTIONmultiple = true;
  DeclaratiesADF::bCheckRelaties = false;
  DeclaratiesADF::bOBonlyFirstxaf = true;
  // The two descriptions differ only in the " - 2023" at the end. Only the longer one counts as an
  // opening balance here, so the plain "Opening balance" of the second file is expected to remain.
  const auto part = [](const std::string& id) {
    return Xaf20("<customersSuppliers><customerSupplier><custSupID>" + id +
                 "</custSupID><streetAddress><city>Gouda</city></streetAddress></customerSupplier>"
                 "</customersSuppliers>" +
                 Transactions("<transaction><transactionID>" + id + "</transactionID>" +
                              Line("<description>Opening balance - 2023</description>") +
                              Line("<description>Opening balance</description>") + "</transaction>"));
  };
  // The order of the list matters: the first file is the one whose header and relations are kept.
  readFiles({write("deel1.xml", part("1")), write("deel2.xml", part("2"))});
  DeclaratiesADF::bOBonlyFirstxaf = false;
  EXPECT_EQ(count("Algemeen"), 1);
  EXPECT_THAT(rows("SELECT custSupID FROM Relaties"), ElementsAre("1"));
  // The row under "****" is the company's own address from the header and not a relation's, so it
  // is left out of the comparison.
  EXPECT_THAT(rows("SELECT custSupID FROM Adressen WHERE custSupID <> '****'"), ElementsAre("1"));
  EXPECT_THAT(rows("SELECT Trnr, desc FROM Transactieregels ORDER BY rowid"),
              ElementsAre("1|Opening balance - 2023", "1|Opening balance", "2|Opening balance"));
  // The second file's transaction stays although one of its two lines was dropped.
  EXPECT_EQ(count("Transacties"), 2);
}

// Reads the same content twice in one job, so any difference between the lines' company ids comes
// from the numbering and not from the files.
TEST_F(Xaf2ReaderTest, GeneratedCompanyIdentsNumberTheFilesOfAJob) {
  DeclaratiesADF::bOPTIONmultiple = true;
  DeclaratiesADF::bUniekeCompanyID = true;
  // Numbering starts at this value, and ids are written with four digits: 1 becomes "0001".
  DeclaratiesADF::iUniekeCompID = 1;
  const auto part = Xaf20(Transactions("<transaction><transactionID>1</transactionID>" + Line("") + "</transaction>"));
  readFiles({write("deel1.xml", part), write("deel2.xml", part)});
  DeclaratiesADF::bUniekeCompanyID = false;
  // The id C1 from the header is replaced, and the set still has one row of general data, carrying
  // the number of the first file.
  EXPECT_THAT(rows("SELECT companyIdent FROM Algemeen"), ElementsAre("0001"));
  // The lines do take the number of their own file, so the second file's line has "0002", an id
  // without a row in Algemeen.
  EXPECT_THAT(rows("SELECT companyIdent FROM Transactieregels ORDER BY rowid"), ElementsAre("0001", "0002"));
}

}  // namespace
}  // namespace sorvex::test
