// Amounts with their thousands grouped by spaces, in every reader of files
// that people or French software write that way: read where the groups
// leave no doubt and named as read, named and not stored otherwise.
#include <gtest/gtest.h>

#include "core/encoding.h"
#include "database/table_sets.h"
#include "formats/clair/clair_fixture.h"
#include "formats/clair/clair_reader.h"
#include "formats/xml/import_fixture.h"

namespace sorvex::test {
namespace {

std::string SpacedXaf20(const std::string& amount) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile><header><auditfileVersion>CLAIR2.00.00"
         "</auditfileVersion><companyID>C1</companyID><companyName>Test BV</companyName><fiscalYear>2015"
         "</fiscalYear><startDate>2015-01-01</startDate><endDate>2015-12-31</endDate><currencyCode>EUR"
         "</currencyCode></header><generalLedger><ledgerAccount><accountID>1000</accountID><accountDesc>Bank"
         "</accountDesc><accountType>B</accountType></ledgerAccount></generalLedger><transactions><numberEntries>1"
         "</numberEntries><journal><journalID>M1</journalID><description>Memoriaal</description><transaction>"
         "<transactionID>1</transactionID><transactionDate>2015-01-03</transactionDate>\n<line><recordID>1"
         "</recordID><accountID>1000</accountID><debitAmount>" +
         amount + "</debitAmount></line></transaction></journal></transactions></auditfile>\n";
}

std::string SpacedFecXml(const std::string& amount) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<comptabilite><exercice><DateCloture>2023-12-31</DateCloture>"
         "<journal><JournalCode>VT</JournalCode><ecriture><EcritureNum>1</EcritureNum><ligne><CompteNum>1000"
         "</CompteNum><Debit>" +
         amount + "</Debit></ligne></ecriture></journal></exercice></comptabilite>\n";
}

std::string SpacedFlatFile(const std::string& amount) {
  namespace H = clair::header;
  namespace L = clair::line;
  // The amount over as many positions as it has characters, as the format
  // places fields.
  std::string line = LineRecord({{L::kJournal, "MEM"}, {L::kAccount, "1000"}, {L::kCredit, "0,00"}});
  std::size_t chars = 0;
  for (std::size_t i = 0; i < amount.size(); ++chars) i += std::max<std::size_t>(Utf8SequenceAt(amount, i), 1);
  line.replace(L::kDebit.start - 1, chars, amount);
  return HeaderRecord({{H::kSoftware, "Boekhouding"}, {H::kCompanyIdent, "ADM1"}, {H::kFiscalYear, "2023"},
                       {H::kLineCount, "1"}}) +
         "\r\n" + line + "\r\n";
}

class SpacedThousands : public XmlImportTest {
 protected:
  // The amount of account 1000 each reader stores ("~": none), and whether
  // the report names the amount as the file wrote it.
  std::string stored() const { return one("SELECT ifnull(amnt, '~') FROM Transactieregels WHERE accID = '1000'"); }
  bool named(const std::string& amount) const {
    return ErrorModule::ReportText().find("\"" + amount + "\"") != std::string::npos;
  }
  void readFlat(const std::string& amount) {
    ASSERT_EQ(database::CreateTableSet(database(), database::TableSetKind::Financial),
              database::CreateOutcome::Complete);
    DeclaratiesADF::sADFtype = std::string("10");
    clair::ReadFlatFile(database(), write("in.adf", SpacedFlatFile(amount)), false);
  }
};

TEST_F(SpacedThousands, ReadWhereTheGroupsAreExactInEveryReader) {
  struct Case {
    std::string amount;
    std::string xml;   // what XAF 2.0 and FEC XML store
    std::string flat;  // what a flat audit file stores
  };
  const Case cases[] = {
      {"1 050,00", "1050.0", "1050.0"},
      {"12 345 678,90", "12345678.9", "12345678.9"},
      {"1\u00a0050,00", "1050.0", "1050.0"},
      {"1\u202f050,00", "1050.0", "1050.0"},
      {"1 050.5", "1050.5", "1050.5"},
      // A flat file's whole number is in cents: a thousand and fifty, or ten
      // and a half?
      {"1 050", "1050.0", "~"},
      {"1 05,00", "~", "~"},
      {"1 050.000,00", "~", "~"},
      {"1\u00a0050 000,00", "~", "~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    for (const char* reader : {"20", "fecxml", "10"}) {
      SCOPED_TRACE(reader);
      newDatabase();
      ErrorModule::ResetERROR();
      const std::string code = reader;
      if (code == "10")
        readFlat(c.amount);
      else
        importAs(code, {write(code == "20" ? "audit.xaf" : "fec.xml",
                              code == "20" ? SpacedXaf20(c.amount) : SpacedFecXml(c.amount))});
      EXPECT_EQ(stored(), code == "10" ? c.flat : c.xml) << ErrorModule::ReportText();
      // Taken or not, the file's form is named.
      EXPECT_TRUE(named(c.amount)) << ErrorModule::ReportText();
    }
  }
}

}  // namespace
}  // namespace sorvex::test
