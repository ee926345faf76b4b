// The numbered point-of-sale overviews: master rows with the totals of their
// own company's lines, the sales lines under one filter and the turnover per
// hour; and the published example against independent sums.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "core/db.h"
#include "core/error_report.h"
#include "database/table_sets.h"
#include "formats/payroll/xas_fixture.h"
#include "support/dataset_lines.h"
#include "support/ledger_fixture.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Compares the numbered point-of-sale overviews with rows worked out by hand and with sums made
// directly in SQL. PosAnalysesTest inserts its rows itself, so that a missing time, a zero amount
// or a code shared by two companies sits exactly where a case needs it; PosExampleTest starts from
// an XML import. A test sets filters on an ADFanalyse, calls DSanalyseXAA with a number and
// compares the Dataset. The last test also builds the stored sums, because the overviews must give
// the same rows with them, without them and after they go stale.
class PosAnalysesTest : public ::testing::Test {
 protected:
  // The table set must be complete before the rows go in. The connection closes when SetUp ends,
  // before a test opens the file through ADFanalyse.
  void SetUp() override {
    ASSERT_EQ(database::CreateTableSet(file(), database::TableSetKind::PointOfSale),
              database::CreateOutcome::Complete);
    db::Connection c(file(), db::OpenMode::ReadWrite);
    // The rows are chosen to collide: E1 exists in C1 and C2, register 10 and article a1 are used
    // by a line of C2, and the location is spelled in three ways. T2 has an amount of 0 excluding
    // tax but a quantity of 3, and X4 has no time. The lines name no amntTp, so a return shows by
    // its negative amount.
    c.exec(R"(
      INSERT INTO Medewerkers (empID, dateOfEntry, timeOfEntry, firstName, surname, roleType, companyIdent, fiscalYear) VALUES ('E1','2024-01-01','08:00','Anna','Aa','kassa','C1','2024'),
        ('E1','2023-05-01','09:00','Anna','Aa','kassa','C2','2024'), ('E2','2024-02-01','10:00','Bob','Bb','chef','C1','2024');
      INSERT INTO Kassaregisters (registerID, regDesc, locationName, totTransAmntIn, totTransAmntEx, companyIdent, fiscalYear) VALUES ('10','Kassa tien','Winkel','100','80','C1','2024'),
        ('9','Kassa negen','Winkel',NULL,NULL,'C1','2024');
      INSERT INTO Locaties (name, streetname, number, numberExtension, property, city, postalCode, region, country, companyIdent, fiscalYear) VALUES ('Winkel','Markt','1',NULL,NULL,'Utrecht','1234AB',NULL,'NL','C1','2024');
      INSERT INTO Artikelen (artID, dateOfEntry, artGroupID, artDesc, companyIdent, fiscalYear) VALUES ('A1','2024-01-01','G1','Brood','C1','2024'), ('A2','2024-01-01','G1','Melk','C1','2024');
      INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, custSupTp, companyIdent, fiscalYear)
        VALUES ('R1','A','Bakker','C','C1','2024'), ('R2','A',NULL,'C','C1','2024');
      INSERT INTO Kassatransactieregels (Trnr, transID, lineDate, lineTime, artGroupID, artID, qnt, lineAmntIn,
          lineAmntEx, empID, registerID, locationName, custSupID, companyIdent, fiscalYear) VALUES
        ('T1','X1','2024-01-02','09:15','G1','A1',2,12.1,10,'E1','10','WINKEL','R1','C1','2024'),
        ('T1','X1','2024-01-02','10:05','G1','A1',-1,-6.05,-5,'E1','10','winkel','R1','C1','2024'),
        ('T2','X2','2024-01-02','09:45','G1','A2',3,3.3,0,'E1','9','Winkel',NULL,'C1','2024'),
        ('T3','X3','2024-01-01','10:30','G2','a1',1,1.21,1,'E1','10','Winkel','R1','C2','2024'),
        ('T3','X4','2024-01-03',NULL,'G1','A2',1,2.42,2,'E1','9','Winkel',NULL,'C1','2024');
    )");
  }
  std::filesystem::path file() const { return dir_ / "data.sqlite"; }
  // Returns a new object without filters, so a test can set its own without affecting another
  // call.
  ADFanalyse analyse() const {
    ADFanalyse a;
    a.fDatabase = file();
    return a;
  }
  TempDir dir_;
};

TEST_F(PosAnalysesTest, MasterRowsTotalTheLinesOfTheirOwnCompanyAndYear) {
  // With ordered set, the row order is part of the expectation; otherwise both sides are sorted
  // first. Empty heads are not checked.
  struct Case {
    std::int64_t number;
    std::string letters;
    std::vector<std::string> heads;
    std::vector<std::string> lines;
    bool ordered;
  };
  // E1 of C1 has the quantities 2 - 1 + 3 + 1 = 5 and the turnover 10 - 5 + 0 + 2 = 7, while the
  // single line of C2 goes to the E1 of that company. Register 10 keeps 2 - 1 = 1 and 10 - 5 = 5
  // for the same reason. E2 has no lines and shows 0, not an empty cell. For A2 the T2 line is
  // left out of the quantities, yet its 3.3 counts in 3.3 + 2.42 = 5.72 including tax.
  const std::vector<Case> cases = {
      {1, "CDDSSCIRCC",
       {"empID", "dateOfEntry", "timeOfEntry", "firstName", "surname", "roleType", "aantalItems", "omzetExclBTW",
        "companyIdent", "fiscalYear"},
       {"E1|2023-05-01|09:00|Anna|Aa|kassa|1.0|1.0|C2|2024", "E1|2024-01-01|08:00|Anna|Aa|kassa|5.0|7.0|C1|2024",
        "E2|2024-02-01|10:00|Bob|Bb|chef|0|0|C1|2024"},
       false},
      // Codes sort as text: 10 before 9.
      {2, "CSSRRIRCC",
       {"registerID", "regDesc", "locationName", "totTransAmntIn", "totTransAmntEx", "aantalItems", "omzetExclBTW",
        "companyIdent", "fiscalYear"},
       {"10|Kassa tien|Winkel|100|80|1.0|5.0|C1|2024", "9|Kassa negen|Winkel|||4.0|2.0|C1|2024"},
       true},
      // The location meets its lines whatever their case.
      {3, "CSCCCCCCCIRCC", {},
       {"Winkel|Markt|1|||Utrecht|1234AB||NL|5.0|7.0|C1|2024"}, true},
      // A line of amount 0 counts neither in nor out; a return counts out.
      {4, "CSDCIIIRRCC",
       {"artID", "artDesc", "dateOfEntry", "artGroupID", "aantalBij", "aantalAf", "totaalAantal", "omzetExclBTW",
        "omzetInclBTW", "companyIdent", "fiscalYear"},
       {"A1|Brood|2024-01-01|G1|2.0|1.0|1.0|5.0|6.05|C1|2024", "A2|Melk|2024-01-01|G1|1.0|0|1.0|2.0|5.72|C1|2024"},
       true},
      // Relations without a name first.
      {5, "CCSSCCSSCCCIRCC", {},
       {"R2|C||||||||||0|0|C1|2024", "R1|C|Bakker|||||||||1.0|5.0|C1|2024"}, true},
  };
  for (const Case& k : cases) {
    const Dataset ds = analyse().DSanalyseXAA(k.number);
    EXPECT_EQ(Letters(ds), k.letters) << k.number;
    if (!k.heads.empty()) EXPECT_EQ(ds.sHead, k.heads) << k.number;
    if (k.ordered) {
      EXPECT_THAT(Lines(ds), ElementsAreArray(k.lines)) << k.number;
    } else {
      EXPECT_THAT(Sorted(Lines(ds)), ElementsAreArray(Sorted(k.lines))) << k.number;
    }
  }
  // A number without an overview gives a Dataset without columns, which a caller can tell from an
  // overview without rows.
  for (std::int64_t n : {0, 6, 11, 21}) EXPECT_EQ(analyse().DSanalyseXAA(n).colcount, 0) << n;
}

// The filter properties are plain strings, so the analysis cannot see in which order they were
// set. Which one applies when two are filled depends on the property itself.
TEST_F(PosAnalysesTest, SalesLinesUnderTheLastSetFilter) {
  // The members to fill are given as pointers to members, which lets one loop set any property;
  // nullptr leaves that step out.
  struct Case {
    const char* name;
    std::string ADFanalyse::*property;
    std::string value;
    std::string ADFanalyse::*second;
    std::string secondValue;
    std::vector<std::string> keys;  // Trnr, lineDate, lineTime, artID
  };
  // The names follow the order of insertion, not the expected order. Rows come back by date and
  // then time, so l4 of January 1 leads, l3 at 09:45 falls between l1 and l2, and l5 of January 3
  // closes.
  const std::string l1 = "T1|2024-01-02|09:15|A1", l2 = "T1|2024-01-02|10:05|A1", l3 = "T2|2024-01-02|09:45|A2",
                    l4 = "T3|2024-01-01|10:30|a1", l5 = "T3|2024-01-03||A2";
  // Register 9 has no A1 lines, so l1 and l2 in that case show that artID replaces registerID and
  // is not combined with it. The hour is compared as two digits, so 9 finds nothing where 09 finds
  // two lines. Trnr T3 returns lines of both C1 and C2: the filter does not look at the company.
  const std::vector<Case> cases = {
      {"none", nullptr, "", nullptr, "", {l4, l1, l3, l2, l5}},
      {"Trnr", &ADFanalyse::Trnr, "T1", nullptr, "", {l1, l2}},
      {"Trnr of two companies", &ADFanalyse::Trnr, "T3", nullptr, "", {l4, l5}},
      {"uur wins over empID", &ADFanalyse::empID, "E1", &ADFanalyse::uur, "09", {l1, l3}},
      {"one digit hour", &ADFanalyse::uur, "9", nullptr, "", {}},
      {"artID is case-sensitive", &ADFanalyse::artID, "a1", nullptr, "", {l4}},
      {"artID wins over registerID", &ADFanalyse::registerID, "9", &ADFanalyse::artID, "A1", {l1, l2}},
      {"registerID", &ADFanalyse::registerID, "10", nullptr, "", {l4, l1, l2}},
      {"artGroupID", &ADFanalyse::artGroupID, "G2", nullptr, "", {l4}},
      {"no match", &ADFanalyse::empID, "E2", nullptr, "", {}},
  };
  for (const Case& k : cases) {
    ADFanalyse a = analyse();
    if (k.property) a.*k.property = k.value;
    if (k.second) a.*k.second = k.secondValue;
    const Dataset ds = a.DSanalyseXAA(10);
    // The cells below are read by position, so another number of columns stops the test before it
    // compares the wrong ones.
    ASSERT_EQ(ds.colcount, 46) << k.name;
    std::vector<std::string> keys;
    // Rows and columns count from 1; columns 1, 4, 5 and 10 hold the four parts of a key.
    for (std::int64_t r = 1; r <= ds.rowcount; ++r)
      keys.push_back(ds.GetCell(r, 1) + "|" + ds.GetCell(r, 4) + "|" + ds.GetCell(r, 5) + "|" + ds.GetCell(r, 10));
    EXPECT_EQ(keys, k.keys) << k.name;
  }
  ADFanalyse a = analyse();
  // T2 has a single line, which keeps the whole row of 46 cells readable. It also shows that an
  // amount of 0 appears as 0.0, while a column without a value stays empty.
  a.Trnr = "T2";
  const Dataset one = a.DSanalyseXAA(10);
  EXPECT_EQ(Letters(one), "CCCDDCCCCCRRRRRCRRCCCCCSCSCCIDDDDCCSSCRRCRCCCC");
  EXPECT_EQ(one.GetHead(36), "desc");
  EXPECT_THAT(Lines(one), ElementsAre("T2|X2||2024-01-02|09:45||||G1|A2|3.0|3.3|0.0|||||||||E1|||||||||||||||||||||"
                                      "Winkel|9|C1|2024"));
}

// Filters that narrow overview 10 must leave overview 20 as it is.
TEST_F(PosAnalysesTest, TurnoverPerHourIgnoresTheFilters) {
  // E2 has no sales lines, so if the filter were applied the second round would return no rows.
  for (const std::string emp : {"", "E2"}) {
    ADFanalyse a = analyse();
    a.empID = emp;
    // Hour 09 of C1 holds X1 with 10 and X2 with 0, so two transactions and 10.0. The return of X1
    // at 10:05 gives -5.0 in hour 10, beside the 1.0 of C2.
    const Dataset ds = a.DSanalyseXAA(20);
    EXPECT_THAT(ds.sHead, ElementsAre("uur", "aantalTransacties", "omzetExclBTW", "companyIdent", "fiscalYear"));
    EXPECT_EQ(Letters(ds), "CIRCC");
    // A line without a time first; X1 counts in both of its hours; an hour
    // of two companies is a row for each.
    EXPECT_THAT(Lines(ds), ElementsAre("|1|2.0|C1|2024", "09|2|10.0|C1|2024", "10|1|-5.0|C1|2024", "10|1|1.0|C2|2024"))
        << emp;
  }
}

// Adds nothing to the import fixture; it gives these tests their own suite name and the helpers
// importAs, rows, write and database.
class PosExampleTest : public PayrollImportTest {};

TEST_F(PosExampleTest, PublishedExampleTotalsMatchTheLines) {
  const auto sample = TestData("xaa/XmlAuditfileAfrekensystemen3.2_example.xml");
  SORVEX_NEED_TEST_DATA(sample);
  const auto result = importAs("XAA", {sample});
  ASSERT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished);
  ADFanalyse a;
  a.fDatabase = database();
  auto sum = ColumnSum;
  // Runs a query on the imported database and returns its first number, the independent side of
  // each comparison.
  auto scalar = [&](const std::string& sql) { return FirstNumber(rows(sql)); };
  // Ties a line K to the master row M of the same company and year. IS also matches when both
  // sides are NULL, where = would drop the line.
  const std::string mine = " AND K.companyIdent IS M.companyIdent AND K.fiscalYear IS M.fiscalYear";
  struct Case {
    std::int64_t number;
    std::string head, sql;
  };
  // Its one line is on the credit side, as sales are: turnover.
  const auto side = [](const std::string& column) {
    // A line counts as returned when exactly one of two things holds: it is on the debit side, or
    // its amount is negative. Debit with 5.00 and credit with -5.00 both give a negative quantity,
    // debit with -5.00 a positive one. ABS sets aside the sign the quantity itself was written
    // with.
    if (column == "qnt")
      return std::string("CASE WHEN (K.amntTp = 'D') <> (K.lineAmntEx < 0) THEN -ABS(K.qnt) ELSE ABS(K.qnt) END");
    // Amounts keep their own sign and are turned around on the debit side, so a credit return of
    // -5.00 stays -5.00 and a debit return of 5.00 becomes -5.00.
    return "CASE K.amntTp WHEN 'D' THEN -K." + column + " ELSE K." + column + " END";
  };
  // The joins leave out lines without a master row, as a total per master row does. Overview 10 is
  // summed without side(), because it shows the amounts as the lines have them, and overview 20
  // needs no join. Locations are compared without regard to case.
  const std::vector<Case> cases = {
      {1, "omzetExclBTW", "SELECT SUM(" + side("lineAmntEx") + ") FROM Kassatransactieregels K JOIN Medewerkers M ON M.empID = K.empID" + mine},
      {1, "aantalItems", "SELECT SUM(" + side("qnt") + ") FROM Kassatransactieregels K JOIN Medewerkers M ON M.empID = K.empID" + mine},
      {2, "omzetExclBTW", "SELECT SUM(" + side("lineAmntEx") + ") FROM Kassatransactieregels K JOIN Kassaregisters M ON M.registerID = K.registerID" + mine},
      {3, "omzetExclBTW", "SELECT SUM(" + side("lineAmntEx") + ") FROM Kassatransactieregels K JOIN Locaties M ON M.name = K.locationName COLLATE NOCASE" + mine},
      {4, "omzetInclBTW", "SELECT SUM(" + side("lineAmntIn") + ") FROM Kassatransactieregels K JOIN Artikelen M ON M.artID = K.artID" + mine},
      {5, "omzetExclBTW", "SELECT SUM(" + side("lineAmntEx") + ") FROM Kassatransactieregels K JOIN Relaties M ON M.custSupID = K.custSupID" + mine},
      {10, "lineAmntEx", "SELECT SUM(lineAmntEx) FROM Kassatransactieregels"},
      {20, "omzetExclBTW", "SELECT SUM(" + side("lineAmntEx") + ") FROM Kassatransactieregels K"},
  };
  for (const Case& k : cases) {
    const Dataset ds = a.DSanalyseXAA(k.number);
    ASSERT_GT(ds.colcount, 0) << k.number;
    // The two sides may add the same amounts in a different order, so the comparison allows the
    // small rounding difference of EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(sum(ds, k.head), scalar(k.sql)) << k.number << " " << k.head;
  }
  // Without a filter each sales line is one row, and overview 1 has one row per employee, also for
  // those without sales.
  EXPECT_EQ(a.DSanalyseXAA(10).rowcount, static_cast<std::int64_t>(scalar("SELECT COUNT(*) FROM Kassatransactieregels")));
  EXPECT_EQ(a.DSanalyseXAA(1).rowcount, static_cast<std::int64_t>(scalar("SELECT COUNT(*) FROM Medewerkers")));
  // A positive total makes sure the comparisons above were not merely zero against zero.
  EXPECT_GT(scalar("SELECT SUM(lineAmntEx) FROM Kassatransactieregels"), 0.0);
}

// One day of a shop as its till writes it: two sales on the credit side, a
// return and a purchase from a customer on the debit side, and a return
// written as a negative sale: what is returned or bought in reduces the
// turnover and counts as returned.
TEST_F(PosExampleTest, ReturnsAndPurchasesReduceTheTurnover) {
  // Builds one sales line; the id serves as both nr and lineID, and employee and date are fixed.
  // The amount including tax comes before the one excluding it, and the strings go into the XML
  // unescaped.
  const auto line = [](const std::string& id, const std::string& art, const std::string& group,
                       const std::string& qnt, const std::string& in, const std::string& ex, const std::string& side,
                       const std::string& time) {
    return "<ctLine><nr>" + id + "</nr><lineID>" + id + "</lineID><artGroupID>" + group + "</artGroupID><artID>" +
           art + "</artID><qnt>" + qnt + "</qnt><lineAmntIn>" + in + "</lineAmntIn><lineAmntEx>" + ex +
           "</lineAmntEx><amntTp>" + side + "</amntTp><empID>E1</empID><lineDate>2025-03-01</lineDate><lineTime>" +
           time + "</lineTime></ctLine>";
  };
  // The side of the transaction and that of its lines are separate arguments. The calls below keep
  // them equal.
  const auto transaction = [](const std::string& nr, const std::string& type, const std::string& side,
                              const std::string& time, const std::string& lines) {
    return "<cashtransaction><nr>" + nr + "</nr><transID>X" + nr + "</transID><transType>" + type +
           "</transType><amntTp>" + side + "</amntTp><empID>E1</empID><transDate>2025-03-01</transDate><transTime>" +
           time + "</transTime>" + lines + "</cashtransaction>";
  };
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\">"
      "<header><fiscalYear>2025</fiscalYear><startDate>2025-03-01</startDate><endDate>2025-03-01</endDate>"
      "<curCode>EUR</curCode><dateCreated>2025-03-02</dateCreated><softwareDesc>Kassa</softwareDesc>"
      "<softwareVersion>1</softwareVersion></header><company><companyIdent>K1</companyIdent>"
      "<companyName>Bakkerij</companyName><employees><employee><empID>E1</empID><firstName>Anna</firstName>"
      "<surname>Aa</surname></employee></employees><articles><article><artID>A1</artID><artGroupID>G1</artGroupID>"
      "<artDesc>Brood</artDesc></article><article><artID>A2</artID><artGroupID>G1</artGroupID>"
      "<artDesc>Goud</artDesc></article></articles><location><name>Winkel</name><cashregister>"
      "<registerID>1</registerID><regDesc>Kassa</regDesc>" +
      transaction("1", "V", "C", "09:10:00",
                  line("1", "A1", "G1", "10", "60.50", "50.00", "C", "09:10:00") +
                      line("2", "A2", "G1", "1", "6.05", "5.00", "C", "09:10:00")) +
      transaction("2", "R", "D", "10:20:00", line("1", "A1", "G1", "1", "6.05", "5.00", "D", "10:20:00")) +
      transaction("3", "I", "D", "10:40:00", line("1", "A2", "G1", "3", "10.89", "9.00", "D", "10:40:00")) +
      transaction("4", "R", "C", "11:05:00", line("1", "A1", "G1", "-1", "-6.05", "-5.00", "C", "11:05:00")) +
      "</cashregister></location></company></auditfile>\n";
  ASSERT_EQ(importAs("XAA", {write("dag.xml", xml)}).outcome, xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  // All five lines must be stored, or the totals below would be compared over part of the day.
  ASSERT_EQ(FirstNumber(rows("SELECT COUNT(*) FROM Kassatransactieregels")), 5.0);
  // The same object serves the whole test. It holds just the path, and its later calls must follow
  // what has changed in the database.
  ADFanalyse a;
  a.fDatabase = database();
  // A1 comes to 50 - 5 - 5 = 40.00 and 10 - 1 - 1 = 8 pieces. A2 was sold once for 5.00 and bought
  // in three times for 9.00, so it ends at -4.00 and -2.
  struct Case {
    std::int64_t number;
    std::vector<std::string> lines;
  };
  // Sold 10 + 1 for 55.00; returned 1 + 1 and bought in 3 for 19.00.
  const std::vector<Case> cases = {
      {1, {"E1|||Anna|Aa||6.0|36.0|K1|2025"}},
      {2, {"1|Kassa|Winkel|||6.0|36.0|K1|2025"}},
      {3, {"Winkel|||||||||6.0|36.0|K1|2025"}},
      {4, {"A1|Brood||G1|10.0|2.0|8.0|40.0|48.4|K1|2025", "A2|Goud||G1|1.0|3.0|-2.0|-4.0|-4.84|K1|2025"}},
      {20, {"09|1|55.0|K1|2025", "10|2|-14.0|K1|2025", "11|1|-5.0|K1|2025"}},
  };
  // From the lines, then from the sums the read's index build stores; a
  // line added afterwards empties those and counts at once.
  for (const char* from : {"lines", "stored sums"}) {
    // The build at the end of the first round prepares the second, which expects the same rows.
    // The build that ends the second round meets sums that are already current and must leave them
    // so.
    for (const Case& k : cases) EXPECT_EQ(Lines(a.DSanalyseXAA(k.number)), k.lines) << from << " " << k.number;
    db::Connection c(database(), db::OpenMode::ReadWrite);
    analysis::CreateAnalysisIndexes(c);
    EXPECT_EQ(analysis::PointOfSaleSumsCurrent(c), true);
  }
  {
    db::Connection c(database(), db::OpenMode::ReadWrite);
    // Copies the purchase line of transaction X3 as a debit of 2 pieces for 4.00 at 09:30. E1 goes
    // from 6 to 4 pieces and from 36 to 32, and hour 09 from 55 to 51.
    c.exec("INSERT INTO Kassatransactieregels (Trnr, transID, artID, qnt, lineAmntEx, lineAmntIn, amntTp, empID, "
           "lineTime, registerID, locationName, companyIdent, fiscalYear, administratie) SELECT Trnr, transID, artID, "
           "2, 4, 4.84, 'D', empID, '09:30:00', registerID, locationName, companyIdent, fiscalYear, administratie "
           "FROM Kassatransactieregels WHERE artID = 'A2' AND amntTp = 'D'");
    EXPECT_EQ(analysis::PointOfSaleSumsCurrent(c), false);
  }
  EXPECT_EQ(Lines(a.DSanalyseXAA(1)), std::vector<std::string>{"E1|||Anna|Aa||4.0|32.0|K1|2025"});
  // X3 now has lines in two hours and counts in both, so hour 09 rises to two transactions and
  // hour 10 keeps its two.
  EXPECT_EQ(Lines(a.DSanalyseXAA(20)),
            (std::vector<std::string>{"09|2|51.0|K1|2025", "10|2|-14.0|K1|2025", "11|1|-5.0|K1|2025"}));

  // Sums an earlier version stored (sales taken off, its marker without the
  // rule's name, the hours of all administrations together) are not used:
  // the overviews read the lines, and the next build stores them anew.
  {
    db::Connection c(database(), db::OpenMode::ReadWrite);
    analysis::CreateAnalysisIndexes(c);
    ASSERT_TRUE(analysis::PointOfSaleSumsCurrent(c));
    // With the signs reversed, an overview that still used these sums would show -4 and -32.
    c.exec("UPDATE svx_pos_sums SET ex = -ex, items = -items WHERE kind <> 'M'");
    // The row of kind M is the marker; without a key it no longer vouches for the sums beside it.
    c.exec("UPDATE svx_pos_sums SET key = NULL WHERE kind = 'M'");
    EXPECT_FALSE(analysis::PointOfSaleSumsCurrent(c));
  }
  EXPECT_EQ(Lines(a.DSanalyseXAA(1)), std::vector<std::string>{"E1|||Anna|Aa||4.0|32.0|K1|2025"});
  {
    db::Connection c(database(), db::OpenMode::ReadWrite);
    // This hours table has no company or year and an amount with the wrong sign. Left in place, it
    // could not give the rows expected below.
    c.exec("DROP TABLE svx_pos_hours; CREATE TABLE svx_pos_hours AS SELECT '09' AS uur, 1 AS aantalTransacties, "
           "-55.0 AS omzetExclBTW");
    // The marker now carries a name, but the stored sums must still be refused.
    c.exec("UPDATE svx_pos_sums SET key = 'credit-sales' WHERE kind = 'M'");
    EXPECT_FALSE(analysis::PointOfSaleSumsCurrent(c));
    // The build has to replace both tables: the sums still have their signs reversed from the step
    // above, and the hours table has the wrong columns. The two comparisons that follow fail if
    // either is kept.
    analysis::CreateAnalysisIndexes(c);
    EXPECT_TRUE(analysis::PointOfSaleSumsCurrent(c));
  }
  EXPECT_EQ(Lines(a.DSanalyseXAA(1)), std::vector<std::string>{"E1|||Anna|Aa||4.0|32.0|K1|2025"});
  EXPECT_EQ(Lines(a.DSanalyseXAA(20)),
            (std::vector<std::string>{"09|2|51.0|K1|2025", "10|2|-14.0|K1|2025", "11|1|-5.0|K1|2025"}));
}

}  // namespace
}  // namespace sorvex::test
