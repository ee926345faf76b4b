// The cases outside testers measured on real files, each as one change to a
// small working database: duplicate keys, references to nothing, and values
// outside the schema's lengths, lists and ranges. The written values, the
// block that names the change, and whether the file is valid against the
// official schema (a value written unchanged is named and leaves it invalid).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/xaf_write/xaf_write_fixture.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

const std::string kBody =
    "<customersSuppliers><customerSupplier><custSupID>R1</custSupID><custSupName>Klant</custSupName>"
    "</customerSupplier></customersSuppliers>"
    "<generalLedger>" +
    kKasAndOmzet +
    "<basics><basic><basicType>02</basicType><basicID>B1</basicID><basicDesc>Een</basicDesc></basic>"
    "<basic><basicType>03</basicType><basicID>B2</basicID><basicDesc>Twee</basicDesc></basic></basics>"
    "</generalLedger>"
    "<vatCodes><vatCode><vatID>H</vatID><vatDesc>Hoog</vatDesc></vatCode></vatCodes>" +
    kJanuary2023 + OneMemorialJournal(TenEuroTransaction("1", "2023-01-05", "<custSupID>R1</custSupID>" + kHighVat));

// An SQL literal, quotes included, of 36 characters: one more than the 35 the length cases are
// about. Where the written value is expected back, the case builds the same text without the
// quotes.
const std::string k36 = "'" + std::string(36, 'x') + "'";
// The middle of the note for a value written unchanged; the case puts the finding before it and
// the version and count after it, as in "3.1-schema): 1 waarden". The cases that use it are the
// ones with valid set to false.
const std::string kAgainst = ": ongewijzigd geschreven (het bestand voldoet daar niet aan het XAF ";

struct Case {
  const char* what;
  // Picks both the writer to run and the schema its file is checked against.
  const char* writer;  // "20", "31", "32", "40"
  // May hold several statements: the journal id case changes Dagboek and Transactieregels
  // together, so that the lines still point to their journal.
  std::string change;  // SQL on the working database before writing
  const char* element;
  // Holds every occurrence in the file, whatever its parent: for nr that is the transaction's
  // number and then those of its lines. An empty list means the element must be absent, while an
  // empty string means it is there without text.
  std::vector<std::string> written;  // the texts of `element`, in document order
  // Must be the full text from after the arrow to the end of the line, the count included.
  std::string note;                  // the message of the block that names the change
  bool valid;                        // whether the file is valid against the schema
};

class XafKeysAndLimits : public XafWriteTest {
 protected:
  std::filesystem::path write(const Case& c) { return writeWith(c.writer, c.what); }
};

TEST_F(XafKeysAndLimits, MeasuredCasesAreFittedOrNamed) {
  // The expected texts follow from the body and the change together. A second VAT code H described
  // as "Hoog tot 2019" gives "Hoog / Hoog tot 2019", but one described as "Hoog" again gives
  // "Hoog" once. The docRef is 500 zero bytes in hex, so 1000 characters, one over the limit.
  // Counts are of what the note is about, not of changed rows: a sourceID set on both lines counts
  // as 1 for their transaction, a costID as 2.
  const Case cases[] = {
      {"the same basicID under two types (3.1): the first kept", "31",
       "UPDATE Basics SET basicID = 'B1' WHERE basicID = 'B2'", "basicID", {"B1"},
       "basicID komt meer dan eens voor in de basics: alleen de eerste geschreven, de volgende niet: 1 basics", true},
      {"the same basicID in 3.2, whose schema's key does not catch it", "32",
       "UPDATE Basics SET basicID = 'B1' WHERE basicID = 'B2'", "basicID", {"B1"},
       "basicID komt meer dan eens voor in de basics: alleen de eerste geschreven, de volgende niet: 1 basics", true},
      {"one VAT code with two rates over time (3.1): one code, both descriptions", "31",
       "INSERT INTO BTWcodes (vatID, vatDesc) VALUES ('H', 'Hoog tot 2019')", "vatDesc", {"Hoog / Hoog tot 2019"},
       "vatID komt meer dan eens voor in de btw-codelijst: samengevoegd tot een btw-code met de omschrijvingen "
       "achter elkaar: 1 btw-codes",
       true},
      {"the same in 3.2", "32", "INSERT INTO BTWcodes (vatID, vatDesc) VALUES ('H', 'Hoog')", "vatDesc", {"Hoog"},
       "vatID komt meer dan eens voor in de btw-codelijst: samengevoegd tot een btw-code met de omschrijvingen "
       "achter elkaar: 1 btw-codes",
       true},
      {"a second ledger account with the same id", "31",
       "INSERT INTO Grootboek (accID, accDesc, accTp) VALUES ('1000', 'Kas twee', 'B')", "accDesc", {"Kas", "Omzet"},
       "accID komt meer dan eens voor in het grootboek: alleen de eerste geschreven, de volgende niet: 1 rekeningen",
       true},
      {"a second relation with the same id (2.0)", "20",
       "INSERT INTO Relaties (custSupID, CUSTstatus, custSupName) VALUES ('R1', 'C', 'Dubbel')", "companyName",
       {"Test BV", "Klant"},
       "custSupID komt meer dan eens voor bij de relaties: alleen de eerste geschreven, de volgende niet: 1 relaties",
       true},
      {"accTp outside the list (3.1)", "31", "UPDATE Grootboek SET accTp = 'X' WHERE accID = '1000'", "accTp",
       {"X", "P"}, "accTp staat niet in de lijst van het schema" + kAgainst + "3.1-schema): 1 waarden", false},
      {"accTp outside the list (3.2)", "32", "UPDATE Grootboek SET accTp = '' WHERE accID = '1000'", "accTp",
       {"", "P"}, "accTp staat niet in de lijst van het schema" + kAgainst + "3.2-schema): 1 waarden", false},
      {"accTp M, not in the 4.0 list", "40", "UPDATE Grootboek SET accTp = 'M' WHERE accID = '1000'", "accTp",
       {"M", "P"}, "accTp staat niet in de lijst van het schema" + kAgainst + "4.0-schema): 1 waarden", false},
      {"the company's address country outside the 3.2 list", "32",
       "INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, city, country) "
       "VALUES ('****', 'S', 'C', 'Markt 1', 'Delft', 'XX')",
       "country", {}, "country staat niet in de lijst van het schema: niet geschreven: 1 waarden", true},
      {"a negative vatPerc (3.1)", "31", "UPDATE Transactieregels SET vatPerc = -21 WHERE vatID = 'H'", "vatPerc",
       {"-21.000"}, "vatPerc is kleiner dan 0.000" + kAgainst + "3.1-schema): 1 waarden", false},
      {"a vatPerc of more than eight digits (3.2)", "32",
       "UPDATE Transactieregels SET vatPerc = 123456789 WHERE vatID = 'H'", "vatPerc", {"123456789.00"},
       "vatPerc heeft meer dan 8 cijfers" + kAgainst + "3.2-schema): 1 waarden", false},
      {"a line currency code of four letters: the currency left out", "32",
       "UPDATE Transactieregels SET curCode = 'EURO', curAmnt = 10 WHERE nr = '1'", "curCode", {"EUR"},
       "curCode van de regel is geen valutacode van het schema: valuta en valutabedrag niet geschreven: 1 regels",
       true},
      {"a fiscal year in words (4.0): the year of the start date", "40",
       "UPDATE Algemeen SET fiscalYear = 'boekjaar'", "fiscalYear", {"2023"},
       "fiscalYear past niet in het schema: het jaar van startDate geschreven: 1 waarde", true},
      {"line numbers over 35 characters: numbered within the transaction", "31",
       "UPDATE Transactieregels SET nr = nr || " + k36, "nr", {"1", "1", "2"},
       "nr van de regel past niet in het schema (te lang): vervangen door het volgnummer in de transactie: 2 regels",
       true},
      {"a transaction number over 35 characters", "32", "UPDATE Transactieregels SET Trnr = " + k36, "nr",
       {"*T000001*", "1", "2"},
       "nr van de transactie past niet in het schema (te lang): vervangen door een volgnummer: 1 transacties", true},
      {"a journal id over 35 characters: named", "31",
       "UPDATE Dagboek SET jrnID = " + k36 + "; UPDATE Transactieregels SET jrnID = " + k36, "jrnID",
       {std::string(36, 'x')}, "jrnID langer dan 35 tekens" + kAgainst + "3.1-schema): 1 waarden", false},
      {"a sourceID over 35 characters: left out", "32", "UPDATE Transactieregels SET sourceID = " + k36, "sourceID",
       {}, "sourceID langer dan 35 tekens: niet geschreven: 1 waarden", true},
      {"a costID over 35 characters: left out", "31", "UPDATE Transactieregels SET costID = " + k36, "costID", {},
       "costID langer dan 35 tekens: niet geschreven: 2 waarden", true},
      {"a docRef over 999 characters: named", "32",
       "UPDATE Transactieregels SET docRef = replace(hex(zeroblob(500)), '0', 'd')", "effDate",
       {"2023-01-05", "2023-01-05"}, "docRef langer dan 999 tekens" + kAgainst + "3.2-schema): 2 waarden", false},
      {"an empty accID on a line (3.1)", "31", "UPDATE Transactieregels SET accID = '' WHERE nr = '2'", "accID",
       {"1000", "8000", "1000", ""},
       "accID van de regel staat niet in het grootboek" + kAgainst + "3.1-schema): 1 regels", false},
      {"an empty accountID on a line (2.0)", "20", "UPDATE Transactieregels SET accID = '' WHERE nr = '2'",
       "accountID", {"1000", "8000", "1000", ""},
       "accountID van de regel staat niet in het grootboek" + kAgainst + "2.0-schema): 1 regels", false},
      {"a line's relation that is not in the list: left out", "32",
       "UPDATE Transactieregels SET custSupID = 'R9' WHERE nr = '1'", "custSupID", {"R1"},
       "custSupID van de regel staat niet bij de relaties: niet geschreven: 1 regels", true},
      {"a VAT account that is not in the ledger: left out", "31", "UPDATE BTWcodes SET vatToPayAccID = '9999'",
       "vatToPayAccID", {}, "vatToPayAccID staat niet in het grootboek: niet geschreven: 1 btw-codes", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SORVEX_NEED_TEST_DATA(schema(c.writer));
    // Each case needs its own import, or the duplicates and odd values of the case before would
    // add to its counts.
    newDatabase();
    // A failed import ends the whole test, not just this case, since the later checks would have
    // nothing to go on.
    ASSERT_EQ(import(Xaf32(kBody)).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    {
      // The change is made after the import, so the odd value reaches the writer without passing
      // through the reader. The inner block ends this connection before the writer starts on the
      // same database.
      db::Connection conn(database(), db::OpenMode::ReadWrite);
      conn.exec(c.change);
    }
    const fs::path out = write(c);
    const std::string errors = XmlSchemaErrors(out, schema(c.writer));
    // Works in both directions: a case marked invalid fails when its file turns out to fit the
    // schema.
    EXPECT_EQ(errors.empty(), c.valid) << errors;
    EXPECT_EQ(XmlElementTexts(out, c.element), c.written);
    // Holds for the valid files too: a value that was fitted, merged or left out must be reported
    // just like one written unchanged.
    EXPECT_TRUE(ErrorModule::bIsError.load());
    const std::string report = ErrorModule::ReportText();
    // The arrow and the line end tie down both ends of the note, so a different count or any text
    // after it fails the case.
    EXPECT_NE(report.find("--->  " + c.note + "\n"), std::string::npos) << report;
  }
}

}  // namespace
}  // namespace sorvex::test
