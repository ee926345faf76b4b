// The XAF 3 reader: small audit files, one per feature, and the exact rows
// they give.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/xml/line_rules.h"

#include "formats/xml/import_fixture.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;
using xmlimport::XmlImportOutcome;

// Every test feeds a small file to import and compares the stored rows as text, columns joined by
// "|". In those rows "~" stands for NULL and nothing between two bars for an empty string, so the
// tests keep the two apart. Tests that import more than once call newDatabase in between, or rows
// of the earlier import would show up in the next comparison.
class Xaf3ReaderTest : public XmlImportTest {};

// The row mixes three sources: header, company and the file itself. ADFtype 3.1 comes from the end
// of the namespace and sourceFileName from the name given to import; RGSVersion and Commercenr
// have no element here and stay NULL.
TEST_F(Xaf3ReaderTest, HeaderAndCompanyMakeOneAlgemeenRow) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.1\">\n"
      "  <header>\n    <fiscalYear> 2022 </fiscalYear>\n    <startDate>2022-01-01</startDate>\n"
      "    <endDate>2022-12-31</endDate>\n    <curCode>EUR</curCode>\n    <dateCreated>2023-03-01</dateCreated>\n"
      "    <softwareDesc>Boekhouder</softwareDesc>\n    <softwareVersion>7.1</softwareVersion>\n  </header>\n"
      "  <company>\n    <companyIdent> 123 </companyIdent>\n    <companyName> Test BV </companyName>\n"
      "    <taxRegistrationCountry>Nederland</taxRegistrationCountry>\n    <taxRegIdent>NL001B01</taxRegIdent>\n"
      "  </company>\n</auditfile>\n";
  const auto r = import(xml, "jaar2022.xaf");
  EXPECT_EQ(r.outcome, XmlImportOutcome::Finished);
  EXPECT_FALSE(ErrorModule::bIsError.load());
  // The blanks show which fields are trimmed: " 2022 " and " 123 " lose theirs, while the company
  // name keeps them and is stored as " Test BV ".
  EXPECT_EQ(one("SELECT fiscalYear, startDate, endDate, curCode, dateCreated, softwareDesc, softwareVersion, "
                "RGSVersion, ADFtype, companyIdent, Commercenr, companyName, taxRegistrationCountry, taxRegIdent, "
                "sourceFileName FROM Algemeen"),
            "2022|2022-01-01|2022-12-31|EUR|2023-03-01|Boekhouder|7.1|~|3.1|123|~| Test BV |Nederland|NL001B01|"
            "jaar2022.xaf");
  // The software field is the description and the version joined by one space, "Boekhouder" and
  // "7.1" here.
  EXPECT_EQ(DeclaratiesADF::sADFsoftware.get(), "Boekhouder 7.1");
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
}

// The company's addresses are of its year (another year may have moved);
// a second one of a kind keeps no year, so the table's key refuses none.
TEST_F(Xaf3ReaderTest, CompanyAddressesCarryTheirYearAndKeepTheirCountry) {
  import(Xaf32("<streetAddress><streetname>Kade</streetname><number>1</number><city>Delft</city>"
               "<country>Nederland</country></streetAddress>"
               "<postalAddress><streetname>Postbus</streetname><number>9</number><postalCode>2600AA</postalCode>"
               "</postalAddress><streetAddress><streetname>Tweede</streetname></streetAddress>"));
  // The company's rows carry "****" where a relation's address has its custSupID. The country is
  // kept as written, "Nederland", unlike in the addresses of relations, where it becomes "NL". The
  // second street address has NULL for its year, and SQLite takes NULLs in a unique key as
  // different from each other, so the row is accepted beside the first.
  EXPECT_THAT(rows("SELECT * FROM Adressen ORDER BY rowid"),
              ElementsAre("****|S|C|Kade|1|~|~|Delft|~|~|Nederland|C1|2023",
                          "****|P|C|Postbus|9|~|~|~|2600AA|~|~|C1|2023", "****|S|C|Tweede|~|~|~|~|~|~|~|C1|~"));
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
}

// The four relations vary the order of their elements: 200 and 400 have parts standing before
// their custSupID, 100 has the id first, and 300 has no parts at all. Two unknown elements, one
// inside a relation and one between relations, must be passed over without disturbing what
// follows.
TEST_F(Xaf3ReaderTest, RelationsWithAddressesBankAccountsAndChangeLog) {
  import(Xaf32(
      "<customersSuppliers>"
      "<customerSupplier><streetAddress><city>Vroeg</city></streetAddress><custSupID>200</custSupID>"
      "<custSupTp></custSupTp></customerSupplier>"
      "<customerSupplier><custSupID> 100 </custSupID><custSupName>Jansen</custSupName><custSupTp>C</custSupTp>"
      "<custCreditLimit>1500.50</custCreditLimit><unknownThing>x</unknownThing>"
      "<streetAddress><streetname>Dorp</streetname><country>Nederland</country></streetAddress>"
      "<streetAddress><streetname>Tweede</streetname></streetAddress>"
      "<postalAddress><city>Gent</city><country>BE</country></postalAddress>"
      "<bankAccount><bankAccNr>NL01BANK0123</bankAccNr><bankIdCd>BANKNL2A</bankIdCd></bankAccount>"
      "<changeInfo><userID>piet</userID><changeDateTime>2023-05-01T10:00:00</changeDateTime>"
      "<changeDescription>nieuw</changeDescription></changeInfo>"
      "</customerSupplier>"
      "<strayElement>niets</strayElement>"
      "<customerSupplier><custSupID>300</custSupID><custSupName>Geen soort</custSupName></customerSupplier>"
      "<customerSupplier><bankAccount><bankAccNr>NL02</bankAccNr></bankAccount>"
      "<changeInfo><userID>jan</userID></changeInfo><postalAddress><city>Laat</city></postalAddress>"
      "<custSupID>400</custSupID></customerSupplier>"
      "</customersSuppliers>"));
  // An empty custSupTp (200) and an absent one (300 and 400) both become "B"; only 100 keeps the
  // type it was given. The typeof column proves that the credit limit is stored as a number,
  // 1500.50 as the real 1500.5, and that a missing one is NULL rather than zero.
  EXPECT_THAT(rows("SELECT custSupID, CUSTstatus, custSupName, custSupTp, custCreditLimit, typeof(custCreditLimit),"
                   " companyIdent, fiscalYear FROM Relaties ORDER BY rowid"),
              ElementsAre("200|C|~|B|~|null|C1|2023", "100|C|Jansen|C|1500.5|real|C1|2023",
                          "300|C|Geen soort|B|~|null|C1|2023", "400|C|~|B|~|null|C1|2023"));
  // An address, bank account or change before the relation's id gets no id,
  // never the id of the relation before it; the second street address is
  // refused.
  EXPECT_THAT(rows("SELECT custSupID, ADRESsoort, streetname, city, country, fiscalYear FROM Adressen ORDER BY rowid"),
              ElementsAre("|S|~|Vroeg|~|2023", "100|S|Dorp|~|NL|2023", "100|P|~|Gent|BE|2023",
                          "|P|~|Laat|~|2023"));
  // The account read before id 400 is stored with an empty id. It does not get 300, the last id
  // seen, which would tie the account to another relation.
  EXPECT_THAT(rows("SELECT * FROM Bankrekeningen ORDER BY rowid"),
              ElementsAre("100|C|NL01BANK0123|BANKNL2A|C1|2023", "|C|NL02|~|C1|2023"));
  // REL marks a change to a relation, as GRB marks one to a ledger account. The year column of the
  // log stays NULL, although the other rows of the same relation have 2023.
  EXPECT_THAT(rows("SELECT * FROM Logboek ORDER BY rowid"),
              ElementsAre("100|REL|piet|2023-05-01T10:00:00|nieuw|C1|~", "|REL|jan|~|~|C1|~"));
  // The progress counter counts relations only: four of them, not their addresses, accounts or
  // changes.
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 4);
}

// Account 1000 has its description in accDesct and account 8000 in accDesc; both spellings must
// end up in the same column. The basics stand inside the ledger here, and a later test puts them
// directly in the company.
TEST_F(Xaf3ReaderTest, LedgerAccountsBasicsVatCodesAndPeriods) {
  import(Xaf32(
      "<generalLedger>"
      "<ledgerAccount><accID> 1000 </accID><accDesct>Kas</accDesct><accTp>B</accTp><leadCode>L1</leadCode>"
      "<leadDescription>Liquide</leadDescription><leadReference>BLimKas</leadReference><leadCrossRef>X</leadCrossRef>"
      "<changeInfo><userID>jan</userID><changeDateTime>2023-01-02</changeDateTime><changeDescription>aangemaakt"
      "</changeDescription></changeInfo></ledgerAccount>"
      "<ledgerAccount><accID>8000</accID><accDesc>Omzet</accDesc><accTp>P</accTp></ledgerAccount>"
      "<basics><basic><basicType>02</basicType><basicID>K1</basicID><basicDesc>Kostenplaats</basicDesc></basic>"
      "</basics></generalLedger>"
      "<vatCodes><vatCode><vatID>V21</vatID><vatDesc>Hoog</vatDesc><vatToPayAccID>1500</vatToPayAccID>"
      "<vatToClaimAccID>1510</vatToClaimAccID></vatCode></vatCodes>"
      "<periods><period><periodNumber>P3</periodNumber><periodDesc>Maart</periodDesc>"
      "<startDatePeriod>2023-03-01</startDatePeriod><startTimePeriod>00:00:00</startTimePeriod>"
      "<endDatePeriod>2023-03-31</endDatePeriod><endTimePeriod>23:59:59</endTimePeriod></period>"
      "<period><periodNumber>12</periodNumber></period><period><periodNumber></periodNumber></period></periods>"));
  // " 1000 " is trimmed before it is stored, and the change log row below uses the same trimmed
  // id, so the two can be joined.
  EXPECT_THAT(rows("SELECT * FROM Grootboek ORDER BY rowid"),
              ElementsAre("1000|Kas|B|L1|Liquide|BLimKas|X|~|C1|2023", "8000|Omzet|P|~|~|~|~|~|C1|2023"));
  EXPECT_EQ(one("SELECT * FROM Logboek"), "1000|GRB|jan|2023-01-02|aangemaakt|C1|~");
  EXPECT_EQ(one("SELECT * FROM Basics"), "02|K1|Kostenplaats|C1|2023");
  EXPECT_EQ(one("SELECT * FROM BTWcodes"), "V21|Hoog|1500|1510|C1|2023");
  // Period numbers are brought to two digits: "P3" loses its letter and becomes "03", "12" stays
  // as it is, and an empty number becomes "00" instead of being left out.
  EXPECT_THAT(rows("SELECT * FROM Perioden ORDER BY rowid"),
              ElementsAre("03|Maart|2023-03-01|00:00:00|2023-03-31|23:59:59|C1|2023", "12|~|~|~|~|~|C1|2023",
                          "00|~|~|~|~|~|C1|2023"));
  // The status and the counter are still those of the ledger accounts, two of them, although a
  // basic, a VAT code and three periods were read after them. Those kinds leave the progress
  // fields alone.
  EXPECT_EQ(DeclaratiesADF::sADFstatus.get(), "GRB");
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 2);
}

// With bPeriode off the number is stored as it stands in all three tables: "P3" keeps its letter
// and "7" gets no leading zero. The setting has to be changed before import, as it acts while the
// rows are being read.
TEST_F(Xaf3ReaderTest, PeriodNumbersUnchangedWithoutThePrefixSetting) {
  DeclaratiesADF::bPeriode = false;
  import(Xaf32("<periods><period><periodNumber>P3</periodNumber></period></periods>" +
               Journal("M", "<transaction><nr>1</nr><periodNumber>7</periodNumber><trLine><nr>1</nr></trLine>"
                            "</transaction>")));
  EXPECT_EQ(one("SELECT periodNumber FROM Perioden"), "P3");
  EXPECT_EQ(one("SELECT periodNumber FROM Transacties"), "7");
  EXPECT_EQ(one("SELECT periodNumber FROM Transactieregels"), "7");
}

// The opening balance has no journal or transaction of its own in the file, so the reader makes
// them: journal *BB* of type O and one transaction numbered "*", to which all the lines belong.
TEST_F(Xaf3ReaderTest, OpeningBalanceBecomesJournalBB) {
  const auto r = import(Xaf32(
      "<openingBalance><opBalDate>2022-12-31</opBalDate><opBalDesc>Openingsbalans</opBalDesc>"
      "<linesCount>12.7</linesCount><totalDebit>1</totalDebit><totalCredit>1</totalCredit>"
      "<obLine><nr>1</nr><accID> 1000 </accID><amnt>-125.00</amnt><amntTp>D</amntTp></obLine>"
      "<obLine><nr>2</nr><accID>0100</accID><amnt>125.00</amnt><amntTp>C</amntTp></obLine>"
      "<obLine><nr>3</nr><accID>0200</accID><amnt>0</amnt><amntTp>C</amntTp></obLine>"
      "</openingBalance>"));
  EXPECT_EQ(r.outcome, XmlImportOutcome::Finished);
  EXPECT_EQ(one("SELECT * FROM Dagboek"), "*BB*|*Beginbalans*|O|~|~|C1|2023");
  // Only the first line has the opening-balance date; from the second on the date is 2023-01-01.
  // Amounts keep their sign here, -125.0 on side D, and amntOriginalSign stays NULL, unlike
  // journal lines, which are stored without a sign. Account "0100" keeps its leading zero because
  // ids are text.
  EXPECT_THAT(rows("SELECT Trnr, jrnID, periodNumber, trDt, effDate, Trdesc, desc, nr, accID, amnt, typeof(amnt), "
                   "amntTp, amntOriginalSign, sourceID FROM Transactieregels ORDER BY rowid"),
              ElementsAre("*|*BB*|0|2022-12-31|2022-12-31|Openingsbalans|Openingsbalans|1|1000|-125.0|real|D|~|~",
                          "*|*BB*|0|2023-01-01|2023-01-01|Openingsbalans|Openingsbalans|2|0100|125.0|real|C|~|~",
                          "*|*BB*|0|2023-01-01|2023-01-01|Openingsbalans|Openingsbalans|3|0200|0.0|real|C|~|~"));
  // The transaction is written after its lines and so has the date that applies by then,
  // 2023-01-01. Its period is "00" where the lines have "0", and it has no amount or side.
  EXPECT_EQ(one("SELECT * FROM Transacties"), "*|*BB*|Openingsbalans|00|2023-01-01|~|~|~|~|C1|2023");
  // A linesCount with a fraction is cut off, not rounded: 12.7 gives 12.
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 12);
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 3);
}

// Covers the fallbacks: a missing date, a missing description and a count that is no number, and
// then an opening balance without lines.
TEST_F(Xaf3ReaderTest, OpeningBalanceWithoutDateDescriptionOrLines) {
  import(Xaf32("<openingBalance><linesCount>geen</linesCount>"
               "<obLine><accID>1000</accID><amnt>5</amnt><amntTp>D</amntTp></obLine></openingBalance>"));
  // Without opBalDate even the first line has 2023-01-01, and without opBalDesc the lines get
  // "Beginbalans".
  EXPECT_EQ(one("SELECT trDt, effDate, Trdesc, desc FROM Transactieregels"), "2023-01-01|2023-01-01|Beginbalans|"
                                                                              "Beginbalans");
  // The fallback text is for the lines only; the transaction keeps an empty description, which is
  // not NULL.
  EXPECT_EQ(one("SELECT desc, trDt FROM Transacties"), "|2023-01-01");
  // "geen" is no number and counts as 0 without stopping the import.
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 0);

  // The second half needs an empty database: the journal and the transaction of the first import
  // have the same keys, *BB* and "*".
  newDatabase();
  import(Xaf32("<openingBalance><opBalDate>2022-12-31</opBalDate></openingBalance>"));
  EXPECT_EQ(count("Transactieregels"), 0);
  // With no line to move the date on, the transaction keeps the opening-balance date. The journal
  // and the transaction are made even though there is nothing to put in them.
  EXPECT_EQ(one("SELECT nr, jrnID, trDt FROM Transacties"), "*|*BB*|2022-12-31");
  EXPECT_EQ(count("Dagboek"), 1);
}

// One line as it stands in the file and the three columns it must give. amntTp is always written,
// possibly empty; only amnt can be left out.
struct SignCase {
  const char* amnt;  // nullptr: no amnt element
  const char* amntTp;
  const char* expected;  // amnt|amntTp|amntOriginalSign
};

// A minus is removed from the amount and the side is turned over, so the meaning stays the same:
// -100.00 on C becomes 100.0 on D, with N to remember the sign. An empty side with a minus becomes
// C. "-0.00" also turns D into C, so the sign is taken from the text and not from the value, which
// would compare equal to zero.
TEST_F(Xaf3ReaderTest, LineAmountsAreStoredWithoutSign) {
  const SignCase cases[] = {
      {"-100.00", "C", "100.0|D|N"}, {"-100.00", "D", "100.0|C|N"}, {"-100.00", "", "100.0|C|N"},
      {"-100.00", "c", "100.0|D|N"}, {"100.00", "C", "100.0|C|P"},  {nullptr, "D", "~|D|P"},
      {"-0.00", "D", "0.0|C|N"},
  };
  std::string lines;
  for (const auto& c : cases) {
    lines += "<trLine><accID>1</accID>";
    if (c.amnt) lines += std::string("<amnt>") + c.amnt + "</amnt>";
    lines += std::string("<amntTp>") + c.amntTp + "</amntTp></trLine>";
  }
  import(Xaf32(Journal("M", "<transaction><nr>1</nr><amnt>-50.00</amnt><amntTp>C</amntTp>" + lines +
                                "</transaction>")));
  const auto got = rows("SELECT amnt, amntTp, amntOriginalSign FROM Transactieregels ORDER BY rowid");
  // Stops the test when the numbers differ, since the loop below uses one index for both lists and
  // would read past the end of the shorter one.
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].expected) << "case " << i;
  // Only lines are turned over. The transaction's own amount keeps its minus and its side as they
  // stand in the file.
  EXPECT_EQ(one("SELECT amnt, amntTp FROM Transacties"), "-50.0|C");
}

// A line without a side (no amntTp, or a blank one) takes it from its
// amount's sign, a minus the credit side, and every such line is named: no
// line is stored without a side and without a word.
TEST_F(Xaf3ReaderTest, ALineWithoutASideTakesItFromTheSignAndIsNamed) {
  // Unlike the cases of the test above, amntTp can be absent altogether, and named tells whether
  // the line must count in the report.
  struct Case {
    const char* amnt;    // nullptr: no amnt element
    const char* amntTp;  // nullptr: no amntTp element
    const char* stored;  // amnt|amntTp|amntOriginalSign
    bool named;
  };
  // Absent, empty and blank sides are treated alike. Zero counts as positive and gives D. The last
  // case has neither amount nor side: there is no sign to go by, so the side stays NULL and the
  // line is not named.
  const Case cases[] = {
      {"100.00", nullptr, "100.0|D|P", true}, {"-100.00", nullptr, "100.0|C|N", true},
      {"25.50", "", "25.5|D|P", true},        {"-25.50", " ", "25.5|C|N", true},
      {"0.00", nullptr, "0.0|D|P", true},     {"100.00", "C", "100.0|C|P", false},
      {nullptr, nullptr, "~|~|P", false},
  };
  std::string lines;
  for (const auto& c : cases) {
    lines += "<trLine><accID>1000</accID>";
    if (c.amnt) lines += std::string("<amnt>") + c.amnt + "</amnt>";
    if (c.amntTp) lines += std::string("<amntTp>") + c.amntTp + "</amntTp>";
    lines += "</trLine>";
  }
  import(Xaf32(Journal("M", "<transaction><nr>1</nr>" + lines + "</transaction>")));
  const auto got = rows("SELECT amnt, amntTp, amntOriginalSign FROM Transactieregels ORDER BY rowid");
  ASSERT_EQ(got.size(), std::size(cases));
  std::size_t named = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], cases[i].stored) << "case " << i;
    // A bool adds 0 or 1, so the expected count follows the table when cases are added; it is 5
    // for the cases as they stand.
    named += cases[i].named;
  }
  const std::string text = ErrorModule::ReportText();
  // The heading and its count are searched as one string, so a report that names more or fewer
  // lines than expected fails as well.
  EXPECT_NE(text.find(std::string(xmlimport::kSideFromSign) + " Aantal: " + std::to_string(named)), std::string::npos)
      << text;
  // The report quotes the amount with its original minus, while the row has 100.0. That lets the
  // user find the line in the file.
  EXPECT_NE(text.find(", rekening 1000, amnt \"-100.00\": opgeslagen als C"), std::string::npos) << text;
  EXPECT_NE(text.find(", rekening 1000, amnt \"100.00\": opgeslagen als D"), std::string::npos) << text;
}

// A code is trimmed as every id is: a side with blanks or line breaks
// around it is the side; what is then still no code of the schema's list is
// stored as it stands and named, counted per field with its first place.
TEST_F(Xaf3ReaderTest, CodesAreTrimmedAndWhatIsStillNoCodeIsNamed) {
  // Each case puts a code in four places of one file: the side of two lines, the journal type and
  // the account type. The stored list must follow the order in which the loop collects it: debit
  // line, credit line, journal, account.
  struct Case {
    const char* what;
    std::string debitSide, creditSide, journalType, accountType;
    std::vector<std::string> stored;  // amntTp of the lines, jrnTp, accTp
    std::vector<std::string> named;   // report rows, empty when nothing is said
  };
  // Several cases must give these same four codes, because blanks, line breaks and small letters
  // around or in a code may not change what is stored.
  const std::vector<std::string> right = {"D", "C", "M", "B"};
  const Case cases[] = {
      {"as the schema writes them", "D", "C", "M", "B", right, {}},
      {"a blank after, a blank before", "D ", " C", "M ", " B", right, {}},
      {"line breaks and tabs around", "\n      D\n    ", "\tC\r\n", "\nM\n", "B\t", right, {}},
      {"codes that are none",
       "X",
       " Y ",
       "Q",
       "B",
       {"X", "Y", "Q", "B"},
       {"Codes die ook zonder spaties en regeleinden eromheen geen geldige code zijn, zo opgeslagen:",
        "  jrnTp: 1 keer, voor het eerst Bestand audit.xaf, regel 7: \"Q\"",
        "  amntTp: 2 keer, voor het eerst Bestand audit.xaf, regel 9: \"X\""}},
      // The writers take a side in small letters as that side; so does the
      // reading, or the analyses would count such a line on neither side.
      {"codes of the list in small letters",
       "d",
       " c ",
       "m",
       "b",
       right,
       {"Waarden in een andere vorm dan die van het formaat, zo gelezen. Aantal: 4",
        "  Bestand audit.xaf, regel 5, accTp: \"b\" (in kleine letters): als \"B\" opgeslagen",
        "  Bestand audit.xaf, regel 7, jrnTp: \"m\" (in kleine letters): als \"M\" opgeslagen",
        "  Bestand audit.xaf, regel 9, amntTp: \"d\" (in kleine letters): als \"D\" opgeslagen",
        "  Bestand audit.xaf, regel 10, amntTp: \" c \" (in kleine letters): als \"C\" opgeslagen"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // GoogleTest calls SetUp once for each test, not for each case of a loop, so it is called here
    // by hand; the cases must not see each other's report.
    SetUp();
    newDatabase();
    const std::string body =
        "<generalLedger><ledgerAccount><accID>1000</accID><accDesc>Kas</accDesc><accTp>" + c.accountType +
        "</accTp></ledgerAccount></generalLedger>\n"
        "<transactions><linesCount>2</linesCount><totalDebit>916</totalDebit><totalCredit>916</totalCredit>\n"
        "<journal><jrnID>M</jrnID><desc>Memoriaal</desc><jrnTp>" + c.journalType + "</jrnTp>\n"
        "<transaction><nr>1</nr><trDt>2023-01-05</trDt>\n"
        "<trLine><nr>1</nr><accID>1000</accID><amnt>916.00</amnt><amntTp>" + c.debitSide + "</amntTp></trLine>\n"
        "<trLine><nr>2</nr><accID>1000</accID><amnt>916.00</amnt><amntTp>" + c.creditSide + "</amntTp></trLine>\n"
        "</transaction></journal></transactions>";
    import(Xaf32(body));
    std::vector<std::string> stored = rows("SELECT amntTp FROM Transactieregels ORDER BY rowid");
    stored.push_back(one("SELECT jrnTp FROM Dagboek"));
    stored.push_back(one("SELECT accTp FROM Grootboek"));
    EXPECT_EQ(stored, c.stored);
    // Compared row by row rather than as a piece of text, so an expected row has to match from its
    // first blank to its end.
    const auto report = reportRows();
    if (c.named.empty()) EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
    // Codes that are none are gathered per field: "X" and " Y " give one amntTp row with count 2
    // and only the first place. Small letters get a row for each value, quoted with its blanks,
    // such as " c " stored as "C". Rows beyond those listed do not fail the test.
    for (const auto& r : c.named)
      EXPECT_NE(std::find(report.begin(), report.end(), r), report.end()) << r << "\n" << ErrorModule::ReportText();
  }
}

// The first line fills nearly every field a journal line can have, so a value in the wrong column
// shows at once. The second has a blank custSupID and two VAT blocks.
TEST_F(Xaf3ReaderTest, JournalTransactionsAndLinesWithVatAndCurrency) {
  import(Xaf32(
      "<transactions><linesCount>2500</linesCount><totalDebit>121</totalDebit><totalCredit>121</totalCredit>"
      "<journal><jrnID>V</jrnID><desc>Verkoop</desc><jrnTp>S</jrnTp><offsetAccID>1300</offsetAccID>"
      "<bankAccNr>NL9</bankAccNr>"
      "<transaction><nr>77</nr><desc>Factuur 77</desc><periodNumber>P3</periodNumber><trDt>2023-03-05</trDt>"
      "<amnt>121.00</amnt><amntTp>D</amntTp><sourceID>S1</sourceID><userID>U1</userID>"
      "<trLine><nr>1</nr><accID> 1300 </accID><docRef>F77</docRef><effDate>2023-03-04</effDate><desc>Debiteur</desc>"
      "<amnt>121.00</amnt><amntTp>D</amntTp><recRef>R</recRef><matchKeyID>M</matchKeyID><custSupID> 100 </custSupID>"
      "<invRef>I77</invRef><orderRef>O</orderRef><receivingDocRef>RD</receivingDocRef><shipDocRef>SD</shipDocRef>"
      "<costID>K</costID><prodID>P</prodID><projID>PR</projID><artGrpID>A</artGrpID><workCostArrRef>W</workCostArrRef>"
      "<qntityID>st</qntityID><qntity>-2</qntity><bankAccNr>B</bankAccNr><bankIdCd>BI</bankIdCd>"
      "<currency><curCode>USD</curCode><curAmnt>130.5</curAmnt><curAmntREAL>131.5</curAmntREAL></currency>"
      "</trLine>"
      "<trLine><nr>2</nr><accID>8000</accID><amnt>100.00</amnt><amntTp>C</amntTp><custSupID>   </custSupID>"
      "<vat><vatID>V21</vatID><vatPerc>21</vatPerc><vatAmnt>-21.00</vatAmnt><vatAmntTp>C</vatAmntTp></vat>"
      "<vat><vatID>V0</vatID><vatPerc>0</vatPerc><vatAmnt>0</vatAmnt><vatAmntTp>C</vatAmntTp></vat>"
      "</trLine></transaction></journal></transactions>"));
  EXPECT_EQ(one("SELECT * FROM Dagboek"), "V|Verkoop|S|1300|NL9|C1|2023");
  EXPECT_EQ(one("SELECT * FROM Transacties"), "77|V|Factuur 77|03|2023-03-05|121.0|D|S1|U1|C1|2023");
  // curAmntREAL takes the place of curAmnt when both are there, 131.5 and not 130.5. The quantity
  // keeps its minus as -2.0, for only the amount is stored without a sign.
  EXPECT_EQ(one("SELECT * FROM Transactieregels WHERE nr = '1'"),
            "77|V|03|2023-03-05|Factuur 77|S1|U1|1|1300|F77|2023-03-04|~|Debiteur|121.0|D|P|R|M|100|I77|O|RD|SD|"
            "K|P|PR|A|W|st|-2.0|B|BI|~|USD|131.5|~|~|~|~|C1|2023");
  // The line has room for one VAT block and keeps the last, V0 here; a custSupID of blanks only is
  // stored as NULL.
  EXPECT_EQ(one("SELECT custSupID, vatID, vatPerc, vatAmnt, vatAmntTp FROM Transactieregels WHERE nr = '2'"),
            "~|V0|0.0|0.0|C");
  // BTWdetails keeps every block of the line, so V21 is not lost. The percentage is kept as
  // written, "21", where the line has the number 0.0 for its "0", and the VAT amount keeps its
  // minus.
  EXPECT_THAT(rows("SELECT * FROM BTWdetails ORDER BY rowid"),
              ElementsAre("77|V|2|T|V21|21|-21.0|C|C1|2023", "77|V|2|T|V0|0|0.0|C|C1|2023"));
  EXPECT_EQ(DeclaratiesADF::sADFstatus.get(), "TRAN");
  // The total is what linesCount announces, even when it is far more than the two lines that are
  // really there.
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 2500);
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 2);
}

// Checks the order of writing, which the tables cannot show afterwards. The tables are made before
// the import so that there is something to hang the triggers on; each insert then adds its table's
// name to seen, and the rowid there gives the order across tables.
TEST_F(Xaf3ReaderTest, RowsAreWrittenWhenTheirElementsEnd) {
  ASSERT_EQ(database::CreateTableSet(database(), database::TableSetKind::Financial),
            database::CreateOutcome::Complete);
  {
    // The block closes this connection before import starts to write to the same database.
    db::Connection c(database());
    c.exec("CREATE TABLE seen(what TEXT)");
    for (std::string t : {"Dagboek", "Transacties", "Transactieregels", "BTWdetails", "Subadministratie",
                          "Subadmregel"})
      c.exec("CREATE TRIGGER log" + t + " AFTER INSERT ON " + t + " BEGIN INSERT INTO seen VALUES ('" + t +
             "'); END");
  }
  import(Xaf32(
      "<openingBalance><obLine><nr>1</nr></obLine><obSubledgers><obSubledger><sbType>CU</sbType>"
      "<obSbLine><nr>1</nr></obSbLine></obSubledger></obSubledgers></openingBalance>"
      "<transactions><journal><jrnID>M</jrnID>"
      "<transaction><nr>1</nr><trLine><nr>1</nr><vat><vatID>V</vatID></vat></trLine><trLine><nr>2</nr></trLine>"
      "</transaction><transaction><nr>2</nr><trLine><nr>1</nr></trLine></transaction></journal>"
      "<subledgers><subledger><sbType>CU</sbType><sbLine><nr>1</nr></sbLine></subledger></subledgers>"
      "</transactions>"));
  // VAT rows come before their line, lines before their transaction, and a journal comes after all
  // its transactions, so its values are complete when it is written. The opening balance is the
  // exception: its journal *BB* has fixed values and comes first. Its subledger gives a line but
  // no Subadministratie row.
  EXPECT_THAT(rows("SELECT what FROM seen ORDER BY rowid"),
              ElementsAre("Dagboek", "Transactieregels", "Subadmregel", "Transacties",  // opening balance
                          "BTWdetails", "Transactieregels", "Transactieregels", "Transacties",
                          "Transactieregels", "Transacties", "Dagboek",  // journal M
                          "Subadmregel", "Subadministratie"));
}

// A journal with an empty id is stored as *EMPTY*, and its own description "Verkoop" gives way to
// the fixed text. When M comes a second time the first description stays, but the transactions of
// both are kept under M, so no booking is lost with the refused journal row.
TEST_F(Xaf3ReaderTest, EmptyJournalIdAndRepeatedJournals) {
  import(Xaf32(
      "<transactions><journal><jrnID></jrnID><desc>Verkoop</desc>"
      "<transaction><nr>1</nr><trLine><nr>1</nr></trLine></transaction></journal>"
      "<journal><jrnID>M</jrnID><desc>Eerste</desc><transaction><nr>2</nr><trLine><nr>1</nr></trLine></transaction>"
      "</journal>"
      "<journal><jrnID>M</jrnID><desc>Tweede</desc><transaction><nr>3</nr><trLine><nr>1</nr></trLine></transaction>"
      "</journal></transactions>"));
  EXPECT_THAT(rows("SELECT jrnID, desc FROM Dagboek ORDER BY rowid"),
              ElementsAre("*EMPTY*|**** MISSING LEDGER NAME ****", "M|Eerste"));
  EXPECT_THAT(rows("SELECT jrnID, Trnr FROM Transactieregels ORDER BY rowid"),
              ElementsAre("*EMPTY*|1", "M|2", "M|3"));
  EXPECT_EQ(count("Transacties"), 3);
}

// The second transaction has no values of its own, so anything of the first that showed up in its
// line would have been left behind by the reader.
TEST_F(Xaf3ReaderTest, EveryTransactionHandsItsLinesOnlyItsOwnValues) {
  import(Xaf32(Journal(
      "M",
      "<transaction><nr>1</nr><desc>Eerste</desc><periodNumber>1</periodNumber><trDt>2023-01-05</trDt>"
      "<sourceID>A</sourceID><userID>U</userID><trLine><nr>1</nr><vat><vatID>V</vatID></vat></trLine></transaction>"
      "<transaction><trLine><vat><vatID>W</vatID></vat></trLine></transaction>")));
  // The second line has six empty strings where the first has values. Empty is what a line gets
  // from a transaction without the element; the transaction's own row, checked next, has NULL.
  EXPECT_THAT(rows("SELECT Trnr, periodNumber, trDt, Trdesc, sourceID, userID FROM Transactieregels ORDER BY rowid"),
              ElementsAre("1|01|2023-01-05|Eerste|A|U", "|||||"));
  EXPECT_EQ(one("SELECT nr, sourceID FROM Transacties WHERE rowid = 2"), "~|~");
  EXPECT_THAT(rows("SELECT Trnr, nr FROM BTWdetails ORDER BY rowid"), ElementsAre("1|1", "|"));
}

// The first subledger line holds values that clash with those around it: its own sbType XX inside
// subledger CU, and a vatAmnt of its own beside the one in the vat block. The second subledger has
// neither a type nor a count.
TEST_F(Xaf3ReaderTest, SubledgersWithLinesAndVat) {
  import(Xaf32(
      "<transactions><journal><jrnID>M</jrnID><transaction><nr>1</nr><trLine><nr>1</nr></trLine></transaction>"
      "</journal><subledgers><subledger><sbType>CU</sbType><sbDesc>Debiteuren</sbDesc><linesCount>2</linesCount>"
      "<totalDebit>40</totalDebit><totalCredit>40.00</totalCredit>"
      "<sbLine><nr>1</nr><jrnID> V </jrnID><trNr>77</trNr><trLineNr>2</trLineNr><sbType>XX</sbType>"
      "<desc>Factuur</desc><amnt>-40.00</amnt><amntTp>C</amntTp><custSupID> 100 </custSupID><invRef>I</invRef>"
      "<invPurSalTp>S</invPurSalTp><invTp>F</invTp><invDt>2023-03-01</invDt><invDueDt>2023-03-31</invDueDt>"
      "<mutTp>I</mutTp><qntity>1</qntity><vatAmnt>8.40</vatAmnt>"
      "<vat><vatID>V21</vatID><vatPerc>21</vatPerc><vatAmnt>-8.40</vatAmnt><vatAmntTp>D</vatAmntTp></vat>"
      "<currency><curCode>USD</curCode><curAmnt>44</curAmnt><curAmntREAL>45</curAmntREAL></currency></sbLine>"
      "<sbLine><nr>2</nr><amnt>40</amnt><amntTp>D</amntTp></sbLine>"
      "</subledger><subledger><sbDesc>Zonder soort</sbDesc><sbLine><nr>9</nr></sbLine></subledger>"
      "</subledgers></transactions>"));
  // The subledger's type wins over the line's XX. The line keeps its own vatAmnt 8.4 and takes
  // only the id and the percentage from the block. curAmnt stays 44.0, not curAmntREAL as in
  // journal lines, and -40.0 keeps its minus and its side. Without an sbType the line has an empty
  // string.
  EXPECT_THAT(rows("SELECT sbType, nr, jrnID, trNr, trLineNr, desc, amnt, amntTp, custSupID, invRef, invPurSalTp, "
                   "invTp, invDt, invDueDt, mutTp, qntity, curCode, curAmnt, vatID, vatPerc, vatAmnt, vatAmntTp "
                   "FROM Subadmregel ORDER BY rowid"),
              ElementsAre("CU|1|V|77|2|Factuur|-40.0|C|100|I|S|F|2023-03-01|2023-03-31|I|1.0|USD|44.0|V21|21.0|"
                          "8.4|~",
                          "CU|2|~|~|~|~|40.0|D|~|~|~|~|~|~|~|~|~|~|~|~|~|~", "|9|~|~|~|~|~|~|~|~|~|~|~|~|~|~|~|~|~|"
                                                                             "~|~|~"));
  // A missing sbType is NULL in the subledger's own row, while its line above has an empty string.
  EXPECT_THAT(rows("SELECT * FROM Subadministratie ORDER BY rowid"),
              ElementsAre("CU|C|Debiteuren|2|40.0|40.0|C1|2023", "~|C|Zonder soort|~|~|~|C1|2023"));
  // The VAT block goes here with its own amount, -8.4, and its side. S marks a subledger line,
  // where T marks a transaction line; the type CU stands in the column of the journal id, and
  // there is no transaction number.
  EXPECT_EQ(one("SELECT * FROM BTWdetails"), "~|CU|1|S|V21|21|-8.4|D|C1|2023");
  // The subledger lines count against the subledger's linesCount, not the
  // transactions' lines; the one past it (of a subledger without a count)
  // raises the total.
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 3);
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 3);
}

// Lines of these subledgers are stored, but the subledgers themselves get no row, and neither do
// the VAT blocks.
TEST_F(Xaf3ReaderTest, OpeningBalanceSubledgersAreReadFlat) {
  import(Xaf32(
      "<openingBalance><opBalDate>2022-12-31</opBalDate><obLine><nr>1</nr><accID>1300</accID><amnt>50</amnt>"
      "<amntTp>D</amntTp></obLine>"
      "<obSubledgers><obSubledger><sbType>CU</sbType><sbDesc>Deb</sbDesc><linesCount>1</linesCount>"
      "<obSbLine><nr>1</nr><obLineNr>5</obLineNr><jrnID>X</jrnID><amnt>-50</amnt><amntTp>D</amntTp>"
      "<custSupID>100</custSupID><vat><vatID>V21</vatID><vatPerc>21</vatPerc><vatAmnt>8</vatAmnt>"
      "<vatAmntTp>D</vatAmntTp></vat></obSbLine></obSubledger>"
      "<obSubledger><sbType>SU</sbType><obSbLine><nr>2</nr><trNr>T9</trNr></obSbLine></obSubledger>"
      "</obSubledgers></openingBalance>"));
  // The journal is always *BB*, even where the line says X. The transaction number is "*" unless
  // the line has its own, as T9 does, and obLineNr becomes trLineNr. All four VAT values stay in
  // the line, since BTWdetails gets none of them.
  EXPECT_THAT(rows("SELECT sbType, nr, jrnID, trNr, trLineNr, amnt, amntTp, custSupID, vatID, vatPerc, vatAmnt, "
                   "vatAmntTp, companyIdent, fiscalYear FROM Subadmregel ORDER BY rowid"),
              ElementsAre("CU|1|*BB*|*|5|-50.0|D|100|V21|21.0|8.0|D|C1|2023",
                          "SU|2|*BB*|T9|~|~|~|~|~|~|~|~|C1|2023"));
  EXPECT_EQ(count("Subadministratie"), 0);
  EXPECT_EQ(count("BTWdetails"), 0);
  // Only the obLine counts as progress, not the two subledger lines.
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 1);
}

// The subledger types of the opening balance never take the place of its
// dates, whether the subledgers stand before or after the lines.
TEST_F(Xaf3ReaderTest, OpeningBalanceSubledgersLeaveTheDatesAlone) {
  const std::string subledgers =
      "<obSubledgers><obSubledger><sbType>CU</sbType><obSbLine><nr>1</nr></obSbLine></obSubledger>"
      "<obSubledger><sbType>SU</sbType><obSbLine><nr>2</nr></obSbLine></obSubledger></obSubledgers>";
  const std::string lines =
      "<obLine><nr>1</nr><accID>1300</accID><amnt>50</amnt><amntTp>D</amntTp></obLine>"
      "<obLine><nr>2</nr><accID>1600</accID><amnt>50</amnt><amntTp>C</amntTp></obLine>";
  struct Case {
    std::string body;
    const char* transaction;  // trDt of the Transacties row
  };
  // The same two parts in both orders, and then the subledgers alone. Once a line has been read
  // the transaction has 2023-01-01; subledger lines do not have that effect.
  const Case cases[] = {
      {subledgers + lines, "2023-01-01"},
      {lines + subledgers, "2023-01-01"},
      {subledgers, "2022-12-31"},  // no line: the opening-balance date
  };
  for (const auto& c : cases) {
    newDatabase();
    import(Xaf32("<openingBalance><opBalDate>2022-12-31</opBalDate>" + c.body + "</openingBalance>"));
    // The case without lines has nothing to compare here. "<obLine>" is searched with both
    // brackets and does not match "<obSbLine>".
    if (c.body.find("<obLine>") != std::string::npos) {
      EXPECT_THAT(rows("SELECT nr, trDt, effDate FROM Transactieregels ORDER BY rowid"),
                  ElementsAre("1|2022-12-31|2022-12-31", "2|2023-01-01|2023-01-01"))
          << c.body;
    }
    EXPECT_EQ(one("SELECT trDt FROM Transacties"), c.transaction) << c.body;
    EXPECT_THAT(rows("SELECT sbType, nr FROM Subadmregel ORDER BY rowid"), ElementsAre("CU|1", "SU|2")) << c.body;
  }
}

// White space between elements is layout and may not end up in a row or change which row is
// written. The indented text is made from the flat one, so the two cannot drift apart.
TEST_F(Xaf3ReaderTest, IndentedAndOneLineFilesGiveTheSameRows) {
  const std::string body =
      "<customersSuppliers><customerSupplier><custSupID>1</custSupID><custSupName>A</custSupName>"
      "</customerSupplier></customersSuppliers>" +
      Journal("M", "<transaction><nr>1</nr><trLine><nr>1</nr><accID>1</accID><amnt>5</amnt></trLine>"
                   "</transaction>");
  import(Xaf32(body), "a.xaf");
  const auto flat = dump();
  // Five rows come straight from the file: the general row, the relation, the journal, the
  // transaction and the line. The check also guards the comparison below, which two empty dumps
  // would pass.
  ASSERT_EQ(flat.size(), 6u);  // with the placeholder of account 1
  // Line breaks and indentation between elements, never inside a field.
  const std::string flatXml = Xaf32(body);
  std::string indented;
  for (std::size_t i = 0; i < flatXml.size(); ++i) {
    indented += flatXml[i];
    // Breaks are added only between two tags that touch. At the last character the compare starts
    // exactly at the end of the string, which is allowed and finds nothing.
    if (flatXml[i] != '>' || flatXml.compare(i + 1, 1, "<") != 0) continue;
    // Looks back to the bracket that opened the tag ending here; a slash after it means an end
    // tag.
    const bool endsStartTag = flatXml[flatXml.rfind('<', i) + 1] != '/';
    // A start tag followed directly by an end tag is an empty element. A break put there would
    // become its content and so a different value, which is not what this test compares.
    const bool emptyElement = endsStartTag && flatXml.compare(i + 1, 2, "</") == 0;
    if (!emptyElement) indented += "\r\n\t  ";
  }
  // The second import uses the same file name on purpose, since the name is stored in the general
  // row and another one would make the dumps differ.
  newDatabase();
  import(indented, "a.xaf");
  EXPECT_EQ(dump(), flat);
}

TEST_F(Xaf3ReaderTest, DeleteSpecialTurnsSpecialCharactersIntoSpaces) {
  DeclaratiesADF::bDeleteSpecial = true;
  import(Xaf32("<customersSuppliers><customerSupplier><custSupID>1</custSupID>"
               "<custSupName>Jansen &amp; Zn/Co?#*\\</custSupName></customerSupplier></customersSuppliers>"));
  // Each special character becomes one space, so the length stays the same and the four at the end
  // leave four spaces that are not trimmed. The ampersand is replaced before the entity is
  // decoded: "&amp;" leaves a space and "amp;".
  EXPECT_EQ(one("SELECT custSupName FROM Relaties"), "Jansen  amp; Zn Co    ");
  EXPECT_EQ(one("SELECT companyName FROM Algemeen"), "Test BV");
}

// A file that only mentions the XAF 3 namespace, or lacks the parts of an
// audit file, is a failed read: nothing of it stays and the report says why.
TEST_F(Xaf3ReaderTest, AFileWithoutTheAuditfileRootOrCompanyFails) {
  const std::string ns = "http://www.auditfiles.nl/XAF/3.2";
  const std::string header = "<header><fiscalYear>2023</fiscalYear><startDate>2023-01-01</startDate></header>";
  // The message is only a part of the report text, long enough to tell the reasons apart. All the
  // cases contain the namespace, in an attribute, in plain text or in a comment, so its presence
  // alone does not make a file valid. The second even has a complete audit file, but inside
  // another root.
  const struct {
    std::string xml;
    const char* message;
  } cases[] = {
      {"<root><x>" + ns + "</x></root>", "begint met het element <root> in plaats van <auditfile>; het is geen XAF 3"},
      {"<root xmlns=\"" + ns + "\"><auditfile>" + header + "<company><companyIdent>1</companyIdent>"
       "<customersSuppliers><customerSupplier><custSupID>1</custSupID></customerSupplier></customersSuppliers>"
       "</company></auditfile></root>",
       "begint met het element <root> in plaats van <auditfile>"},
      {"<auditfile xmlns=\"" + ns + "\">" + header + "</auditfile>",
       "bevat geen <company>; het is geen volledige XAF 3"},
      {"<auditfile xmlns=\"" + ns + "\"></auditfile>", "bevat geen <header> en geen <company>;"},
      {"<auditfile xmlns=\"" + ns + "\">", "voordat het hoofdelement <auditfile> is afgesloten"},
      // A company without the header that says what the file is.
      {"<auditfile xmlns=\"" + ns + "\"><company><companyIdent>C9</companyIdent></company></auditfile>",
       "bevat geen <header>;"},
      {"<!-- " + ns + " -->", "bevat geen enkel XML-element"},
  };
  for (const auto& c : cases) {
    SetUp();
    newDatabase();
    const auto r = import("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + c.xml + "\n", "vreemd.xaf");
    EXPECT_EQ(r.outcome, XmlImportOutcome::Failed) << c.xml;
    EXPECT_TRUE(ErrorModule::bIsError.load()) << c.xml;
    const std::string report = ErrorModule::ReportText();
    EXPECT_NE(report.find(c.message), std::string::npos) << c.xml << "\n" << report;
    EXPECT_NE(report.find("Bestand               : vreemd.xaf"), std::string::npos) << report;
    // The relation in the second case and the company in the sixth could have been read before the
    // failure was known; neither they nor anything else may stay behind.
    EXPECT_TRUE(dump().empty()) << c.xml;
  }
}

// Elements are matched on the name after the prefix and without regard to case, as x:COMPANY
// closed by the same spelling shows. The version has to come from xmlns:x here, since there is no
// default namespace.
TEST_F(Xaf3ReaderTest, PrefixedElementNamesAreRead) {
  import("<?xml version=\"1.0\"?><x:auditfile xmlns:x=\"http://www.auditfiles.nl/XAF/3.2\"><x:header>"
         "<x:fiscalYear>2023</x:fiscalYear></x:header><x:COMPANY><x:companyIdent>C</x:companyIdent>"
         "</x:COMPANY></x:auditfile>");
  EXPECT_EQ(one("SELECT ADFtype, fiscalYear, companyIdent FROM Algemeen"), "3.2|2023|C");
  EXPECT_FALSE(ErrorModule::bIsError.load());
}

TEST_F(Xaf3ReaderTest, VersionFromANamespaceEndingInASlash) {
  std::string xml = Xaf32("");
  // The search includes the closing quote, eight characters in all, so the slash is added at the
  // very end of the namespace. The version must then be the last part with text in it, 3.1, and
  // not the empty piece after the slash.
  xml.replace(xml.find("XAF/3.2\""), 8, "XAF/3.1/\"");
  import(xml);
  EXPECT_EQ(one("SELECT ADFtype, companyIdent FROM Algemeen"), "3.1|C1");
}

// Basics in the company itself, not in the ledger: what follows them is the
// company's again.
TEST_F(Xaf3ReaderTest, BasicsInTheCompanyAreFollowedByTheRestOfIt) {
  const auto r = import(Xaf32("<basics><basic><basicType>02</basicType><basicID>B1</basicID><basicDesc>Kas</basicDesc>"
                              "</basic></basics>" +
                              Journal("M", "<transaction><nr>1</nr><trDt>2023-01-05</trDt><trLine><nr>1</nr>"
                                           "<accID>1000</accID><amnt>5.00</amnt><amntTp>D</amntTp></trLine>"
                                           "</transaction>")));
  EXPECT_EQ(r.outcome, XmlImportOutcome::Finished) << ErrorModule::ReportText();
  EXPECT_THAT(rows("SELECT basicType, basicID, basicDesc FROM Basics"), ElementsAre("02|B1|Kas"));
  // The line shows that the journal after the basics was still read as a part of the company, with
  // its transaction and amount complete.
  EXPECT_THAT(rows("SELECT jrnID, Trnr, accID, amnt, amntTp FROM Transactieregels"), ElementsAre("M|1|1000|5.0|D"));
}

}  // namespace
}  // namespace sorvex::test
