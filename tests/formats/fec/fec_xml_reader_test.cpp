// FEC files in XML read into the financial tables: the fixed company, the
// year of the closing date, amounts, periods, and accounts and relations
// offered by every line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/xml/import_fixture.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;

std::string Fec(const std::string& journals, const std::string& cloture = "2023-12-31") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<comptabilite><exercice><DateCloture>" + cloture +
         "</DateCloture>" + journals + "</exercice></comptabilite>\n";
}

// Adds no newline, which keeps the line numbers in the report predictable. The text goes in as it
// stands, so a caller can close the element and open a second one inside `inner`.
std::string Ligne(const std::string& inner) { return "<ligne>" + inner + "</ligne>"; }

class FecXmlReaderTest : public XmlImportTest {
 protected:
  // The fixed name fec.xml comes back in Algemeen.sourceFileName and in the "Bestand fec.xml" rows
  // of the report. Neither the database nor the report is cleared here: a test that imports more
  // than once calls newDatabase() and ResetERROR() before each read.
  xmlimport::XmlImportResult read(const std::string& xml) { return importAs("fecxml", {write("fec.xml", xml)}); }
};

// Each case puts its amounts into one line on account 401. A negative debit changes side, so
// -12.50 is stored as 12.5 on C. The spelling of a zero matters: a lone Debit "0.00" leaves amount
// and side at "~", while Debit "0" followed by Credit "0.00" gives 0.0 on D. A zero beside a real
// amount counts as no replacement, in either order shown here.
TEST_F(FecXmlReaderTest, AmountsTakeTheirSide) {
  struct Case {
    const char* amounts;
    const char* stored;    // amnt|amntTp of each line, ";"-separated
    const char* replaced;  // the report's entry, or "" when nothing was replaced
  };
  const Case cases[] = {
      {"<Debit>0.00</Debit><Credit>150.00</Credit>", "150.0|C", ""},
      {"<Debit>0</Debit><Credit>0.00</Credit>", "0.0|D", ""},
      {"<Debit>0.00</Debit>", "~|~", ""},
      {"<Debit>12.50</Debit><Credit>0</Credit>", "12.5|D", ""},
      {"<Debit>-12.50</Debit>", "12.5|C", ""},
      {"<Debit>0</Debit><Credit>7.00</Credit>", "7.0|C", ""},
      // A line keeps one amount: the later one wins, and the lost one is named.
      {"<Debit>100.00</Debit><Credit>40.00</Credit>", "40.0|C",
       "Bestand fec.xml, regel 2: Debit \"100.00\" vervangen door Credit \"40.00\""},
      {"<Credit>40.00</Credit><Debit>100.00</Debit>", "100.0|D",
       "Bestand fec.xml, regel 2: Credit \"40.00\" vervangen door Debit \"100.00\""},
      // Each line starts without an amount.
      {"<Debit>5.00</Debit></ligne><ligne><CompteNum>402</CompteNum><Credit>5.00</Credit>", "5.0|D;5.0|C", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amounts);
    // Rows left from the case before would join `stored`, and its report entries would make `told`
    // true for a case that replaces nothing.
    newDatabase();
    ErrorModule::ResetERROR();
    // ASSERT leaves the whole test when an import does not finish, so the cases after it do not
    // run; SCOPED_TRACE tells which amounts were being read.
    ASSERT_EQ(read(Fec("<journal><JournalCode>VT</JournalCode><ecriture><EcritureNum>1</EcritureNum>" +
                       Ligne(std::string("<CompteNum>401</CompteNum>") + c.amounts) + "</ecriture></journal>"))
                  .outcome,
              xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    // Joins the rows in the order they were stored, so the last case, which makes two lines, reads
    // "5.0|D;5.0|C".
    std::string stored;
    for (const auto& row : rows("SELECT amnt, amntTp FROM Transactieregels ORDER BY rowid"))
      stored += (stored.empty() ? "" : ";") + row;
    EXPECT_EQ(stored, c.stored);
    const std::string report = ErrorModule::ReportText();
    // Looks for the heading of this one kind of entry rather than for an empty report, because an
    // entry of a single line does not balance and may be reported for that. The heading must be
    // there exactly when the case names a replacement.
    const bool told = report.find("Regels met zowel een debet- als een creditbedrag") != std::string::npos;
    EXPECT_EQ(told, *c.replaced != '\0') << report;
    if (*c.replaced) EXPECT_NE(report.find(c.replaced), std::string::npos) << report;
  }
  // The report is static state of ErrorModule, not part of the database, so it is cleared here for
  // whatever runs next in the same process.
  ErrorModule::ResetERROR();
}

// The input leaves out more with each entry: the first has all its fields, the second only a
// number, and the last stands in a journal without a code and holds an empty line. A value carried
// over from an earlier entry or journal would therefore show up in a later row.
TEST_F(FecXmlReaderTest, EveryRowCarriesTheCompanyAndTheYearOfTheClosingDate) {
  read(Fec("<journal><JournalCode>VT</JournalCode><JournalLib>Ventes</JournalLib>"
           "<ecriture><EcritureNum>1</EcritureNum><EcritureDate>2023-01-30</EcritureDate><EcritureLib>Facture"
           "</EcritureLib><PieceRef>F1</PieceRef><ValidDate>2023-01-31</ValidDate>" +
           Ligne("<CompteNum>401</CompteNum><CompteLib>Fournisseurs</CompteLib><CompteAuxNum>F01</CompteAuxNum>"
                 "<CompteAuxLib>Dupont</CompteAuxLib><Debit>10.00</Debit><RecordID>7</RecordID>") +
           Ligne("<CompteNum>401</CompteNum><CompteLib>Autre</CompteLib><Credit>10.00</Credit>") +
           "</ecriture><ecriture><EcritureNum>2</EcritureNum>" +
           Ligne("<CompteNum>606</CompteNum><CompteLib>Achats</CompteLib><CompAuxNum>X</CompAuxNum>") +
           Ligne("<CompteNum>A1</CompteNum><CompteLib>Lettre</CompteLib>") +
           "</ecriture></journal><journal><ecriture><EcritureNum>3</EcritureNum>" + Ligne("") +
           "</ecriture></journal>"));
  // No element of the input holds FEC01: the reader supplies the company itself, and the same
  // value is expected in the ledger and relation rows below.
  EXPECT_EQ(one("SELECT sourceFileName, endDate, fiscalYear, companyIdent FROM Algemeen"),
            "fec.xml|2023-12-31|2023|FEC01");
  // Account 401 comes twice with different labels and gives one row, with the first label:
  // "Fournisseurs" stays and "Autre" is dropped. The type is B for 401, and P for both 606 and A1,
  // which does not start with a digit.
  EXPECT_THAT(rows("SELECT accID, accDesc, accTp, companyIdent, fiscalYear FROM Grootboek ORDER BY rowid"),
              ElementsAre("401|Fournisseurs|B|FEC01|2023", "606|Achats|P|FEC01|2023", "A1|Lettre|P|FEC01|2023"));
  // Only CompteAuxNum makes a relation. The line on 606 writes CompAuxNum instead, and its
  // custSupID is expected as "~" further down.
  EXPECT_EQ(one("SELECT custSupID, CUSTstatus, custSupTp, custSupName, companyIdent FROM Relaties"),
            "F01|C|B|Dupont|FEC01");
  // "~" and an empty text are different results. The journal without a code is stored with "~" as
  // its jrnID while its line holds an empty one, so the two do not match and the checks add a
  // third row for the empty code.
  EXPECT_THAT(rows("SELECT jrnID, desc, jrnTp FROM Dagboek ORDER BY rowid"), ElementsAre("VT|Ventes|~", "~|~|~", "|** jrnID:  MISSING IN JOURNAL ID TABLE|~"));
  // The entry takes its date from EcritureDate, 2023-01-30, whereas its lines below carry the
  // ValidDate, 2023-01-31.
  EXPECT_THAT(rows("SELECT nr, jrnID, desc, trDt FROM Transacties ORDER BY rowid"),
              ElementsAre("1|VT|Facture|2023-01-30", "2|VT|~|~", "3||~|~"));
  // Description and piece reference belong to the entry and are repeated on both of its lines, but
  // RecordID belongs to one line: the first has nr 7 and the second "~".
  EXPECT_THAT(rows("SELECT Trnr, jrnID, trDt, periodNumber, Trdesc, docRef, nr, accID, custSupID, fiscalYear "
                   "FROM Transactieregels ORDER BY rowid"),
              ElementsAre("1|VT|2023-01-31|23-01|Facture|F1|7|401|F01|2023",
                          "1|VT|2023-01-31|23-01|Facture|F1|~|401|~|2023",
                          // Nothing of the entry or journal before it; the line without a
                          // journal code names a journal the checks add.
                          "2|VT|||||~|606|~|2023", "2|VT|||||~|A1|~|2023", "3||||||~|~|~|2023"));
}

// The closing date gives the fiscal year of every row: its first four
// characters. The format writes its dates as yyyymmdd: that form is read as
// a date and the report says so; a text that is no date gives no year, and
// is named.
TEST_F(FecXmlReaderTest, TheClosingDateInEachFormGivesTheFiscalYear) {
  struct Case {
    const char* cloture;
    const char* header;  // endDate|fiscalYear of Algemeen
    const char* year;    // fiscalYear of every other row
    // Pieces of text that the report must hold. An empty list also demands that the import leaves
    // the error flag down.
    std::vector<std::string> named;
  };
  const std::string form = "Waarden in een andere vorm dan die van het formaat, zo gelezen. Aantal: 1";
  const std::string noDate = "Datums die geen bestaande datum zijn";
  const std::vector<Case> cases = {
      {"20241231", "2024-12-31|2024", "2024",
       {form, "  Bestand fec.xml, regel 2, DateCloture: \"20241231\" gelezen in de vorm jjjjmmdd als 2024-12-31, "
              "boekjaar 2024"}},
      {" 20230630\n", "2023-06-30|2023", "2023",
       {form, "regel 3, DateCloture: \"20230630\" gelezen in de vorm jjjjmmdd als 2023-06-30, boekjaar 2023"}},
      {"2024-12-31", "2024-12-31|2024", "2024", {}},
      {"2024-12-31Z", "2024-12-31|2024", "2024", {}},
      {"20240230", "~|~", "", {noDate, "regel 2, DateCloture: \"20240230\""}},
      {"2024-13-01", "~|~", "", {noDate, "regel 2, DateCloture: \"2024-13-01\""}},
      {"31/12/24", "~|~", "", {noDate, "DateCloture: \"31/12/24\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cloture);
    newDatabase();
    ErrorModule::ResetERROR();
    // Debit 1.00 and Credit 1.00 balance the entry. Without the second line the unbalanced entry
    // would be reported too, and the cases that expect no error would fail.
    ASSERT_EQ(read(Fec("<journal><JournalCode>VT</JournalCode><JournalLib>Ventes</JournalLib><ecriture>"
                       "<EcritureNum>1</EcritureNum>" +
                           Ligne("<CompteNum>401</CompteNum><CompteLib>Fournisseurs</CompteLib><CompteAuxNum>F01"
                                 "</CompteAuxNum><CompteAuxLib>Dupont</CompteAuxLib><Debit>1.00</Debit>") +
                           Ligne("<CompteNum>401</CompteNum><Credit>1.00</Credit>") + "</ecriture></journal>",
                       c.cloture))
                  .outcome,
              xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    EXPECT_EQ(one("SELECT endDate, fiscalYear FROM Algemeen"), c.header);
    const std::string y = c.year;
    // One query covers the five tables, with a letter in front of each row to tell them apart; the
    // expected list follows the order of the branches. Without a valid closing date the year here
    // is an empty text, as in "J|VT|", while Algemeen shows "~".
    EXPECT_THAT(rows("SELECT 'J', jrnID, fiscalYear FROM Dagboek UNION ALL SELECT 'T', nr, fiscalYear FROM "
                     "Transacties UNION ALL SELECT 'L', accID, fiscalYear FROM Transactieregels UNION ALL "
                     "SELECT 'G', accID, fiscalYear FROM Grootboek UNION ALL SELECT 'R', custSupID, fiscalYear "
                     "FROM Relaties"),
                ElementsAre("J|VT|" + y, "T|1|" + y, "L|401|" + y, "L|401|" + y, "G|401|" + y, "R|F01|" + y));
    const std::string report = ErrorModule::ReportText();
    // The flag goes up for a date read in the yyyymmdd form as well, although that date gives a
    // good year.
    EXPECT_EQ(ErrorModule::bIsError.load(), !c.named.empty()) << report;
    for (const auto& part : c.named) EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
  }
}

// A required field that holds nothing but white space, of any kind Unicode
// knows, is blank: it is stored empty and named with its line and what it
// held.
TEST_F(FecXmlReaderTest, ARequiredFieldOfAnyWhiteSpaceIsBlankAndNamed) {
  struct Case {
    const char* name;
    std::string journal;  // the journal's elements before its entry
    std::string entry;    // the entry's elements before its line
    std::string line;     // the line's elements
    std::string stored;   // jrnID|Trnr|accID|Trdesc|docRef of the line
    std::string named;
  };
  // Kept as separate strings because a hex escape takes in each hex digit that follows it: written
  // directly before "Clients", the C would become part of the last byte.
  const std::string nbsp = "\xC2\xA0", em = "\xE2\x80\x83", ideo = "\xE3\x80\x80";
  // This and the next two strings are complete and correct. Each case spoils one field and takes
  // the rest from here, which is why the report must count exactly one blank field.
  const std::string jrn = "<JournalCode>VT</JournalCode><JournalLib>Ventes</JournalLib>";
  const std::string entry = "<EcritureNum>1</EcritureNum><EcritureLib>Facture</EcritureLib><PieceRef>F1</PieceRef>";
  const std::string line = "<CompteNum>401</CompteNum><CompteLib>Clients</CompteLib><Debit>1.00</Debit>";
  // The report lists the characters of a blank field in the order they stand, so an ideographic
  // space and a tab give "U+3000 U+0009"; an element with nothing in it is called "leeg" instead.
  // The blank label in the last case leaves the line itself unchanged, since CompteLib goes to
  // Grootboek.
  const std::vector<Case> cases = {
      {"no-break space as journal code", "<JournalCode>" + nbsp + "</JournalCode><JournalLib>Ventes</JournalLib>",
       entry, line, "|1|401|Facture|F1", "regel 2, JournalCode: alleen witruimte: U+00A0"},
      {"em space as account", jrn, entry,
       "<CompteNum>" + em + "</CompteNum><CompteLib>Clients</CompteLib><Debit>1.00</Debit>", "VT|1||Facture|F1",
       "regel 2, CompteNum: alleen witruimte: U+2003"},
      {"ideographic space and tab as entry number", jrn,
       "<EcritureNum>" + ideo + "\t</EcritureNum><EcritureLib>Facture</EcritureLib><PieceRef>F1</PieceRef>", line,
       "VT||401|Facture|F1", "regel 2, EcritureNum: alleen witruimte: U+3000 U+0009"},
      {"tab as description", jrn,
       "<EcritureNum>1</EcritureNum><EcritureLib>\t</EcritureLib><PieceRef>F1</PieceRef>", line, "VT|1|401||F1",
       "regel 2, EcritureLib: alleen witruimte: U+0009"},
      {"empty piece reference", jrn, "<EcritureNum>1</EcritureNum><EcritureLib>Facture</EcritureLib><PieceRef/>",
       line, "VT|1|401|Facture|", "regel 2, PieceRef: leeg"},
      {"narrow no-break space in the account's label", jrn, entry,
       "<CompteNum>401</CompteNum><CompteLib>\xE2\x80\xAF</CompteLib><Debit>1.00</Debit>", "VT|1|401|Facture|F1",
       "regel 2, CompteLib: alleen witruimte: U+202F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newDatabase();
    ErrorModule::ResetERROR();
    ASSERT_EQ(read(Fec("<journal>" + c.journal + "<ecriture>" + c.entry + Ligne(c.line) + "</ecriture></journal>"))
                  .outcome,
              xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    EXPECT_THAT(rows("SELECT jrnID, Trnr, accID, Trdesc, docRef FROM Transactieregels"), ElementsAre(c.stored));
    const std::string report = ErrorModule::ReportText();
    EXPECT_NE(report.find("Verplichte velden zonder waarde (leeg of alleen witruimte): leeg opgeslagen. Aantal: 1"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  Bestand fec.xml, " + c.named), std::string::npos) << report;
  }
  // A value with white space around it is no blank one.
  newDatabase();
  ErrorModule::ResetERROR();
  read(Fec("<journal>" + jrn + "<ecriture>" + entry +
           Ligne("<CompteNum>401</CompteNum><CompteLib>" + nbsp + "Clients" + ideo + "</CompteLib><Debit>1.00</Debit>") +
           "</ecriture></journal>"));
  // The white space around the value is stored with it, not trimmed.
  EXPECT_EQ(one("SELECT accDesc FROM Grootboek"), nbsp + "Clients" + ideo);
  EXPECT_EQ(ErrorModule::ReportText().find("Verplichte velden"), std::string::npos) << ErrorModule::ReportText();
}

// Any outcome but Finished will do; what counts is that the report names the root element it
// found.
TEST_F(FecXmlReaderTest, AnotherRootIsReportedNotRead) {
  const auto r = read("<?xml version=\"1.0\"?><compta><exercice/></compta>");
  EXPECT_NE(r.outcome, xmlimport::XmlImportOutcome::Finished);
  EXPECT_NE(ErrorModule::ReportText().find("<compta>"), std::string::npos) << ErrorModule::ReportText();
}

}  // namespace
}  // namespace sorvex::test

namespace sorvex::test {
namespace {

// Of the elements of a line that carry an amount, only Debit and Credit give
// the line's amount; the currency amount and its code are not stored.
TEST_F(FecXmlReaderTest, EveryAmountElementOfALineGoesToItsOwnColumnOrNowhere) {
  struct Element {
    const char* name;
    const char* value;
    const char* column;  // the Transactieregels column that holds it, or nullptr
  };
  // The values must differ from each other and from the other contents of the line, as they are
  // searched for in each column. They must also read the same once stored as a number: 102.22
  // does, but 150.00 would come back as 150.0 and never match.
  const Element table[] = {
      {"Montantdevise", "101.11", nullptr},
      {"Idevise", "USD", nullptr},
      {"Debit", "102.22", "amnt"},
  };
  std::string line = "<CompteNum>401</CompteNum><CompteLib>Fournisseurs</CompteLib>";
  for (const auto& e : table) line += "<" + std::string(e.name) + ">" + e.value + "</" + e.name + ">";
  // The second line carries the same 102.22 on the credit side to balance the entry, so that the
  // error flag can stay down at the end.
  ASSERT_EQ(read(Fec("<journal><JournalCode>VT</JournalCode><ecriture><EcritureNum>1</EcritureNum>" + Ligne(line) +
                     Ligne("<CompteNum>401</CompteNum><Credit>102.22</Credit>") + "</ecriture></journal>"))
                .outcome,
            xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  // The column names come from the table itself, so a column added later is searched as well.
  const auto columns = rows("SELECT name FROM pragma_table_info('Transactieregels')");
  for (const auto& e : table) {
    SCOPED_TRACE(e.name);
    // Collects each column of the first line whose text equals the value; rowid = 1 keeps out the
    // second line, which holds the same amount. The whole list is compared, so a value that also
    // landed in a second column fails.
    std::vector<std::string> holding;
    for (const auto& c : columns)
      if (one("SELECT count(*) FROM Transactieregels WHERE rowid = 1 AND CAST(\"" + c + "\" AS TEXT) = '" +
              e.value + "'") == "1")
        holding.push_back(c);
    EXPECT_EQ(holding, e.column ? std::vector<std::string>{e.column} : std::vector<std::string>{});
  }
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
}

// A zero amount after the line's amount leaves that amount as it is, and
// says so; every entry that does not balance as read is named.
TEST_F(FecXmlReaderTest, AZeroNeverReplacesAnAmountAndEveryUnbalancedEntryIsNamed) {
  struct Case {
    const char* what;
    std::string lines;                // the entry's ligne elements
    std::vector<std::string> stored;  // amnt|amntTp
    std::vector<std::string> named;   // report rows
  };
  const auto ligne = [](const char* account, const std::string& amounts) {
    return Ligne("<CompteNum>" + std::string(account) + "</CompteNum>" + amounts);
  };
  // The first two cases balance at 80.00 against 80.00 only if the zero debit leaves the credit
  // alone; "0,00" with a comma counts as zero too. In the third, a credit of -0.50 becomes a debit
  // of 0.50, so debit minus credit is 100.00 + 0.50 = 100.50.
  const std::vector<Case> cases = {
      {"a zero debit after a credit",
       ligne("401", "<Credit>80.00</Credit><Debit>0</Debit>") + ligne("606", "<Debit>80.00</Debit>"),
       {"80.0|C", "80.0|D"},
       {"  Bestand fec.xml, regel 2, Debit: \"0\" (nul naast Credit \"80.00\"): het bedrag van Credit behouden"}},
      {"a zero debit written with a comma after a credit",
       ligne("401", "<Credit>80.00</Credit><Debit>0,00</Debit>") + ligne("606", "<Debit>80.00</Debit>"),
       {"80.0|C", "80.0|D"},
       {"  Bestand fec.xml, regel 2, Debit: \"0,00\" (nul naast Credit \"80.00\"): het bedrag van Credit behouden"}},
      {"an entry that does not balance",
       ligne("401", "<Debit>100.00</Debit>") + ligne("606", "<Credit>-0.50</Credit>"),
       {"100.0|D", "0.5|D"},
       {"Boekingen die zoals gelezen niet in evenwicht zijn (debet min credit), zo opgeslagen. Aantal: 1",
        "  Bestand fec.xml, regel 2: dagboek VT, boeking 1: 100.50; regels:  401 D 100.00;  606 D 0.50"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    newDatabase();
    ErrorModule::ResetERROR();
    ASSERT_EQ(read(Fec("<journal><JournalCode>VT</JournalCode><ecriture><EcritureNum>1</EcritureNum>" + c.lines +
                       "</ecriture></journal>"))
                  .outcome,
              xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    EXPECT_EQ(rows("SELECT amnt, amntTp FROM Transactieregels ORDER BY rowid"), c.stored);
    const auto report = reportRows();
    // Contains compares whole rows, so the leading spaces and the full wording must match, unlike
    // the searches for part of a text elsewhere.
    for (const auto& n : c.named) EXPECT_THAT(report, ::testing::Contains(n)) << ErrorModule::ReportText();
    const std::string text = ErrorModule::ReportText();
    // The std::string makes this a comparison of text; two plain character pointers would be
    // compared by address. The name must stay equal to that of the third case.
    EXPECT_EQ(text.find("niet in evenwicht") != std::string::npos, c.what == std::string("an entry that does not balance"))
        << text;
  }
  ErrorModule::ResetERROR();
}

// A line that has neither a Debit nor a Credit element (an amount written in
// elements this reader does not take) is stored without an amount and named,
// since its entry then balances by its absence only.
TEST_F(FecXmlReaderTest, ALineWithoutDebitOrCreditIsNamed) {
  ASSERT_EQ(read(Fec("<journal><JournalCode>VT</JournalCode><ecriture><EcritureNum>1</EcritureNum>" +
                     Ligne("<CompteNum>401</CompteNum><Montant>100.00</Montant><Sens>C</Sens>") +
                     Ligne("<CompteNum>606</CompteNum><Debit>0.00</Debit><Credit>0.00</Credit>") +
                     Ligne("<CompteNum>607</CompteNum><Debit/>") + "</ecriture></journal>"))
                .outcome,
            xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(rows("SELECT accID FROM Transactieregels WHERE amnt IS NULL ORDER BY rowid"),
            (std::vector<std::string>{"401", "606", "607"}));
  // Besides the heading, this gathers each row that begins with the file's name, whatever heading
  // it stands under, so a row for 606 or 607 would break the comparison.
  std::vector<std::string> named;
  for (const auto& r : reportRows())
    if (r.find("geen Debit en geen Credit") != std::string::npos || r.rfind("  Bestand fec.xml", 0) == 0)
      named.push_back(r);
  EXPECT_EQ(named, (std::vector<std::string>{
                       "Regels met geen Debit en geen Credit: opgeslagen zonder bedrag. Aantal: 1",
                       "  Bestand fec.xml, regel 2, CompteNum 401"}))
      << ErrorModule::ReportText();
}

}  // namespace
}  // namespace sorvex::test
