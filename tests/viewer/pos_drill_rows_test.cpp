// Point-of-sale overviews drilled from every row as a double-click does: the
// lines a row's cell opens are exactly the lines the row adds up. Two shops
// of one company both call a till K1, and the tills number their
// transactions from 1 each day; the test keeps its own list of the sales
// and computes every figure from it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/analysis_indexes.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "formats/xml/import_fixture.h"
#include "viewer/double_click_drill.h"
#include "viewer/drill_test_support.h"

namespace sorvex::test {
namespace {

namespace D = DeclaratiesADF;

struct TillSale {
  std::string location, till, nr, day, time, employee, article;
  int cents;
};

// Oost and West both have a till K1; Oost's K1 and K2 both start at 1, and
// start again at 1 the next day.
const std::vector<TillSale> kTillSales = {
    {"Filiaal Oost", "K1", "1", "2025-03-01", "09:10:00", "E1", "A1", 5000},
    {"Filiaal Oost", "K1", "1", "2025-03-01", "09:10:00", "E1", "A2", 1200},
    {"Filiaal Oost", "K1", "2", "2025-03-01", "10:40:00", "E2", "A1", 6000},
    {"Filiaal Oost", "K1", "1", "2025-03-02", "09:05:00", "E2", "A2", 450},
    {"Filiaal Oost", "K2", "1", "2025-03-01", "09:30:00", "E1", "A1", 750},
    {"Filiaal West", "K1", "1", "2025-03-01", "09:20:00", "E1", "A1", 1600},
};

std::string Money(int cents) {
  return std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
}

// The company as a till's software writes it: locations holding their
// tills holding their transactions, sales on the credit side.
std::string TwoShopsFile() {
  std::string locations;
  std::string openLocation, openTill, openTransaction;
  const auto closeTransaction = [&] {
    if (!openTransaction.empty()) locations += "</cashtransaction>";
    openTransaction.clear();
  };
  const auto closeTill = [&] {
    closeTransaction();
    if (!openTill.empty()) locations += "</cashregister>";
    openTill.clear();
  };
  int lineNr = 0;
  for (const TillSale& s : kTillSales) {
    if (s.location != openLocation) {
      closeTill();
      if (!openLocation.empty()) locations += "</location>";
      locations += "<location><name>" + s.location + "</name>";
      openLocation = s.location;
    }
    if (s.till != openTill) {
      closeTill();
      locations += "<cashregister><registerID>" + s.till + "</registerID><regDesc>Kassa</regDesc>";
      openTill = s.till;
    }
    const std::string transaction = s.nr + "|" + s.day;
    if (transaction != openTransaction) {
      closeTransaction();
      locations += "<cashtransaction><nr>" + s.nr + "</nr><transID>" + s.nr + "</transID><transType>V</transType>"
                   "<amntTp>C</amntTp><empID>" + s.employee + "</empID><transDate>" + s.day +
                   "</transDate><transTime>" + s.time + "</transTime>";
      openTransaction = transaction;
    }
    ++lineNr;
    locations += "<ctLine><nr>" + std::to_string(lineNr) + "</nr><lineID>" + std::to_string(lineNr) +
                 "</lineID><artGroupID>G1</artGroupID><artID>" + s.article + "</artID><qnt>1</qnt><lineAmntIn>" +
                 Money(s.cents) + "</lineAmntIn><lineAmntEx>" + Money(s.cents) + "</lineAmntEx><amntTp>C</amntTp>"
                 "<empID>" + s.employee + "</empID><lineDate>" + s.day + "</lineDate><lineTime>" + s.time +
                 "</lineTime></ctLine>";
  }
  closeTill();
  locations += "</location>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\">"
         "<header><fiscalYear>2025</fiscalYear><startDate>2025-03-01</startDate><endDate>2025-03-02</endDate>"
         "<curCode>EUR</curCode><dateCreated>2025-03-03</dateCreated><softwareDesc>Kassa</softwareDesc>"
         "<softwareVersion>1</softwareVersion></header><company><companyIdent>W1</companyIdent>"
         "<companyName>Winkels</companyName><employees><employee><empID>E1</empID><firstName>Anna</firstName>"
         "<surname>Aa</surname></employee><employee><empID>E2</empID><firstName>Bob</firstName><surname>Bb"
         "</surname></employee></employees><articles><article><artID>A1</artID><artGroupID>G1</artGroupID>"
         "<artDesc>Brood</artDesc></article><article><artID>A2</artID><artGroupID>G1</artGroupID><artDesc>Melk"
         "</artDesc></article></articles>" +
         locations + "</company></auditfile>\n";
}

class PosDrillRows : public XmlImportTest {
 protected:
  void SetUp() override {
    XmlImportTest::SetUp();
    oldData_ = DECLenFUNCTIES::fappDATA;
    DECLenFUNCTIES::fappDATA = database().parent_path();
    ASSERT_EQ(importAs("XAA", {write("winkels.xml", TwoShopsFile())}).outcome, xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    D::sADFmainType = std::string("POS");
    previousWindows_ = viewer::Windows();
    viewer::SetDrillWindows(windows_);
  }
  void TearDown() override {
    viewer::SetDrillWindows(previousWindows_);
    DECLenFUNCTIES::fappDATA = oldData_;
    D::sADFmainType = std::string("FIN");
  }

  Dataset Overview(std::int64_t number) const {
    ADFanalyse a;
    a.fDatabase = database();
    return a.DSanalyseXAA(number);
  }
  // Double-clicks the cell of `head` in row `row` (from 1) of the list and
  // gives the list that opens.
  std::shared_ptr<Dataset> Drill(const Dataset& list, std::int64_t row, const std::string& head) {
    viewer::DoubleClick click;
    click.mainKind = "POS";
    click.title = "overzicht";
    for (std::int64_t c = 1; c <= list.colcount; ++c) click.heads.push_back(list.GetHead(c));
    click.column = list.SearchCol(head);
    click.cell = [&list, row](std::int64_t c) { return list.GetCell(row, c + 1); };
    const std::size_t before = windows_->shown.size();
    viewer::DrillActions actions;
    viewer::DrillDown(click, actions);
    EXPECT_EQ(windows_->shown.size(), before + 1) << head;
    return windows_->shown.size() > before ? windows_->shown.back().result : std::make_shared<Dataset>();
  }

  std::shared_ptr<RecordingWindows> windows_ = std::make_shared<RecordingWindows>();
  std::shared_ptr<viewer::DrillWindows> previousWindows_;
  std::filesystem::path oldData_;
};

std::string CellOf(const Dataset& ds, std::int64_t row, const std::string& head) {
  return ds.GetCell(row, ds.SearchCol(head) + 1);
}

// The opened lines, each as the test's own sale: cents, and the key of its
// transaction.
struct OpenedLines {
  int cents = 0;
  std::int64_t count = 0;
  std::set<std::tuple<std::string, std::string, std::string, std::string>> transactions;
};

OpenedLines ReadOpened(const Dataset& lines) {
  OpenedLines out;
  for (std::int64_t r = 1; r <= lines.rowcount; ++r) {
    out.cents += static_cast<int>(std::lround(std::stod(CellOf(lines, r, "lineAmntEx")) * 100));
    ++out.count;
    out.transactions.emplace(CellOf(lines, r, "locationName"), CellOf(lines, r, "registerID"),
                             CellOf(lines, r, "Trnr"), CellOf(lines, r, "lineDate"));
  }
  return out;
}

int RowCents(const Dataset& ds, std::int64_t row) {
  return static_cast<int>(std::lround(std::stod(CellOf(ds, row, "omzetExclBTW")) * 100));
}

// Each till row opens its own till's lines: Oost's K1 opens none of West's.
TEST_F(PosDrillRows, ATillRowOpensTheLinesOfThatTillAtItsOwnLocation) {
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored sums" : "lines");
    if (stored) {
      db::Connection c(database(), db::OpenMode::ReadWrite);
      analysis::CreateAnalysisIndexes(c);
      ASSERT_TRUE(analysis::PointOfSaleSumsCurrent(c));
    }
    const Dataset tills = Overview(2);
    ASSERT_EQ(tills.rowcount, 3);
    for (std::int64_t r = 1; r <= tills.rowcount; ++r) {
      const std::string location = CellOf(tills, r, "locationName"), till = CellOf(tills, r, "registerID");
      SCOPED_TRACE(location + " " + till);
      int cents = 0, count = 0;
      for (const TillSale& s : kTillSales)
        if (s.location == location && s.till == till) cents += s.cents, ++count;
      EXPECT_EQ(RowCents(tills, r), cents);
      const OpenedLines opened = ReadOpened(*Drill(tills, r, "registerID"));
      EXPECT_EQ(opened.cents, cents);
      EXPECT_EQ(opened.count, count);
      for (const auto& t : opened.transactions) EXPECT_EQ(std::get<0>(t), location);
    }
  }
}

// Every other point-of-sale opener: employees, articles and a transaction
// clicked in the list of lines.
TEST_F(PosDrillRows, EveryOtherRowOpensTheLinesItAddsUp) {
  struct Opener {
    std::int64_t overview;
    const char* head;
    const char* saleColumn;  // of the test's sales that the key is
  };
  for (const Opener& o : {Opener{1, "empID", "employee"}, Opener{4, "artID", "article"}}) {
    const Dataset list = Overview(o.overview);
    ASSERT_GT(list.rowcount, 0) << o.head;
    for (std::int64_t r = 1; r <= list.rowcount; ++r) {
      const std::string key = CellOf(list, r, o.head);
      SCOPED_TRACE(std::string(o.head) + " " + key);
      int cents = 0, count = 0;
      for (const TillSale& s : kTillSales)
        if ((std::string(o.saleColumn) == "employee" ? s.employee : s.article) == key) cents += s.cents, ++count;
      EXPECT_EQ(RowCents(list, r), cents);
      const OpenedLines opened = ReadOpened(*Drill(list, r, o.head));
      EXPECT_EQ(opened.cents, cents);
      EXPECT_EQ(opened.count, count);
    }
  }
  // Transaction 1 of Oost's K1 on the first day: not the other four
  // transactions numbered 1.
  const Dataset lines = Overview(10);
  ASSERT_EQ(lines.rowcount, static_cast<std::int64_t>(kTillSales.size()));
  for (std::int64_t r = 1; r <= lines.rowcount; ++r) {
    const std::string location = CellOf(lines, r, "locationName"), till = CellOf(lines, r, "registerID"),
                      nr = CellOf(lines, r, "Trnr"), day = CellOf(lines, r, "lineDate");
    SCOPED_TRACE(location + " " + till + " " + nr + " " + day);
    int cents = 0, count = 0;
    for (const TillSale& s : kTillSales)
      if (s.location == location && s.till == till && s.nr == nr && s.day == day) cents += s.cents, ++count;
    const OpenedLines opened = ReadOpened(*Drill(lines, r, "Trnr"));
    EXPECT_EQ(opened.cents, cents);
    EXPECT_EQ(opened.count, count);
    EXPECT_EQ(opened.transactions.size(), 1u);
  }
}

// Each transaction counts once in its hour, by location, till, number and
// day; the hour's drill-down opens exactly the transactions it counts.
TEST_F(PosDrillRows, TransactionsPerHourCountTillsThatNumberFromOneEachDay) {
  std::map<std::string, std::set<std::tuple<std::string, std::string, std::string, std::string>>> perHour;
  std::map<std::string, int> centsPerHour;
  for (const TillSale& s : kTillSales) {
    perHour[s.time.substr(0, 2)].emplace(s.location, s.till, s.nr, s.day);
    centsPerHour[s.time.substr(0, 2)] += s.cents;
  }
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored sums" : "lines");
    if (stored) {
      db::Connection c(database(), db::OpenMode::ReadWrite);
      analysis::CreateAnalysisIndexes(c);
      ASSERT_TRUE(analysis::PointOfSaleSumsCurrent(c));
    }
    const Dataset hours = Overview(20);
    ASSERT_EQ(hours.rowcount, static_cast<std::int64_t>(perHour.size()));
    for (std::int64_t r = 1; r <= hours.rowcount; ++r) {
      const std::string hour = CellOf(hours, r, "uur");
      SCOPED_TRACE(hour);
      ASSERT_EQ(perHour.count(hour), 1u);
      EXPECT_EQ(CellOf(hours, r, "aantalTransacties"), std::to_string(perHour[hour].size()));
      EXPECT_EQ(RowCents(hours, r), centsPerHour[hour]);
      const OpenedLines opened = ReadOpened(*Drill(hours, r, "uur"));
      EXPECT_EQ(opened.transactions, perHour[hour]);
      EXPECT_EQ(opened.cents, centsPerHour[hour]);
    }
  }
}

}  // namespace
}  // namespace sorvex::test
