/*
 * Fills a SQLite working database with rows, has the writer turn it into an XAF 3.1 or 3.2 file
 * and compares the text of that file, the report and the progress counters with what is expected.
 * The fixture's write() sets the global type code and the output path, and the helpers that look
 * at lines read the file written last. The report is global too, so a test with several cases
 * resets it before each one. What the writer adapts to fit the schema is looked up in the full
 * report text, while otherReportRows() gives the remaining rows, such as error blocks.
 */
#include "formats/xaf3/xaf3_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_indexes.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/stored_date.h"
#include "database/ravavide.h"
#include "database/table_sets.h"
#include "formats/xaf_write/xaf_journal_walk.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "formats/xml/xml_writer_fixture.h"
#include "support/xml_check.h"

using namespace sorvex;
namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;

namespace {

// In the base fixture db_ is the path of the working database and conn_ an open connection to it.
// Tests change rows through conn_ while the writer is only given the path.
class Xaf3Writer : public test::XmlWriterTest {
 protected:
  // An administration with every section filled, valid for both schemas.
  void fillComplete() {
    // The SQL is a raw string, in which "\xC3" would stay four plain characters, so it is broken
    // off where ordinary literals supply the bytes. The company name gets an é, which ISO-8859-1
    // has, a €, which it lacks, and the control character 0x01, which XML does not allow. The
    // entries balance: V1 has 121 debit against 100 + 21 credit, K1 has 50.5 on both sides. Later
    // tests count on exactly these five lines.
    exec(R"(
      INSERT INTO Algemeen (fiscalYear, startDate, endDate, curCode, dateCreated, softwareDesc, softwareVersion,
        companyIdent, companyName, taxRegistrationCountry, taxRegIdent)
        VALUES ('2023', '2023-01-01', '2023-12-31', 'EUR', '2024-02-01', 'Boekhoudpakket', '7.1',
        '12345678', 'Caf)" "\xC3\xA9" R"( & Zn )" "\xE2\x82\xAC\x01" R"(', 'NL', 'NL001234567B01');
      INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, number, city, postalCode, country)
        VALUES ('****', 'P', 'C', 'Postbus', '12', 'Utrecht', '3500AA', 'NL'),
               ('****', 'S', 'C', 'Hoofdstraat', '1', 'Utrecht', '3511AA', 'NL');
      INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, taxRegistrationCountry, custSupTp, custCreditLimit,
        companyIdent, fiscalYear) VALUES ('R1', 'C', 'Klant & Co', 'BE', 'C', 1000, '12345678', '2023');
      INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, city, country, companyIdent, fiscalYear)
        VALUES ('R1', 'S', 'C', 'Rue Haute', 'Brussel', 'BE', '12345678', '2023');
      INSERT INTO Bankrekeningen (custSupID, BANKstatus, bankAccNr, bankIdCd, companyIdent, fiscalYear)
        VALUES ('R1', 'C', 'BE71096123456769', 'GKCCBEBB', '12345678', '2023');
      INSERT INTO Grootboek (accID, accDesc, accTp, companyIdent, fiscalYear) VALUES
        ('1000', 'Kas', 'B', '12345678', '2023'), ('1500', 'Te betalen btw', 'B', '12345678', '2023'),
        ('8000', 'Omzet', 'P', '12345678', '2023');
      INSERT INTO Basics (basicType, basicID, basicDesc) VALUES ('02', 'K1', 'Kostenplaats 1');
      INSERT INTO BTWcodes (vatID, vatDesc, vatToPayAccID) VALUES ('H', 'Hoog tarief', '1500');
      INSERT INTO Perioden (periodNumber, periodDesc, startDatePeriod, endDatePeriod)
        VALUES ('1', 'Januari', '2023-01-01', '2023-01-31');
      INSERT INTO Dagboek (jrnID, desc, jrnTp, companyIdent, fiscalYear) VALUES
        ('V', 'Verkoop', 'S', '12345678', '2023'), ('K', 'Kas', 'C', '12345678', '2023');
      INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, trDt, Trdesc, nr, accID, docRef, effDate, desc,
        amnt, amntTp, custSupID, vatID, vatPerc, vatAmnt, vatAmntTp, companyIdent, fiscalYear) VALUES
        ('V1', 'V', '1', '2023-01-15', 'Factuur 1', '1', '1000', 'F1', '2023-01-15', 'Kas ontvangst',
          121, 'D', 'R1', NULL, NULL, NULL, NULL, '12345678', '2023'),
        ('V1', 'V', '1', '2023-01-15', 'Factuur 1', '2', '8000', 'F1', '2023-01-15', 'Omzet',
          100, 'C', NULL, 'H', 21, 21, 'C', '12345678', '2023'),
        ('V1', 'V', '1', '2023-01-15', 'Factuur 1', '3', '1500', 'F1', '2023-01-15', 'Btw',
          21, 'C', NULL, NULL, NULL, NULL, NULL, '12345678', '2023'),
        ('K1', 'K', '1', '2023-01-20', 'Kas', '1', '1000', 'K1', '2023-01-20', 'Kas',
          50.5, 'D', NULL, NULL, NULL, NULL, NULL, '12345678', '2023'),
        ('K1', 'K', '1', '2023-01-20', 'Kas', '2', '8000', 'K1', '2023-01-20', 'Omzet',
          50.5, 'C', NULL, NULL, NULL, NULL, NULL, '12345678', '2023');
    )");
  }

  // The completion flag is cleared first, so a true value afterwards can only come from this run.
  // out_ is set even when the write fails, which makes the helpers look at the new path and not at
  // an earlier file.
  bool write(const std::string& code = "32", const std::string& name = "out.xaf") {
    out_ = dir_ / name;
    ADF::sADFtype = code;
    ADF::bADFklaar.store(false);
    return xaf3::WriteXAF3(db_, out_, code);
  }

  // The list is taken by value and sorted here, so callers may name the files in any order. The
  // comparison relies on files() returning its names sorted. It is an exact match, so a leftover
  // temporary file makes it fail.
  bool onlyFiles(std::vector<std::string> names) const {
    std::sort(names.begin(), names.end());
    return files() == names;
  }
};

// The three rows that open an error block: the type code, the software package and an empty row.
std::vector<std::string> head(const std::string& code, const std::string& software) {
  return {"WRITE, ADFTYPE : " + code, "Software pakket. : " + software, ""};
}

}  // namespace

// Writes the same data with both codes and compares the results line by line. The root start tag
// takes one line in 3.1 and two in 3.2, so the header begins at index 2 in the one and at index 3
// in the other, and the comparison starts at those offsets.
TEST_F(Xaf3Writer, VersionsDifferOnlyInTheRootStartTag) {
  fillComplete();
  // Without the elements that only XAF 3.2 has.
  exec("UPDATE Relaties SET custCreditLimit = NULL; UPDATE Transactieregels SET vatID = NULL");
  // Data is removed before the first write, so both versions are written from identical rows.
  ASSERT_TRUE(write("31", "a.xaf"));
  EXPECT_TRUE(ADF::bADFklaar.load());
  const auto v31 = lines();
  ASSERT_TRUE(write("32", "b.xaf"));
  const auto v32 = lines();

  // Guards the fixed indexes used below, both from the front and from the back.
  ASSERT_GT(v31.size(), 10u);
  for (const auto* l : {&v31, &v32}) {
    EXPECT_EQ(l->front(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>");
    EXPECT_EQ((*l)[l->size() - 3], "\t\t</transactions>");
    EXPECT_EQ((*l)[l->size() - 2], "\t</company>");
    EXPECT_EQ((*l)[l->size() - 1], "</auditfile>");
  }
  EXPECT_EQ(v31[1],
            "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.1\" "
            "xmlns:str=\"http://www.ec-design.nl/Abz/BCPP/1.0/structures\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"http://www.auditfiles.nl/XAF/3.1 ..\\xml\\AuditfileFinancieelVersie3.1.xsd\">");
  EXPECT_EQ(v31[2], "\t<header>");
  EXPECT_EQ(v32[1],
            "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"http://www.auditfiles.nl/XAF/3.2");
  EXPECT_EQ(v32[2], "XmlAuditfileFinancieel3.2.xsd\">");
  EXPECT_EQ(v32[3], "\t<header>");
  EXPECT_EQ(std::vector<std::string>(v31.begin() + 2, v31.end()),
            std::vector<std::string>(v32.begin() + 3, v32.end()));

  // Every line ends in CR LF: no line feed stands alone.
  const std::string t = text();
  // A line feed is counted in crlf only when a carriage return stands right before it. Both
  // counters move under the same condition, so equal totals mean that no line feed lacks its
  // carriage return.
  std::size_t lf = 0, crlf = 0;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == '\n') ++lf, crlf += (i > 0 && t[i - 1] == '\r');
  EXPECT_EQ(lf, crlf);
  EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
  EXPECT_EQ(otherReportRows(), std::vector<std::string>{});
  EXPECT_EQ(ADF::sADFstatus.get(), "TRAN");
  // Progress is counted in transaction lines: fillComplete() stores three for V1 and two for K1,
  // and at the end the current count has reached the total.
  EXPECT_EQ(ADF::iADFtotal.load(), 5);
  EXPECT_EQ(ADF::iADFcurrent.load(), 5);
}

TEST_F(Xaf3Writer, OutputValidatesAgainstTheOfficialSchemasAndReadsBack) {
  SORVEX_NEED_TEST_DATA(test::TestData("xaf31/AuditfileFinancieelVersie3.1.xsd"));
  // Both schemas are asked for before anything is written, so the test does not stop halfway for
  // want of the second one.
  SORVEX_NEED_TEST_DATA(test::TestData("xaf32/XmlAuditfileFinancieel3.2.xsd"));
  fillComplete();
  ASSERT_TRUE(write("31", "v31.xaf"));
  EXPECT_EQ(test::XmlSchemaErrors(out_, test::TestData("xaf31/AuditfileFinancieelVersie3.1.xsd")), "");
  ASSERT_TRUE(write("32", "v32.xaf"));
  EXPECT_EQ(test::XmlSchemaErrors(out_, test::TestData("xaf32/XmlAuditfileFinancieel3.2.xsd")), "");

  // The file is ISO-8859-1: é as one byte, € as a reference, the control
  // character gone; a parser gives back the stored name without it.
  EXPECT_TRUE(hasLine("\t\t<companyName>Caf\xE9 &amp; Zn &#x20AC;</companyName>"));
  // Comparing the raw line proves the encoding, while reading the name back through a parser
  // proves that the character reference and the entity stand for the stored text.
  const auto names = test::XmlElementTexts(out_, "companyName");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "Caf\xC3\xA9 & Zn \xE2\x82\xAC");
  EXPECT_EQ(test::XmlElementTexts(out_, "custSupName"), std::vector<std::string>{"Klant & Co"});
}

// One set of rows fills the elements that differ between the versions as well as a selection of
// those they share. Writing it under both codes shows that the difference lies in the writer and
// not in the data.
TEST_F(Xaf3Writer, Xaf31LeavesOutWhatOnlyXaf32Has) {
  fillHeader();
  exec(R"(
    INSERT INTO Relaties (custSupID, CUSTstatus, custSupGrpID, custCreditLimit, supplierLimit)
      VALUES ('R1', 'C', 'G', 100, 200);
    INSERT INTO Grootboek (accID, accDesc, accTp, leadCode, leadDescription, leadReference, leadCrossRef)
      VALUES ('1000', 'Kas', 'B', 'LC', 'LD', 'LR', 'LX');
    INSERT INTO Dagboek (jrnID, desc) VALUES ('M', 'Memoriaal');
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, userID, accID, amnt, amntTp, recRef, matchKeyID, custSupID,
      invRef, orderRef, receivingDocRef, shipDocRef, costID, prodID, projID, artGrpID, vatID, vatPerc, vatAmnt,
      vatAmntTp) VALUES ('M', 'T1', '1', '2023-01-01', 'U', '1000', 5, 'D', 'rec', 'mk', 'R1', 'inv', 'ord', 'rcv',
      'shp', 'cst', 'prd', 'prj', 'art', 'H', 21, 1.05, 'D');
  )");
  // The percentage is in this list because of its notation, not because 3.1 lacks the element: 21
  // is written as 21.00 in 3.2 and as 21.000 in 3.1, which the last check of the test looks for.
  const std::vector<std::string> only32 = {
      "\t\t\t\t<custCreditLimit>100.0</custCreditLimit>", "\t\t\t\t<supplierLimit>200.0</supplierLimit>",
      "\t\t\t\t<leadCode>LC</leadCode>", "\t\t\t\t<leadDescription>LD</leadDescription>",
      "\t\t\t\t<leadReference>LR</leadReference>", "\t\t\t\t<leadCrossRef>LX</leadCrossRef>",
      "\t\t\t\t\t<userID>U</userID>", "\t\t\t\t\t\t<recRef>rec</recRef>", "\t\t\t\t\t\t<matchKeyID>mk</matchKeyID>",
      "\t\t\t\t\t\t<orderRef>ord</orderRef>", "\t\t\t\t\t\t<receivingDocRef>rcv</receivingDocRef>",
      "\t\t\t\t\t\t<shipDocRef>shp</shipDocRef>", "\t\t\t\t\t\t\t<vatPerc>21.00</vatPerc>"};
  const std::vector<std::string> both = {
      "\t\t\t\t<custSupGrpID>G</custSupGrpID>", "\t\t\t\t<accTp>B</accTp>", "\t\t\t\t\t\t<custSupID>R1</custSupID>",
      "\t\t\t\t\t\t<invRef>inv</invRef>", "\t\t\t\t\t\t<costID>cst</costID>", "\t\t\t\t\t\t<artGrpID>art</artGrpID>",
      "\t\t\t\t\t\t\t<vatAmnt>1.05</vatAmnt>"};
  ASSERT_TRUE(write("32"));
  for (const auto& l : only32) EXPECT_TRUE(hasLine(l)) << l;
  for (const auto& l : both) EXPECT_TRUE(hasLine(l)) << l;
  // Writes to the same name as before, so from here on the helpers see the 3.1 file.
  ASSERT_TRUE(write("31"));
  for (const auto& l : only32) EXPECT_FALSE(hasLine(l)) << l;
  for (const auto& l : both) EXPECT_TRUE(hasLine(l)) << l;
  EXPECT_TRUE(hasLine("\t\t\t\t\t\t\t<vatPerc>21.000</vatPerc>"));
}

TEST_F(Xaf3Writer, HeaderDatesAndTheirFailures) {
  struct Case {
    std::string column, stored, line;
    bool reported;
  };
  // A missing or unreadable date is derived (the schema requires one): the
  // fiscal year's first or last day, or the day the file is written.
  const auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  // The clock is cut down to whole days before it is split into year, month and day, which gives
  // the UTC date. The snprintf below pads it to the ten characters of an ISO date, and the buffer
  // has room for those and the terminating zero.
  const std::chrono::year_month_day ymd{now};
  char today[16];
  std::snprintf(today, sizeof today, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  // An empty date is filled in silently, an unreadable one is filled in and reported. 2023-02-30
  // has the right form but is no day of the calendar, so it counts as unreadable and the end of
  // the fiscal year, 2023-12-31, takes its place.
  const std::vector<Case> cases = {
      {"startDate", "2023-01-31", "\t\t<startDate>2023-01-31</startDate>", false},
      {"startDate", "", "\t\t<startDate>2023-01-01</startDate>", false},
      {"startDate", "31-13-2023", "\t\t<startDate>2023-01-01</startDate>", true},
      {"endDate", "2023-02-30", "\t\t<endDate>2023-12-31</endDate>", true},
      {"dateCreated", "", "\t\t<dateCreated>" + std::string(today) + "</dateCreated>", false},
      {"dateCreated", "2024-03-01", "\t\t<dateCreated>2024-03-01</dateCreated>", false},
      {"dateCreated", "gisteren", "\t\t<dateCreated>" + std::string(today) + "</dateCreated>", true},
  };
  fillHeader();
  for (const auto& c : cases) {
    ErrorModule::ResetERROR();
    // All three dates are made valid before one of them is overwritten, so a reported row can only
    // concern the column of this case.
    exec("UPDATE Algemeen SET startDate = '2023-01-01', endDate = '2023-12-31', dateCreated = '2024-01-01'");
    // SQL cannot bind a column name as a parameter, so the name is joined into the statement, and
    // just the stored value is bound.
    conn_.execute("UPDATE Algemeen SET " + c.column + " = ?", c.stored);
    ASSERT_TRUE(write("31")) << c.stored;
    EXPECT_TRUE(hasLine(c.line)) << c.stored;
    const auto rows = otherReportRows();
    if (!c.reported) {
      EXPECT_TRUE(rows.empty()) << c.stored;
      continue;
    }
    // Six rows: the three of the head, the one with the faulty text, the one that names the header
    // element, and an empty row. The checks below index into them, hence the ASSERT.
    ASSERT_EQ(rows.size(), 6u) << c.stored;
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 3), head("31", "Boekhoudpakket"));
    EXPECT_EQ(rows[3].rfind("Foutcode / naam        : ", 0), 0u) << rows[3];
    EXPECT_NE(rows[3].find(c.stored), std::string::npos);
    EXPECT_EQ(rows[4], "Regel                             : In header: " + c.column);
    EXPECT_EQ(rows[5], "");
    EXPECT_TRUE(ErrorModule::bIsError.load());
  }
}

TEST_F(Xaf3Writer, CompanyHeadAndAddresses) {
  fillHeader();
  // The rows cover what can differ in a company address: a kind in lower case, an empty kind, a
  // status that is NULL or X, and fields that are blank or NULL. The row of R9 belongs to a
  // relation and must not turn up in the company head.
  exec(R"(INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, city) VALUES
       ('****', 'P', NULL, 'Postbus 1', NULL), ('****', 's', 'X', 'Laan', 'Gouda'),
       ('****', 'S', 'C', '  ', NULL), ('****', '', 'C', NULL, NULL),
       ('R9', 'S', 'C', 'Elders', NULL))");
  struct Case {
    std::string stored, line;
  };
  // A country of two characters is written as stored, even in lower case. Any other length in
  // these cases, 0, 1 or 3, gives NL.
  for (const auto& c : std::vector<Case>{{"BE", "<taxRegistrationCountry>BE</taxRegistrationCountry>"},
                                        {"be", "<taxRegistrationCountry>be</taxRegistrationCountry>"},
                                        {"", "<taxRegistrationCountry>NL</taxRegistrationCountry>"},
                                        {"B", "<taxRegistrationCountry>NL</taxRegistrationCountry>"},
                                        {"BEL", "<taxRegistrationCountry>NL</taxRegistrationCountry>"}}) {
    conn_.execute("UPDATE Algemeen SET taxRegistrationCountry = ?", c.stored);
    ASSERT_TRUE(write());
    EXPECT_TRUE(hasLine("\t\t" + c.line)) << c.stored;
  }
  // Street addresses come before postal ones, although a postal address was stored first. The
  // lower case "s" counts as a street address and the empty kind as a postal one. The status plays
  // no part here, unlike with relations. A text of two spaces is written, whereas a NULL field
  // gives no element, so the address without any field becomes an empty postalAddress.
  EXPECT_EQ(between("\t\t<taxRegIdent></taxRegIdent>", "\t\t<customersSuppliers>"),
            (std::vector<std::string>{"\t\t<streetAddress>", "\t\t\t<streetname>Laan</streetname>",
                                      "\t\t\t<city>Gouda</city>", "\t\t</streetAddress>", "\t\t<streetAddress>",
                                      "\t\t\t<streetname>  </streetname>", "\t\t</streetAddress>",
                                      "\t\t<postalAddress>", "\t\t\t<streetname>Postbus 1</streetname>",
                                      "\t\t</postalAddress>", "\t\t<postalAddress>", "\t\t</postalAddress>"}));
}

TEST_F(Xaf3Writer, RelationsWithTheirOwnAddressesAndBankAccounts) {
  fillHeader();
  // Without relations the enclosing element is still written, with nothing in it. An empty result
  // from between() proves this, since a start line that is absent gives a "<missing ...>" entry
  // instead.
  ASSERT_TRUE(write());
  EXPECT_EQ(between("\t\t<customersSuppliers>", "\t\t</customersSuppliers>"), std::vector<std::string>{});
  EXPECT_EQ(ADF::iADFtotal.load(), 0);

  // Relation R1 in two administrations, each with its own address and bank.
  exec(R"(
    INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, taxRegistrationCountry, custCreditLimit, supplierLimit,
      companyIdent, fiscalYear) VALUES
      ('R1', 'C', 'Een', 'BEL', 0, -5.5, 'A', '2023'), ('R1', 'C', 'Twee', 'DE', NULL, NULL, 'B', '2023'),
      ('X''Y', 'C', NULL, NULL, NULL, NULL, NULL, NULL), ('R3', 'c', 'Niet', NULL, NULL, NULL, NULL, NULL),
      (NULL, 'C', 'Zonder nummer', NULL, NULL, NULL, NULL, NULL);
    INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, city, companyIdent, fiscalYear) VALUES
      ('R1', 'P', 'C', 'Postplaats A', 'A', '2023'), ('R1', 'S', 'C', 'Straatplaats A', 'A', '2023'),
      ('R1', 'S', 'C', 'Plaats B', 'B', '2023'), ('R1', 'P', 'c', 'Niet', 'B', '2023'),
      ('X''Y', 'S', 'C', 'Apostrof', '', NULL);
    INSERT INTO Bankrekeningen (custSupID, BANKstatus, bankAccNr, bankIdCd, companyIdent, fiscalYear) VALUES
      ('R1', 'C', 'NL01 & 02', NULL, 'A', '2023'), ('R1', 'C', NULL, 'BIC', 'A', '2023'),
      ('R1', 'C', 'DE02', NULL, 'B', '2023'), ('X''Y', 'C', NULL, NULL, NULL, ''),
      ('X''Y', 'C', '', 'B2', NULL, NULL);
    INSERT INTO Grootboek (accID, accDesc, accTp) VALUES ('1000', 'Kas', 'B');
  )");
  // The status has to be a capital C: relation R3 and the postal address of company B have a small
  // c and are not written. Country "BEL" has no valid length and is dropped without a replacement,
  // unlike in the company head. A credit limit of 0 is a value and is written as 0.0, whereas NULL
  // gives no element.
  ASSERT_TRUE(write());
  // Addresses and bank accounts are matched on relation and administration together, so the first
  // R1 gets those of company A and not "Plaats B" or "DE02". An empty company id and a NULL one
  // count as the same administration: X'Y has NULL while its address has an empty string, and they
  // still find each other.
  EXPECT_EQ(between("\t\t<customersSuppliers>", "\t\t</customersSuppliers>"),
            (std::vector<std::string>{
                "\t\t\t<customerSupplier>", "\t\t\t\t<custSupID>R1</custSupID>",
                "\t\t\t\t<custSupName>Een</custSupName>", "\t\t\t\t<custCreditLimit>0.0</custCreditLimit>",
                "\t\t\t\t<supplierLimit>-5.5</supplierLimit>", "\t\t\t\t<streetAddress>",
                "\t\t\t\t\t<city>Straatplaats A</city>", "\t\t\t\t</streetAddress>", "\t\t\t\t<postalAddress>",
                "\t\t\t\t\t<city>Postplaats A</city>", "\t\t\t\t</postalAddress>", "\t\t\t\t<bankAccount>",
                "\t\t\t\t\t<bankAccNr></bankAccNr>", "\t\t\t\t\t<bankIdCd>BIC</bankIdCd>", "\t\t\t\t</bankAccount>", "\t\t\t\t<bankAccount>",
                "\t\t\t\t\t<bankAccNr>NL01 &amp; 02</bankAccNr>", "\t\t\t\t</bankAccount>", "\t\t\t</customerSupplier>",
                // The second R1 (of company B) breaks the key on custSupID: left out, named.
                "\t\t\t<customerSupplier>", "\t\t\t\t<custSupID>X&apos;Y</custSupID>", "\t\t\t\t<streetAddress>",
                "\t\t\t\t\t<city>Apostrof</city>", "\t\t\t\t</streetAddress>",
                // The schemas require the number and allow it empty: it is always written.
                "\t\t\t\t<bankAccount>", "\t\t\t\t\t<bankAccNr></bankAccNr>", "\t\t\t\t\t<bankIdCd>B2</bankIdCd>",
                "\t\t\t\t</bankAccount>", "\t\t\t\t<bankAccount>", "\t\t\t\t\t<bankAccNr></bankAccNr>",
                "\t\t\t\t</bankAccount>", "\t\t\t</customerSupplier>", "\t\t\t<customerSupplier>",
                "\t\t\t\t<custSupID></custSupID>", "\t\t\t\t<custSupName>Zonder nummer</custSupName>",
                "\t\t\t</customerSupplier>"}));
  const auto schema = test::TestData("xaf32/XmlAuditfileFinancieel3.2.xsd");
  SORVEX_NEED_TEST_DATA(schema);
  EXPECT_EQ(test::XmlSchemaErrors(out_, schema), "");
}

TEST_F(Xaf3Writer, LedgerAndBasics) {
  fillHeader();
  // Covers a blank name, a type outside the usual ones, markup in a name, and an account in which
  // every column is NULL.
  exec("INSERT INTO Grootboek (accID, accDesc, accTp, leadCode) VALUES ('200', ' ', 'X', NULL), "
       "('1000', 'Kas <1>', 'B', 'L1'), (NULL, NULL, NULL, NULL)");
  ASSERT_TRUE(write());
  // Account numbers are ordered as text, so the empty one comes first and 1000 comes before 200.
  // The blank name and the type X are written as they are stored, and leadCode appears only for
  // the account that has one.
  EXPECT_EQ(between("\t\t<generalLedger>", "\t\t</generalLedger>"),
            // Account number and name are required (and may be empty); an empty type is written, and named
            // (it breaks the schema's list).
            (std::vector<std::string>{"\t\t\t<ledgerAccount>", "\t\t\t\t<accID></accID>",
                                      "\t\t\t\t<accDesc></accDesc>", "\t\t\t\t<accTp></accTp>",
                                      "\t\t\t</ledgerAccount>",
                                      "\t\t\t<ledgerAccount>", "\t\t\t\t<accID>1000</accID>",
                                      "\t\t\t\t<accDesc>Kas &lt;1&gt;</accDesc>",
                                      "\t\t\t\t<accTp>B</accTp>", "\t\t\t\t<leadCode>L1</leadCode>",
                                      "\t\t\t</ledgerAccount>", "\t\t\t<ledgerAccount>", "\t\t\t\t<accID>200</accID>",
                                      "\t\t\t\t<accDesc> </accDesc>", "\t\t\t\t<accTp>X</accTp>",
                                      "\t\t\t</ledgerAccount>"}));
  // The status reaches the transactions stage although the administration has no transaction
  // lines.
  EXPECT_EQ(ADF::sADFstatus.get(), "TRAN");

  // With the accounts gone, the ledger element holds just the basics, which shows that basics do
  // not depend on there being an account.
  exec("DELETE FROM Grootboek; INSERT INTO Basics (basicType, basicID, basicDesc) VALUES ('02', 'K1', NULL), "
       "(NULL, NULL, NULL)");
  ASSERT_TRUE(write());
  EXPECT_EQ(between("\t\t<generalLedger>", "\t\t</generalLedger>"),
            // A basic without a type the schema knows is left out, and named.
            (std::vector<std::string>{"\t\t\t<basics>", "\t\t\t\t<basic>", "\t\t\t\t\t<basicType>02</basicType>",
                                      "\t\t\t\t\t<basicID>K1</basicID>", "\t\t\t\t\t<basicDesc></basicDesc>",
                                      "\t\t\t\t</basic>", "\t\t\t</basics>"}));
  EXPECT_NE(ErrorModule::ReportText().find("basicType leeg bestaat niet in XAF 3.2: basic niet geschreven: 1 basics"),
            std::string::npos);
}

TEST_F(Xaf3Writer, VatCodesFromTheirTableOrFromTheLinesAndPeriods) {
  fillHeader();
  ASSERT_TRUE(write());
  // Without VAT codes and periods their enclosing elements are left out altogether, unlike the
  // relations element, which stays. The ASSERT_NE is needed because the line after the found one
  // is read next.
  const auto all = lines();
  const auto gl = std::find(all.begin(), all.end(), "\t\t</generalLedger>");
  ASSERT_NE(gl, all.end());
  EXPECT_EQ(*(gl + 1), "\t\t<transactions>");  // no VAT codes, no periods

  // No VAT table is filled, so the codes must come from the lines. H occurs with 21, 9 and 21 and
  // gives one code with description 9.0. N has no percentage and gets an empty description. The
  // lines with an empty or NULL code add nothing.
  exec("INSERT INTO Transactieregels (jrnID, vatID, vatPerc) VALUES ('M', 'H', 21), ('M', 'H', 9), ('M', 'H', 21), "
       "('M', '', 6), ('M', NULL, 6), ('M', 'N', NULL)");
  ASSERT_TRUE(write());
  EXPECT_EQ(between("\t\t<vatCodes>", "\t\t</vatCodes>"),
            // One per code (the schema keys the code), its lowest percentage as description.
            (std::vector<std::string>{"\t\t\t<vatCode>", "\t\t\t\t<vatID>H</vatID>",
                                      "\t\t\t\t<vatDesc>9.0</vatDesc>", "\t\t\t</vatCode>", "\t\t\t<vatCode>",
                                      "\t\t\t\t<vatID>N</vatID>", "\t\t\t\t<vatDesc></vatDesc>",
                                      "\t\t\t</vatCode>"}));

  // The VAT accounts refer to the ledger (a key of the schema).
  exec("INSERT INTO Grootboek (accID, accDesc, accTp) VALUES ('1500', 'Af te dragen', 'B'), ('1510', 'Voorbelasting', "
       "'B'); INSERT INTO BTWcodes (vatID, vatDesc, vatToPayAccID, vatToClaimAccID) VALUES ('L', 'Laag & nul', '1500', "
       "'1510'), (NULL, NULL, NULL, NULL); INSERT INTO Perioden (periodNumber, startDatePeriod, endTimePeriod) "
       "VALUES ('1', '31-12-2023', '23:59:59')");
  // Once the VAT table has rows, these come first, including the one without an id, and codes
  // found only on lines are added behind them. The lines still use H and N, which the table lacks,
  // and that makes the two added codes named in the report.
  ASSERT_TRUE(write());
  EXPECT_EQ(between("\t\t<vatCodes>", "\t\t</vatCodes>"),
            (std::vector<std::string>{"\t\t\t<vatCode>", "\t\t\t\t<vatID>L</vatID>",
                                      "\t\t\t\t<vatDesc>Laag &amp; nul</vatDesc>",
                                      "\t\t\t\t<vatToPayAccID>1500</vatToPayAccID>",
                                      "\t\t\t\t<vatToClaimAccID>1510</vatToClaimAccID>", "\t\t\t</vatCode>",
                                      "\t\t\t<vatCode>", "\t\t\t\t<vatID></vatID>", "\t\t\t\t<vatDesc></vatDesc>",
                                      "\t\t\t</vatCode>", "\t\t\t<vatCode>", "\t\t\t\t<vatID>H</vatID>",
                                      "\t\t\t\t<vatDesc>9.0</vatDesc>", "\t\t\t</vatCode>", "\t\t\t<vatCode>",
                                      "\t\t\t\t<vatID>N</vatID>", "\t\t\t\t<vatDesc></vatDesc>",
                                      "\t\t\t</vatCode>"}));
  // A period without dates and without transactions cannot be completed:
  // left out, and named, as are the codes added from the lines.
  EXPECT_EQ(between("\t\t<periods>", "\t\t</periods>"), std::vector<std::string>{"<missing \t\t<periods>>"});
  const std::string report = ErrorModule::ReportText();
  EXPECT_NE(report.find("periode zonder begin- of einddatum en zonder transacties niet geschreven: 1 perioden"),
            std::string::npos);
  EXPECT_NE(report.find("btw-code van de regels ontbrak in de btw-codelijst: toegevoegd met het percentage als "
                        "omschrijving: 2 btw-codes"),
            std::string::npos);
  // The adaptations checked above stand in the report text but are not among these rows, so an
  // empty list means that no error block was written.
  EXPECT_TRUE(otherReportRows().empty());
}

// The lines of a trLine that has only a number, an amount and a side; its
// effDate is the transaction's date (the schema requires one).
std::vector<std::string> bareLine(const std::string& nr, const std::string& amnt, const std::string& tp,
                                  const std::string& date) {
  // Account and reference appear as self-closing tags when a transaction line has none, while
  // other empty elements, such as those in the ledger, are written as a start and an end tag.
  // Amount and date are expected output texts, so the caller gives them already formatted, for
  // example "1.00".
  return {"\t\t\t\t\t<trLine>",
          "\t\t\t\t\t\t<nr>" + nr + "</nr>",
          "\t\t\t\t\t\t<accID/>",
          "\t\t\t\t\t\t<docRef/>",
          "\t\t\t\t\t\t<effDate>" + date + "</effDate>",
          "\t\t\t\t\t\t<amnt>" + amnt + "</amnt>",
          "\t\t\t\t\t\t<amntTp>" + tp + "</amntTp>",
          "\t\t\t\t\t</trLine>"};
}

// Strings the expected blocks together in the order given, so a whole journal can be compared in
// one go and a misplaced line shows up as well.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(Xaf3Writer, TransactionsFormedFromTheLines) {
  fillHeader();
  // The rows are stored out of order on purpose of the comparison: transaction numbers that differ
  // only in case, line numbers that are NULL or empty, lines without a transaction number, and a
  // stored number that looks like a generated one.
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc, jrnTp) VALUES ('B', NULL, 'B'), ('A', 'Eerste', NULL), ('C', 'Leeg', NULL);
    INSERT INTO Transactieregels (jrnID, Trnr, nr, Trdesc, periodNumber, trDt, sourceID, userID, amnt, amntTp) VALUES
      ('A', 'A1', '2', 'Kop', '3', '2023-04-30', 'S', 'U', 10, 'D'),
      ('A', 'b7', '8', 'Niet de kop', '9', '2020-01-01', 'X', NULL, 10, 'C'),
      ('A', 'B7', '7', NULL, NULL, NULL, NULL, NULL, 1, 'D'),
      ('A', 'B7', NULL, NULL, NULL, '2023-05-01', NULL, NULL, 5, 'C'),
      ('A', 'B7', '', NULL, NULL, NULL, NULL, NULL, 4, 'D'),
      ('A', NULL, NULL, NULL, NULL, '2023-01-01', NULL, NULL, 1, 'D'),
      ('A', '', NULL, NULL, NULL, '2023-01-01', NULL, NULL, 1, 'C'),
      ('B', NULL, '1', 'Los', '1', '2023-01-03', NULL, NULL, 2, 'D'),
      ('B', '*000002*', '2', NULL, NULL, '2023-01-03', NULL, NULL, 2, 'C');
  )");
  ASSERT_TRUE(write());
  // Without a period number, the month of the transaction date.
  const auto simpleHead = [](const std::string& nr, const std::string& date, const std::string& period) {
    // The five lines that open a transaction with no source and no user. The description is
    // written even when it is empty.
    return std::vector<std::string>{"\t\t\t\t<transaction>", "\t\t\t\t\t<nr>" + nr + "</nr>",
                                    "\t\t\t\t\t<desc></desc>",
                                    "\t\t\t\t\t<periodNumber>" + period + "</periodNumber>",
                                    "\t\t\t\t\t<trDt>" + date + "</trDt>"};
  };
  const std::vector<std::string> end = {"\t\t\t\t</transaction>"};
  // In B7 the two lines without a number take 1 and 2 and come before the stored 7 and 8. The date
  // 2023-05-01 comes from the first of them, and since no period is stored there, the month gives
  // period 5. The line of b7 loses its own date 2020-01-01: its effDate is NULL, so it gets the
  // date of the transaction it joined.
  EXPECT_EQ(between("\t\t\t\t<desc>Eerste</desc>", "\t\t\t</journal>"),
            // The lines without a number (NULL or empty): one transaction.
            concat({simpleHead("*000001*", "2023-01-01", "1"), bareLine("1", "1.00", "D", "2023-01-01"),
                    bareLine("2", "1.00", "C", "2023-01-01"), end,
                    {"\t\t\t\t<transaction>", "\t\t\t\t\t<nr>A1</nr>", "\t\t\t\t\t<desc>Kop</desc>",
                     "\t\t\t\t\t<periodNumber>3</periodNumber>", "\t\t\t\t\t<trDt>2023-04-30</trDt>",
                     "\t\t\t\t\t<sourceID>S</sourceID>", "\t\t\t\t\t<userID>U</userID>"},
                    bareLine("2", "10.00", "D", "2023-04-30"), end,
                    // B7 and b7 follow each other: one transaction, numbered 1, 2, 7 and 8.
                    simpleHead("B7", "2023-05-01", "5"), bareLine("1", "5.00", "C", "2023-05-01"),
                    bareLine("2", "4.00", "D", "2023-05-01"), bareLine("7", "1.00", "D", "2023-05-01"),
                    bareLine("8", "10.00", "C", "2023-05-01"), end}));
  // The generated keys run on over the journals and pass over a number the
  // journal holds: the stored *000002* stays a transaction of its own.
  EXPECT_EQ(between("\t\t\t\t<jrnTp>B</jrnTp>", "\t\t\t</journal>"),
            concat({{"\t\t\t\t<transaction>", "\t\t\t\t\t<nr>*000003*</nr>", "\t\t\t\t\t<desc>Los</desc>",
                     "\t\t\t\t\t<periodNumber>1</periodNumber>", "\t\t\t\t\t<trDt>2023-01-03</trDt>"},
                    bareLine("1", "2.00", "D", "2023-01-03"), end, simpleHead("*000002*", "2023-01-03", "1"),
                    bareLine("2", "2.00", "C", "2023-01-03"), end}));
  // Journal C has no lines, but it is still written, with no transaction in it.
  EXPECT_EQ(between("\t\t\t\t<desc>Leeg</desc>", "\t\t\t</journal>"), std::vector<std::string>{});
  // Journals in id order.
  const auto all = lines();
  // Ids are collected in the order of the file, so the comparison below checks the order as well
  // as the set. B was stored before A.
  std::vector<std::string> ids;
  for (const auto& l : all)
    if (l.rfind("\t\t\t\t<jrnID>", 0) == 0) ids.push_back(l);
  EXPECT_EQ(ids, (std::vector<std::string>{"\t\t\t\t<jrnID>A</jrnID>", "\t\t\t\t<jrnID>B</jrnID>",
                                            "\t\t\t\t<jrnID>C</jrnID>"}));
  // The totals follow from the rows above: debit 10 + 1 + 4 + 1 + 2 = 18 and credit 10 + 5 + 1 + 2
  // = 18, over seven lines in A and two in B.
  EXPECT_TRUE(hasLine("\t\t\t<linesCount>9</linesCount>"));
  EXPECT_TRUE(hasLine("\t\t\t<totalDebit>18.00</totalDebit>"));
  EXPECT_TRUE(hasLine("\t\t\t<totalCredit>18.00</totalCredit>"));
  // The head of b7 is lost under B7, and said so; lines without head values
  // lose nothing.
  const auto rows = otherReportRows();
  // A single block is expected. The numberless lines in B7 also differ from b7, but they hold no
  // description, period, source or user that could be lost.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "WRITE, ADFTYPE : 32", "Software pakket. : Boekhoudpakket", "",
                      "Foutcode / naam        : 3  --->  transactienummer komt meer dan eens voor met een andere "
                      "datum, omschrijving, periode, bron of gebruiker: B7",
                      "Transnr./dagboek         : B7 / A",
                      "Alle regels zijn geschreven, onder een transactie met de gegevens van de eerste.", ""}));
}

TEST_F(Xaf3Writer, TransactionDateComesFromTrDtElseEffDateAndIsNeverMadeUp) {
  // These are complete report rows, count included. Each case stores one line, so the count is 1,
  // and the report has to be reset between cases for that to hold.
  const std::string fromEffDate =
      "Foutcode / naam        : 5  --->  trDt ontbrak of is geen geldige datum: de boekdatum (effDate) geschreven: 1 "
      "regels";
  const std::string leftOut =
      "Foutcode / naam        : 5  --->  geen geldige trDt en geen geldige effDate: regel niet geschreven: 1 regels";
  struct Case {
    const char* trDt;  // nullptr for NULL
    const char* effDate;
    std::string line;  // the trDt line, "" when the line is left out
    std::string note;  // the report row that names it, "" for none
  };
  // The cases pair the ways a date can be unusable, namely empty, NULL, plain text and an
  // impossible day, with a usable or unusable effDate. A valid trDt wins even when effDate
  // differs. When both are unusable the line is left out, so no date is invented.
  const std::vector<Case> cases = {
      {"2023-04-30", "2023-01-01", "<trDt>2023-04-30</trDt>", ""},
      {"", "2023-03-31", "<trDt>2023-03-31</trDt>", fromEffDate},
      {nullptr, "2023-03-31", "<trDt>2023-03-31</trDt>", fromEffDate},
      {"", "", "", leftOut},
      {nullptr, nullptr, "", leftOut},
      {"onbekend", "2023-03-31", "<trDt>2023-03-31</trDt>", fromEffDate},
      {"0", "onbekend", "", leftOut},
      {"2023-13-45", "2023-01-01", "<trDt>2023-01-01</trDt>", fromEffDate},
      {nullptr, "2023-02-30", "", leftOut},
      {"", "2023-02-30", "", leftOut},
  };
  fillHeader();
  exec("INSERT INTO Dagboek (jrnID, desc) VALUES ('M', 'Memoriaal')");
  for (const auto& c : cases) {
    const std::string label = std::string(c.trDt ? c.trDt : "NULL") + " / " + (c.effDate ? c.effDate : "NULL");
    ErrorModule::ResetERROR();
    exec("DELETE FROM Transactieregels");
    // An empty optional is bound as NULL, which keeps that case apart from the empty string. Both
    // have to lead to the same result.
    conn_.execute("INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, effDate, amnt, amntTp) "
                  "VALUES ('M', 'T9', '1', ?, ?, 1, 'D')",
                  c.trDt ? std::optional<std::string>(c.trDt) : std::nullopt,
                  c.effDate ? std::optional<std::string>(c.effDate) : std::nullopt);
    ASSERT_TRUE(write()) << label;
    if (c.line.empty()) {
      EXPECT_FALSE(hasLine("\t\t\t\t\t<nr>T9</nr>")) << label;
      EXPECT_TRUE(hasLine("\t\t\t<linesCount>0</linesCount>")) << label;
    } else {
      // After the description and the period number.
      auto dateLines = between("\t\t\t\t\t<nr>T9</nr>", "\t\t\t\t\t<trLine>");
      // The lines between number and first trLine are the description, the period number and the
      // date. Dropping the first two leaves the date alone. The std::min keeps the erase within
      // the vector when fewer lines were found, so such a case fails on the comparison and not on
      // an invalid iterator.
      dateLines.erase(dateLines.begin(), dateLines.begin() + std::min<std::ptrdiff_t>(2, dateLines.size()));
      EXPECT_EQ(dateLines, std::vector<std::string>{"\t\t\t\t\t" + c.line}) << label;
    }
    // Falling back on effDate, or leaving the line out, is noted in the report but does not make
    // an error block.
    EXPECT_TRUE(otherReportRows().empty()) << label << ErrorModule::ReportText();
    const auto rows = reportRows();
    if (c.note.empty())
      EXPECT_EQ(ErrorModule::ReportText().find("trDt ontbrak"), std::string::npos) << label << ErrorModule::ReportText();
    else
      EXPECT_NE(std::find(rows.begin(), rows.end(), c.note), rows.end()) << label << ErrorModule::ReportText();
    // A write that leaves a line out still counts as completed.
    EXPECT_TRUE(ADF::bADFklaar.load());
  }
}

TEST_F(Xaf3Writer, LineElementsWithVatAndCurrencyBlocks) {
  fillHeader();
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc) VALUES ('M', 'Memoriaal');
    INSERT INTO Relaties (custSupID, CUSTstatus) VALUES ('R1', 'C');
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, accID, docRef, effDate, desc, amnt, amntTp, custSupID,
      vatID, vatPerc, vatAmnt, vatAmntTp, curCode, curAmnt) VALUES
      ('M', 'T1', '1', '2023-01-01', '1000', 'D<1>', '2023-01-02', 'Regel & co', -1234.5, 'C', 'R1',
        'H', 21, 0, NULL, 'USD', 10.005),
      ('M', 'T1', '2', '2023-01-01', NULL, NULL, '2023-13-01', NULL, 0, 'D', NULL, '', 21, 5, 'D', 'USD', NULL),
      ('M', 'T1', '3', '2023-01-01', NULL, NULL, NULL, NULL, 0.004, NULL, NULL, 'L', NULL, NULL, 'C', NULL, 5),
      ('M', 'T1', NULL, '2023-01-01', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
  )");
  ASSERT_TRUE(write());
  EXPECT_EQ(between("\t\t\t\t\t<trDt>2023-01-01</trDt>", "\t\t\t\t</transaction>"),
            (std::vector<std::string>{
                // The line without an amount is left out (named).
                "\t\t\t\t\t<trLine>", "\t\t\t\t\t\t<nr>1</nr>", "\t\t\t\t\t\t<accID>1000</accID>",
                "\t\t\t\t\t\t<docRef>D&lt;1&gt;</docRef>", "\t\t\t\t\t\t<effDate>2023-01-02</effDate>",
                "\t\t\t\t\t\t<desc>Regel &amp; co</desc>", "\t\t\t\t\t\t<amnt>-1234.50</amnt>",
                "\t\t\t\t\t\t<amntTp>C</amntTp>", "\t\t\t\t\t\t<custSupID>R1</custSupID>", "\t\t\t\t\t\t<vat>",
                "\t\t\t\t\t\t\t<vatID>H</vatID>", "\t\t\t\t\t\t\t<vatPerc>21.00</vatPerc>",
                // Without a VAT side, the line's.
                "\t\t\t\t\t\t\t<vatAmnt>0.00</vatAmnt>", "\t\t\t\t\t\t\t<vatAmntTp>C</vatAmntTp>", "\t\t\t\t\t\t</vat>",
                "\t\t\t\t\t\t<currency>", "\t\t\t\t\t\t\t<curCode>USD</curCode>",
                "\t\t\t\t\t\t\t<curAmnt>10.01</curAmnt>", "\t\t\t\t\t\t</currency>", "\t\t\t\t\t</trLine>",
                // An effDate that is no date: reported, the transaction's date written.
                "\t\t\t\t\t<trLine>", "\t\t\t\t\t\t<nr>2</nr>", "\t\t\t\t\t\t<accID/>", "\t\t\t\t\t\t<docRef/>",
                "\t\t\t\t\t\t<effDate>2023-01-01</effDate>",
                "\t\t\t\t\t\t<amnt>0.00</amnt>", "\t\t\t\t\t\t<amntTp>D</amntTp>", "\t\t\t\t\t</trLine>",
                // No side: from the sign; no VAT amount: 0.00 on the line's side.
                "\t\t\t\t\t<trLine>", "\t\t\t\t\t\t<nr>3</nr>", "\t\t\t\t\t\t<accID/>", "\t\t\t\t\t\t<docRef/>",
                "\t\t\t\t\t\t<effDate>2023-01-01</effDate>",
                "\t\t\t\t\t\t<amnt>0.00</amnt>", "\t\t\t\t\t\t<amntTp>D</amntTp>", "\t\t\t\t\t\t<vat>",
                "\t\t\t\t\t\t\t<vatID>L</vatID>", "\t\t\t\t\t\t\t<vatPerc>0.00</vatPerc>",
                "\t\t\t\t\t\t\t<vatAmnt>0.00</vatAmnt>", "\t\t\t\t\t\t\t<vatAmntTp>D</vatAmntTp>",
                "\t\t\t\t\t\t</vat>", "\t\t\t\t\t</trLine>"}))
      << text();
  const auto rows = otherReportRows();
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[4], "Regel                             : 2");
  EXPECT_EQ(rows[5], "Foutieve Datum            : 2023-13-01");
  EXPECT_EQ(rows[6], "Transnr./dagboek         : T1 / M");
  EXPECT_EQ(rows[7], "Soort datum.                 : effDate");
}

TEST_F(Xaf3Writer, StoredTextThatIsNoNumberIsReportedNotWrittenAsAnotherNumber) {
  fillHeader();
  // Texts in the number columns, as an older import or another program left them.
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc) VALUES ('M', 'Memoriaal');
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, amnt, amntTp, vatID, vatPerc, vatAmnt, vatAmntTp, curCode,
      curAmnt) VALUES
      ('M', 'T1', '1', '2023-01-01', '1.234,56', 'D', 'H', 21, '2,10', 'D', 'USD', 'abc'),
      ('M', 'T1', '2', '2023-01-01', '12.50', 'C', 'L', '9%', NULL, NULL, NULL, NULL);
  )");
  // SQLite keeps a text that it cannot convert as text, even in a number column. The check makes
  // sure that the case really exists in the database before the writer is judged on it.
  ASSERT_EQ(conn_.queryText("SELECT typeof(amnt) FROM Transactieregels WHERE nr = '1'").value_or(""), "text");
  ASSERT_TRUE(write());
  EXPECT_EQ(between("\t\t\t\t\t<trDt>2023-01-01</trDt>", "\t\t\t\t</transaction>"),
            (std::vector<std::string>{
                // The line whose amount is no number is left out (named).
                "\t\t\t\t\t<trLine>", "\t\t\t\t\t\t<nr>2</nr>", "\t\t\t\t\t\t<accID/>", "\t\t\t\t\t\t<docRef/>",
                "\t\t\t\t\t\t<effDate>2023-01-01</effDate>",
                "\t\t\t\t\t\t<amnt>12.50</amnt>", "\t\t\t\t\t\t<amntTp>C</amntTp>", "\t\t\t\t\t\t<vat>",
                "\t\t\t\t\t\t\t<vatID>L</vatID>", "\t\t\t\t\t\t\t<vatAmnt>0.00</vatAmnt>",
                "\t\t\t\t\t\t\t<vatAmntTp>C</vatAmntTp>", "\t\t\t\t\t\t</vat>", "\t\t\t\t\t</trLine>"}))
      << text();
  // The header totals hold the numbers only.
  EXPECT_TRUE(hasLine("\t\t\t<totalDebit>0.00</totalDebit>")) << text();
  // Reading the start of "1.234,56" as a number would have put 1.23 in the debit total. That total
  // stays 0.00, in step with the line that was left out.
  EXPECT_TRUE(hasLine("\t\t\t<totalCredit>12.50</totalCredit>")) << text();
  const std::string report = ErrorModule::ReportText();
  // The report gives the journal, transaction and line number with the stored text, so a user can
  // find the line that is not in the file.
  EXPECT_NE(report.find("amnt is geen getal: regel niet geschreven: 1 regels"), std::string::npos) << report;
  EXPECT_NE(report.find("M/T1/1 (1.234,56 D)"), std::string::npos) << report;
  EXPECT_NE(report.find("bedrag is geen getal en is niet geschreven: 9%"), std::string::npos) << report;
  EXPECT_TRUE(ErrorModule::bIsError.load());
}

TEST_F(Xaf3Writer, EveryLineIsWrittenOnceAndCountedAsWritten) {
  fillHeader();
  // Journal M in two administrations, a journal row repeated without
  // administration, lines of a journal no row holds, and a line without amount.
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc, companyIdent, fiscalYear) VALUES
      ('M', 'Memoriaal A', 'A', '2023'), ('M', 'Memoriaal B', 'B', '2023'), ('K', 'Kas', NULL, NULL),
      ('K', 'Kas nogmaals', '', NULL);
    INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, amnt, amntTp, companyIdent, fiscalYear) VALUES
      ('M', 'T1', '1', '2023-01-01', 10, 'D', 'A', '2023'), ('M', 'T1', '2', '2023-01-01', 10, 'C', 'A', '2023'),
      ('M', 'T2', '1', '2023-01-01', 7, 'D', 'B', '2023'), ('M', 'T2', '2', '2023-01-01', 7, 'C', 'B', '2023'),
      ('K', 'T3', '1', '2023-01-01', 3, 'D', '', ''), ('K', 'T3', '2', '2023-01-01', NULL, 'C', NULL, NULL),
      ('X', 'T4', '1', '2023-01-01', 2, 'D', 'A', '2023'), ('M', 'T5', '1', '2023-01-01', 4, 'C', 'C', '2023'),
      (NULL, 'T6', '1', '2023-01-01', 1, 'D', NULL, NULL);
  )");
  // Lines are tied to a journal row by journal id, company and year. Whatever finds no row must
  // still be written, and a journal row that occurs twice must not write its lines twice.
  ASSERT_TRUE(write());
  // The line without an amount is left out (named), and not counted.
  EXPECT_TRUE(hasLine("\t\t\t<linesCount>8</linesCount>"));
  // Debit is 10 + 7 + 3 + 2 + 1 = 23 and credit 10 + 7 + 4 = 21. The totals describe what was
  // written and need not balance.
  EXPECT_TRUE(hasLine("\t\t\t<totalDebit>23.00</totalDebit>"));
  EXPECT_TRUE(hasLine("\t\t\t<totalCredit>21.00</totalCredit>"));
  // Progress counts the lines read, so the one without an amount is included: 9 here against 8 in
  // linesCount.
  EXPECT_EQ(ADF::iADFtotal.load(), 9);
  EXPECT_EQ(ADF::iADFcurrent.load(), 9);

  const auto all = lines();
  std::vector<std::string> journals;  // journal id and description, then its transaction numbers
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == "\t\t\t<journal>") journals.push_back(all[i + 1] + all[i + 2]);
    // A transaction number has five tabs before it and a line number six, so the prefix picks out
    // transactions only. The five tabs and "<nr>" take 9 characters and "</nr>" takes 5, together
    // the 14 that are cut off: a line of 16 characters leaves "T3". A journal must have been seen
    // before, since back() needs an element.
    if (all[i].rfind("\t\t\t\t\t<nr>", 0) == 0) journals.back() += " " + all[i].substr(9, all[i].size() - 14);
  }
  // Journals with a row come first, ordered by id. The second row of K is gone, because its empty
  // company id equals the NULL of the first. After them come the groups no row covers, with an
  // empty description: the NULL journal, M of company C, and X.
  EXPECT_EQ(journals, (std::vector<std::string>{
                          "\t\t\t\t<jrnID>K</jrnID>\t\t\t\t<desc>Kas</desc> T3",
                          "\t\t\t\t<jrnID>M</jrnID>\t\t\t\t<desc>Memoriaal A</desc> T1",
                          "\t\t\t\t<jrnID>M</jrnID>\t\t\t\t<desc>Memoriaal B</desc> T2",
                          "\t\t\t\t<jrnID></jrnID>\t\t\t\t<desc></desc> T6",
                          "\t\t\t\t<jrnID>M</jrnID>\t\t\t\t<desc></desc> T5",
                          "\t\t\t\t<jrnID>X</jrnID>\t\t\t\t<desc></desc> T4",
                      }));
  // Counts the written elements themselves, independent of the linesCount that the writer reports.
  // The comparison yields 0 or 1, which is added up.
  int trLines = 0;
  for (const auto& l : all) trLines += l == "\t\t\t\t\t<trLine>";
  EXPECT_EQ(trLines, 8);
  EXPECT_TRUE(otherReportRows().empty());
}

TEST_F(Xaf3Writer, TheLineQueryOfAJournalUsesAnIndex) {
  fillComplete();
  // Also with the analyses' indexes and the statistics they gather.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
       "INSERT INTO Transactieregels (jrnID, Trnr, nr, accID, amnt, amntTp) "
       "SELECT 'J' || (i % 50), i / 4, i % 4, 1000 + i % 300, i, 'D' FROM n");
  // The planner may pick another index once others exist and statistics are known, so both are put
  // in place before the writer runs.
  analysis::EnsureAnalysisIndexes(conn_);
  // SQLite creates this table when statistics are gathered, so its presence proves that the plan
  // below is made with them.
  ASSERT_TRUE(conn_.tableExists("sqlite_stat1"));
  // The index of an earlier version, which served the lines by number and
  // line only: the writer replaces it.
  exec("CREATE INDEX svx_Transactieregels_journal ON Transactieregels (jrnID, Trnr, nr)");
  ASSERT_TRUE(write());
  // A connection of its own: an EXPLAIN on this one would plan with the
  // schema it read before the writer made the index.
  db::Connection fresh(db_);
  // The old index must be gone after the write, not just joined by the new one.
  EXPECT_EQ(fresh.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'svx_Transactieregels_journal'"), 0);
  // The walk's own query, its booking order within a number included, is
  // served in index order: no sort of a journal's lines.
  auto plan = fresh.prepare(std::string("EXPLAIN QUERY PLAN ") + xafwrite::kJournalLinesByNumber);
  // The fourth column of EXPLAIN QUERY PLAN, index 3, holds the readable description of a step.
  // The steps are joined so that both checks can search the whole plan.
  std::string details;
  while (plan.step()) details += plan.getText(3) + "\n";
  EXPECT_NE(details.find("USING INDEX svx_Transactieregels_journal_part (jrnID=?)"), std::string::npos) << details;
  // SQLite reports a separate sort as a temporary B-tree. Its absence shows that the index
  // delivers the order too, besides finding the journal.
  EXPECT_EQ(details.find("TEMP B-TREE"), std::string::npos) << details;
}

TEST_F(Xaf3Writer, FailuresLeaveNoFileAndEndWithAnErrorBlock) {
  fillComplete();
  const auto target = dir_ / "out.xaf";
  // The target exists beforehand with known content. The checks at the end compare it once more,
  // after the failures in between.
  test::WriteFile(target, "vorige versie");

  // A working database that is not there.
  const auto realDb = db_;
  db_ = dir_ / "missing.sqlite";
  EXPECT_FALSE(write());
  db_ = realDb;
  // SQLite can create a database that does not exist when it is opened, so a failed write must not
  // leave an empty file under the missing name.
  EXPECT_FALSE(fs::exists(dir_ / "missing.sqlite"));
  auto rows = otherReportRows();
  ASSERT_GE(rows.size(), 4u);
  // The software name is in the head although the database cannot be opened, so it does not depend
  // on reading that database.
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 3), head("32", "Boekhoudpakket"));
  EXPECT_EQ(rows.back(), ErrorModule::kDashes);
  EXPECT_FALSE(ADF::bADFklaar.load());

  // The working database itself as output.
  ErrorModule::ResetERROR();
  // Called directly, because write() would build an output path of its own. The count afterwards
  // shows that the refusal came before the database was overwritten.
  EXPECT_FALSE(xaf3::WriteXAF3(db_, db_, "32"));
  EXPECT_FALSE(otherReportRows().empty());
  EXPECT_EQ(conn_.queryInt("SELECT count(*) FROM Transactieregels"), 5);

  // A folder that does not exist: the nine rows of a write failure.
  ErrorModule::ResetERROR();
  EXPECT_FALSE(write("32", "nergens/out.xaf"));
  rows = otherReportRows();
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[3], "Foutcode / naam        : " + std::to_string(ENOENT) + "  --->  het bestand of de map bestaat niet");
  EXPECT_EQ(rows[4], "Regel                             : 0");
  EXPECT_EQ(rows[6].rfind("Er is een fout ontstaan bij het schrijven naar het outputbestand.", 0), 0u);
  EXPECT_EQ(rows[8], std::string(78, '-'));
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_FALSE(ADF::bADFklaar.load());

  // A disk that fills up: nothing under the target name, the old file kept.
  ErrorModule::ResetERROR();
  {
    // The limit lives in a block of its own, so it is lifted before the report is examined and
    // before later steps write files. A file that passes the limit fails with EFBIG, the code
    // expected below.
    test::FileSizeLimit limit(600);
    EXPECT_FALSE(write("32", "out.xaf"));
  }
  rows = otherReportRows();
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[3].rfind("Foutcode / naam        : " + std::to_string(EFBIG) + "  --->  ", 0), 0u);

  // A cancel: nothing written, nothing reported.
  ErrorModule::ResetERROR();
  // The cancel is requested before the write starts, and 10000 extra lines give the writer ample
  // work in which to notice it. The write returns false like a failure, but leaves no error block.
  job::RequestCancel();
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
       "INSERT INTO Transactieregels (jrnID, Trnr, nr, amnt, amntTp) SELECT 'V', 'X' || i, '1', 1, 'D' FROM n");
  EXPECT_FALSE(write("32", "out.xaf"));
  EXPECT_TRUE(otherReportRows().empty());
  job::BeginJob();

  // After the failed writes and the cancel the old content is still there, so a new file takes the
  // target's name only when it is complete. The listing shows that no partial file stays behind
  // either.
  EXPECT_EQ(test::ReadFile(target), "vorige versie");
  EXPECT_TRUE(onlyFiles({"data.sqlite", "out.xaf"}));
}

// First writes the file in full to learn where each line ends, then repeats the write with limits
// around those places. The report must name the number of lines that fit in the bytes on disk,
// which can differ from the number the writer had already put in its buffer.
TEST_F(Xaf3Writer, AFullDiskNamesTheLastLineTheFileHolds) {
  fillHeader();
  // Far more than one output buffer of lines.
  exec("INSERT INTO Dagboek (jrnID, desc) VALUES ('M', 'Memoriaal');"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
       "INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, accID, docRef, amnt, amntTp) "
       "SELECT 'M', printf('T%05d', i), '1', '2023-01-01', '1000', 'Boekstuk ' || i, i, 'D' FROM n");
  ASSERT_TRUE(write("32", "full.xaf"));
  const std::string full = text();
  // Makes sure the data is large enough for the output to be flushed many times, without which the
  // limits would not fall between flushes.
  ASSERT_GT(full.size(), 800000u);
  // The bytes after which the file holds k lines: the end of the k-th line.
  const std::string lineEnd = "</trLine>\r\n";
  std::vector<std::size_t> ends;
  // Each entry is the offset just after a line's end tag and line break, so ends[k - 1] is the
  // smallest size at which the file holds k lines. The entries rise, which the binary search below
  // needs.
  for (auto at = full.find(lineEnd); at != std::string::npos; at = full.find(lineEnd, at + 1))
    ends.push_back(at + lineEnd.size());
  ASSERT_EQ(ends.size(), 6000u);

  const auto target = dir_ / "out.xaf";
  // The limits lie just before, on and just after a boundary, for the first, a middle and the last
  // line. The last limit cuts off one byte of the closing tags, when the 6000 lines are already
  // in.
  for (const std::size_t limit : {ends[0] - 1, ends[0], ends[1999] - 1, ends[1999], ends[1999] + 1,
                                  ends[5998], ends[5999] - 1, full.size() - 1}) {
    // upper_bound counts the ends that are at most the limit. A limit of ends[1999] - 1 gives 1999
    // lines, ends[1999] gives 2000, and one byte more still gives 2000. The offsets of the full
    // file apply because the rows do not change between the writes.
    const auto holds = static_cast<std::int64_t>(std::upper_bound(ends.begin(), ends.end(), limit) - ends.begin());
    SCOPED_TRACE("limit " + std::to_string(limit) + ", " + std::to_string(holds) + " lines");
    ErrorModule::ResetERROR();
    {
      test::FileSizeLimit fileLimit(limit);
      EXPECT_FALSE(write("32", "out.xaf"));
    }
    const auto rows = otherReportRows();
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[3].rfind("Foutcode / naam        : " + std::to_string(EFBIG) + "  --->  ", 0), 0u);
    EXPECT_EQ(rows[4], "Regel                             : " + std::to_string(holds));
    // There was no earlier file under this name, so after a failure there must be none at all.
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST_F(Xaf3Writer, TheEngineReachesTheWriterByItsCodes) {
  fillComplete();
  // Goes through the engine, and not straight to the writer, to show that the codes 31 and 32 lead
  // to it. The engine takes the paths from its own fields, so they are set before WriteFormat.
  RAVavide engine;
  engine.fDatabase = db_;
  for (const std::string code : {"31", "32"}) {
    engine.fAuditfileOUT = dir_ / ("engine" + code + ".xaf");
    ADF::sADFtype = code;
    EXPECT_TRUE(engine.WriteFormat(code)) << code;
    EXPECT_TRUE(fs::exists(engine.fAuditfileOUT)) << code;
    // Well-formedness is enough here, as another test holds the same data against the schemas, and
    // this way the test needs no schema files.
    EXPECT_EQ(test::XmlWellFormedErrors(engine.fAuditfileOUT), "") << code;
  }
  EXPECT_TRUE(otherReportRows().empty());
}
