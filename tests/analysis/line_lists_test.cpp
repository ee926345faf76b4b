/*
 * Checks what DSanalyse returns for numbers 9 to 13: lines picked by a selector, balances per year
 * and per company, the extended trial balance and the lines of one journal. A test sets the static
 * filter through LedgerFixture::SetFilter, takes an ADFanalyse from the fixture, sets its selector
 * fields and runs it. The expected answer is reckoned a second time in C++ from the fixture's line
 * records, or written out by hand where a test stores lines of its own. Listed lines are matched
 * by row tag, which holds the line's row id as text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <set>

#include "analysis/analysis_runner.h"
#include "core/module_state.h"
#include "support/ledger_fixture.h"

using namespace sorvex::test;

namespace {

// The heads of analysis 9 in column order. The letter string the tests compare has one letter for
// each of these 19 heads, so a new column needs its letter there too.
const std::vector<std::string> kLineHeads = {
    "jrnID",   "periodNumber", "Trnr",      "trDt",   "accID", "accDesc",  "Debet",
    "Credit",  "Saldo",        "vatID",     "Trdesc", "effDate", "custSupID", "docRef",
    "desc",    "sourceID",     "userID",    "companyIdent", "fiscalYear"};

// A set drops repeated tags, so comparing its size with rowcount shows whether a line was listed
// twice.
std::set<std::string> Tags(const Dataset& ds) { return {ds.sRowtag.begin(), ds.sRowtag.end()}; }

// Applies the main filter before pick, so a pick function states the selector's rule alone and
// need not know about companies and years.
std::set<std::string> Expected(const LedgerFixture& f, const std::function<bool(const LedgerLine&)>& pick) {
  std::set<std::string> out;
  for (const auto& l : f.lines)
    if (f.Passes(l.company, l.year) && pick(l)) out.insert(std::to_string(l.rowid));
  return out;
}

// Gives 0 for Sunday to 6 for Saturday. The date must start as yyyy-mm-dd, since the parts are cut
// at fixed places: "2023-03-03" becomes year 123, month 2, day 3 and gives 5, a Friday.
int Weekday(const std::string& date) {
  std::tm tm{};
  tm.tm_year = std::stoi(date.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(date.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(date.substr(8, 2));
  // Noon keeps a shift of an hour for summer time from moving the moment to a neighbouring day.
  tm.tm_hour = 12;
  // Called for its side effect: mktime fills in tm_wday from the other fields.
  std::mktime(&tm);
  return tm.tm_wday;
}

}  // namespace

TEST(LineLists, SelectorsListEachLineOnce) {
  LedgerFixture f;
  // Tells three states apart: no value when the ledger lacks the account for that company and
  // year, a value holding null when the account has no code, and otherwise the code.
  auto rgsOf = [&](const LedgerLine& l) -> std::optional<Opt> {
    const auto it = f.ledgerRgs.find({l.acc.value_or(""), l.company, l.year});
    if (it == f.ledgerRgs.end()) return std::nullopt;  // not in the ledger
    return it->second;
  };
  // set puts the selector on a fresh ADFanalyse; pick states the same choice over the fixture's
  // records.
  struct Case {
    std::string name;
    std::function<void(ADFanalyse&)> set;
    std::function<bool(const LedgerLine&)> pick;
  };
  // "100.0040" must find the lines of 100.004, so the amount is compared as a number and not as
  // text. The date with an apostrophe must find nothing; joined into the SQL as it stands, its OR
  // part would become a condition that is true. The last case sets two selectors, and a line has
  // to meet both.
  const std::vector<Case> cases = {
      {"amount, debit and credit alike", [](ADFanalyse& a) { a.amnt = "10.25"; },
       [](const LedgerLine& l) { return l.amnt == 10.25; }},
      {"amount written with more decimals", [](ADFanalyse& a) { a.amnt = "100.0040"; },
       [](const LedgerLine& l) { return l.amnt == 100.004; }},
      {"relation", [](ADFanalyse& a) { a.custSupID = "D001"; },
       [](const LedgerLine& l) { return l.cust == "D001"; }},
      {"weekday of trDt", [](ADFanalyse& a) { a.dayofweek = ADFanalyse::WeekdaySelector("trDt", "3"); },
       [](const LedgerLine& l) { return Weekday(l.trDt) == 3; }},
      {"date of effDate", [](ADFanalyse& a) { a.dayofweek = ADFanalyse::DateSelector("effDate", "2023-03-03"); },
       [](const LedgerLine& l) { return l.trDt == "2023-03-03"; }},
      {"a date holding an apostrophe is only a value",
       [](ADFanalyse& a) { a.dayofweek = ADFanalyse::DateSelector("trDt", "2023' OR '1'='1"); },
       [](const LedgerLine&) { return false; }},
      {"RGS prefix", [](ADFanalyse& a) { a.rgsCode = "BLimKas"; },
       [&](const LedgerLine& l) {
         // The first test asks whether the account is in the ledger, the second whether its code
         // is not null. The prefix is compared with capitals counting, which is why "blimkas"
         // finds nothing in the next case.
         const auto r = rgsOf(l);
         return r && *r && r->value().starts_with("BLimKas");
       }},
      {"RGS prefix in other capitals", [](ADFanalyse& a) { a.rgsCode = "blimkas"; },
       [](const LedgerLine&) { return false; }},
      {"accounts without an RGS code", [](ADFanalyse& a) { a.rgsCode = "E"; },
       [&](const LedgerLine& l) {
         // Null and empty codes both count as no code, but a line whose account is not in the
         // ledger stays out.
         const auto r = rgsOf(l);
         return r && (!*r || r->value().empty());
       }},
      {"two selectors narrow each other", [](ADFanalyse& a) { a.custSupID = "D001"; a.amnt = "100.004"; },
       [](const LedgerLine& l) { return l.cust == "D001" && l.amnt == 100.004; }},
  };
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      ADFanalyse a = f.Analyse();
      k.set(a);
      const Dataset ds = a.DSanalyse(9);
      // The heads are asserted, not just expected: a differing column order would make the letters
      // below fail in a confusing way.
      ASSERT_EQ(ds.sHead, kLineHeads);
      EXPECT_EQ(Letters(ds), "CCCDCSRRRCSDCCSCCCC");
      EXPECT_EQ(Tags(ds), Expected(f, k.pick));
      // Tags is a set, so this holds only when no row id comes back twice.
      EXPECT_EQ(ds.rowcount, static_cast<std::int64_t>(Tags(ds).size()));
    }
  }
  // Zero columns means nothing was asked. A selector that finds no lines still brings the 19 heads
  // with zero rows.
  EXPECT_EQ(f.Analyse().DSanalyse(9).colcount, 0);  // no selector
  // amnt is a real column of the lines, so the empty answer shows that the selector is refused for
  // not naming a date column, and not because the column is unknown.
  ADFanalyse bad = f.Analyse();
  bad.dayofweek = "W|amnt|1";  // only the two date columns
  EXPECT_EQ(bad.DSanalyse(9).colcount, 0);
}

// Runs analysis 9 with a mapping code and level in place of a selector on the lines, and checks
// which accounts' lines come back and in what order.
TEST(LineLists, MappingSelectionUsesTheOverviewsLevels) {
  LedgerFixture f;
  std::map<std::string, Opt> map = {{"1000", "A.10.1"}, {"1100", "A.10.2"}, {"1300", "A.20"}, {"1600", std::nullopt},
                                    {"4000", "B"},      {"8000", "  "},     {"9998", "Z.99"}};
  struct Case {
    std::string code;
    std::int64_t level;
    std::set<std::string> accounts;
  };
  // A level above 0 cuts an account's code to that many parts before comparing. A.10.1 at level 2
  // is A.10, so it answers to "A.10" but not to "A" or to the mere text prefix "A.1". A code with
  // fewer parts stays whole, so "B" is found at level 2. Level 0 takes the code and what lies
  // under it. The two bracketed codes pick accounts outside the normal mapping, and "a" finds
  // nothing because capitals count.
  const std::vector<Case> cases = {
      {"[ONGEMAPT]", 0, {"8000"}},       {"[ONBEKEND]", 0, {"1600"}},      {"A", 1, {"1000", "1100", "1300"}},
      {"A", 0, {"1000", "1100", "1300"}}, {"A.10", 2, {"1000", "1100"}},  {"A.10", 0, {"1000", "1100"}},
      {"A.1", 2, {}},                    {"A", 2, {}},                     {"A.10.1", 3, {"1000"}},
      {"B", 2, {"4000"}},                {"a", 1, {}},
  };
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    for (const Case& k : cases) {
      // The level belongs in the trace because "A" and "A.10" occur with more than one level.
      SCOPED_TRACE(k.code + " level " + std::to_string(k.level));
      ADFanalyse a = f.Analyse();
      a.sMappingnr = k.code;
      a.iMappingLevel = k.level;
      const Dataset ds = a.DSanalyse(9);
      ASSERT_EQ(ds.sHead, kLineHeads);
      // Lines of accounts in the trial balance of their own company and year.
      EXPECT_EQ(Tags(ds), Expected(f, [&](const LedgerLine& l) { return l.acc && k.accounts.count(*l.acc); }));
      const auto rows = RowMaps(ds);
      // Compares each row with the one before it, so an empty list or a single row passes.
      for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& p = rows[r - 1];
        const auto& q = rows[r];
        // Sorted on trDt, then on Trnr, both as text: yyyy-mm-dd dates sort rightly that way, and
        // entry "10" comes before "2". Equal pairs are allowed, since an entry has several lines.
        EXPECT_TRUE(p.at("trDt") < q.at("trDt") || (p.at("trDt") == q.at("trDt") && p.at("Trnr") <= q.at("Trnr")));
      }
    }
  }
}

// One column per administration the filter keeps: a year of two companies
// or a company of two years never shares a cell. Headed by the year (10)
// or the company (11), with the other where the filter keeps more than one.
TEST(LineLists, BalancesPerYearAndPerEntity) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    for (std::int64_t n : {10, 11}) {
      // The note is looked for in this shared text below, so what an earlier round left there has
      // to be cleared before the run.
      DeclaratiesADF::sExtraInfo.set("");
      const Dataset ds = f.Analyse().DSanalyse(n);
      std::set<std::pair<std::string, std::string>> administrations;  // in head order
      std::set<std::string> companies, years;
      for (const auto& l : f.lines) {
        if (!f.Passes(l.company, l.year)) continue;
        // The set sorts on the first part of the pair, so putting the year first for 10 and the
        // company first for 11 gives the columns their order. Lines without a ledger account count
        // here too: their administration gets a column even if no balance falls in it.
        administrations.insert(n == 10 ? std::pair(l.year, l.company) : std::pair(l.company, l.year));
        companies.insert(l.company);
        years.insert(l.year);
      }
      // With both companies and one year, analysis 10 needs heads such as "2023 A1" to keep its
      // columns apart; with one company "2023" is enough.
      const bool qualified = n == 10 ? companies.size() > 1 : years.size() > 1;
      std::map<std::pair<std::string, std::string>, std::string> headOf;
      std::vector<std::string> heads = {"accID", "accDesc", "accTp"};
      for (const auto& [first, second] : administrations) {
        heads.push_back(qualified ? first + " " + second : first);
        // headOf is keyed on company and year for both analyses, so the pair of analysis 10 is
        // turned round here.
        headOf[n == 10 ? std::pair(second, first) : std::pair(first, second)] = heads.back();
      }
      heads.push_back("Saldo");
      std::map<std::string, std::map<std::string, double>> expected;
      for (const auto& l : f.lines) {
        // Balances follow the ledger: a line without an account, or with one its own company and
        // year lack, adds nothing. What passes here also passed the first loop, so headOf.at finds
        // its head.
        if (!f.Passes(l.company, l.year) || !l.acc || !f.ledger.count({*l.acc, l.company, l.year})) continue;
        expected[*l.acc][headOf.at({l.company, l.year})] += l.Signed();
        expected[*l.acc]["Saldo"] += l.Signed();
      }
      ASSERT_EQ(ds.sHead, heads);
      // Three account columns, then one R for each administration and one for Saldo: two
      // administrations give "CSCRRR".
      EXPECT_EQ(Letters(ds), "CSC" + std::string(administrations.size() + 1, 'R'));
      ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
      // Column 3 is the first amount. Where an account has no lines in an administration, the
      // lookup in expected makes a 0, so that cell must read as 0.
      for (const auto& row : RowMaps(ds))
        for (std::size_t c = 3; c < heads.size(); ++c)
          EXPECT_NEAR(Num(row.at(heads[c])), expected[row.at("accID")][heads[c]], 1e-6);
      // "Saldo" adds the columns up: said where it adds more than one.
      EXPECT_EQ(DeclaratiesADF::sExtraInfo.get().find(sorvex::analysis::kTotalOverAdministrationsNote) != std::string::npos,
                administrations.size() > 1);
    }
  }
}

TEST(LineLists, ExtendedTrialBalanceSplitsBalanceAndProfitAndLoss) {
  LedgerFixture f;
  {
    // The inner block closes this connection before the analysis opens the file.
    auto c = f.Open();
    // "01" and "1" are one period; an account typed neither B nor P.
    c.exec("INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, accID, amnt, amntTp, companyIdent, fiscalYear) "
           "VALUES ('Z1', 'KAS', '01', '1000', 1, 'D', 'A1', '2023')");
    // With this type both the WV and the BAL columns of account 9999 must be 0, while its Saldo is
    // still filled.
    c.exec("UPDATE Grootboek SET accTp = 'X' WHERE accID = '9999'");
  }
  // The records must hold the inserted line too, or the expected debit of account 1000 in A1,
  // 2023, period 1 would be 1 short.
  f.lines.push_back({"A1", "2023", "Z1", "KAS", "01", "", "1000", 1.0, "D", std::nullopt, "", std::nullopt, "", "", 0});
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    const Dataset ds = f.Analyse().DSanalyse(12);
    ASSERT_EQ(ds.sHead, (std::vector<std::string>{"companyIdent", "fiscalYear", "Period", "accID", "accDesc",
                                                   "accTp", "LinesCount", "Debet", "Credit", "Saldo", "WVdebet",
                                                   "WVcredit", "WVsaldo", "BALdebet", "BALcredit", "BALsaldo"}));
    EXPECT_EQ(Letters(ds), "CCCCSCIRRRRRRRRR");
    std::map<std::string, std::array<double, 4>> expected;  // lines, debit, credit, saldo
    for (const auto& l : f.lines) {
      if (!l.acc || !f.ledger.count({*l.acc, l.company, l.year}) || !f.Passes(l.company, l.year)) continue;
      // stoi makes "01" and "1" the same number, so both add to one key such as "A1|1000|2023|1".
      auto& t = expected[l.company + "|" + *l.acc + "|" + l.year + "|" + std::to_string(std::stoi(l.period))];
      // A line without an amount is not counted, yet the lookup above has already made its row: a
      // period with only such lines is expected with a count of 0.
      t[0] += l.amnt ? 1 : 0;
      t[1] += l.Debit();
      t[2] += l.Credit();
      t[3] += l.Signed();
    }
    ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
    for (const auto& row : RowMaps(ds)) {
      const auto& t = expected.at(row.at("companyIdent") + "|" + row.at("accID") + "|" + row.at("fiscalYear") + "|" +
                                  row.at("Period"));
      EXPECT_EQ(Num(row.at("LinesCount")), t[0]);
      EXPECT_NEAR(Num(row.at("Saldo")), t[3], 1e-6);
      // The account type decides which half is filled: P puts the sums in the WV columns, B in the
      // BAL columns, and the other half is 0.
      const std::string tp = row.at("accTp");
      EXPECT_NEAR(Num(row.at("WVdebet")), tp == "P" ? t[1] : 0, 1e-6);
      EXPECT_NEAR(Num(row.at("WVsaldo")), tp == "P" ? t[3] : 0, 1e-6);
      EXPECT_NEAR(Num(row.at("BALcredit")), tp == "B" ? t[2] : 0, 1e-6);
      EXPECT_NEAR(Num(row.at("BALsaldo")), tp == "B" ? t[3] : 0, 1e-6);
    }
  }
}

// Periods written as year and month ("23-01", as French files give them)
// keep each month its own row, not one row for the year.
TEST(LineLists, ExtendedTrialBalanceKeepsYearMonthPeriodsApart) {
  LedgerFixture f;
  {
    auto c = f.Open();
    // SQLite casts "23-01" and "23-02" both to 23, which is how the months would fall together if
    // the period were read as a number.
    c.exec("UPDATE Transactieregels SET periodNumber = '23-' || printf('%02d', CAST(periodNumber AS INTEGER))");
  }
  LedgerFixture::SetFilter({}, {});
  std::map<std::string, double> expected;  // saldo per company, account, year and period text
  for (const auto& l : f.lines) {
    if (!l.acc || !f.ledger.count({*l.acc, l.company, l.year})) continue;
    char period[8];
    // The fixture's records keep the old period numbers, so the same rewriting is done here:
    // period 1 becomes "23-01".
    std::snprintf(period, sizeof period, "23-%02d", std::stoi(l.period));
    expected[l.company + "|" + *l.acc + "|" + l.year + "|" + period] += l.Signed();
  }
  const Dataset ds = f.Analyse().DSanalyse(12);
  ASSERT_EQ(ds.rowcount, static_cast<std::int64_t>(expected.size()));
  for (const auto& row : RowMaps(ds)) {
    const std::string key =
        row.at("companyIdent") + "|" + row.at("accID") + "|" + row.at("fiscalYear") + "|" + row.at("Period");
    // Asserted before the at() below, so an unexpected row is reported with its key instead of
    // ending in an exception.
    ASSERT_TRUE(expected.count(key)) << key;
    EXPECT_NEAR(Num(row.at("Saldo")), expected.at(key), 1e-6) << key;
  }
}

TEST(LineLists, JournalLines) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    ADFanalyse a = f.Analyse();
    // The journal is chosen through this field; the heads then leave jrnID out, since it is the
    // same for the whole list.
    a.jrnID = "KAS";
    const Dataset ds = a.DSanalyse(13);
    ASSERT_EQ(ds.sHead, (std::vector<std::string>{"accID", "periodNumber", "trDt", "Trnr", "Debet", "Credit",
                                                   "Saldo", "vatID", "Trdesc", "effDate", "custSupID", "docRef",
                                                   "desc", "sourceID", "userID", "companyIdent", "fiscalYear"}));
    EXPECT_EQ(Letters(ds), "CCDCRRRCSDCCSCCCC");
    EXPECT_EQ(Tags(ds), Expected(f, [](const LedgerLine& l) { return l.jrn == "KAS"; }));
  }
}

// The lines of one weekday come whole, in the order of the lines, for
// either date column and under the main filter.
// A stored date with a time is its day as written: a time zone never moves
// it to the day in UTC, for the weekday and for the date alike.
TEST(LineLists, ADateWithATimeIsItsDayAsWritten) {
  LedgerFixture f;
  // Index 1 is 22:30 on 6 January in UTC and index 3 is 04:30 on 7 January, so reading them in UTC
  // would swap their days. Index 4 is no date and belongs in none of the lists below.
  const std::vector<std::string> dates = {"2024-01-07", "2024-01-07T00:30:00+02:00", "2024-01-07 23:30",
                                          "2024-01-06T23:30:00-05:00", "2024-01-07X", "2024-01-08T00:00:00Z"};
  std::vector<std::string> rowids;
  {
    sorvex::db::Connection c = f.Open();
    c.exec("DELETE FROM Transactieregels");
    sorvex::db::Statement insert = c.prepare(
        "INSERT INTO Transactieregels (jrnID, Trnr, trDt, effDate, accID, amnt, amntTp, companyIdent, fiscalYear) "
        "VALUES ('M', 'T1', ?, ?, '1000', 1, 'D', 'Z9', '2024')");
    for (const auto& d : dates) {
      // Both date columns get the same value, so the selectors on trDt and effDate are expected to
      // find the same lines.
      insert.bind(1, d);
      insert.bind(2, d);
      insert.step();
      // SQLite takes new bindings for a statement only after a reset.
      insert.reset();
      rowids.push_back(std::to_string(c.lastInsertRowid()));
    }
  }
  LedgerFixture::SetFilter({}, {});
  struct Case {
    std::string selector;
    std::vector<std::size_t> lines;  // indexes into dates
  };
  // 7 January 2024 is a Sunday (0), so 6 January is weekday 6 and 8 January weekday 1.
  const std::vector<Case> cases = {
      {ADFanalyse::WeekdaySelector("trDt", "0"), {0, 1, 2}},
      {ADFanalyse::WeekdaySelector("effDate", "0"), {0, 1, 2}},
      {ADFanalyse::WeekdaySelector("trDt", "6"), {3}},
      {ADFanalyse::WeekdaySelector("trDt", "1"), {5}},
      {ADFanalyse::DateSelector("trDt", "2024-01-07"), {0, 1, 2}},
      {ADFanalyse::DateSelector("effDate", "2024-01-06"), {3}},
      {ADFanalyse::DateSelector("trDt", "2024-01-08"), {5}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.selector);
    ADFanalyse a = f.Analyse();
    a.dayofweek = k.selector;
    const Dataset ds = a.DSanalyse(9);
    std::vector<std::string> want;
    for (std::size_t i : k.lines) want.push_back(rowids[i]);
    std::vector<std::string> got(ds.sRowtag.begin(), ds.sRowtag.end());
    // Order is not at stake here. Sorted vectors are compared instead of sets, so that a line
    // listed twice would show.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

TEST(LineLists, WeekdayListsWholeLinesInTheirOrder) {
  LedgerFixture f;
  std::vector<std::string> rowids;
  {
    sorvex::db::Connection c = f.Open();
    c.exec("DELETE FROM Transactieregels");
    // Only 7777 for Z9 in 2030 is added to the ledger. The line on 8888 has no account there and
    // must still be listed, with an empty description.
    c.exec("INSERT INTO Grootboek (accID, accDesc, accTp, companyIdent, fiscalYear) "
           "VALUES ('7777', 'Kas zondag', 'B', 'Z9', '2030')");
    // 2024-01-07 and 2024-01-14 are Sundays, 2024-01-10 a Wednesday.
    const char* insert =
        "INSERT INTO Transactieregels (jrnID, periodNumber, Trnr, trDt, accID, amnt, amntTp, vatID, Trdesc, "
        "effDate, companyIdent, fiscalYear) VALUES ";
    // Inserted one at a time so that the row id of each line can be kept for the expected tags.
    for (const char* values : {"('M', '1', 'T2', '2024-01-14', '7777', 12.5, 'D', 'V21', 'Huur', '2024-01-10', "
                               "'Z9', '2030')",
                               "('M', '1', 'T2', '2024-01-10', '7777', 3, 'C', NULL, NULL, '2024-01-07', 'Z9', "
                               "'2030')",
                               "('M', '2', 'T3', '2024-01-07', '8888', NULL, 'D', NULL, NULL, '2024-01-10', 'Y8', "
                               "'2030')"}) {
      c.exec(std::string(insert) + values);
      rowids.push_back(std::to_string(c.lastInsertRowid()));
    }
  }
  using Cells = std::vector<std::string>;
  const Cells sunday1 = {"M", "1", "T2", "2024-01-14", "7777", "Kas zondag", "12.5", "0", "12.5", "V21",
                         "Huur", "2024-01-10", "", "", "", "", "", "Z9", "2030"};
  // A credit of 3 gives 0 in Debet, 3.0 in Credit and -3.0 in Saldo.
  const Cells wednesday = {"M", "1", "T2", "2024-01-10", "7777", "Kas zondag", "0", "3.0", "-3.0", "",
                           "", "2024-01-07", "", "", "", "", "", "Z9", "2030"};
  // The amount is NULL on the debit side: Debet and Saldo stay empty, while Credit is 0 because
  // the line is no credit.
  const Cells sunday3 = {"M", "2", "T3", "2024-01-07", "8888", "", "", "0", "", "",
                         "", "2024-01-10", "", "", "", "", "", "Y8", "2030"};
  struct Case {
    std::string name, column, weekday;
    std::vector<std::string> entities;
    std::vector<std::pair<std::string, Cells>> rows;  // row tag and cells
  };
  // The rows are compared in order. The line of 14 January comes before that of 7 January, so this
  // list is not sorted on trDt, unlike the list by mapping code.
  const std::vector<Case> cases = {
      {"Sundays of trDt, later date first as the lines are", "trDt", "0", {},
       {{rowids[0], sunday1}, {rowids[2], sunday3}}},
      {"Sundays of effDate", "effDate", "0", {}, {{rowids[1], wednesday}}},
      {"Wednesdays of effDate", "effDate", "3", {}, {{rowids[0], sunday1}, {rowids[2], sunday3}}},
      {"filtered on a company", "trDt", "0", {"Y8"}, {{rowids[2], sunday3}}},
      {"a weekday without lines", "trDt", "6", {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LedgerFixture::SetFilter(k.entities, {});
    ADFanalyse a = f.Analyse();
    a.dayofweek = ADFanalyse::WeekdaySelector(k.column, k.weekday);
    const Dataset ds = a.DSanalyse(9);
    ASSERT_EQ(ds.sHead, kLineHeads);
    EXPECT_EQ(Letters(ds), "CCCDCSRRRCSDCCSCCCC");
    std::vector<std::pair<std::string, Cells>> got;
    // Cell counts rows and columns from 1 and sRowtag counts from 0, hence the r - 1 below.
    for (std::int64_t r = 1; r <= ds.rowcount; ++r) {
      Cells cells;
      for (std::int64_t col = 1; col <= ds.colcount; ++col) cells.emplace_back(ds.Cell(r, col));
      got.emplace_back(std::string(ds.sRowtag[static_cast<size_t>(r - 1)]), cells);
    }
    EXPECT_EQ(got, k.rows);
  }
  // No lines at all: the heads alone.
  f.Open().exec("DELETE FROM Transactieregels");
  LedgerFixture::SetFilter({}, {});
  ADFanalyse a = f.Analyse();
  a.dayofweek = ADFanalyse::WeekdaySelector("trDt", "0");
  const Dataset empty = a.DSanalyse(9);
  EXPECT_EQ(empty.sHead, kLineHeads);
  EXPECT_EQ(empty.rowcount, 0);
}
