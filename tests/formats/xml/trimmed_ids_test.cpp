// Ids of every kind (account, relation, journal, transaction, VAT code,
// the ids of the other tables) and every reference to one are stored
// without the blanks around them, by every reader alike; two ids that
// become one that way are named with both forms.
#include <gmock/gmock.h>

#include "formats/payroll/xas_fixture.h"
#include "formats/xaf4/xaf4_fixture.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The accounts stand on two lines and differ in description: the reported line tells which one was
// named, and "Kas" or "Bank" in the stored row tells which one was kept.
std::string Ledger3(const std::string& a, const std::string& b) {
  return "<generalLedger><ledgerAccount><accID>" + a + "</accID><accDesc>Kas</accDesc><accTp>B</accTp></ledgerAccount>"
         "\n<ledgerAccount><accID>" + b + "</accID><accDesc>Bank</accDesc><accTp>B</accTp></ledgerAccount>"
         "</generalLedger>";
}

// Same layout as the accounts: one relation per line, with names that show whether the first or
// the second was stored.
std::string Relations3(const std::string& a, const std::string& b) {
  return "<customersSuppliers><customerSupplier><custSupID>" + a + "</custSupID><custSupName>Jansen</custSupName>"
         "</customerSupplier>\n<customerSupplier><custSupID>" + b + "</custSupID><custSupName>Pietersen"
         "</custSupName></customerSupplier></customersSuppliers>";
}

// Stays on one line, so a test that puts a line break between two of these knows the line of each.
// Its account reference is always 1000 without blanks, whatever form the ledger uses.
std::string Transaction3(const std::string& nr, const std::string& desc) {
  return "<transaction><nr>" + nr + "</nr><desc>" + desc + "</desc><trDt>2023-01-05</trDt><trLine><nr>1</nr>"
         "<accID>1000</accID><amnt>1.00</amnt><amntTp>D</amntTp></trLine></transaction>";
}

// The transactions are numbered 1 and 2, so when both journals become one, their numbers do not
// meet and the journal is the sole entry in the report.
std::string Journals3(const std::string& a, const std::string& b) {
  return "<transactions><journal><jrnID>" + a + "</jrnID><desc>Memoriaal</desc>" + Transaction3("1", "Eerste") +
         "</journal>\n<journal><jrnID>" + b + "</jrnID><desc>Kas</desc>" + Transaction3("2", "Tweede") +
         "</journal></transactions>";
}

std::string Xaf2(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile>\n<header>"
         "<auditfileVersion>CLAIR2.00.00</auditfileVersion><companyID>T2</companyID><fiscalYear>2018</fiscalYear>"
         "<startDate>2018-01-01</startDate><endDate>2018-12-31</endDate><currencyCode>EUR</currencyCode>"
         "<productID>Boekhouder</productID></header>\n" +
         body + "\n</auditfile>\n";
}

std::string Xaf2Transactions(const std::string& jrn, const std::string& a, const std::string& b) {
  const auto transaction = [](const std::string& nr) {
    return "<transaction><transactionID>" + nr + "</transactionID><period>1</period><transactionDate>2018-01-05"
           "</transactionDate><line><recordID>1</recordID><accountID>1000</accountID><debitAmount>1.00"
           "</debitAmount></line></transaction>";
  };
  return "<transactions><numberEntries>2</numberEntries><journal><journalID>" + jrn +
         "</journalID><description>Memoriaal</description>\n" + transaction(a) + "\n" + transaction(b) +
         "</journal></transactions>";
}

std::string Saft(const std::string& account, const std::string& journal, const std::string& nr) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AuditFile xmlns=\"urn:StandardAuditFile-Taxation-Financial:NO\">"
         "\n<Header><AuditFileVersion>1.0</AuditFileVersion><Company><RegistrationNumber>999</RegistrationNumber>"
         "<Name>Noors AS</Name></Company><SelectionCriteria><SelectionStartDate>2018-01-01</SelectionStartDate>"
         "<SelectionEndDate>2018-12-31</SelectionEndDate></SelectionCriteria></Header>\n"
         "<MasterFiles><GeneralLedgerAccounts><Account><AccountID>1920</AccountID><AccountDescription>Bank"
         "</AccountDescription></Account>\n<Account><AccountID>" + account + "</AccountID><AccountDescription>Kas"
         "</AccountDescription></Account></GeneralLedgerAccounts></MasterFiles>\n"
         "<GeneralLedgerEntries><Journal><JournalID>G</JournalID>\n<Transaction><TransactionID>1</TransactionID>"
         "<TransactionDate>2018-01-05</TransactionDate></Transaction></Journal>\n<Journal><JournalID>" + journal +
         "</JournalID>\n<Transaction><TransactionID>" + nr + "</TransactionID><TransactionDate>2018-01-06"
         "</TransactionDate></Transaction></Journal></GeneralLedgerEntries>\n</AuditFile>\n";
}

// The first entry is fixed as VT, 1, 411 and C1, and the second takes the arguments. This format
// has no separate lists here: account and relation appear just within the entry lines, next to
// their names.
std::string Fec(const std::string& journal, const std::string& nr, const std::string& account,
                const std::string& relation) {
  const auto entry = [](const std::string& jrn, const std::string& n, const std::string& acc, const std::string& rel) {
    return "<journal><JournalCode>" + jrn + "</JournalCode><ecriture><EcritureNum>" + n +
           "</EcritureNum><ValidDate>2023-03-01</ValidDate><ligne><CompteNum>" + acc +
           "</CompteNum><CompteLib>Clients</CompteLib><CompteAuxNum>" + rel +
           "</CompteAuxNum><CompteAuxLib>Dupont</CompteAuxLib><Debit>1.00</Debit></ligne></ecriture></journal>";
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<comptabilite><exercice><DateCloture>2023-12-31</DateCloture>\n" +
         entry("VT", "1", "411", "C1") + "\n" + entry(journal, nr, account, relation) + "</exercice></comptabilite>\n";
}

// `code` picks the reader and `query` the rows to compare with `stored`, in order. The size of
// `named` is also the expected number in the report, so a case has to list each pair that meets,
// not a selection.
struct IdCase {
  const char* name;
  const char* code;
  std::string file;
  std::string query;
  std::vector<std::string> stored;
  std::vector<std::string> named;  // entries of the report, each on its own row
};

// Adds nothing to the payroll fixture; it gives these tests a suite name of their own.
class TrimmedIds : public PayrollImportTest {};

TEST_F(TrimmedIds, IdsThatMeetWhenTrimmedAreStoredOnceAndNamedWithBoth) {
  const char* ledger = "SELECT accID, accDesc FROM Grootboek ORDER BY rowid";
  const char* relations = "SELECT custSupID, custSupName FROM Relaties ORDER BY rowid";
  // The leading letter tells from which table a row came. UNION ALL keeps equal rows, which
  // matters where two transactions end up with the same journal and number.
  const char* journals =
      "SELECT 'J', jrnID, desc FROM Dagboek UNION ALL SELECT 'T', jrnID, nr FROM Transacties UNION ALL "
      "SELECT 'L', jrnID, Trnr FROM Transactieregels";
  const std::vector<IdCase> cases = {
      // XAF 3.2: the body of the file starts on line 5.
      {"XAF 3 account, the padded one first", "30", Xaf32(Ledger3("1000 ", "1000")), ledger, {"1000|Kas"},
       {"Bestand ids.xml, regel 5, grootboekrekening \"1000 \" en \"1000\""}},
      {"XAF 3 account, the padded one last", "30", Xaf32(Ledger3("1000", " 1000")), ledger, {"1000|Kas"},
       {"Bestand ids.xml, regel 6, grootboekrekening \" 1000\" en \"1000\""}},
      {"XAF 3 account padded two ways", "30", Xaf32(Ledger3("1000 ", "\t1000")), ledger, {"1000|Kas"},
       {"Bestand ids.xml, regel 6, grootboekrekening \"1000 \" en \"\t1000\""}},
      {"XAF 3 relation", "30", Xaf32(Relations3("R1", "R1 ")), relations, {"R1|Jansen"},
       {"Bestand ids.xml, regel 6, relatie \"R1 \" en \"R1\""}},
      {"XAF 3 journal", "30", Xaf32(Journals3("M ", "M")), journals,
       {"J|M|Memoriaal", "T|M|1", "T|M|2", "L|M|1", "L|M|2"},
       {"Bestand ids.xml, regel 5, dagboek \"M \" en \"M\""}},
      {"XAF 3 transaction", "30",
       Xaf32(Journal("M", Transaction3("T1", "Eerste") + "\n" + Transaction3("T1 ", "Tweede"))),
       "SELECT nr, desc FROM Transacties ORDER BY rowid", {"T1|Eerste", "T1|Tweede"},
       {"Bestand ids.xml, regel 6, boeking \"T1 \" en \"T1\""}},
      {"XAF 4.0 account", "40", Xaf40(Ledger3("1000", "1000 ")), ledger, {"1000|Kas"},
       {"Bestand ids.xml, regel 6, grootboekrekening \"1000 \" en \"1000\""}},
      {"XAF 2.0 journal and transactions", "20", Xaf2(Xaf2Transactions(" M ", "T1", " T1")), journals,
       {"J|M|Memoriaal", "T|M|T1", "T|M|T1", "L|M|T1", "L|M|T1"},
       {"Bestand ids.xml, regel 6, boeking \" T1\" en \"T1\""}},
      {"SAF-T account, journal and transaction", "saft", Saft("1920 ", "G ", " 1"),
       "SELECT 'G', accID, accDesc FROM Grootboek UNION ALL SELECT 'J', jrnID, '' FROM Dagboek UNION ALL "
       "SELECT 'T', jrnID, nr FROM Transacties",
       {"G|1920|Bank", "J|G|", "T|G|1", "T|G|1"},
       {"Bestand ids.xml, regel 5, grootboekrekening \"1920 \" en \"1920\"",
        "Bestand ids.xml, regel 8, dagboek \"G \" en \"G\"", "Bestand ids.xml, regel 9, boeking \" 1\" en \"1\""}},
      {"FEC every kind", "fecxml", Fec("VT ", "1 ", " 411", "C1\t"),
       "SELECT 'G', accID FROM Grootboek UNION ALL SELECT 'R', custSupID FROM Relaties UNION ALL "
       "SELECT 'L', jrnID || '/' || Trnr || '/' || accID || '/' || custSupID FROM Transactieregels",
       {"G|411", "R|C1", "L|VT/1/411/C1", "L|VT/1/411/C1"},
       {"dagboek \"VT \" en \"VT\"", "boeking \"1 \" en \"1\"", "grootboekrekening \" 411\" en \"411\"",
        "relatie \"C1\t\" en \"C1\""}},
      {"XAF 3 VAT code", "30",
       Xaf32("<vatCodes><vatCode><vatID>H </vatID><vatDesc>Hoog</vatDesc></vatCode>\n<vatCode><vatID>H</vatID>"
             "<vatDesc>Hoog</vatDesc></vatCode></vatCodes>"),
       "SELECT DISTINCT vatID, vatDesc FROM BTWcodes", {"H|Hoog"},
       {"Bestand ids.xml, regel 5, btw-code \"H \" en \"H\""}},
      // Ids of the other tables, each kind by its column.
      {"XAR vehicle", "XAR",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAR/1.2\">"
       "<header></header>\n<vehicles><vehicle><vehicleID> V1 </vehicleID><vehicleName>Bus</vehicleName></vehicle>\n"
       "<vehicle><vehicleID>V1</vehicleID><vehicleName>Bus</vehicleName></vehicle></vehicles>\n<trips><trip>"
       "<tripID>R1\t</tripID><vehicleID>V1 </vehicleID><driverID>D</driverID><point><pointDateTime>"
       "2024-01-02T10:00:00</pointDateTime><lat>1</lat><lon>2</lon></point></trip></trips></auditfile>\n",
       "SELECT DISTINCT 'V', vehicleID FROM Voertuigen UNION ALL SELECT 'R', tripID || '/' || vehicleID FROM Ritten "
       "UNION ALL SELECT 'P', tripID FROM Ritdetailpunten",
       {"V|V1", "R|R1/V1", "P|R1"},
       {"Bestand ids.xml, regel 3, vehicleID \" V1 \" en \"V1\""}},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty database and report; ids left from the previous case could meet
    // those of this one and change the number reported.
    newDatabase();
    ErrorModule::ResetERROR();
    const auto r = importAs(c.code, {write("ids.xml", c.file)});
    // Fetched before the outcome is checked, so that a failed import shows its reason in the test
    // output.
    const std::string report = ErrorModule::ReportText();
    // Ends the whole test and not just this case, since the rows and entries of an unfinished
    // import say nothing about trimming.
    ASSERT_EQ(r.outcome, xmlimport::XmlImportOutcome::Finished) << report;
    EXPECT_THAT(rows(c.query), ElementsAreArray(c.stored));
    // The number is part of the match, so an unexpected extra pair fails here even though the loop
    // below looks just for the entries it knows.
    EXPECT_THAT(report, HasSubstr("Nummers die alleen verschillen in spaties aan het begin of eind: de spaties zijn "
                                  "weggelaten en beide zijn als één nummer opgeslagen. Aantal: " +
                                  std::to_string(c.named.size())));
    for (const std::string& entry : c.named) EXPECT_THAT(report, HasSubstr(entry)) << report;
  }
}

// Blanks around an id that meets no other id are dropped without a word.
TEST_F(TrimmedIds, APaddedIdAloneIsStoredTrimmed) {
  // The transactions refer to "1000" while the ledger has " 1000 ". That is a reference finding
  // its account, not two ids meeting, so it must not be reported either.
  ASSERT_EQ(importAs("30", {write("ids.xml", Xaf32(Ledger3(" 1000 ", "2000") + Journals3("M\t", "K")))}).outcome,
            xmlimport::XmlImportOutcome::Finished);
  EXPECT_THAT(rows("SELECT accID FROM Grootboek ORDER BY rowid"), ::testing::ElementsAre("1000", "2000"));
  // The journal id in each stored line comes from the enclosing journal, so this shows that the
  // trimmed form is passed down to the lines and not just kept in the journal's own row.
  EXPECT_THAT(rows("SELECT DISTINCT jrnID FROM Transactieregels ORDER BY rowid"), ::testing::ElementsAre("M", "K"));
  // Looks for the start of the message, so it fails whatever number or ids would follow.
  EXPECT_THAT(ErrorModule::ReportText(), Not(HasSubstr("Nummers die alleen verschillen")));
}

}  // namespace
}  // namespace sorvex::test
