// Vendor elements in every shape a file may declare their namespace in,
// through every XML reader, with one parser and with segments parsed on
// worker threads: the file's own rows are those of the file without them, and
// the report names each vendor namespace once, with its real URI and count.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/table_sets.h"
#include "formats/payroll/xas_fixture.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAreArray;
using xmlimport::XmlImportOutcome;

// Sets an environment variable for as long as it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) before_ = v;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (before_)
      setenv(name_, before_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

// A URI of exactly `length` bytes.
std::string Uri(const std::string& tag, std::size_t length) {
  std::string u = "urn:" + tag + ":";
  while (u.size() < length) u += static_cast<char>('a' + u.size() % 26);
  return u.substr(0, length);
}

constexpr int kUnits = 7;  // records per file

struct ReaderFile {
  const char* code;
  database::TableSetKind tables;
  std::string head;  // "{ROOT}" inside the root's start tag
  std::function<std::string(int)> unit;  // one record, on lines of its own; "{V1}", "{V2}" for vendor elements
  std::string tail;
  const char* ownPrefix;  // of the file's own names, as written ("n1:"), or ""
  std::string countQuery;  // kUnits rows
  bool segments;           // its records may be parsed on worker threads
};

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  const auto at = text.find(what);
  return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

std::string Xaf3or4Head(const std::string& ns, const std::string& companyId) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"" + ns + "\"{ROOT}>\n<header>"
         "<fiscalYear>2023</fiscalYear><startDate>2023-01-01</startDate><endDate>2023-12-31</endDate>"
         "<curCode>EUR</curCode><dateCreated>2024-02-01</dateCreated><softwareDesc>Boekhouder</softwareDesc>"
         "<softwareVersion>7.1</softwareVersion></header>\n<company>" + companyId +
         "<companyName>Test BV</companyName><taxRegistrationCountry>NL</taxRegistrationCountry>"
         "<taxRegIdent>NL001B01</taxRegIdent>\n<generalLedger><ledgerAccount><accID>1000</accID>"
         "<accDesc>Kas</accDesc><accTp>B</accTp></ledgerAccount></generalLedger>\n"
         "<transactions><linesCount>7</linesCount><totalDebit>28.00</totalDebit><totalCredit>0</totalCredit>"
         "<journal><jrnID>M</jrnID><desc>Memoriaal</desc><jrnTp>M</jrnTp>";
}

std::string Xaf3or4Unit(int i) {
  const std::string n = std::to_string(i);
  return "\n<transaction><nr>" + n + "</nr><desc>T" + n + "</desc>{V1}<trDt>2023-01-05</trDt>\n"
         "<trLine><nr>1</nr><accID>1000</accID><docRef>B" + n + "</docRef><effDate>2023-01-05</effDate>"
         "<desc>Regel</desc><amnt>" + n + ".00</amnt>{V2}<amntTp>D</amntTp></trLine>\n</transaction>";
}

const char* const kXaf3Tail = "\n</journal></transactions>\n</company>\n</auditfile>\n";
const char* const kLines = "SELECT count(*) FROM Transactieregels";

std::vector<ReaderFile> Readers() {
  using K = database::TableSetKind;
  return {
      {"30", K::Financial, Xaf3or4Head("http://www.auditfiles.nl/XAF/3.1", "<companyIdent>C1</companyIdent>"),
       Xaf3or4Unit, kXaf3Tail, "", kLines, true},
      {"30", K::Financial, Xaf3or4Head("http://www.auditfiles.nl/XAF/3.2", "<companyIdent>C1</companyIdent>"),
       Xaf3or4Unit, kXaf3Tail, "", kLines, true},
      {"40", K::Financial,
       Xaf3or4Head("http://www.odb.belastingdienst.nl/Belastingdienst/BCPP/1.1/structures/XmlauditfileXAF_4.0",
                   "<Commercenr>C1</Commercenr>"),
       Xaf3or4Unit, kXaf3Tail, "", kLines, true},
      {"20", K::Financial,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile{ROOT}>\n<header>"
       "<auditfileVersion>CLAIR2.00.00</auditfileVersion><companyID>C1</companyID><companyName>Test BV</companyName>"
       "<fiscalYear>2023</fiscalYear><startDate>2023-01-01</startDate><endDate>2023-12-31</endDate>"
       "<currencyCode>EUR</currencyCode><dateCreated>2024-01-02</dateCreated><productID>Boekhouder</productID>"
       "<productVersion>2.1</productVersion></header>\n<generalLedger><ledgerAccount><accountID>1000</accountID>"
       "<accountDesc>Kas</accountDesc><accountType>B</accountType></ledgerAccount></generalLedger>\n"
       "<transactions><numberEntries>7</numberEntries><journal><journalID>M1</journalID>"
       "<description>Memoriaal</description>",
       [](int i) {
         const std::string n = std::to_string(i);
         return "\n<transaction><transactionID>" + n + "</transactionID><description>T" + n +
                "</description>{V1}<transactionDate>2023-01-05</transactionDate>\n<line><recordID>1</recordID>"
                "<accountID>1000</accountID><debitAmount>" + n + ".00</debitAmount>{V2}</line>\n</transaction>";
       },
       "\n</journal></transactions>\n</auditfile>\n", "", kLines, true},
      {"saft", K::Financial,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<n1:AuditFile xmlns:n1=\"urn:StandardAuditFile-Taxation-Financial:NO\"{ROOT}>\n<n1:Header>"
       "<n1:AuditFileVersion>1.0</n1:AuditFileVersion><n1:AuditFileCountry>NO</n1:AuditFileCountry>"
       "<n1:AuditFileDateCreated>2024-01-15</n1:AuditFileDateCreated><n1:SoftwareID>Regn</n1:SoftwareID>"
       "<n1:Company><n1:RegistrationNumber>999999999</n1:RegistrationNumber><n1:Name>Selskapet AS</n1:Name>"
       "</n1:Company><n1:SelectionCriteria><n1:PeriodStart>1</n1:PeriodStart><n1:PeriodStartYear>2023"
       "</n1:PeriodStartYear><n1:PeriodEnd>12</n1:PeriodEnd><n1:PeriodEndYear>2023</n1:PeriodEndYear>"
       "</n1:SelectionCriteria></n1:Header>\n<n1:MasterFiles><n1:GeneralLedgerAccounts><n1:Account>"
       "<n1:AccountID>1920</n1:AccountID><n1:AccountDescription>Bank</n1:AccountDescription>"
       "<n1:AccountType>GL</n1:AccountType></n1:Account></n1:GeneralLedgerAccounts></n1:MasterFiles>\n"
       "<n1:GeneralLedgerEntries><n1:NumberOfEntries>7</n1:NumberOfEntries><n1:Journal>"
       "<n1:JournalID>A</n1:JournalID><n1:Description>Inngang</n1:Description><n1:Type>GL</n1:Type>",
       [](int i) {
         const std::string n = std::to_string(i);
         return "\n<n1:Transaction><n1:TransactionID>" + n + "</n1:TransactionID><n1:Period>1</n1:Period>"
                "<n1:PeriodYear>2023</n1:PeriodYear><n1:TransactionDate>2023-01-05</n1:TransactionDate>"
                "<n1:Description>T" + n + "</n1:Description>{V1}\n<n1:Line><n1:RecordID>1</n1:RecordID>"
                "<n1:AccountID>1920</n1:AccountID><n1:Description>Regel</n1:Description><n1:DebitAmount>"
                "<n1:Amount>" + n + ".00</n1:Amount>{V2}</n1:DebitAmount></n1:Line>\n</n1:Transaction>";
       },
       "\n</n1:Journal></n1:GeneralLedgerEntries>\n</n1:AuditFile>\n", "n1:", kLines, true},
      {"fecxml", K::Financial,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<comptabilite{ROOT}>\n<exercice><DateCloture>2023-12-31"
       "</DateCloture><journal><JournalCode>VT</JournalCode><JournalLib>Ventes</JournalLib>",
       [](int i) {
         const std::string n = std::to_string(i);
         return "\n<ecriture><EcritureNum>" + n + "</EcritureNum><EcritureDate>2023-01-05</EcritureDate>"
                "<EcritureLib>T" + n + "</EcritureLib>{V1}\n<ligne><CompteNum>401</CompteNum><CompteLib>"
                "Fournisseurs</CompteLib><Debit>" + n + ".00</Debit>{V2}</ligne></ecriture>";
       },
       "\n</journal></exercice>\n</comptabilite>\n", "", kLines, false},
      {"XAS", K::Payroll,
       std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"") + kXas2025Namespace +
           "\"{ROOT}>\n<BrAlg><Bljr>2025</Bljr></BrAlg>",
       [](int i) {
         const std::string n = std::to_string(i);
         return "\n<Wrknmr><SofiNr>111111110</SofiNr><Persnr>P" + n + "</Persnr><SignNm>Jansen</SignNm>{V1}"
                "<Gebdat>1980-01-05</Gebdat>\n<InkVrhVst><NumIV>1</NumIV><Lntdvk><Prdnr>1</Prdnr><LnPrLncmp>"
                "<IdLncmp>L1</IdLncmp><Bdr>" + n + ".00</Bdr>{V2}</LnPrLncmp></Lntdvk></InkVrhVst></Wrknmr>";
       },
       "\n</auditfile>\n", "", "SELECT count(*) FROM wknrLooncomponent", false},
      {"XAA", K::PointOfSale,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\"{ROOT}>\n"
       "<header><fiscalYear>2024</fiscalYear><softwareDesc>Kassa</softwareDesc></header>\n"
       "<company><companyIdent>C1</companyIdent><companyName>Winkel BV</companyName>\n"
       "<articles><article><artID>A1</artID><dateOfEntry>2024-01-05</dateOfEntry><artGroupID>G</artGroupID>"
       "<artDesc>Brood</artDesc></article></articles>\n"
       "<location><name>Filiaal</name><cashregister><registerID>K1</registerID>",
       [](int i) {
         const std::string n = std::to_string(i);
         return "\n<cashtransaction><nr>" + n + "</nr>{V1}\n<ctLine><nr>1</nr><lineAmntIn>" + n +
                ".00</lineAmntIn>{V2}</ctLine></cashtransaction>";
       },
       "\n</cashregister></location>\n</company>\n</auditfile>\n", "", "SELECT count(*) FROM Kassatransactieregels",
       false},
      {"XAR", K::Trips,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAR/1.2\"{ROOT}>\n"
       "<header><fileFormat>XAR</fileFormat></header>\n<trips>",
       [](int i) {
         const std::string n = std::to_string(i);
         return "\n<trip><tripID>R" + n + "</tripID><vehicleID>V</vehicleID><driverID>D</driverID>"
                "<tripDescription>Klant</tripDescription>{V1}\n<tripDistance>" + n + ".00</tripDistance>{V2}"
                "<tripStartDateTime>2024-01-05T10:00:00</tripStartDateTime></trip>";
       },
       "\n</trips>\n</auditfile>\n", "", "SELECT count(*) FROM Ritten", false},
  };
}

// Where a file declares the vendor's namespace: what goes on the root, and
// the two vendor elements of record `i`, with the namespaces they count for.
struct Shape {
  const char* name;
  std::string root;
  std::function<std::string(int i, int place, const ReaderFile& r)> element;
};

// The file: its records each with their two vendor elements.
std::string Build(const ReaderFile& r, const Shape* shape) {
  std::string out = Replace(r.head, "{ROOT}", shape ? shape->root : "");
  for (int i = 1; i <= kUnits; ++i) {
    std::string unit = r.unit(i);
    unit = Replace(unit, "{V1}", shape ? shape->element(i, 1, r) : "");
    unit = Replace(unit, "{V2}", shape ? shape->element(i, 2, r) : "");
    out += unit;
  }
  return out + r.tail;
}

std::string Note(int count, const std::string& uri) {
  return std::to_string(count) + " elementen uit een andere namespace (" + uri + ") zijn overgeslagen";
}

class NamespaceShapesTest : public PayrollImportTest {
 protected:
  void readEveryShape(const char* workers);
  std::vector<std::string> foreignNotes() const {
    std::vector<std::string> out;
    for (const std::string& row : reportRows())
      if (row.find("elementen uit een andere namespace") != std::string::npos) out.push_back(row);
    return out;
  }
};

// Every shape through every reader, with `workers` segment parsers ("0": one
// parser; otherwise only the readers whose records are parsed apart).
void NamespaceShapesTest::readEveryShape(const char* workers) {
  const std::string onRoot = Uri("leverancier:wortel", 40);
  const std::string a = Uri("rebound:a", 24), b = Uri("rebound:b", 70), c = Uri("rebound:c", 33);
  const std::string empty = Uri("leeg", 50);
  std::vector<Shape> shapes = {
      {"declared on the root", " xmlns:v=\"" + onRoot + "\"",
       [](int i, int, const ReaderFile&) { return "<v:ext><v:nr>" + std::to_string(i) + "</v:nr></v:ext>"; }},
      {"rebound prefixes", "",
       // The vendor's prefix bound to two namespaces in turn, and the file's
       // own prefix (or the default namespace) bound to a third inside a record.
       [a, b, c](int i, int place, const ReaderFile& r) {
         if (place == 1)
           return "<v:ext xmlns:v=\"" + a + "\"><v:in xmlns:v=\"" + b + "\">" + std::to_string(i) + "</v:in></v:ext>";
         const std::string own = r.ownPrefix;
         const std::string decl = own.empty() ? "xmlns" : "xmlns:" + own.substr(0, own.size() - 1);
         return "<" + own + "ext " + decl + "=\"" + c + "\"><" + own + "nr>9</" + own + "nr></" + own + "ext>";
       }},
      {"xmlns=\"\"", "",
       [empty](int i, int place, const ReaderFile&) {
         if (place == 1) return "<v:ext xmlns:v=\"" + empty + "\" xmlns=\"\"><nr>" + std::to_string(i) + "</nr></v:ext>";
         return "<v:ext xmlns:v=\"" + empty + "\"><v:in><nr xmlns=\"\">77</nr></v:in></v:ext>";
       }},
      {"every shape in turn", " xmlns:v=\"" + onRoot + "\"",
       [a, c](int i, int place, const ReaderFile&) {
         if ((i + place) % 3 == 0) return std::string("<v:ext>1</v:ext>");
         if ((i + place) % 3 == 1) return "<w:ext xmlns:w=\"" + a + "\">2</w:ext>";
         return "<ext xmlns=\"" + c + "\" xmlns:v=\"" + Uri("x", 200) + "\"><v:y/></ext>";
       }},
  };
  std::vector<std::vector<std::string>> expected = {
      {Note(2 * kUnits, onRoot)},
      {Note(kUnits, a), Note(kUnits, c)},
      {Note(2 * kUnits, empty)},
  };
  // In turn: record 1 place 1 gives c ((1+1)%3 == 2), place 2 the root's, and on.
  {
    std::vector<std::pair<std::string, int>> seen;
    for (int i = 1; i <= kUnits; ++i)
      for (int place = 1; place <= 2; ++place) {
        const int k = (i + place) % 3;
        const std::string uri = k == 0 ? onRoot : k == 1 ? a : c;
        auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == uri; });
        if (it == seen.end())
          seen.emplace_back(uri, 1);
        else
          ++it->second;
      }
    std::vector<std::string> notes;
    for (const auto& [uri, n] : seen) notes.push_back(Note(n, uri));
    expected.push_back(notes);
  }
  for (const std::size_t length : {8u, 16u, 64u, 200u}) {
    const std::string uri = Uri("v", length);
    shapes.push_back({"declared on every vendor element", "", [uri](int i, int, const ReaderFile&) {
                        return "<v:ext xmlns:v=\"" + uri + "\"><v:nr>" + std::to_string(i) + "</v:nr></v:ext>";
                      }});
    expected.push_back({Note(2 * kUnits, uri)});
  }

  {
    ScopedEnv w("SORVEX_XML_SEGMENT_WORKERS", workers), bytes("SORVEX_XML_SEGMENT_BYTES", "1");
    const bool apart = std::string(workers) != "0";
    for (const ReaderFile& r : Readers()) {
      if (apart && !r.segments) continue;
      SCOPED_TRACE(std::string(r.code) + (apart ? ", segments on worker threads" : ", one parser") + "\n" +
                   r.head.substr(0, 120));
      SetUp();
      newDatabase();
      const auto plain = importAs(r.code, {write("eigen.xml", Build(r, nullptr))});
      ASSERT_EQ(plain.outcome, XmlImportOutcome::Finished) << ErrorModule::ReportText();
      ASSERT_EQ(one(r.countQuery), std::to_string(kUnits));
      ASSERT_TRUE(foreignNotes().empty());
      const auto own = dumpSet(r.tables);
      for (std::size_t s = 0; s < shapes.size(); ++s) {
        const std::string xml = Build(r, &shapes[s]);
        SCOPED_TRACE(shapes[s].name + std::string("\n") + xml);
        SetUp();
        newDatabase();
        const auto read = importAs(r.code, {write("eigen.xml", xml)});
        ASSERT_EQ(read.outcome, XmlImportOutcome::Finished) << ErrorModule::ReportText();
        EXPECT_EQ(read.segmentsParsedApart > 0, apart && r.segments);
        EXPECT_EQ(dumpSet(r.tables), own);
        EXPECT_THAT(foreignNotes(), ElementsAreArray(expected[s])) << ErrorModule::ReportText();
      }
    }
  }
}

TEST_F(NamespaceShapesTest, EveryReaderNamesEachVendorNamespaceOnceWithOneParser) { readEveryShape("0"); }

TEST_F(NamespaceShapesTest, EveryReaderNamesEachVendorNamespaceOnceFromSegmentThreads) { readEveryShape("2"); }

}  // namespace
}  // namespace sorvex::test
