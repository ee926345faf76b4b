// A group loaded side by side as a user would: a parent's XAF 3.2 of two
// years (EUR) and a Norwegian SAF-T subsidiary (NOK) that shares a year and
// account numbers with it. Every report that adds rows up, with and without
// the main filter, against the test's own sums per administration read
// from the lines: no figure adds two companies, two years or two currencies
// without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_runner.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "database/task_control.h"
#include "filters/task_runner.h"
#include "support/ledger_fixture.h"
#include "support/test_data.h"
#include "support/window_read.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;

// One booking of the parent: journal, period, date, debit and credit
// account, amount in cents.
struct GroupBooking {
  // The day is month and day only ("01-10"); the year is put in front when the file is written, so
  // one table serves both years.
  const char *jrn, *period, *day, *debit, *credit;
  // Whole cents keep the multiplication by the factor and the file totals exact.
  long cents;
};

// Writes cents as an amount with a point and two decimals: 1999 becomes "19.99" and 4005 becomes
// "40.05" through the added zero. It holds for zero and up; a negative remainder would put a minus
// sign among the decimals.
std::string GroupCents(long cents) {
  return std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
}

// The parent's file of one year: the same accounts and journals each year,
// other amounts, and account numbers the Norwegian file has too.
std::string GroupParentXaf32(const std::string& year, long factor) {
  // Accounts 1500, 1925, 2400 and 3000 are used in more than one booking, so the reports have
  // something to add up within one administration too.
  const GroupBooking bookings[] = {{"KAS", "1", "01-10", "1000", "3000", 10010},
                                   {"BNK", "2", "02-11", "1925", "1500", 25000},
                                   {"VK", "2", "02-12", "1500", "3000", 30303},
                                   {"IK", "3", "03-13", "4000", "2400", 4040},
                                   {"BNK", "3", "03-14", "2400", "1925", 1999}};
  // Transactions gathered per journal code, because the file nests them inside their journal. BNK
  // receives bookings 2 and 5 this way, and the journals come out in order of code.
  std::map<std::string, std::string> journal;
  long total = 0;
  int nr = 0;
  for (const auto& b : bookings) {
    const std::string amount = GroupCents(b.cents * factor), date = year + "-" + b.day;
    // Each booking writes the same amount as one debit and one credit line, so one total serves
    // for both sides. With factor 1 it is 71352 cents, or 713.52; with factor 3 it is 2140.56.
    total += b.cents * factor;
    const std::string n = std::to_string(++nr);
    journal[b.jrn] += "<transaction><nr>" + n + "</nr><desc>Boeking " + n + "</desc><periodNumber>" + b.period +
                      "</periodNumber><trDt>" + date + "</trDt><amnt>" + amount + "</amnt><amntTp>D</amntTp>"
                      "<trLine><nr>1</nr><accID>" + b.debit + "</accID><docRef>F" + n + "</docRef><effDate>" + date +
                      "</effDate><desc>d</desc><amnt>" + amount + "</amnt><amntTp>D</amntTp></trLine>"
                      "<trLine><nr>2</nr><accID>" + b.credit + "</accID><docRef>F" + n + "</docRef><effDate>" + date +
                      "</effDate><desc>c</desc><amnt>" + amount + "</amnt><amntTp>C</amntTp></trLine></transaction>";
  }
  // The last column is the RGS code that ends up in leadReference. The cash and bank test selects
  // on its start: 1000 falls under BLimKas and 1925 under BLimBan. No parent account is without a
  // code.
  const char* accounts[][4] = {{"1000", "Kas", "B", "BLimKasKas"},         {"1500", "Debiteuren", "B", "BVorDebHad"},
                               {"1925", "Bank", "B", "BLimBanRba"},         {"2400", "Crediteuren", "B", "BSchCreHac"},
                               {"3000", "Omzet", "P", "WOmzNopOlh"},         {"4000", "Inkoop", "P", "WKprInkKin"}};
  std::string ledger;
  for (const auto& a : accounts)
    ledger += std::string("<ledgerAccount><accID>") + a[0] + "</accID><accDesc>" + a[1] + "</accDesc><accTp>" + a[2] +
              "</accTp><leadReference>" + a[3] + "</leadReference></ledgerAccount>";
  std::string journals;
  for (const auto& [code, body] : journal)
    journals += "<journal><jrnID>" + code + "</jrnID><desc>Dagboek " + code + "</desc><jrnTp>G</jrnTp>" + body +
                "</journal>";
  // The line count and both totals are derived from the bookings, so they agree with the
  // transactions when a booking is added or changed. Five bookings give a linesCount of 10.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<auditfile xmlns="http://www.auditfiles.nl/XAF/3.2"><header><fiscalYear>)" +
         year + "</fiscalYear><startDate>" + year + "-01-01</startDate><endDate>" + year +
         "-12-31</endDate><curCode>EUR</curCode><dateCreated>" + year +
         "-12-31</dateCreated><softwareDesc>Proef</softwareDesc><softwareVersion>1</softwareVersion></header>"
         "<company><companyIdent>MOEDER1</companyIdent><companyName>Moeder BV</companyName>"
         "<taxRegistrationCountry>NL</taxRegistrationCountry><taxRegIdent>NL001B01</taxRegIdent><generalLedger>" +
         ledger + "</generalLedger><periods><period><periodNumber>1</periodNumber><startDatePeriod>" + year +
         "-01-01</startDatePeriod><endDatePeriod>" + year +
         "-12-31</endDatePeriod></period></periods><transactions><linesCount>" + std::to_string(2 * nr) +
         "</linesCount><totalDebit>" + GroupCents(total) + "</totalDebit><totalCredit>" + GroupCents(total) +
         "</totalCredit>" + journals + "</transactions></company></auditfile>\n";
}

// One stored ledger line as the test reads it back, the basis for the expected sums in the report
// tests.
struct GroupLine {
  // Optional because NULL and an empty code are different cases: a line with no account or
  // relation is skipped in the expectations, an empty code is not.
  std::optional<std::string> acc, jrn, cust;
  std::string period, company, year;
  // signed_ is positive for debit and negative for credit, so adding it up gives the balance;
  // debit and credit hold the amount on their own side and zero on the other.
  double signed_ = 0, debit = 0, credit = 0;
};

using GroupAdministration = std::pair<std::string, std::string>;  // company, year

// Loads the three files once per test and keeps the test's own copy of lines, currencies, ledger
// accounts and relations. The tests compute their expectations from these copies and compare them
// with what ADFanalyse returns under the same filter.
class GroupReports : public DataFolderReadTest {
 protected:
  void SetUp() override {
    DataFolderReadTest::SetUp();
    const fs::path saft = TestData("saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml");
    // Skipping in SetUp also keeps the test body from running, so a checkout without the sample
    // does not fail on missing data. TearDown still runs.
    if (!fs::exists(saft)) GTEST_SKIP() << "sample file missing";
    const fs::path y2015 = dir / "moeder_2015.xaf", y2016 = dir / "moeder_2016.xaf";
    WriteGroupFile(y2015, GroupParentXaf32("2015", 1));
    // Factor 3 makes each amount of 2016 three times that of 2015. A report that showed the wrong
    // year or added the two would therefore give a different figure.
    WriteGroupFile(y2016, GroupParentXaf32("2016", 3));
    // The three files go in through one call, as one selection of the user. If reading does not
    // complete, the assertion ends SetUp and shows the program's own error report.
    ASSERT_EQ(ReadAsTheWindow({y2015, y2016, saft}, working, false, true), jobs::JobEnd::Completed)
        << ErrorModule::ReportText();
    // The index build has to be finished before the queries below and the reports under test use
    // the same database.
    analysis::WaitForIndexBuild();
    // The test's own reading of what was stored.
    for (const auto& r : Query("SELECT accID IS NULL, IFNULL(accID, ''), jrnID IS NULL, IFNULL(jrnID, ''), "
                               "custSupID IS NULL, IFNULL(custSupID, ''), IFNULL(periodNumber, ''), companyIdent, "
                               "fiscalYear, amnt, amntTp FROM Transactieregels")) {
      GroupLine l;
      // The cells arrive as text, in which NULL and an empty string look the same. The separate IS
      // NULL column tells them apart: "0" means that a value was stored.
      if (r[0] == "0") l.acc = r[1];
      if (r[2] == "0") l.jrn = r[3];
      if (r[4] == "0") l.cust = r[5];
      l.period = r[6];
      l.company = r[7];
      l.year = r[8];
      const double amount = r[9].empty() ? 0 : std::stod(r[9]);
      l.debit = r[10] == "D" ? amount : 0;
      l.credit = r[10] == "C" ? amount : 0;
      // Only "D" counts as positive here and anything else as negative, whereas the credit field
      // wants an explicit "C".
      l.signed_ = r[10] == "D" ? amount : -amount;
      lines.push_back(l);
    }
    for (const auto& r : Query("SELECT companyIdent, fiscalYear, upper(trim(curCode)) FROM Algemeen")) {
      // Currency belongs to a company and year together. Upper case without surrounding blanks
      // keeps two spellings of one code from looking like two currencies.
      currency[{r[0], r[1]}] = r[2];
      if (r[0] != "MOEDER1") sub = r[0];  // the code the program gave the Norwegian company
    }
    // The key holds company and year as well, because parent and subsidiary share account numbers.
    // A missing RGS code is stored as an empty text, which the cash and bank test looks for.
    for (const auto& r : Query("SELECT accID, companyIdent, fiscalYear, IFNULL(leadReference, '') FROM Grootboek"))
      ledger[{r[0], r[1], r[2]}] = r[3];
    for (const auto& r : Query("SELECT custSupID, companyIdent, fiscalYear FROM Relaties"))
      relations.insert({r[0], r[1], r[2]});
  }
  void TearDown() override {
    // The filter is global, so it is cleared here for the next test, before the base class takes
    // down its part.
    LedgerFixture::SetFilter({}, {});
    DataFolderReadTest::TearDown();
  }

  // Binary mode writes the text byte for byte, without conversion of line ends on Windows.
  static void WriteGroupFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
  }

  // Gives a new object on the loaded database for each call, so no state kept in an ADFanalyse
  // object carries over between reports.
  ADFanalyse Analyse() const {
    ADFanalyse a;
    a.fDatabase = working;
    return a;
  }
  // The test's own version of the main filter: an empty list lets everything through, and both
  // lists must accept the line. It reads entities and years, so a test has to set these to the
  // same values it passes to SetFilter.
  bool Kept(const GroupLine& l) const {
    const auto in = [](const std::vector<std::string>& list, const std::string& v) {
      return list.empty() || std::find(list.begin(), list.end(), v) != list.end();
    };
    return in(entities, l.company) && in(years, l.year);
  }
  // An unknown administration gives an empty text instead of an exception. In a set of currencies
  // that empty text would count as a currency of its own.
  std::string CurrencyOf(const std::string& company, const std::string& year) const {
    const auto it = currency.find({company, year});
    return it == currency.end() ? std::string() : it->second;
  }

  // Filled once in SetUp and not filtered; the tests apply Kept themselves.
  std::vector<GroupLine> lines;
  std::map<GroupAdministration, std::string> currency;
  std::map<std::tuple<std::string, std::string, std::string>, std::string> ledger;
  std::set<std::tuple<std::string, std::string, std::string>> relations;
  // The filter that Kept applies. Both are empty at the start of a test, which keeps all lines.
  std::vector<std::string> entities, years;
  // Company code of the Norwegian file, read back from the database because the program assigns
  // it.
  std::string sub;
};

// What a row of a report grouped by one code must show: the sums of the
// lines of that code the report takes, per administration.
struct GroupCodeSums {
  // More than one entry means that the row adds administrations, which the report has to say. More
  // than one currency means that it may not show a figure at all.
  std::set<GroupAdministration> administrations;
  std::set<std::string> currencies;
  double debit = 0, credit = 0, saldo = 0;
};

// An empty cell reads as 0, so a comparison through this function cannot tell blank from zero.
// Where a cell must be blank, the tests compare the text itself.
double GroupNum(const std::string& cell) { return cell.empty() ? 0 : std::stod(cell); }

TEST_F(GroupReports, ReportsByCodeAddOneCurrencyAndSaySoWhenTheyAddAdministrations) {
  ASSERT_EQ(currency.size(), 3u);
  // Compared as a set, because it only matters that the two companies have different currencies in
  // the year they share.
  ASSERT_EQ(std::set<std::string>({CurrencyOf("MOEDER1", "2015"), CurrencyOf(sub, "2015")}),
            (std::set<std::string>{"EUR", "NOK"}));
  struct GroupCodeReport {
    // The number by which DSanalyse chooses the report; the journal report, 2, gets its own
    // treatment of lines without a code below.
    std::int64_t number;
    const char* key;      // the row's code column
    bool ledgerOnly;      // lines of accounts the ledger holds (inner join)
    bool relationOnly;    // lines of relations the relation table holds
    bool sides;           // the row shows "Debet" and "Credit" too
    const char* note;
  };
  const GroupCodeReport reports[] = {
      {1, "accID", false, false, true, analysis::kMergedAdministrationsNote},
      {2, "jrnID", false, false, true, analysis::kMergedJournalsNote},
      {3, "custSupID", false, true, true, analysis::kMergedRelationsNote},
      {4, "accID", true, false, false, analysis::kMergedAdministrationsNote},
      {7, "accID", true, false, false, analysis::kMergedAdministrationsNote},
  };
  // From wide to narrow: everything, one company over two years, a single administration, the
  // subsidiary alone, and two companies in one year. The third must give no note at all, the last
  // must meet two currencies.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> filters = {
      {{}, {}}, {{"MOEDER1"}, {}}, {{"MOEDER1"}, {"2015"}}, {{sub}, {}}, {{"MOEDER1", sub}, {"2015"}}};
  for (const auto& [e, y] : filters) {
    // Kept reads these members, so they have to change together with the global filter or the
    // expected sums would cover other lines than the report.
    entities = e;
    years = y;
    LedgerFixture::SetFilter(e, y);
    for (const auto& r : reports) {
      SCOPED_TRACE("report " + std::to_string(r.number) + " filter " + std::to_string(e.size()) + "/" +
                   std::to_string(y.size()));
      std::map<std::string, GroupCodeSums> expected;
      for (const auto& l : lines) {
        if (!Kept(l)) continue;
        // The journal report also shows lines without a journal, so NULL becomes an empty code
        // here and "[LEEG]" further down. For the other reports a line without a code drops out.
        std::optional<std::string> code = r.number == 2 ? std::optional(l.jrn.value_or(""))
                                          : std::string(r.key) == "custSupID" ? l.cust
                                                                             : l.acc;
        if (!code) continue;
        // The account must exist in the ledger of the line's own company and year; the same number
        // in another administration is not enough.
        if (r.ledgerOnly && !ledger.count({*code, l.company, l.year})) continue;
        if (r.relationOnly && !relations.count({*code, l.company, l.year})) continue;
        if (r.number == 2 && code->empty()) code = "[LEEG]";
        auto& s = expected[*code];
        s.administrations.insert({l.company, l.year});
        s.currencies.insert(CurrencyOf(l.company, l.year));
        s.debit += l.debit;
        s.credit += l.credit;
        s.saldo += l.signed_;
      }
      // Emptied before each report, otherwise a note of the previous one could be found and taken
      // for this one's.
      ADF::sExtraInfo.set("");
      const Dataset ds = Analyse().DSanalyse(r.number);
      const std::string note = ADF::sExtraInfo.get();
      // Equal row counts, together with at() throwing on a code that was not expected, catch both
      // missing and surplus codes.
      ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
      bool spans = false, mixed = false;
      for (const auto& row : RowMaps(ds)) {
        const auto& s = expected.at(row.at(r.key));
        // The note is due only when some row really adds administrations. A filter that keeps
        // several of them is not enough if they share no code.
        spans = spans || s.administrations.size() > 1;
        const bool twoCurrencies = s.currencies.size() > 1;
        mixed = mixed || twoCurrencies;
        // A code of two currencies shows no figure; every other one its own sums.
        if (twoCurrencies) {
          EXPECT_EQ(row.at("Saldo"), "") << row.at(r.key);
          // Joined together the two cells are empty only if both are.
          if (r.sides) EXPECT_EQ(row.at("Debet") + row.at("Credit"), "") << row.at(r.key);
        } else {
          // Half a cent of room takes up the rounding of adding doubles, while a difference of a
          // whole cent still fails.
          EXPECT_NEAR(GroupNum(row.at("Saldo")), s.saldo, 0.005) << row.at(r.key);
          if (r.sides) {
            EXPECT_NEAR(GroupNum(row.at("Debet")), s.debit, 0.005) << row.at(r.key);
            EXPECT_NEAR(GroupNum(row.at("Credit")), s.credit, 0.005) << row.at(r.key);
          }
        }
      }
      // Compares two booleans, so a note that appears without reason fails just as a missing one
      // does.
      EXPECT_EQ(note.find(r.note) != std::string::npos, spans) << note;
      EXPECT_EQ(note.find("(EUR, NOK)") != std::string::npos, mixed) << note;
      // The group shares account numbers across its currencies.
      if (e.empty() && y.empty() && r.number == 1) EXPECT_TRUE(mixed);
    }
  }
}

// "Meerjarenbalans" and "Multiple entiteiten balans": one column per
// administration; "Saldo" says it adds them and stays empty where a row
// holds two currencies.
TEST_F(GroupReports, BalancesPerYearAndEntityKeepEveryAdministrationInItsOwnColumn) {
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> filters = {
      {{}, {}}, {{"MOEDER1"}, {}}, {{}, {"2015"}}, {{sub}, {}}};
  for (const auto& [e, y] : filters) {
    entities = e;
    years = y;
    LedgerFixture::SetFilter(e, y);
    for (const std::int64_t n : {10, 11}) {
      SCOPED_TRACE("report " + std::to_string(n) + " filter " + std::to_string(e.size()) + "/" +
                   std::to_string(y.size()));
      // Taken from all kept lines, before looking at the ledger, so an administration is expected
      // to have a column even if none of its lines reaches a row.
      std::set<GroupAdministration> administrations;
      std::set<std::string> companies, yearsSeen;
      for (const auto& l : lines)
        if (Kept(l)) {
          administrations.insert({l.company, l.year});
          companies.insert(l.company);
          yearsSeen.insert(l.year);
        }
      // Report 10 puts the year first and adds the company only when there are several; report 11
      // does the reverse. For the parent alone that gives "2015" and "MOEDER1 2015"; for 2015
      // alone "2015 MOEDER1" and "MOEDER1".
      const auto head = [&](const GroupAdministration& a) {
        if (n == 10) return companies.size() > 1 ? a.second + " " + a.first : a.second;
        return yearsSeen.size() > 1 ? a.first + " " + a.second : a.first;
      };
      std::map<std::string, std::map<std::string, double>> cells;  // account -> head -> saldo
      std::map<std::string, std::set<std::string>> currencies;
      for (const auto& l : lines) {
        if (!Kept(l) || !l.acc || !ledger.count({*l.acc, l.company, l.year})) continue;
        // Each line is added twice, once under its administration's heading and once under
        // "Saldo", so the total can be checked against the same lines as its columns.
        cells[*l.acc][head({l.company, l.year})] += l.signed_;
        cells[*l.acc]["Saldo"] += l.signed_;
        currencies[*l.acc].insert(CurrencyOf(l.company, l.year));
      }
      ADF::sExtraInfo.set("");
      const Dataset ds = Analyse().DSanalyse(n);
      // Leaves out the three leading columns and the closing "Saldo", so only the administration
      // columns remain.
      std::set<std::string> heads(ds.sHead.begin() + 3, ds.sHead.end() - 1);
      std::set<std::string> wanted;
      for (const auto& a : administrations) wanted.insert(head(a));
      EXPECT_EQ(heads, wanted);
      // The set above hides a heading that occurs twice; the count of columns does not. The 4
      // stands for the three leading columns and "Saldo".
      EXPECT_EQ(ds.sHead.size(), administrations.size() + 4);
      ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(cells.size()));
      bool mixed = false;
      for (const auto& row : RowMaps(ds)) {
        const std::string acc = row.at("accID");
        // An account that an administration does not use gets 0 from the map, which matches an
        // empty cell or a zero in the report. Also in a row of two currencies the separate columns
        // keep their figures.
        for (const auto& h : wanted) EXPECT_NEAR(GroupNum(row.at(h)), cells[acc][h], 0.005) << acc << " " << h;
        if (currencies[acc].size() > 1) {
          mixed = true;
          EXPECT_EQ(row.at("Saldo"), "") << acc;
        } else {
          EXPECT_NEAR(GroupNum(row.at("Saldo")), cells[acc]["Saldo"], 0.005) << acc;
        }
      }
      const std::string note = ADF::sExtraInfo.get();
      // Unlike the notes of the reports by code, this one depends on the number of columns that
      // "Saldo" covers and not on what a single row adds.
      EXPECT_EQ(note.find(analysis::kTotalOverAdministrationsNote) != std::string::npos, administrations.size() > 1)
          << note;
      EXPECT_EQ(note.find("(EUR, NOK)") != std::string::npos, mixed) << note;
      if (e.empty() && y.empty()) EXPECT_TRUE(mixed);
    }
  }
}

// The cash and bank course: a row per account and administration, the
// periods of the administrations kept, and the RGS warning only for
// accounts of those administrations.
TEST_F(GroupReports, CashAndBankCourseKeepAdministrationsApart) {
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> filters = {
      {{}, {}}, {{"MOEDER1"}, {}}, {{"MOEDER1"}, {"2016"}}};
  for (const auto& [e, y] : filters) {
    entities = e;
    years = y;
    LedgerFixture::SetFilter(e, y);
    for (const std::int64_t n : {30, 31}) {
      SCOPED_TRACE("report " + std::to_string(n) + " filter " + std::to_string(e.size()) + "/" +
                   std::to_string(y.size()));
      const std::string prefix = n == 30 ? "BLimKas" : "BLimBan";
      std::set<std::string> periods;
      std::set<GroupAdministration> administrations;
      bool uncoded = false;
      for (const auto& l : lines)
        if (Kept(l)) {
          periods.insert("P" + l.period);
          administrations.insert({l.company, l.year});
        }
      // Only ledger accounts of the kept administrations may cause the warning. The parent's
      // accounts all carry a code, so with a filter on MOEDER1 an uncoded Norwegian account must
      // not bring it up.
      for (const auto& [key, code] : ledger)
        if (administrations.count({std::get<1>(key), std::get<2>(key)}) && code.empty()) uncoded = true;
      ADF::sExtraInfo.set("");
      const Dataset ds = Analyse().DSanalyse(n);
      EXPECT_EQ(ADF::sExtraInfo.get().find("Er zijn grootboekrekeningen zonder RGS-code!") != std::string::npos, uncoded);
      // The company and year columns are expected only when there is more than one administration
      // to tell apart.
      const bool named = administrations.size() > 1;
      std::set<std::string> heads;
      for (const auto& h : ds.sHead)
        if (h.size() > 1 && h[0] == 'P') heads.insert(h);
      EXPECT_EQ(heads, periods);
      EXPECT_EQ(ds.SearchCol("companyIdent") > 0, named);
      std::map<std::tuple<std::string, std::string, std::string>, std::map<int, double>> perPeriod;
      for (const auto& l : lines) {
        if (!Kept(l) || !l.acc) continue;
        const auto it = ledger.find({*l.acc, l.company, l.year});
        // rfind from position 0 tests whether the code starts with the prefix; a match further on
        // in the code does not count.
        if (it == ledger.end() || it->second.rfind(prefix, 0) != 0) continue;
        perPeriod[{*l.acc, l.company, l.year}][std::stoi(l.period)] += l.signed_;
      }
      ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(perPeriod.size()));
      for (const auto& row : RowMaps(ds)) {
        // Without the two columns there is just one administration kept, so the first of the set
        // is the one the row belongs to.
        const GroupAdministration adm = named ? GroupAdministration{row.at("companyIdent"), row.at("fiscalYear")}
                                              : *administrations.begin();
        const auto& sums = perPeriod.at({row.at("accID"), adm.first, adm.second});
        for (const auto& p : periods) {
          // A period column shows the balance up to and including that period. Account 1925 in
          // 2015 gets 250.00 in period 2 and loses 19.99 in period 3, so P2 shows 250.00 and P3
          // 230.01.
          double upTo = 0;
          for (const auto& [period, s] : sums)
            if (period <= std::stoi(p.substr(1))) upTo += s;
          EXPECT_NEAR(GroupNum(row.at(p)), upTo, 0.005) << row.at("accID") << " " << adm.first << " " << p;
        }
      }
    }
  }
}

// The risk summaries count every loaded administration and say so; their
// totals are kept per currency and name the thresholds as Dutch euros.
TEST_F(GroupReports, RiskSummariesKeepATotalPerCurrency) {
  // The task takes its settings from this global, so it must be filled before the task opens. It
  // is emptied again right after the run.
  ADF::sSHARE = std::string("round|true|fct_round|3|weekend|true|fct_weekend|5|date|T");
  // Run as "Risico analyse uitvoeren" runs it; its end says what it did.
  filters::TaskState state;
  filters::OpenTask(60, state);
  const filters::TaskResult done = filters::RunTaskCode(60, state);
  ADF::sSHARE = std::string();
  ASSERT_EQ(done.end, database::TaskEnd::Completed) << done.message;
  EXPECT_EQ(done.message, "De risicoclassificatie is uitgevoerd: " +
                              Query("SELECT COUNT(*) FROM Transactieregels")[0][0] +
                              " boekingsregels hebben een risicoscore gekregen.");
  // Own reading: the classified rows with their line's administration.
  std::map<std::string, std::map<std::string, double>> byScore;  // score -> currency -> amount
  std::map<std::string, std::int64_t> counted;
  // The join on the row number finds the company and year of a classified line, which give the
  // currency of its amount.
  for (const auto& r : Query("SELECT IFNULL(r.RiskScore, 0), r.amnt, t.companyIdent, t.fiscalYear FROM "
                             "RisicoclassificatieTR r JOIN Transactieregels t ON t.rowid = r.trRowID")) {
    byScore[r[0]][CurrencyOf(r[2], r[3])] += GroupNum(r[1]);
    ++counted[r[0]];
  }
  // Without this check an empty classification would pass, since the loops below would have
  // nothing to compare.
  ASSERT_FALSE(byScore.empty());
  // The expected figures are the same under both filters, because this summary is meant to cover
  // all loaded administrations whatever the filter says.
  for (const auto& [e, y] : std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
           {{}, {}}, {{"MOEDER1"}, {}}}) {
    LedgerFixture::SetFilter(e, y);
    ADF::sExtraInfo.set("");
    const Dataset ds = Analyse().DSanalyse(70);
    EXPECT_EQ(ds.sHead, (std::vector<std::string>{"RiskScore", "LinesCount", "TotalABSamnt EUR", "TotalABSamnt NOK"}));
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(byScore.size()));
    for (const auto& row : RowMaps(ds)) {
      const std::string score = row.at("RiskScore");
      EXPECT_EQ(GroupNum(row.at("LinesCount")), static_cast<double>(counted.at(score)));
      // A score without lines in a currency gets 0 from the map, so the cell may be empty or zero.
      EXPECT_NEAR(GroupNum(row.at("TotalABSamnt EUR")), byScore[score]["EUR"], 0.005) << score;
      EXPECT_NEAR(GroupNum(row.at("TotalABSamnt NOK")), byScore[score]["NOK"], 0.005) << score;
    }
    const std::string note = ADF::sExtraInfo.get();
    EXPECT_NE(note.find(analysis::kRiskSummaryScopeNote), std::string::npos) << note;
    EXPECT_NE(note.find(std::string(analysis::kRiskDutchEuroNote) + "NOK."), std::string::npos) << note;
    ADF::sExtraInfo.set("");
    const Dataset flags = Analyse().DSanalyse(71);
    EXPECT_EQ(flags.sHead, (std::vector<std::string>{"flag", "Explanation", "LinesCount", "TotalABSamnt EUR",
                                                      "TotalABSamnt NOK"}));
  }
}

}  // namespace
}  // namespace sorvex::test

namespace sorvex::test {
namespace {

// The RGS statement adds the accounts of one code over the administrations
// the filter keeps: it says so, and with two currencies leaves every
// balance empty and names them.
TEST_F(GroupReports, RgsStatementSaysWhatItAddsAndNeverAddsTwoCurrencies) {
  // Chooses the RGS version for the statement and has to be set before DSrgsFS runs; it is emptied
  // at the end because it is global.
  ADF::sRGSversie = "37";
  struct GroupRgsCase {
    std::vector<std::string> entities, years;
    // added means that the filter keeps more than one administration, refused that these have
    // different currencies. Two years of the parent are added but not refused, as both are in EUR.
    bool added, refused;
  };
  const GroupRgsCase cases[] = {{{}, {}, true, true}, {{"MOEDER1"}, {}, true, false}, {{"MOEDER1"}, {"2015"}, false, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.entities.size()) + "/" + std::to_string(k.years.size()));
    LedgerFixture::SetFilter(k.entities, k.years);
    ADF::sExtraInfo.set("");
    const Dataset ds = Analyse().DSrgsFS();
    // The search for amounts below would find nothing in an empty table and so confirm a refusal
    // that never took place.
    ASSERT_GT(ds.rowcount, 0);
    const std::string note = ADF::sExtraInfo.get();
    EXPECT_EQ(note.find(analysis::kRgsOverAdministrationsNote) != std::string::npos, k.added) << note;
    EXPECT_EQ(note.find("(EUR, NOK)") != std::string::npos, k.refused) << note;
    bool anyAmount = false;
    for (std::int64_t r = 1; r <= ds.rowcount; ++r)
      for (std::int64_t c = 1; c <= ds.colcount; ++c)
        if (ds.GetType(c) == kTypeAmount && !ds.Cell(r, c).empty()) anyAmount = true;
    // With two currencies not a single amount cell may be filled; with one currency at least one
    // must be, so a statement left empty by mistake fails too.
    EXPECT_EQ(anyAmount, !k.refused);
  }
  ADF::sRGSversie = std::string();
}

}  // namespace
}  // namespace sorvex::test

namespace sorvex::test {
namespace {

// The ratios per period add the companies of one year: said so, and no
// ratio of sums in two currencies.
TEST_F(GroupReports, RatiosSayWhenAColumnAddsCompaniesAndNeverMixCurrencies) {
  struct GroupRatioCase {
    std::vector<std::string> entities, years;
    // companies is true when one column adds several companies. The parent's two years do not
    // count as such, because the columns are per period of a year.
    bool companies, refused;
  };
  const GroupRatioCase cases[] = {{{}, {"2015"}, true, true}, {{"MOEDER1"}, {}, false, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.entities.size()) + "/" + std::to_string(k.years.size()));
    LedgerFixture::SetFilter(k.entities, k.years);
    ADF::sExtraInfo.set("");
    const Dataset ds = Analyse().DSrgsRATIO();
    ASSERT_GT(ds.colcount, 1);
    const std::string note = ADF::sExtraInfo.get();
    EXPECT_EQ(note.find(analysis::kRatiosOverCompaniesNote) != std::string::npos, k.companies) << note;
    EXPECT_EQ(note.find("(EUR, NOK)") != std::string::npos, k.refused) << note;
    // The search starts at the second column, since the first does not hold ratios and may be
    // filled even when all ratios are withheld.
    bool anyRatio = false;
    for (std::int64_t r = 1; r <= ds.rowcount; ++r)
      for (std::int64_t c = 2; c <= ds.colcount; ++c)
        if (!ds.Cell(r, c).empty()) anyRatio = true;
    EXPECT_EQ(anyRatio, !k.refused);
  }
}

}  // namespace
}  // namespace sorvex::test
