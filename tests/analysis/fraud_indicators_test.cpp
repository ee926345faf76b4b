/*
 * Tests four fraud indicators over ledger lines: leading digits of amounts against Benford's law,
 * postings per weekday, round amounts and postings on Dutch holidays. A test fills a FraudDb, sets
 * the filter through FraudFilterScope, calls an ADFanalyse method and compares the returned
 * Dataset with counts that are written out or computed in the test. The filter, the shown list and
 * the verdict text are globals, so the scope object must still be alive when the method runs and
 * when sExtraInfo is read. One test drops the line table to see that failures are reported and
 * still give an empty table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/module_state.h"
#include "core/number_text.h"
#include "support/fraud_fixture.h"
#include "support/notifier_scope.h"

using namespace sorvex::test;
namespace ADF = DeclaratiesADF;

namespace {

using Table = std::vector<std::vector<std::string>>;

// Sets the main filter as the filter window does, and clears it afterwards.
struct FraudFilterScope {
  // The two texts have to be in place before FilterUPDATE runs, since that call takes no arguments
  // and can only work from the globals.
  FraudFilterScope(std::string entity, std::string year) {
    ADF::sFILTERentity = std::move(entity);
    ADF::sFILTERyear = std::move(year);
    ADF::FilterUPDATE();
  }
  // Besides the filter this drops the verdict text and the input list, so nothing of one test or
  // loop round reaches the next. A verdict must therefore be copied before the scope ends.
  ~FraudFilterScope() {
    ADF::sFILTERentity = std::string();
    ADF::sFILTERyear = std::string();
    ADF::FilterUPDATE();
    ADF::sExtraInfo = std::string();
    ADF::DsInput = nullptr;
  }
};

// Expected share of leading digit d, for d from 1 to 9: log10(2) = 0.301 for 1, down to
// log10(10/9) = 0.046 for 9. The nine shares add up to 1.
double Share(int d) { return std::log10(1.0 + 1.0 / d); }

}  // namespace

TEST(BenfordLaw, DigitsFromTheDatabaseWithJournalColumns) {
  FraudDb db;
  // Amounts in cents: 123456 -> 1, 5 -> 5, 0.4 -> counted nowhere.
  db.Add({.amnt = 1234.56, .jrn = "J1"});
  db.Add({.amnt = 0.05, .jrn = "J1"});
  db.Add({.amnt = 0, .jrn = "J1"});
  // The apostrophe in the journal code must come through unharmed, both where the code is used to
  // select lines and in the column heading "%DB J'2".
  db.Add({.amnt = 75, .jrn = "J'2"});
  db.Add({.amnt = 200, .jrn = "J'2"});
  db.Add({.amnt = 0.004, .jrn = "J'2"});
  // A line without a journal still counts in the overall digits (300 gives a 3), but the column
  // with the empty code, "%DB ", is expected to show zero for each digit.
  db.Add({.amnt = 300, .jrn = std::nullopt});
  db.Add({.amnt = 9000, .jrn = "J3", .company = "C2"});
  for (const std::string entity : {"", "companyIdent IN ('C1')"}) {
    FraudFilterScope filter(entity, "");
    const Dataset ds = db.Analyse().DSbenfordLaw(true, false);
    const bool all = entity.empty();
    // Eight lines leave six amounts, because 0 and 0.004 have no leading digit in cents. The
    // filter on C1 also removes the 9000 of company C2, which leaves five.
    const std::map<int, std::int64_t> observed = all ? std::map<int, std::int64_t>{{1, 1}, {2, 1}, {3, 1}, {5, 1}, {7, 1}, {9, 1}}
                                                     : std::map<int, std::int64_t>{{1, 1}, {2, 1}, {3, 1}, {5, 1}, {7, 1}};
    const std::int64_t total = all ? 6 : 5;
    ASSERT_EQ(ds.colcount, 5 + 4) << "every journal gets a column, also under the filter";
    ASSERT_EQ(ds.rowcount, 9);
    // Journal columns: count of the digit over the journal's lines, amounts of 0 included.
    const std::map<std::string, std::map<int, double>> journals = {
        {"%DB J1", {{1, 100.0 / 3}, {5, 100.0 / 3}}},
        {"%DB J'2", {{2, 100.0 / 3}, {7, 100.0 / 3}}},
        {"%DB ", {}},
        {"%DB J3", all ? std::map<int, double>{{9, 100.0}} : std::map<int, double>{}}};
    double chi = 0, largest = 0;
    int largestDigit = 0;
    for (int d = 1; d <= 9; ++d) {
      const std::int64_t o = observed.count(d) ? observed.at(d) : 0;
      // Expected count for the digit. With six amounts digit 1 gives 6 * 0.301 = 1.81, shown as 2,
      // and digit 9 gives 0.27, shown as 0. The chi-square below uses the unrounded value.
      const double e = static_cast<double>(total) * Share(d);
      EXPECT_EQ(ds.GetCell(d, 1), std::to_string(d));
      EXPECT_EQ(ds.GetCell(d, 2), std::to_string(o));
      EXPECT_EQ(ds.GetCell(d, 3), std::to_string(std::llround(e)));
      EXPECT_NEAR(sorvex::ReadNumber(ds.GetCell(d, 4)), 100.0 * static_cast<double>(o) / static_cast<double>(total), 1e-9);
      EXPECT_NEAR(sorvex::ReadNumber(ds.GetCell(d, 5)), 100.0 * Share(d), 1e-9);
      for (const auto& [head, values] : journals) {
        // SearchCol counts columns from zero and GetCell from one, hence the + 1 further down. A
        // missing heading has to stop the test before that sum would point at a wrong column.
        const auto col = ds.SearchCol(head);
        ASSERT_GE(col, 0) << head;
        EXPECT_NEAR(sorvex::ReadNumber(ds.GetCell(d, col + 1)), values.count(d) ? values.at(d) : 0.0, 1e-9) << head;
      }
      const double comp = (static_cast<double>(o) - e) * (static_cast<double>(o) - e) / e;
      chi += comp;
      // The strict comparison keeps the lowest digit when two deviations are equal.
      if (comp > largest) largest = comp, largestDigit = d;
    }
    const std::string verdict = ADF::sExtraInfo.get();
    EXPECT_EQ(verdict.rfind("Chi-kwadraat: de waarde hiervan is ", 0), 0u) << verdict;
    // 15.51 is the 95% limit of the chi-square distribution with 8 degrees of freedom, nine digits
    // minus one. These data stay below it, at about 5.46 for six amounts and 4.38 for five, so
    // both rounds take the else branch.
    if (chi > 15.51)
      EXPECT_NE(verdict.find("De grootste afwijking zit bij getal: " + std::to_string(largestDigit) + "."), std::string::npos);
    else
      EXPECT_NE(verdict.find(".  Op basis van 95% betrouwbaarheid kan de nulhypothese"), std::string::npos) << verdict;
  }
}

TEST(BenfordLaw, DigitsFromAShownList) {
  FraudDb db;
  // Created before DsInput is filled, because its destructor is what lets go of the list again.
  FraudFilterScope filter("", "");
  auto input = std::make_shared<Dataset>();
  input->AddHead("Data", kTypeAmount);
  // 0.0000001 becomes 0.0001 after the shift: it counts in the total but under no digit.
  for (const char* cell : {"1234.50", "0.05", "-75.00", "abc", "0", "", "0.0000001", "1e3"}) input->AddRow({cell});
  ADF::DsInput = input;
  const Dataset ds = db.Analyse().DSbenfordLaw(true, true);
  ASSERT_EQ(ds.colcount, 5) << "no journal columns for a list";
  // 1234.50 and 1e3 give digit 1, 0.05 gives 5, and -75.00 gives 7 since the sign does not matter.
  // "abc", "0" and the empty cell count nowhere. The tiny amount makes the total 5 against four
  // counted digits, so digit 1 shows 2 / 5 = 40%.
  const std::map<int, std::int64_t> observed = {{1, 2}, {5, 1}, {7, 1}};
  for (int d = 1; d <= 9; ++d) {
    const std::int64_t o = observed.count(d) ? observed.at(d) : 0;
    EXPECT_EQ(ds.GetCell(d, 2), std::to_string(o)) << d;
    EXPECT_NEAR(sorvex::ReadNumber(ds.GetCell(d, 4)), 100.0 * static_cast<double>(o) / 5.0, 1e-9) << d;
    EXPECT_EQ(ds.GetCell(d, 3), std::to_string(std::llround(5 * Share(d))));
  }
}

TEST(BenfordLaw, NoAmountsGivesNoVerdict) {
  FraudDb db;
  // A single amount of 0 leaves a total of zero, the case in which the percentages and the
  // chi-square would divide by zero. The cells must then read "0" and not "nan".
  db.Add({.amnt = 0});
  FraudFilterScope filter("", "");
  for (bool fromList : {false, true}) {
    // Renewed in both rounds: the list round needs a list that exists but holds no rows, and the
    // database round must come to the same result from its single zero amount.
    ADF::DsInput = std::make_shared<Dataset>();
    const Dataset ds = db.Analyse().DSbenfordLaw(true, fromList);
    EXPECT_EQ(ADF::sExtraInfo.get(), "Er zijn geen bedragen om te toetsen aan de Benfordlaw verdeling.");
    for (const auto& row : TableRows(ds)) {
      EXPECT_EQ(row[1], "0");
      EXPECT_EQ(row[2], "0");
      EXPECT_EQ(row[3], "0");
      for (const auto& cell : row) EXPECT_EQ(cell.find("nan"), std::string::npos) << cell;
    }
  }
}

TEST(WeekdayPostings, CountsPerDateColumnUnderTheFilter) {
  FraudDb db;
  db.Add({.trDt = "2024-01-07", .effDate = "2024-01-08"});                    // Sunday / Monday
  db.Add({.trDt = "2024-01-02", .effDate = std::nullopt});                    // Tuesday / none
  db.Add({.trDt = "2024-01-06", .effDate = "2024-01-06", .company = "C2"});  // Saturday
  // A day written in another order and an empty text are no dates here, so this line adds to
  // neither column.
  db.Add({.trDt = "31-12-2024", .effDate = ""});                              // no date
  // The day as written, not as UTC: a Sunday and a Monday.
  db.Add({.trDt = "2024-01-07T00:30:00+02:00", .effDate = "2024-01-08T23:30:00-05:00"});
  struct Case {
    std::string entity;
    Table expected;
  };
  const std::vector<Case> cases = {
      {"",
       {{"0 Zondag", "2", "0"}, {"1 Maandag", "0", "2"}, {"2 Dinsdag", "1", "0"}, {"3 Woensdag", "0", "0"},
        {"4 Donderdag", "0", "0"}, {"5 Vrijdag", "0", "0"}, {"6 Zaterdag", "1", "1"}}},
      {"companyIdent IN ('C1')",
       {{"0 Zondag", "2", "0"}, {"1 Maandag", "0", "2"}, {"2 Dinsdag", "1", "0"}, {"3 Woensdag", "0", "0"},
        {"4 Donderdag", "0", "0"}, {"5 Vrijdag", "0", "0"}, {"6 Zaterdag", "0", "0"}}},
      // No line passes, and nothing chosen at all: labels with empty counts.
      {"companyIdent IN ('ZZ')",
       {{"0 Zondag", "", ""}, {"1 Maandag", "", ""}, {"2 Dinsdag", "", ""}, {"3 Woensdag", "", ""},
        {"4 Donderdag", "", ""}, {"5 Vrijdag", "", ""}, {"6 Zaterdag", "", ""}}},
      {"companyIdent IN (<niets geselecteerd>)",
       {{"0 Zondag", "", ""}, {"1 Maandag", "", ""}, {"2 Dinsdag", "", ""}, {"3 Woensdag", "", ""},
        {"4 Donderdag", "", ""}, {"5 Vrijdag", "", ""}, {"6 Zaterdag", "", ""}}},
  };
  for (const auto& c : cases) {
    // Collects the messages to the user during this round. The last case puts a text in the filter
    // that is not a valid SQL list, and even that must pass without an error message.
    NotifierRecorder told;
    FraudFilterScope filter(c.entity, "");
    const Dataset ds = db.Analyse().DSdayoftheweek();
    EXPECT_EQ(ds.sHead, (std::vector<std::string>{"Weekdag", "trDt", "effDate"}));
    EXPECT_EQ(ds.stype, (std::vector<std::int64_t>{kTypeCode, kTypeWhole, kTypeWhole}));
    EXPECT_EQ(TableRows(ds), c.expected) << c.entity;
    EXPECT_TRUE(told.messages().empty());
  }
}

TEST(RoundAmounts, MultiplesOfTheUnitWithRowTags) {
  FraudDb db;
  // Row number by amount. A double works as key because insertion and lookup use the same
  // literals, and 1000.0 and 1000.004 remain two separate keys.
  std::map<double, std::int64_t> rowid;
  for (double a : {1000.0, 2000.00, 15000.0, -3000.0, 1000.004, 1000.50, 999.99, 999.999, 1500.0, 0.0, 0.5})
    rowid[a] = db.Add({.amnt = a, .trDt = "2024-03-01", .desc = "regel", .company = a == 15000.0 ? "C2" : "C1"});
  // A line without an amount must not turn up for any unit. It is left out of the rowid map
  // because no case expects it.
  db.Add({.amnt = std::nullopt});
  // The expected row for an amount. Only the amount and the company differ between the lines; the
  // other cells are what FraudDb fills in or what the loop above gave to all of them.
  const auto row = [&](double a) {
    return std::vector<std::string>{"J1", "T1", "2024-03-01", "1000", sorvex::PlainNumber(a), "regel", "D1", "U1",
                                    a == 15000.0 ? "C2" : "C1", "2024"};
  };
  struct Case {
    std::int64_t unit;
    std::string entity;
    std::vector<double> selected;
  };
  // What counts as round: the sign of the unit and of the amount play no part, zero is not
  // selected, and a unit of 0 selects nothing. Part of a cent is dropped and not rounded up, so
  // 1000.004 passes for 1000 while 999.999 does not.
  const std::vector<Case> cases = {
      {1000, "", {1000.0, 2000.0, 15000.0, -3000.0, 1000.004}},
      {-1000, "", {1000.0, 2000.0, 15000.0, -3000.0, 1000.004}},
      {1, "", {1000.0, 2000.0, 15000.0, -3000.0, 1000.004, 1500.0}},
      {1000, "companyIdent IN ('C2')", {15000.0}},
      {0, "", {}},
      {1000, "companyIdent IN (<niets geselecteerd>)", {}},
  };
  for (const auto& c : cases) {
    FraudFilterScope filter(c.entity, "");
    const Dataset ds = db.Analyse().DSrondeBedragen(c.unit);
    EXPECT_EQ(ds.sHead, (std::vector<std::string>{"jrnID", "Trnr", "trDt", "accID", "amnt", "desc", "docRef", "userID",
                                                  "companyIdent", "fiscalYear"}));
    EXPECT_TRUE(ds.bRowtag);
    // Keyed by row tag, so the order of the rows does not matter while each tag must still lead to
    // the row number of its own line.
    std::map<std::string, std::vector<std::string>> got, expected;
    const auto rows = TableRows(ds);
    for (std::size_t r = 0; r < rows.size(); ++r) got[std::string(ds.sRowtag[r])] = rows[r];
    for (double a : c.selected) expected[std::to_string(rowid[a])] = row(a);
    EXPECT_EQ(got, expected) << c.unit << " " << c.entity;
  }
}

TEST(HolidayPostings, CountsPerHolidayOfTheYearsInTheData) {
  FraudDb db;
  struct L {
    std::optional<std::string> trDt, effDate;
    std::string company;
  };
  const std::vector<L> lines = {
      {"2021-04-04", "2021-04-04", "C1"}, {"2021-04-04", "2021-04-06", "C1"}, {"2021-05-13", "2021-05-13", "C1"},
      {"2020-12-31", "2021-01-01", "C1"}, {"2021-04-04 10:00", "2021-04-04 10:00", "C1"},
      {"2021-12-25", "2021-12-25", "C2"}, {"2022-13-01", std::nullopt, "C1"}, {"2023-01-01", "2023-01-01", "C3"},
      // A date with a time zone is its day as written, not the day in UTC;
      // a year seen only in dates with a time counts too.
      {"2021-12-25T00:30:00+02:00", "2021-12-24T23:30:00-02:00", "C1"}, {"2024-01-01T09:00:00Z", "2024-01-01T09:00:00Z", "C1"},
      {"2021-04-04X", "2021-04-04X", "C1"}};
  for (const auto& l : lines) db.Add({.trDt = l.trDt, .effDate = l.effDate, .company = l.company});
  for (const std::string entity : {"", "companyIdent IN ('C1')", "companyIdent IN ('C1' , 'C2')"}) {
    NotifierRecorder told;
    FraudFilterScope filter(entity, "");
    // Looks for the quoted code in the filter text itself, which also works for the third filter
    // with its blanks around the comma.
    const auto passes = [&](const std::string& co) {
      return entity.empty() || entity.find("'" + co + "'") != std::string::npos;
    };
    // The day of a stored date: its first ten characters when nothing, a
    // "T" or a blank follows.
    const auto day = [](const std::optional<std::string>& d) -> std::optional<std::string> {
      if (!d || d->size() < 10 || (d->size() > 10 && (*d)[10] != 'T' && (*d)[10] != ' ')) return std::nullopt;
      return d->substr(0, 10);
    };
    // Only trDt decides which years are shown; effDate is merely counted within them. The text
    // comparison of the month keeps 2022-13-01 from adding the year 2022.
    std::set<std::int64_t> years;
    for (const auto& l : lines)
      if (passes(l.company) && day(l.trDt) && l.trDt->substr(5, 2) <= "12")
        years.insert(std::stoll(l.trDt->substr(0, 4)));
    Table expected;
    // The holidays and their dates come from the program's own calendar, so the loop tests the
    // counting. The spot checks at the end pin some names and dates as literals.
    const ADFanalyse calendar;
    for (std::int64_t y : years)
      for (const auto& f : calendar.FeestdagenNL(y)) {
        // A comparison adds 0 or 1. A missing or unreadable date is an empty optional, which
        // equals no holiday.
        std::int64_t tr = 0, eff = 0;
        for (const auto& l : lines) {
          if (!passes(l.company)) continue;
          tr += day(l.trDt) == f.datum;
          eff += day(l.effDate) == f.datum;
        }
        expected.push_back({f.naam, f.datum, std::to_string(tr), std::to_string(eff)});
      }
    const Dataset ds = db.Analyse().DSfeestdagen();
    EXPECT_EQ(ds.sHead, (std::vector<std::string>{"Feestdag", "Datum", "trDt", "effDate"}));
    EXPECT_EQ(TableRows(ds), expected) << entity;
    EXPECT_TRUE(told.messages().empty());
  }
  // Spot checks of the independent expectation.
  FraudFilterScope none("", "");
  const Table all = TableRows(db.Analyse().DSfeestdagen());
  // Three lines have this trDt, one of them with a time, and one of those has effDate 2021-04-06,
  // which leaves two. The variant ending in X counts in neither column.
  EXPECT_NE(std::find(all.begin(), all.end(), std::vector<std::string>{"Pasen", "2021-04-04", "3", "2"}), all.end());
  // The line booked on 2020-12-31 with effDate 2021-01-01 gives 0 and 1, which shows that the two
  // columns are counted independently.
  EXPECT_NE(std::find(all.begin(), all.end(), std::vector<std::string>{"Nieuwjaarsdag", "2021-01-01", "0", "1"}),
            all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), std::vector<std::string>{"Suikerfeest", "2021-05-13", "1", "1"}),
            all.end());
  // Taken in UTC, 00:30+02:00 would fall on 24 December and 23:30-02:00 on the 25th, and the
  // counts would be 1 and 2 instead of 2 and 1.
  EXPECT_NE(std::find(all.begin(), all.end(), std::vector<std::string>{"Eerste Kerstdag", "2021-12-25", "2", "1"}),
            all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), std::vector<std::string>{"Nieuwjaarsdag", "2024-01-01", "1", "1"}),
            all.end());
}

TEST(FraudIndicators, FailingStatementsAreTold) {
  FraudDb db;
  // Without the table each of the four methods runs into an SQL error. They must still return
  // their headings, with no rows.
  db.Open().exec("DROP TABLE Transactieregels");
  FraudFilterScope filter("", "");
  NotifierRecorder told;
  const std::vector<std::pair<std::string, std::function<Dataset(ADFanalyse&)>>> ops = {
      {"Benford", [](ADFanalyse& a) { return a.DSbenfordLaw(false, false); }},
      {"weekdag", [](ADFanalyse& a) { return a.DSdayoftheweek(); }},
      {"feestdag", [](ADFanalyse& a) { return a.DSfeestdagen(); }},
      {"rond", [](ADFanalyse& a) { return a.DSrondeBedragen(1000); }},
  };
  for (const auto& [name, op] : ops) {
    ADFanalyse a = db.Analyse();
    const Dataset ds = op(a);
    EXPECT_GT(ds.colcount, 0) << name;
    EXPECT_EQ(ds.rowcount, 0) << name;
  }
  // Equal sizes mean one message per method: a silent failure or a second report of the same error
  // breaks the test.
  ASSERT_EQ(told.messages().size(), ops.size());
  for (const auto& m : told.messages()) EXPECT_EQ(m.rfind("Databasefout: no such table: Transactieregels", 0), 0u) << m;
}

TEST(BenfordLaw, PValueIsWrittenLikeTheChiSquare) {
  FraudFilterScope filter("", "");
  // Counts 2,1,1,1,1,1,1,1,1: chi-square 2,35 and, for 8 degrees of freedom,
  // p = e^(-x/2) (1 + x/2 + (x/2)^2/2 + (x/2)^3/6) = 0,9683 (by hand); ten
  // amounts all with digit 9 lie far beyond any table.
  const struct {
    std::vector<double> amounts;
    std::string chi, p;
  } cases[] = {
      {{1, 10, 2, 3, 4, 5, 6, 7, 8, 9}, "2,35", "0,9683"},
      {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, "208,54", "kleiner dan 0,0001"},
  };
  // In the first case the chi-square is the sum of count squared / expected, minus 10: 12.35 - 10
  // = 2.35. In the second only digit 9 counts: 100 / 0.4576 - 10 = 208.54.
  for (const auto& c : cases) {
    FraudDb db;
    for (double a : c.amounts) db.Add({.amnt = a});
    ADF::DsInput = std::make_shared<Dataset>();
    db.Analyse().DSbenfordLaw(false, false);
    const std::string verdict = ADF::sExtraInfo.get();
    // The prefix runs on to the full stop and blank after the p value, so extra decimals or a
    // decimal point instead of a comma would fail.
    EXPECT_EQ(verdict.rfind("Chi-kwadraat: de waarde hiervan is " + c.chi + " en de p value hierbij is " + c.p + ". ", 0),
              0u)
        << verdict;
  }
}
