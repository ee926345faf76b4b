// The XAF 4.0 reader: small audit files, one per feature, and the exact rows
// they give.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/xml/line_rules.h"

#include <regex>

#include "formats/xaf4/xaf4_fixture.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;
using xmlimport::XmlImportOutcome;

// Adds nothing to its base; it gives the suite its own name, and the tests use import4 and
// importFiles4 from there, which import under format code "40".
class Xaf4ReaderTest : public Xaf4ImportTest {};

// A file with every part the reader maps.
std::string FullFile() {
  // The values are picked so that conversions show in the stored rows: blanks around custSupID and
  // accID, period "1" that becomes "01", and an amount of "-121.00" on side D that ends as 121.0
  // on side C. The Commercenr passed last has blanks too, to tell the column that keeps them from
  // the identifier that loses them.
  return Xaf40(
      "<streetAddress><streetname>Kade</streetname><number>1</number><numberExtension>a</numberExtension>"
      "<city>Delft</city><postalCode>2611AA</postalCode><country>Nederland</country></streetAddress>"
      "<customersSuppliers><customerSupplier><custSupID> 100 </custSupID><custSupName>Jansen</custSupName>"
      "<eMail>j@example.nl</eMail><commerceNr>999</commerceNr><taxRegistrationCountry>NL</taxRegistrationCountry>"
      "<taxRegIdent>NL9B01</taxRegIdent><custSupTp>C</custSupTp><opBalDesc>100.50</opBalDesc><opBalTp>D</opBalTp>"
      "<clBalDesc>-20</clBalDesc><clBalTp>C</clBalTp>"
      "<streetAddress><streetname>Dorp</streetname><city>Gent</city><country>Belgie</country></streetAddress>"
      "</customerSupplier></customersSuppliers>"
      "<generalLedger><ledgerAccount><accID> 1000 </accID><accDesc>Kas</accDesc><accTp>B</accTp>"
      "<RGScode>BLimKas</RGScode></ledgerAccount><ledgerAccount><accID>8000</accID><accDesc>Omzet</accDesc>"
      "<accTp>P</accTp></ledgerAccount></generalLedger>"
      "<vatCodes><vatCode><vatID>H21</vatID><vatDesc>Hoog</vatDesc><vatToPayAccID>1800</vatToPayAccID>"
      "<vatToClaimAccID>1810</vatToClaimAccID></vatCode></vatCodes>"
      "<periods><period><periodNumber>1</periodNumber><startDatePeriod>2024-01-01</startDatePeriod>"
      "<endDatePeriod>2024-01-31</endDatePeriod></period></periods>"
      "<openingBalance><opBalDate>2023-12-31</opBalDate><opBalDesc>Openingsbalans</opBalDesc>"
      "<linesCount>2</linesCount><totalDebit>5</totalDebit><totalCredit>5</totalCredit>"
      "<obLine><nr>1</nr><accID>1000</accID><amnt>5.00</amnt><amntTp>D</amntTp></obLine>"
      "<obLine><nr>2</nr><accID>8000</accID><amnt>5.00</amnt><amntTp>C</amntTp></obLine></openingBalance>"
      "<transactions><linesCount>2</linesCount><totalDebit>121</totalDebit><totalCredit>121</totalCredit>"
      "<journal><jrnID>V</jrnID><desc>Verkoop</desc><jrnTp>S</jrnTp><offsetAccID>1300</offsetAccID>"
      "<transaction><nr>7</nr><desc>Factuur 7</desc><periodNumber>3</periodNumber><trDt>2024-03-05</trDt>"
      "<Source>S1</Source><User>U1</User>"
      "<trLine><nr>1</nr><accID>1000</accID><docRef>F7</docRef><effDate>2024-03-04</effDate>"
      "<settDate>2024-04-01</settDate><desc>Debiteur</desc><amnt>121.00</amnt><amntTp>D</amntTp>"
      "<custSupID>100</custSupID><invRef>I7</invRef><receivingDocRef>RD</receivingDocRef>"
      "<shipDocRef>SD</shipDocRef><cost>K1</cost><product>P1</product><project>PR1</project>"
      "<workCostArrRef>W</workCostArrRef><bankAccNr>NL01</bankAccNr><offsetBankAccNr>NL02</offsetBankAccNr>"
      "<currency><curCode>USD</curCode><curAmnt>130.50</curAmnt></currency></trLine>"
      "<trLine><nr>2</nr><accID>8000</accID><docRef>F7</docRef><effDate>2024-03-04</effDate>"
      "<amnt>-121.00</amnt><amntTp>D</amntTp>"
      "<vat><vatID>H21</vatID><vatPerc>21.000</vatPerc><vatAmnt>21.00</vatAmnt><vatAmntTp>C</vatAmntTp></vat>"
      "</trLine></transaction></journal></transactions>",
      " 12345678 ");
}

// In the expected rows "|" separates columns and "~" marks a column without a value, which is not
// the same as an empty text. Where a query uses SELECT *, the string also fixes the number and
// order of the columns, so a change to a table's layout shows up here.
TEST_F(Xaf4ReaderTest, EveryPartOfTheFileLandsInItsTable) {
  const auto r = import4(FullFile(), "jaar2024.xaf");
  EXPECT_EQ(r.outcome, XmlImportOutcome::Finished);
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
  EXPECT_EQ(DeclaratiesADF::sADFsoftware.get(), "Boekhouder 8.0");

  // Commercenr keeps its blanks; the company identifier of every row has none.
  EXPECT_EQ(one("SELECT * FROM Algemeen"),
            "2024|2024-01-01|2024-12-31|EUR|2025-02-01|Boekhouder|8.0|3.7|40|12345678| 12345678 |Test BV|NL|"
            "NL001B01|jaar2024.xaf");
  // The company's own country stays as read, a relation's becomes its code.
  EXPECT_THAT(rows("SELECT * FROM Adressen ORDER BY rowid"),
              ElementsAre("****|S|C|Kade|1|a|~|Delft|2611AA|~|Nederland|12345678|2024",
                          "100|S|C|Dorp|~|~|~|Gent|~|~|BE|12345678|2024"));
  // Balances are stored as numbers, so "100.50" reads back as 100.5 with type real. The closing
  // balance -20 keeps its minus sign beside side C; the turning of sign into side applies to
  // transaction lines, not to relations.
  EXPECT_EQ(one("SELECT custSupID, CUSTstatus, custSupName, eMail, commerceNr, taxRegistrationCountry, taxRegIdent, "
                "custSupTp, opBalDesc, typeof(opBalDesc), opBalTp, clBalDesc, clBalTp, companyIdent, fiscalYear "
                "FROM Relaties"),
            "100|C|Jansen|j@example.nl|999|NL|NL9B01|C|100.5|real|D|-20.0|C|12345678|2024");
  // The blanks around " 1000 " are gone in the stored accID. RGScode fills its column where the
  // account has one and leaves it without a value for 8000.
  EXPECT_THAT(rows("SELECT * FROM Grootboek ORDER BY rowid"),
              ElementsAre("1000|Kas|B|~|~|BLimKas|~|~|12345678|2024", "8000|Omzet|P|~|~|~|~|~|12345678|2024"));
  EXPECT_EQ(one("SELECT * FROM BTWcodes"), "H21|Hoog|1800|1810|12345678|2024");
  // With the fixture's settings a period number is padded to two digits: "1" becomes "01".
  EXPECT_EQ(one("SELECT * FROM Perioden"), "01|~|2024-01-01|~|2024-01-31|~|12345678|2024");

  // The opening balance gets a journal of its own, *BB* with type O, although the file has no such
  // journal element. It comes first because the opening balance precedes the transactions in the
  // file.
  EXPECT_THAT(rows("SELECT * FROM Dagboek ORDER BY rowid"),
              ElementsAre("*BB*|*Beginbalans*|O|~|~|12345678|2024", "V|Verkoop|S|1300|~|12345678|2024"));
  // The opening balance is also stored as one transaction, numbered "*", with period "00". Its
  // date is the header's start date 2024-01-01, not the opBalDate 2023-12-31, once lines have been
  // read; OpeningBalanceDefaults shows the case without lines.
  EXPECT_THAT(rows("SELECT * FROM Transacties ORDER BY rowid"),
              ElementsAre("*|*BB*|Openingsbalans|00|2024-01-01|~|~|~|~|12345678|2024",
                          "7|V|Factuur 7|03|2024-03-05|~|~|S1|U1|12345678|2024"));
  // The first opening line carries the opBalDate 2023-12-31 and the second the start date
  // 2024-01-01. The period is "0" in these lines but "00" in their transaction row, so a join on
  // periodNumber between the two tables would miss them.
  EXPECT_THAT(rows("SELECT Trnr, jrnID, periodNumber, trDt, effDate, Trdesc, desc, nr, accID, amnt, amntTp "
                   "FROM Transactieregels WHERE jrnID = '*BB*' ORDER BY rowid"),
              ElementsAre("*|*BB*|0|2023-12-31|2023-12-31|Openingsbalans|Openingsbalans|1|1000|5.0|D",
                          "*|*BB*|0|2024-01-01|2024-01-01|Openingsbalans|Openingsbalans|2|8000|5.0|C"));
  EXPECT_THAT(rows("SELECT * FROM Transactieregels WHERE jrnID = 'V' ORDER BY rowid"),
              ElementsAre("7|V|03|2024-03-05|Factuur 7|S1|U1|1|1000|F7|2024-03-04|2024-04-01|Debiteur|121.0|D|~|"
                          "~|~|100|I7|~|RD|SD|K1|P1|PR1|~|W|~|~|NL01|~|NL02|USD|130.5|~|~|~|~|12345678|2024",
                          "7|V|03|2024-03-05|Factuur 7|S1|U1|2|8000|F7|2024-03-04|~|~|121.0|C|~|~|~|~|~|~|~|~|~|~|"
                          "~|~|~|~|~|~|~|~|~|~|H21|21.0|21.0|C|12345678|2024"));
  // The percentage is kept here as the text that was read, "21.000", while the line above stores
  // it as the number 21.0. The vat amount is a number in both.
  EXPECT_EQ(one("SELECT * FROM BTWdetails"), "7|V|2|T|H21|21.000|21.0|C|12345678|2024");
  for (const char* table : {"Bankrekeningen", "Logboek", "Basics", "Subadministratie", "Subadmregel"})
    EXPECT_EQ(count(table), 0) << table;
  // The status names the transactions, the last part of the file. The total of 2 agrees with the
  // linesCount given there, the current count of 2 with the trLine elements read.
  EXPECT_EQ(DeclaratiesADF::sADFstatus.get(), "TRAN");
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 2);
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 2);
}

// The same file written with other prefixes, declarations or letter case.
std::string WithPrefix(const std::string& xml, const std::string& prefix) {
  // A letter must follow "<" or "</", so the "<?xml" line is left alone: "<nr>" becomes "<x:nr>"
  // and "</nr>" becomes "</x:nr>". The second replacement must go with it, because without
  // "xmlns:x=" the new prefix would be undeclared and the read would fail.
  std::string out = std::regex_replace(xml, std::regex("<(/?)([A-Za-z])"), "<$1" + prefix + ":$2");
  return std::regex_replace(out, std::regex("xmlns=\""), "xmlns:" + prefix + "=\"");
}

// Raises the letters of element names and nothing else: "<auditfile xmlns=" becomes "<AUDITFILE
// xmlns=", and the text between tags keeps its case, so the stored values can still be compared
// with those of the plain file.
std::string UpperCaseNames(const std::string& xml) {
  std::string out;
  bool inName = false;
  for (std::size_t i = 0; i < xml.size(); ++i) {
    const char c = xml[i];
    // The length is checked before the next character is read, so a "<" at the very end is
    // harmless. The "<?xml" line does not count as a name and keeps its lower case.
    if (c == '<' && i + 1 < xml.size() && xml[i + 1] != '?') {
      inName = true;
    } else if (inName && (c == '>' || c == ' ')) {
      // A blank ends the name as well as ">", which keeps the xmlns attribute and the namespace in
      // its value unchanged.
      inName = false;
    }
    // In ASCII a small letter lies 32 above its capital. The range check leaves "/", digits and
    // the "<" itself as they are.
    out += inName && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  return out;
}

// The plain file is imported once for its dump, then each variant into a new database, and the two
// dumps must be equal. A variant may differ in how names are written but not in its data.
TEST_F(Xaf4ReaderTest, PrefixesDeclarationsAndLetterCaseGiveTheSameRows) {
  const std::string plain = FullFile();
  import4(plain);
  const auto expected = dump();
  // Guards the comparison below: if the plain import stored little or nothing, a variant that also
  // stored nothing would pass as equal.
  ASSERT_GT(expected.size(), 15u);

  const std::string ns = kXaf4Ns;
  std::string noNamespace = plain;
  // The 9 is the 8 characters of the searched text, blank and opening quote included, plus the
  // closing quote. What remains is a bare "<auditfile>".
  noNamespace.replace(noNamespace.find(" xmlns=\""), ns.size() + 9, "");
  // The company redeclares the namespace under another prefix for its part.
  std::string redeclared = WithPrefix(plain, "a");
  // The ">" in the searched text keeps "<a:companyName>" from matching. Adding 12, the length of
  // "</a:company>", puts the end just past the closing tag, so that tag is renamed along with the
  // rest.
  const auto from = redeclared.find("<a:company>");
  const auto to = redeclared.find("</a:company>") + 12;
  // Changes the prefix in opening and closing tags alike, so that every element in the company
  // part stays well formed under b.
  const std::string company = std::regex_replace(redeclared.substr(from, to - from), std::regex("<(/?)a:"), "<$1b:");
  redeclared.replace(from, to - from, company);
  // The 11 is the length of "<b:company>". The declaration goes on the company element itself, so
  // it covers that element and all within it, while the root and header keep prefix a.
  redeclared.replace(redeclared.find("<b:company>"), 11, "<b:company xmlns:b=\"" + ns + "\">");
  // Namespaces that hold the mark by which the file is recognised as XAF 4.0.
  std::string slash = plain;
  // The namespace with something added is no longer equal to kXaf4Ns, yet it must be accepted:
  // here with a slash behind it, below with text on both sides.
  slash.replace(slash.find(ns), ns.size(), ns + "/");
  std::string longer = WithPrefix(plain, "n");
  longer.replace(longer.find(ns), ns.size(), "urn:" + ns + ":2024");
  std::string https = WithPrefix(plain, "xaf");
  https.replace(https.find("\"http://"), 8, "\"HTTPS://");
  // A default namespace of another format does not touch prefixed names.
  std::string otherDefault = WithPrefix(plain, "x");
  // The 13 characters are "<x:auditfile " with its blank. The prefixed declaration that follows
  // stays in place, so the root now has two declarations and its own prefix must decide.
  otherDefault.replace(otherDefault.find("<x:auditfile "), 13, "<x:auditfile xmlns=\"urn:iets-anders\" ");

  // The name is there for the failure messages, since all variants run in one test and would
  // otherwise look alike.
  const struct {
    const char* name;
    std::string xml;
  } variants[] = {
      {"prefix x", WithPrefix(plain, "x")},
      {"no namespace", noNamespace},
      {"prefix redeclared inside", redeclared},
      {"https, prefix xaf", https},
      {"other default namespace", otherDefault},
      {"namespace ending in a slash", slash},
      {"mark inside a longer namespace", longer},
      {"names in capitals", UpperCaseNames(plain)},
  };
  for (const auto& v : variants) {
    // GoogleTest calls SetUp once per test, not per turn of a loop, so it is repeated by hand. The
    // new database keeps rows of the previous variant out of the dump.
    SetUp();
    newDatabase();
    const auto r = import4(v.xml);
    EXPECT_EQ(r.outcome, XmlImportOutcome::Finished) << v.name << "\n" << ErrorModule::ReportText();
    EXPECT_FALSE(ErrorModule::bIsError.load()) << v.name << "\n" << ErrorModule::ReportText();
    EXPECT_EQ(dump(), expected) << v.name;
  }
}

// The foreign desc comes after the transaction's own and the foreign amnt before the line's own.
// So the test would fail both for a reader where the last value wins and for one where the first
// does.
TEST_F(Xaf4ReaderTest, ElementsOfAnotherNamespaceAreIgnored) {
  import4(Xaf40("<ext:extra xmlns:ext=\"urn:uitbreiding\"><ext:x>1</ext:x></ext:extra>"
                "<generalLedger><ledgerAccount><accID>1000</accID></ledgerAccount></generalLedger>" +
                Journal4("M", "<transaction><nr>1</nr><desc>Eigen</desc><ext:desc xmlns:ext=\"urn:uitbreiding\">"
                              "Vreemd</ext:desc><trLine><nr>1</nr><accID>1000</accID>"
                              "<amnt xmlns=\"urn:uitbreiding\">999</amnt><amnt>5</amnt><amntTp>D</amntTp>"
                              "</trLine></transaction>")));
  // Passed over, and named: the run ends with warnings.
  EXPECT_TRUE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  // A skipped element counts once with all it holds: ext:extra, ext:desc and the foreign amnt make
  // 3, and ext:x inside ext:extra is not counted apart.
  EXPECT_THAT(ErrorModule::ReportText(),
              ::testing::HasSubstr("3 elementen uit een andere namespace (urn:uitbreiding) zijn overgeslagen"));
  // The error flag is set, but the file's own data is stored all the same: "Eigen" rather than
  // "Vreemd", and 5 rather than 999.
  EXPECT_EQ(one("SELECT Trdesc, amnt FROM Transactieregels"), "Eigen|5.0");
  EXPECT_EQ(one("SELECT desc FROM Transacties"), "Eigen");
}

// Prefix x is used from the root on without any xmlns:x, which breaks the XML namespace rules, so
// this is a failed read and not a file with foreign elements to skip.
TEST_F(Xaf4ReaderTest, AnUndeclaredPrefixStopsTheFileWithAReport) {
  const auto r = import4("<?xml version=\"1.0\"?><x:auditfile><x:header><x:fiscalYear>2024</x:fiscalYear>"
                         "</x:header></x:auditfile>");
  EXPECT_EQ(r.outcome, XmlImportOutcome::Failed);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_NE(ErrorModule::ReportText().find("voorvoegsel \"x\""), std::string::npos) << ErrorModule::ReportText();
  // Reported as a file that cannot be read, not as a failure to store.
  EXPECT_EQ(ErrorModule::ReportText().find("Bij het opslaan"), std::string::npos) << ErrorModule::ReportText();
  // The file does hold a fiscalYear in its header, but no Algemeen row is left of it.
  EXPECT_EQ(count("Algemeen"), 0);
}

// A file of which nothing can be read as XAF 4.0 is a failed read: its rows
// are rolled back and the report says what the file lacks.
TEST_F(Xaf4ReaderTest, AFileWithoutTheAuditfileRootOrCompanyFails) {
  const std::string ns = kXaf4Ns;
  const std::string header = "<header><fiscalYear>2024</fiscalYear></header>";
  // Several cases do contain the XAF 4.0 namespace, but as text, in a comment, as a default the
  // root does not use, or on another root. Its presence alone must not make a file readable: the
  // root has to be auditfile in that namespace and hold both a header and a company.
  const struct {
    std::string xml;
    std::string message;
  } cases[] = {
      {"<auditfile xmlns=\"urn:xaf:4.0\">" + header + "<company><Commercenr>1</Commercenr></company></auditfile>",
       "Het hoofdelement <auditfile> hoort bij de namespace \"urn:xaf:4.0\" en niet bij die van XAF 4.0"},
      {"<p:auditfile xmlns:p=\"urn:anders\" xmlns=\"" + ns + "\"><header/><company/></p:auditfile>",
       "Het hoofdelement <p:auditfile> hoort bij de namespace \"urn:anders\""},
      {"<root><x>" + ns + "</x></root>", "begint met het element <root> in plaats van <auditfile>"},
      {"<root xmlns=\"" + ns + "\"><auditfile>" + header + "<company><Commercenr>1</Commercenr>"
       "<customersSuppliers><customerSupplier><custSupID>1</custSupID></customerSupplier></customersSuppliers>"
       "</company></auditfile></root>",
       "begint met het element <root> in plaats van <auditfile>"},
      {"<auditfile xmlns=\"" + ns + "\">" + header + "</auditfile>", "bevat geen <company>;"},
      {"<auditfile xmlns=\"" + ns + "\"></auditfile>", "bevat geen <header> en geen <company>;"},
      {"<auditfile xmlns=\"" + ns + "\">", "voordat het hoofdelement <auditfile> is afgesloten"},
      {"<auditfile xmlns=\"" + ns + "\"><company><Commercenr>1</Commercenr></company></auditfile>",
       "bevat geen <header>;"},
      {"<!-- " + ns + " -->", "bevat geen enkel XML-element"},
  };
  for (const auto& c : cases) {
    // Report and database start afresh for each case; otherwise a message or row from an earlier
    // case could make a later check pass or fail.
    SetUp();
    newDatabase();
    const auto r = import4("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + c.xml + "\n", "vreemd.xaf");
    EXPECT_EQ(r.outcome, XmlImportOutcome::Failed) << c.xml;
    EXPECT_TRUE(ErrorModule::bIsError.load()) << c.xml;
    const std::string report = ErrorModule::ReportText();
    // The message is searched for as a part of the report, so the texts above need only the piece
    // that tells one cause from another.
    EXPECT_NE(report.find(c.message), std::string::npos) << c.xml << "\n" << report;
    EXPECT_NE(report.find("Bestand               : vreemd.xaf"), std::string::npos) << report;
    EXPECT_EQ(report.find("Bij het opslaan"), std::string::npos) << report;
    // Also holds for the case with a proper header but no company, and for the one with a company
    // but no header: half a file stores nothing.
    EXPECT_TRUE(dump().empty()) << c.xml;
  }
}

TEST_F(Xaf4ReaderTest, CompanyIdentifiers) {
  // An empty Commercenr stays empty: no identifier is made up.
  import4(Xaf40("<generalLedger><ledgerAccount><accID>1</accID></ledgerAccount></generalLedger>", ""));
  // The lone "|" is two empty texts side by side. This differs from the file without the element
  // below, which gives "~|~", so an empty and an absent Commercenr must not be treated alike.
  EXPECT_EQ(one("SELECT companyIdent, Commercenr FROM Algemeen"), "|");
  EXPECT_EQ(one("SELECT companyIdent FROM Grootboek"), "");

  // A file without Commercenr has none at all.
  newDatabase();
  std::string without = Xaf40("");
  // The length to erase is that of the whole element with "C1" in it, the default of Xaf40, so a
  // change to that default must be made here as well.
  without.erase(without.find("<Commercenr>"), std::string("<Commercenr>C1</Commercenr>").size());
  import4(without);
  EXPECT_EQ(one("SELECT companyIdent, Commercenr FROM Algemeen"), "~|~");

  // With a number per company, the files of a job count up; Commercenr keeps
  // what the file says.
  newDatabase();
  // The options are set after SetUp, so that nothing it prepares can overwrite them.
  SetUp();
  DeclaratiesADF::bUniekeCompanyID = true;
  DeclaratiesADF::bOPTIONmultiple = true;
  const auto ledger = [](const char* accID) {
    return std::string("<generalLedger><ledgerAccount><accID>") + accID + "</accID></ledgerAccount></generalLedger>";
  };
  importFiles4({write("a_1.xaf", Xaf40(ledger("1"), "111")), write("a_2.xaf", Xaf40(ledger("2"), "222"))});
  // The second file adds no row to Algemeen: the overview of the job stays at 0001 with Commercenr
  // 111. Its ledger account is stored nevertheless, under 0002.
  EXPECT_THAT(rows("SELECT companyIdent, Commercenr FROM Algemeen"), ElementsAre("0001|111"));
  EXPECT_THAT(rows("SELECT accID, companyIdent FROM Grootboek ORDER BY rowid"), ElementsAre("1|0001", "2|0002"));
}

// Relation 1 occurs twice, with other data the second time, and relation 3 has its address before
// its id. The first relation also has elements that the reader passes over.
TEST_F(Xaf4ReaderTest, RelationsDefaultsRepeatsAndPartsThatAreNotRead) {
  import4(Xaf40(
      "<customersSuppliers>"
      "<customerSupplier><custSupID>1</custSupID><clBalTp>C</clBalTp><custSupTp>S</custSupTp>"
      "<postalAddress><streetname>Postbus</streetname></postalAddress>"
      "<bankAccount><bankAccNr>NL01</bankAccNr></bankAccount>"
      "<changeInfo><userID>piet</userID></changeInfo><contact>Piet</contact><website>w</website>"
      "</customerSupplier>"
      "<customerSupplier><custSupID>2</custSupID></customerSupplier>"
      "<customerSupplier><custSupID>1</custSupID><custSupName>Tweede</custSupName></customerSupplier>"
      "<customerSupplier><streetAddress><city>Zonder id</city></streetAddress><custSupID>3</custSupID>"
      "</customerSupplier>"
      "</customersSuppliers>"));
  // The first relation with an id is kept, so "Tweede" is nowhere to be found. A missing custSupTp
  // becomes B, as for 2 and 3, while a missing clBalTp stays without a value. The contact and
  // website of relation 1 are in the file but not in the row.
  EXPECT_THAT(rows("SELECT custSupID, custSupName, custSupTp, clBalTp, contact, website FROM Relaties ORDER BY rowid"),
              ElementsAre("1|~|S|C|~|~", "2|~|B|~|~|~", "3|~|B|~|~|~"));
  EXPECT_EQ(count("Bankrekeningen") + count("Logboek"), 0);
  // An address before its relation's id is not given to another relation.
  EXPECT_THAT(rows("SELECT custSupID, streetname, city FROM Adressen WHERE custSupID <> '****' ORDER BY rowid"),
              ElementsAre("|~|Zonder id"));
  EXPECT_EQ(DeclaratiesADF::sADFstatus.get(), "REL");
  // Counts the customerSupplier elements read, not the rows stored: the repeated relation 1 is
  // included, so 4 elements against 3 rows.
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 4);
}

TEST_F(Xaf4ReaderTest, LedgerAccountsVatCodesAndPeriods) {
  import4(Xaf40(
      "<generalLedger>"
      "<ledgerAccount><accID>1000</accID><accDesct>Kas</accDesct><accTp>B</accTp><leadCode>L1</leadCode>"
      "<leadDescription>Liquide</leadDescription><changeInfo><userID>jan</userID></changeInfo></ledgerAccount>"
      "<ledgerAccount><accID>1000</accID><accDesc>Dubbel</accDesc></ledgerAccount>"
      "<basics><basic><basicID>K1</basicID></basic></basics>"
      "</generalLedger>"
      "<vatCodes><vatCode><vatID>L9</vatID><vatDesc>Laag</vatDesc></vatCode></vatCodes>"
      "<periods><period><periodNumber>P3</periodNumber><periodDesc>Maart</periodDesc>"
      "<startTimePeriod>00:00</startTimePeriod></period>"
      "<period><periodNumber>12</periodNumber></period></periods>"));
  // The spelling accDesct is accepted for the description, which gives "Kas". The second account
  // 1000 is dropped, and leadCode and leadDescription are not stored.
  EXPECT_THAT(rows("SELECT * FROM Grootboek"), ElementsAre("1000|Kas|B|~|~|~|~|~|C1|2024"));
  EXPECT_EQ(count("Logboek") + count("Basics"), 0);
  EXPECT_EQ(one("SELECT * FROM BTWcodes"), "L9|Laag|~|~|C1|2024");
  // "P3" becomes "03": the letter goes and the number is padded, while 12 stays as it is. The
  // startTimePeriod of the first period does not reach its column.
  EXPECT_THAT(rows("SELECT * FROM Perioden ORDER BY rowid"),
              ElementsAre("03|Maart|~|~|~|~|C1|2024", "12|~|~|~|~|~|C1|2024"));
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 2);

  // Without the period-number setting numbers stay as read, also in lines.
  newDatabase();
  SetUp();
  // Turns off the conversion of period numbers for the rest of this test; it has to be set before
  // the import that should feel it.
  DeclaratiesADF::bPeriode = false;
  import4(Xaf40("<periods><period><periodNumber>P3</periodNumber></period></periods>"
                "<openingBalance><obLine><accID>1</accID></obLine></openingBalance>" +
                Journal4("M", "<transaction><nr>1</nr><periodNumber>7</periodNumber><trLine><nr>1</nr></trLine>"
                              "</transaction>")));
  EXPECT_EQ(one("SELECT periodNumber FROM Perioden"), "P3");
  // The opening balance now has period "0" in both tables, where the setting gives "00" in
  // Transacties, and the transaction keeps "7" instead of "07".
  EXPECT_THAT(rows("SELECT jrnID, periodNumber FROM Transacties ORDER BY rowid"), ElementsAre("*BB*|0", "M|7"));
  EXPECT_THAT(rows("SELECT jrnID, periodNumber FROM Transactieregels ORDER BY rowid"),
              ElementsAre("*BB*|0", "M|7"));
}

TEST_F(Xaf4ReaderTest, OpeningBalanceDefaults) {
  import4(Xaf40("<openingBalance><linesCount>12.7</linesCount>"
                "<obLine><nr>1</nr><accID> 1000 </accID><amnt>-125.00</amnt><amntTp>D</amntTp></obLine>"
                "<obLine><nr>2</nr><accID>0100</accID><amnt>125.00</amnt><amntTp>C</amntTp></obLine>"
                "</openingBalance>"));
  // No opBalDate or description: the start date and "Beginbalans"; the
  // amount keeps its minus sign and its side.
  EXPECT_THAT(rows("SELECT Trnr, periodNumber, trDt, effDate, Trdesc, desc, accID, amnt, amntTp, amntOriginalSign "
                   "FROM Transactieregels ORDER BY rowid"),
              ElementsAre("*|0|2024-01-01|2024-01-01|Beginbalans|Beginbalans|1000|-125.0|D|~",
                          "*|0|2024-01-01|2024-01-01|Beginbalans|Beginbalans|0100|125.0|C|~"));
  // The description stays an empty text in the transaction row, although the lines were given
  // "Beginbalans".
  EXPECT_EQ(one("SELECT nr, jrnID, desc, periodNumber, trDt FROM Transacties"), "*|*BB*||00|2024-01-01");
  EXPECT_EQ(DeclaratiesADF::sADFstatus.get(), "OPENB");
  // A linesCount of "12.7" loses its fraction and becomes 12. It is taken from the file and not
  // checked against the 2 lines that are really there.
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 12);
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 2);

  // Without lines the transaction keeps the opening-balance date.
  newDatabase();
  import4(Xaf40("<openingBalance><opBalDate>2023-12-31</opBalDate></openingBalance>"));
  EXPECT_EQ(count("Transactieregels"), 0);
  // The journal and the transaction are written even when there is no obLine at all, and without a
  // line to move it the date stays 2023-12-31 instead of going to 2024-01-01.
  EXPECT_EQ(one("SELECT nr, jrnID, trDt FROM Transacties"), "*|*BB*|2023-12-31");
  EXPECT_EQ(count("Dagboek"), 1);
}

// One line's input and the row it must give. A null pointer leaves the element out of the XML
// altogether, which is not the same as an empty element.
struct Xaf4SignCase {
  const char* amnt;  // nullptr: no amnt element
  const char* amntTp;  // nullptr: no amntTp element
  const char* expected;  // amnt|amntTp|amntOriginalSign
};

// A minus sign is removed and the side swapped: "-100.00" on C becomes 100.0 on D. The letter case
// of the side does not matter, and a missing side with a minus sign gives C. Even "-0.00" on D
// turns to C, so the written sign counts and not the value. amntOriginalSign stays without a value
// throughout.
TEST_F(Xaf4ReaderTest, LineAmountsAreStoredWithoutSign) {
  const Xaf4SignCase cases[] = {
      {"-100.00", "D", "100.0|C|~"}, {"-100.00", "C", "100.0|D|~"}, {"-100.00", nullptr, "100.0|C|~"},
      {"-100.00", "c", "100.0|D|~"}, {"100.00", "C", "100.0|C|~"},   {"100.00", "d", "100.0|D|~"},
      {nullptr, "D", "~|D|~"},       {"-0.00", "D", "0.0|C|~"},
  };
  // All cases become lines of one transaction, in the order of the table, so that row i by rowid
  // belongs to case i.
  std::string lines;
  for (const auto& c : cases) {
    lines += "<trLine><accID>1</accID>";
    if (c.amnt) lines += std::string("<amnt>") + c.amnt + "</amnt>";
    if (c.amntTp) lines += std::string("<amntTp>") + c.amntTp + "</amntTp>";
    lines += "</trLine>";
  }
  import4(Xaf40(Journal4("M", "<transaction><nr>1</nr>" + lines + "</transaction>")));
  const auto got = rows("SELECT amnt, amntTp, amntOriginalSign FROM Transactieregels ORDER BY rowid");
  // Must be an ASSERT: the loop below uses the row number as an index into cases, and with more
  // rows than cases it would read past the end.
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].expected) << "case " << i;
}

// As in XAF 3: a line without a side takes it from its amount's sign and is
// named.
TEST_F(Xaf4ReaderTest, ALineWithoutASideTakesItFromTheSignAndIsNamed) {
  // The second line has an amntTp of a single blank, which counts as no side. The third has a
  // proper side and must stay out of the report.
  import4(Xaf40(Journal4("M",
                         "<transaction><nr>1</nr>"
                         "<trLine><accID>1000</accID><amnt>100.00</amnt></trLine>"
                         "<trLine><accID>8000</accID><amnt>-100.00</amnt><amntTp> </amntTp></trLine>"
                         "<trLine><accID>1300</accID><amnt>5.00</amnt><amntTp>C</amntTp></trLine>"
                         "</transaction>")));
  EXPECT_THAT(rows("SELECT accID, amnt, amntTp FROM Transactieregels ORDER BY rowid"),
              ElementsAre("1000|100.0|D", "8000|100.0|C", "1300|5.0|C"));
  const std::string text = ErrorModule::ReportText();
  // The count is 2 of the 3 lines. The wording comes from the constant in line_rules.h, so a
  // change of that text does not break this check.
  EXPECT_NE(text.find(std::string(xmlimport::kSideFromSign) + " Aantal: 2"), std::string::npos) << text;
  // The report quotes the amount as it stands in the file, with sign and decimals, next to the
  // side that was chosen.
  EXPECT_NE(text.find(", rekening 1000, amnt \"100.00\": opgeslagen als D"), std::string::npos) << text;
  EXPECT_NE(text.find(", rekening 8000, amnt \"-100.00\": opgeslagen als C"), std::string::npos) << text;
}

TEST_F(Xaf4ReaderTest, LinesCarryOnlyTheirOwnTransactionsValues) {
  // The second transaction has no fields of its own, so any value left over from the first one
  // would show up in its rows.
  import4(Xaf40(Journal4(
      "M",
      "<transaction><nr>1</nr><desc>Eerste</desc><periodNumber>1</periodNumber><trDt>2024-01-05</trDt>"
      "<Source>A</Source><User>U</User><trLine><nr>1</nr><vat><vatID>V</vatID></vat></trLine></transaction>"
      "<transaction><trLine><vat><vatID>W</vatID></vat><custSupID>   </custSupID></trLine></transaction>")));
  // The missing transaction values are empty texts in the second line, but have no value in the
  // transaction row checked next. A custSupID of blanks alone counts as no value.
  EXPECT_THAT(rows("SELECT Trnr, periodNumber, trDt, Trdesc, sourceID, userID, custSupID FROM Transactieregels "
                   "ORDER BY rowid"),
              ElementsAre("1|01|2024-01-05|Eerste|A|U|~", "||||||~"));
  EXPECT_THAT(rows("SELECT nr, trDt, sourceID FROM Transacties ORDER BY rowid"),
              ElementsAre("1|2024-01-05|A", "~|~|~"));
  // The vat row of the second line gets empty texts for transaction and line number, rather than
  // the "1" of the line before it.
  EXPECT_THAT(rows("SELECT Trnr, nr, vatID FROM BTWdetails ORDER BY rowid"), ElementsAre("1|1|V", "||W"));
}

TEST_F(Xaf4ReaderTest, SeveralVatElementsAndVatInsideCurrency) {
  import4(Xaf40(Journal4(
      "M", "<transaction><nr>1</nr><trLine><nr>1</nr>"
           "<vat><vatID>H21</vatID><vatPerc>21</vatPerc><vatAmnt>21</vatAmnt><vatAmntTp>C</vatAmntTp></vat>"
           "<vat><vatID>L9</vatID><vatPerc>9</vatPerc><vatAmnt>9</vatAmnt><vatAmntTp>C</vatAmntTp></vat>"
           "<currency><curCode>USD</curCode><curAmntREAL>5</curAmntREAL><vatID>X</vatID></currency>"
           "</trLine></transaction>")));
  // Every vat element gives its own row here, so none is lost when a line has more than one. The
  // vatID inside currency gives no row.
  EXPECT_THAT(rows("SELECT vatID, vatPerc, vatAmnt FROM BTWdetails ORDER BY rowid"),
              ElementsAre("H21|21|21.0", "L9|9|9.0"));
  // A line has room for one set of vat values and the last one read wins: 9.0 comes from the
  // second vat element and "X" from currency, so the two need not belong together. curAmntREAL is
  // accepted for curAmnt.
  EXPECT_EQ(one("SELECT vatID, vatPerc, curCode, curAmnt FROM Transactieregels"), "X|9.0|USD|5.0");
}

TEST_F(Xaf4ReaderTest, RowsAreWrittenWhenTheirElementsEnd) {
  // The tables have to exist before triggers can be put on them, so they are made ahead of the
  // import.
  ASSERT_EQ(database::CreateTableSet(database(), database::TableSetKind::Financial),
            database::CreateOutcome::Complete);
  {
    // The inner block ends the life of this connection before the import starts to work on the
    // same database.
    db::Connection c(database());
    c.exec("CREATE TABLE seen(what TEXT)");
    // Each insert into one of these tables adds the table's name to seen, whose rowid then gives
    // the order of writing across tables.
    for (std::string t : {"Dagboek", "Transacties", "Transactieregels", "BTWdetails"})
      c.exec("CREATE TRIGGER log" + t + " AFTER INSERT ON " + t + " BEGIN INSERT INTO seen VALUES ('" + t +
             "'); END");
  }
  import4(Xaf40("<openingBalance><obLine><nr>1</nr></obLine></openingBalance>" +
                Journal4("M", "<transaction><nr>1</nr><trLine><nr>1</nr><vat><vatID>V</vatID></vat></trLine>"
                              "<trLine><nr>2</nr></trLine></transaction>")));
  // An ordinary journal is written from the inside out: vat, its line, the transaction, then the
  // journal. The opening balance differs, with its journal first. So a line can be stored before
  // its transaction and journal rows exist, which a constraint or trigger on these tables must
  // allow for.
  EXPECT_THAT(rows("SELECT what FROM seen ORDER BY rowid"),
              ElementsAre("Dagboek", "Transactieregels", "Transacties",  // opening balance
                          "BTWdetails", "Transactieregels", "Transactieregels", "Transacties", "Dagboek"));
}

TEST_F(Xaf4ReaderTest, EmptyJournalIdAndRepeatedJournals) {
  import4(Xaf40(
      "<transactions><journal><jrnID></jrnID><desc>Verkoop</desc>"
      "<transaction><nr>1</nr><trLine><nr>1</nr></trLine></transaction></journal>"
      "<journal><jrnID>M</jrnID><desc>Eerste</desc><transaction><nr>2</nr><trLine><nr>1</nr></trLine></transaction>"
      "</journal>"
      "<journal><jrnID> </jrnID><transaction><nr>3</nr><trLine><nr>1</nr></trLine></transaction></journal>"
      "<journal><jrnID>M</jrnID><desc>Tweede</desc><transaction><nr>4</nr><trLine><nr>1</nr></trLine></transaction>"
      "</journal></transactions>"));
  // An id of one blank is no id either; that it met the empty one is named.
  EXPECT_THAT(rows("SELECT jrnID, desc FROM Dagboek ORDER BY rowid"),
              ElementsAre("*EMPTY*|**** MISSING LEDGER NAME ****", "M|Eerste"));
  // All transactions keep their lines, also those in a repeated journal: number 4 goes under M
  // although the second M, "Tweede", adds no Dagboek row. Both journals without an id share
  // *EMPTY*, and the given name "Verkoop" makes way for the fixed text.
  EXPECT_THAT(rows("SELECT jrnID, Trnr FROM Transactieregels ORDER BY rowid"),
              ElementsAre("*EMPTY*|1", "M|2", "*EMPTY*|3", "M|4"));
  EXPECT_THAT(rows("SELECT jrnID, nr FROM Transacties ORDER BY rowid"),
              ElementsAre("*EMPTY*|1", "M|2", "*EMPTY*|3", "M|4"));
  EXPECT_NE(ErrorModule::ReportText().find("dagboek \" \" en \"\""), std::string::npos) << ErrorModule::ReportText();
}

TEST_F(Xaf4ReaderTest, DeleteSpecialTurnsSpecialCharactersIntoSpaces) {
  DeclaratiesADF::bDeleteSpecial = true;
  import4(Xaf40("<customersSuppliers><customerSupplier><custSupID>1</custSupID>"
                "<custSupName>Jansen &amp; Zn/Co?#*\\</custSupName></customerSupplier></customersSuppliers>"));
  // The characters are replaced before entities are decoded: the "&" of "&amp;" becomes a blank
  // and "amp;" stays as text. The slash gives one blank and the last four characters give the four
  // at the end, which are not trimmed.
  EXPECT_EQ(one("SELECT custSupName FROM Relaties"), "Jansen  amp; Zn Co    ");
}

TEST_F(Xaf4ReaderTest, AFileCutShortIsAFailedReadThatStoresNothing) {
  std::string xml = Xaf40(Journal4("M", "<transaction><nr>1</nr><trLine><nr>1</nr></trLine></transaction>"
                                        "<transaction><nr>2</nr><trLine><nr>1</nr></trLine></transaction>"));
  // Cuts just before the second transaction, so the first one is complete. Its rows must still not
  // remain, as the dump below shows.
  xml.resize(xml.find("<transaction><nr>2"));
  const auto r = import4(xml, "kort.xaf");
  EXPECT_EQ(r.outcome, XmlImportOutcome::Failed);
  EXPECT_TRUE(dump().empty());
  EXPECT_NE(ErrorModule::ReportText().find("voordat het hoofdelement <auditfile> is afgesloten"), std::string::npos);
  // The report outlives the rolled-back data, and the file name must be a row of its own, matched
  // in full and not as part of a longer text.
  const auto report = reportRows();
  EXPECT_NE(std::find(report.begin(), report.end(), "Bestand               : kort.xaf"), report.end())
      << ErrorModule::ReportText();
}

}  // namespace
}  // namespace sorvex::test
