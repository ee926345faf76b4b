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

std::string Ligne(const std::string& inner) { return "<ligne>" + inner + "</ligne>"; }

class FecXmlReaderTest : public XmlImportTest {
 protected:
  xmlimport::XmlImportResult read(const std::string& xml) {
    formats::AuditFileImport req;
    req.database = database();
    req.files = {write("fec.xml", xml)};
    req.formatCode = "fecxml";
    return formats::ImportAuditFiles(req);
  }
};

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
    newDatabase();
    ErrorModule::ResetERROR();
    ASSERT_EQ(read(Fec("<journal><JournalCode>VT</JournalCode><ecriture><EcritureNum>1</EcritureNum>" +
                       Ligne(std::string("<CompteNum>401</CompteNum>") + c.amounts) + "</ecriture></journal>"))
                  .outcome,
              xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    std::string stored;
    for (const auto& row : rows("SELECT amnt, amntTp FROM Transactieregels ORDER BY rowid"))
      stored += (stored.empty() ? "" : ";") + row;
    EXPECT_EQ(stored, c.stored);
    const std::string report = ErrorModule::ReportText();
    const bool told = report.find("Regels met zowel een debet- als een creditbedrag") != std::string::npos;
    EXPECT_EQ(told, *c.replaced != '\0') << report;
    if (*c.replaced) EXPECT_NE(report.find(c.replaced), std::string::npos) << report;
  }
  ErrorModule::ResetERROR();
}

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
  EXPECT_EQ(one("SELECT sourceFileName, endDate, fiscalYear, companyIdent FROM Algemeen"),
            "fec.xml|2023-12-31|2023|FEC01");
  EXPECT_THAT(rows("SELECT accID, accDesc, accTp, companyIdent, fiscalYear FROM Grootboek ORDER BY rowid"),
              ElementsAre("401|Fournisseurs|B|FEC01|2023", "606|Achats|P|FEC01|2023", "A1|Lettre|P|FEC01|2023"));
  EXPECT_EQ(one("SELECT custSupID, CUSTstatus, custSupTp, custSupName, companyIdent FROM Relaties"),
            "F01|C|B|Dupont|FEC01");
  EXPECT_THAT(rows("SELECT jrnID, desc, jrnTp FROM Dagboek ORDER BY rowid"), ElementsAre("VT|Ventes|~", "~|~|~", "|** jrnID:  MISSING IN JOURNAL ID TABLE|~"));
  EXPECT_THAT(rows("SELECT nr, jrnID, desc, trDt FROM Transacties ORDER BY rowid"),
              ElementsAre("1|VT|Facture|2023-01-30", "2|VT|~|~", "3||~|~"));
  EXPECT_THAT(rows("SELECT Trnr, jrnID, trDt, periodNumber, Trdesc, docRef, nr, accID, custSupID, fiscalYear "
                   "FROM Transactieregels ORDER BY rowid"),
              ElementsAre("1|VT|2023-01-31|23-01|Facture|F1|7|401|F01|2023",
                          "1|VT|2023-01-31|23-01|Facture|F1|~|401|~|2023",
                          // Nothing of the entry or journal before it; the line without a
                          // journal code names a journal the checks add.
                          "2|VT|||||~|606|~|2023", "2|VT|||||~|A1|~|2023", "3||||||~|~|~|2023"));
}

TEST_F(FecXmlReaderTest, AnotherRootIsReportedNotRead) {
  const auto r = read("<?xml version=\"1.0\"?><compta><exercice/></compta>");
  EXPECT_NE(r.outcome, xmlimport::XmlImportOutcome::Finished);
  EXPECT_NE(ErrorModule::ReportText().find("<compta>"), std::string::npos) << ErrorModule::ReportText();
}

}  // namespace
}  // namespace sorvex::test
