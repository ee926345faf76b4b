// Files with values the tables cannot take as they stand: amounts that are
// not decimal numbers and rows whose key came before. Each is stored as the
// file gave it or left out, and the report names it; the import then ends
// with warnings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "formats/xaf4/xaf4_fixture.h"
#include "formats/xml/import_fixture.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

using ::testing::HasSubstr;

// Imports small XAF 3.2 and 4.0 files with a faulty value or a repeated row and compares the
// stored rows, the report text and the error flag with what each case expects. The helper
// functions build XML fragments, and the case table wraps these into whole files. One loop runs
// the table with a new database and a reset report per case, because rows and messages of an
// earlier case would otherwise count in the next. A second test changes a single amount in a
// larger sample file and checks that the lines around it keep theirs.
class BadValuesTest : public Xaf4ImportTest {};

// The account every line books on, so that a clean file gives a clean report.
const std::string kBadLedger =
    "<generalLedger><ledgerAccount><accID>1000</accID><accDesc>Kas</accDesc><accTp>B</accTp></ledgerAccount>"
    "</generalLedger>";

std::string Line(const std::string& inner) {
  return Journal("M", "<transaction><nr>T1</nr><trDt>2023-01-05</trDt><trLine><nr>1</nr><accID>1000</accID>" +
                          inner + "</trLine></transaction>");
}

// `more` goes in after the name, so a case can add limits, addresses or an e-mail field. Two calls
// with the same id give rows with one key; whether the second counts as lost data depends on
// whether its other fields differ.
std::string Relation(const std::string& id, const std::string& name, const std::string& more = "") {
  return "<customerSupplier><custSupID>" + id + "</custSupID><custSupName>" + name + "</custSupName>" + more +
         "</customerSupplier>";
}

// Account, period, amount and side are fixed, so two calls with the same arguments give identical
// transactions, and calls that differ in date or description give the same number with another
// head. The repeated-number cases rest on that difference.
std::string Transaction(const std::string& nr, const std::string& date, const std::string& desc) {
  return "<transaction><nr>" + nr + "</nr><desc>" + desc + "</desc><periodNumber>1</periodNumber><trDt>" + date +
         "</trDt><trLine><nr>1</nr><accID>1000</accID><amnt>1.00</amnt><amntTp>D</amntTp></trLine></transaction>";
}

// One row of the case table. The initialisers are positional, so a new field must go at the end or
// every row shifts; a row that stops after `reported` gets `warns` = true.
struct BadFile {
  const char* name;
  std::string file;
  // Picks the import call: true goes to import4, false to import. It must agree with the wrapper
  // used for `file`, Xaf40 or Xaf32.
  bool xaf4 = false;
  // Some queries join two or three tables without a condition. That works because the file puts
  // one row in each of them; a second row in one table would multiply the result.
  std::string query;                   // what is stored
  // Compared as a whole, in order, so an extra row fails the case as well. Queries that expect
  // several rows therefore sort by rowid, the order of insertion.
  std::vector<std::string> stored;     // rows, columns joined by "|", NULL as "~"
  // Each text must occur somewhere in the report; their order and whatever else the report says
  // are not checked. Leading blanks and line breaks inside a text do count.
  std::vector<std::string> reported;   // texts the report holds
  // False is for input that loses nothing, such as an exact repeat. The cases with false that book
  // lines also carry kBadLedger, as a line on an unknown account would bring a warning of its own.
  bool warns = true;                   // the import ends with warnings
};

// Checks three things per case: the rows in the tables, the texts in the report and the error
// flag. A value that was dropped without a word, or reported but stored wrongly, fails on one of
// them.
TEST_F(BadValuesTest, EveryValueIsStoredAsGivenOrNamedInTheReport) {
  // Twelve relations that share the id R1 and differ in name. The first, "Naam 0", is stored; the
  // other eleven are refused under one key, which the report shows once with "(11 keer)".
  std::string twelveDuplicates;
  // Twelve ids, R0 to R11, each given twice with another name.
  std::string twelveIdsTwice;
  // Twelve is two more than the ten keys the report lists, so the closing line about further keys
  // must appear and must say 2.
  for (int i = 0; i < 12; ++i) {
    twelveDuplicates += Relation("R1", "Naam " + std::to_string(i));
    // The two rows of an id follow each other, "Eerste" before "Tweede". Twelve of the 24 rows are
    // stored, and since both the minimum and the maximum name must be "Eerste", none of the second
    // ones got in.
    twelveIdsTwice += Relation("R" + std::to_string(i), "Eerste") + Relation("R" + std::to_string(i), "Tweede");
  }
  // A number is read where only one reading is taken: "-12,50" on the debit side has a decimal
  // comma, so it is stored as 12.5 with the side turned to C and the original sign kept as N.
  // "1.234,56" has two separators and becomes NULL, and the side then stays D even for a negative
  // one, as there is no amount to turn. A lone point is a decimal point, so the credit limit
  // "1.000" is stored as 1.0. "12345678901234567.89" has 19 digits, more than can be kept exactly,
  // and is stored as NULL.
  const std::vector<BadFile> cases = {
      // Amounts of transaction lines. The body of a test file starts on line 5.
      {"grouped amount", Xaf32(Line("<amnt>1.234,56</amnt><amntTp>D</amntTp>")), false,
       "SELECT amnt, amntTp, amntOriginalSign FROM Transactieregels", {"~|D|P"},
       {"Bedragen die geen getal zijn", "Bestand audit.xaf, regel 5, amnt: \"1.234,56\"", "Aantal: 1"}},
      {"negative grouped amount keeps its side", Xaf32(Line("<amnt>-1.234,56</amnt><amntTp>D</amntTp>")), false,
       "SELECT amnt, amntTp FROM Transactieregels", {"~|D"}, {"amnt: \"-1.234,56\""}},
      {"decimal comma", Xaf32(Line("<amnt>-12,50</amnt><amntTp>D</amntTp>")), false,
       "SELECT amnt, amntTp, amntOriginalSign FROM Transactieregels", {"12.5|C|N"},
       {"niet met een decimale punt", "amnt: \"-12,50\" gelezen als -12.50 (decimale komma)"}},
      {"text", Xaf32(Line("<amnt>abc</amnt>")), false, "SELECT amnt FROM Transactieregels", {"~"},
       {"amnt: \"abc\" (geen getal)"}},
      {"NaN", Xaf32(Line("<amnt>NaN</amnt>")), false, "SELECT amnt FROM Transactieregels", {"~"},
       {"amnt: \"NaN\""}},
      {"out of range", Xaf32(Line("<amnt>1e309</amnt>")), false, "SELECT amnt FROM Transactieregels", {"~"},
       {"amnt: \"1e309\" (getal buiten het bereik van een bedrag)"}},
      {"exponent", Xaf32(Line("<amnt>1.5E2</amnt>")), false, "SELECT amnt FROM Transactieregels", {"150.0"},
       {"amnt: \"1.5E2\" gelezen als 150 (exponent)"}},
      {"too many digits", Xaf32(Line("<amnt>12345678901234567.89</amnt>")), false,
       "SELECT amnt FROM Transactieregels", {"~"}, {"meer cijfers dan een bedrag kan bewaren"}},
      {"blanks around a number are no fault", Xaf32(kBadLedger + Line("<amnt> 100.10 </amnt><amntTp>D</amntTp><qntity>+2</qntity>")), false,
       "SELECT amnt, qntity FROM Transactieregels", {"100.1|2.0"}, {}, false},
      {"empty amount stays empty", Xaf32(kBadLedger + Line("<amnt></amnt>")), false,
       "SELECT amnt, typeof(amnt) FROM Transactieregels", {"~|null"}, {}, false},
      {"quantity", Xaf32(Line("<qntity>2 st</qntity>")), false, "SELECT qntity FROM Transactieregels", {"~"},
       {"qntity: \"2 st\""}},
      {"currency and VAT of a line",
       Xaf32(Line("<vat><vatID>H</vatID><vatPerc>21%</vatPerc><vatAmnt>2,10</vatAmnt><vatAmntTp>D</vatAmntTp></vat>"
                  "<currency><curCode>USD</curCode><curAmnt>1.000,00</curAmnt></currency>")),
       false,
       "SELECT l.vatPerc, l.vatAmnt, l.curAmnt, v.vatPerc, v.vatAmnt FROM Transactieregels l, BTWdetails v",
       {"~|2.1|~|~|2.1"},
       {"vatPerc: \"21%\"", "curAmnt: \"1.000,00\"", "vatAmnt: \"2,10\" gelezen als 2.10", "Aantal: 2"}},
      {"transaction amount",
       Xaf32(Journal("M", "<transaction><nr>1</nr><amnt>1,234.50</amnt></transaction>")), false,
       "SELECT amnt FROM Transacties", {"~"}, {"amnt: \"1,234.50\""}},
      {"opening balance",
       Xaf32("<openingBalance><obLine><nr>1</nr><accID>1000</accID><amnt>-1.234,56</amnt><amntTp>D</amntTp>"
             "</obLine></openingBalance>"),
       false, "SELECT amnt, amntTp FROM Transactieregels", {"~|D"}, {"amnt: \"-1.234,56\""}},
      {"credit limits",
       Xaf32("<customersSuppliers>" +
             Relation("R1", "Jansen", "<custCreditLimit>1.000</custCreditLimit><supplierLimit>vijf</supplierLimit>") +
             "</customersSuppliers>"),
       false, "SELECT custCreditLimit, supplierLimit FROM Relaties", {"1.0|~"}, {"supplierLimit: \"vijf\""}},
      {"subledger",
       Xaf32("<transactions><subledgers><subledger><sbType>CU</sbType><totalDebit>4,0</totalDebit>"
             "<totalCredit>x</totalCredit><sbLine><nr>1</nr><amnt>4 0</amnt><vatAmnt>1,1</vatAmnt>"
             "<vat><vatID>H</vatID><vatAmnt>--1</vatAmnt></vat></sbLine></subledger></subledgers></transactions>"),
       false,
       "SELECT s.totalDebit, s.totalCredit, r.amnt, r.vatAmnt, v.vatAmnt FROM Subadministratie s, Subadmregel r, "
       "BTWdetails v",
       {"4.0|~|~|1.1|~"}, {"totalCredit: \"x\"", "amnt: \"4 0\"", "vatAmnt: \"--1\""}},
      {"XAF 4.0 line", Xaf40(Journal4("M", "<transaction><nr>1</nr><trLine><nr>1</nr><amnt>1.234,56</amnt>"
                                           "<amntTp>C</amntTp></trLine></transaction>")),
       true, "SELECT amnt, amntTp FROM Transactieregels", {"~|C"}, {"amnt: \"1.234,56\""}},
      {"XAF 4.0 opening balance and relation balances",
       Xaf40("<customersSuppliers><customerSupplier><custSupID>R1</custSupID><opBalDesc>abc</opBalDesc>"
             "<clBalDesc>12,5</clBalDesc></customerSupplier></customersSuppliers>"
             "<openingBalance><obLine><nr>1</nr><accID>1</accID><amnt>1e309</amnt></obLine></openingBalance>"),
       true, "SELECT r.opBalDesc, r.clBalDesc, l.amnt FROM Relaties r, Transactieregels l", {"~|12.5|~"}, {"opBalDesc: \"abc\"", "amnt: \"1e309\"", "clBalDesc: \"12,5\" gelezen als 12.5"}},

      // Rows whose key came before.
      {"relation with one id twice",
       Xaf32("<customersSuppliers>" + Relation("R1", "Jansen") + Relation("R1", "Pietersen") +
             "</customersSuppliers>"),
       false, "SELECT custSupID, custSupName FROM Relaties", {"R1|Jansen"},
       {"Rijen niet opgeslagen", "Relaties: 1 rij(en) genegeerd; sleutel (custSupID, companyIdent, fiscalYear):",
        "    R1 / C1 / 2023"}},
      {"the same relation twice loses nothing",
       Xaf32("<customersSuppliers>" + Relation("R1", "Jansen") + Relation("R1", "Jansen") + "</customersSuppliers>"),
       false, "SELECT custSupID, custSupName FROM Relaties", {"R1|Jansen"}, {}, false},
      {"the same relation with its credit limit written otherwise loses nothing",
       Xaf32("<customersSuppliers>" + Relation("R1", "Jansen", "<custCreditLimit>100.00</custCreditLimit>") +
             Relation("R1", "Jansen", "<custCreditLimit>100</custCreditLimit>") + "</customersSuppliers>"),
       false, "SELECT custCreditLimit FROM Relaties", {"100.0"}, {}, false},
      {"a repeat with fewer fields loses nothing",
       Xaf32("<customersSuppliers>" + Relation("R1", "Jansen", "<eMail>j@x.nl</eMail>") +
             "<customerSupplier><custSupID>R1</custSupID><custSupName>Jansen</custSupName></customerSupplier>"
             "</customersSuppliers>"),
       false, "SELECT custSupName, eMail FROM Relaties", {"Jansen|j@x.nl"}, {}, false},
      {"twelve relations with one id",
       Xaf32("<customersSuppliers>" + twelveDuplicates + "</customersSuppliers>"), false,
       "SELECT custSupName FROM Relaties", {"Naam 0"},
       {"Relaties: 11 rij(en) genegeerd", "    R1 / C1 / 2023 (11 keer)"}},
      {"twelve ids twice: the first ten keys are listed",
       Xaf32("<customersSuppliers>" + twelveIdsTwice + "</customersSuppliers>"), false,
       "SELECT count(*), min(custSupName), max(custSupName) FROM Relaties", {"12|Eerste|Eerste"},
       {"Relaties: 12 rij(en) genegeerd", "    R9 / C1 / 2023\n    ... en nog 2 met andere sleutels"}},
      {"ledger account twice",
       Xaf32("<generalLedger><ledgerAccount><accID>1000</accID><accDesc>Kas</accDesc><accTp>B</accTp>"
             "</ledgerAccount><ledgerAccount><accID>1000</accID><accDesc>Bank</accDesc><accTp>B</accTp>"
             "</ledgerAccount></generalLedger>"),
       false, "SELECT accID, accDesc FROM Grootboek", {"1000|Kas"},
       {"Grootboek: 1 rij(en) genegeerd; sleutel (accID, companyIdent, fiscalYear):", "    1000 / C1 / 2023"}},
      {"journal twice with another description",
       Xaf32(kBadLedger + "<transactions><journal><jrnID>M</jrnID><desc>Memoriaal</desc>" +
             Transaction("T1", "2023-01-05", "Eerste") + "</journal><journal><jrnID>M</jrnID><desc>Kas</desc>" +
             Transaction("T2", "2023-01-06", "Tweede") + "</journal></transactions>"),
       false, "SELECT jrnID, desc, (SELECT count(*) FROM Transactieregels) FROM Dagboek", {"M|Memoriaal|2"},
       {"Dagboek: 1 rij(en) genegeerd; sleutel (jrnID, companyIdent, fiscalYear):", "    M / C1 / 2023"}},
      {"journal twice alike loses nothing",
       Xaf32(kBadLedger + "<transactions><journal><jrnID>M</jrnID><desc>Memoriaal</desc>" +
             Transaction("T1", "2023-01-05", "Eerste") + "</journal><journal><jrnID>M</jrnID><desc>Memoriaal</desc>" +
             Transaction("T2", "2023-01-06", "Tweede") + "</journal></transactions>"),
       false, "SELECT jrnID, desc FROM Dagboek", {"M|Memoriaal"}, {}, false},
      {"XAF 4.0 journal twice with another description",
       Xaf40("<transactions><journal><jrnID>M</jrnID><desc>Memoriaal</desc></journal>"
             "<journal><jrnID>M</jrnID><desc>Kas</desc></journal></transactions>"),
       true, "SELECT jrnID, desc FROM Dagboek", {"M|Memoriaal"}, {"Dagboek: 1 rij(en) genegeerd", "M / C1 / 2024"}},
      {"two addresses of one kind",
       Xaf32("<customersSuppliers>" +
             Relation("R1", "Jansen",
                      "<postalAddress><city>Delft</city></postalAddress><postalAddress><city>Gouda</city>"
                      "</postalAddress>") +
             "</customersSuppliers>"),
       false, "SELECT city FROM Adressen", {"Delft"}, {"Adressen: 1 rij(en) genegeerd", "    R1 / C1 / 2023 / P"}},
      {"XAF 4.0 ledger account twice",
       Xaf40("<generalLedger><ledgerAccount><accID>1000</accID><accDesc>Kas</accDesc></ledgerAccount>"
             "<ledgerAccount><accID>1000</accID><accDesc>Bank</accDesc></ledgerAccount></generalLedger>"),
       true, "SELECT accDesc FROM Grootboek", {"Kas"}, {"Grootboek: 1 rij(en) genegeerd", "1000 / C1 / 2024"}},
      {"transaction number twice in one journal",
       Xaf32(Journal("M", Transaction("T1", "2023-01-05", "Eerste") + Transaction("T1", "2023-02-07", "Tweede"))),
       false, "SELECT nr, trDt, desc FROM Transacties ORDER BY rowid",
       {"T1|2023-01-05|Eerste", "T1|2023-02-07|Tweede"},
       {"Transactienummers die in hetzelfde dagboek meer dan eens voorkomen",
        "  dagboek M, transactie T1 (bedrijf C1, boekjaar 2023): 2 verschillende", "Aantal: 1"}},
      {"XAF 4.0 transaction number twice",
       Xaf40(Journal4("M", Transaction("T1", "2024-01-05", "Eerste") + Transaction("T1", "2024-01-05", "Tweede"))),
       true, "SELECT count(*) FROM Transacties", {"2"}, {"dagboek M, transactie T1 (bedrijf C1, boekjaar 2024)"}},
      {"a number that comes back after others",
       Xaf32(kBadLedger + Journal("M", Transaction("T1", "2023-01-05", "Eerste") + Transaction("T2", "2023-01-06", "X") +
                                        Transaction("T1", "2023-02-07", "Tweede"))),
       false, "SELECT nr, desc FROM Transacties ORDER BY rowid", {"T1|Eerste", "T2|X", "T1|Tweede"},
       {"  dagboek M, transactie T1 (bedrijf C1, boekjaar 2023): 2 verschillende", "Aantal: 1"}},
      {"a journal that comes again with a number it had",
       Xaf32(kBadLedger + "<transactions><journal><jrnID>M</jrnID>" + Transaction("9", "2023-01-05", "Eerste") +
             Transaction("10", "2023-01-06", "X") + "</journal><journal><jrnID>M</jrnID>" +
             Transaction("9", "2023-02-07", "Tweede") + "</journal></transactions>"),
       false, "SELECT count(*) FROM Transacties", {"3"},
       {"  dagboek M, transactie 9 (bedrijf C1, boekjaar 2023): 2 verschillende", "Aantal: 1"}},
      {"numbers that go down or skip are no fault",
       Xaf32(kBadLedger + Journal("M", Transaction("10", "2023-01-05", "Eerste") + Transaction("9", "2023-01-06", "X") +
                                        Transaction("T1", "2023-02-07", "Tweede") +
                                        Transaction("", "2023-02-08", "Leeg") +
                                        Transaction("", "2023-02-09", "Ook leeg"))),
       false, "SELECT count(*) FROM Transacties", {"5"}, {}, false},
      {"one number in two journals is no fault",
       Xaf32(kBadLedger + "<transactions><journal><jrnID>A</jrnID>" + Transaction("T1", "2023-01-05", "Eerste") +
             "</journal><journal><jrnID>B</jrnID>" + Transaction("T1", "2023-02-07", "Tweede") +
             "</journal></transactions>"),
       false, "SELECT count(*) FROM Transacties", {"2"}, {}, false},
      {"the same transaction head twice loses nothing",
       Xaf32(kBadLedger +
             Journal("M", Transaction("T1", "2023-01-05", "Eerste") + Transaction("T1", "2023-01-05", "Eerste"))),
       false, "SELECT count(*) FROM Transactieregels", {"2"}, {}, false},
  };
  // The checks in this loop are EXPECT, not ASSERT, so one failing case does not hide the later
  // ones; SCOPED_TRACE adds the case name to each failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a new database the keys of the previous case, such as R1 / C1 / 2023, would still be
    // there and make a first row look like a repeat.
    newDatabase();
    // The report and its flag are global, so a warning from the case before would make a clean
    // case fail.
    ErrorModule::ResetERROR();
    job::BeginJob();
    const auto result = c.xaf4 ? import4(c.file) : import(c.file);
    // A faulty value or a refused row does not stop the import: the outcome is Finished for every
    // case, and only the report and the flag tell the difference.
    EXPECT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished);
    EXPECT_EQ(rows(c.query), c.stored);
    // Taken once after the import, so that the text searches below and the failure message of the
    // flag check use the same report.
    const std::string report = ErrorModule::ReportText();
    for (const auto& text : c.reported) EXPECT_THAT(report, HasSubstr(text));
    // Equality in both directions: a clean file that raises the flag fails just as a faulty one
    // that does not. The report is printed because it names the unexpected warning.
    EXPECT_EQ(ErrorModule::bIsError.load(), c.warns) << report;
  }
}

// The public XAF 4.0 example with one line amount in the Dutch grouped form.
TEST_F(BadValuesTest, PublicXaf4ExampleWithAGroupedAmount) {
  const auto sample = TestData("xaf40/pyxaf_example_2024.xaf");
  SORVEX_NEED_TEST_DATA(sample);
  std::string text = ReadFile(sample);
  const auto line = text.find("trLine>");
  // The searches below start at this position; if no line element were found they would have no
  // valid start, hence the ASSERT.
  ASSERT_NE(line, std::string::npos);
  // Five is the length of "amnt>", so `from` is the first character of the value. The search is
  // case-sensitive, so "vatAmnt>" and "curAmnt>" do not match, nor does "amntTp>".
  const auto from = text.find("amnt>", line) + 5;
  // The next closing tag ends the value; the value is the half-open range from `from` to `to`.
  const auto to = text.find("</", from);
  // Copied before the replacement, because the new text may differ in length and `to` then no
  // longer marks the end of the value.
  const std::string before = text.substr(from, to - from);
  // One point and one comma, the grouped form that the table above expects to be stored as NULL.
  text.replace(from, to - from, "1.234,56");
  import4(text, "example.xaf");
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("amnt: \"1.234,56\""));
  EXPECT_TRUE(ErrorModule::bIsError.load());
  // Every other line keeps its amount; the changed one has none.
  EXPECT_EQ(one("SELECT count(*) FROM Transactieregels WHERE amnt IS NULL"), "1");
  // SQLite can keep text in a numeric column, so a value that was not converted would show up here
  // as type text although it is not NULL.
  EXPECT_EQ(one("SELECT count(*) FROM Transactieregels WHERE typeof(amnt) NOT IN ('real', 'integer', 'null')"), "0");
  // A reader that stops at the comma would take "1.234,56" as 1.234, which rounds to 1.23. None of
  // the amounts may look like that.
  EXPECT_EQ(one("SELECT count(*) FROM Transactieregels WHERE round(amnt, 2) = 1.23"), "0");
  // If the sample already had this text in that place, the replacement would change nothing and
  // the checks above would prove little.
  EXPECT_NE(before, "1.234,56");
}

}  // namespace
}  // namespace sorvex::test
