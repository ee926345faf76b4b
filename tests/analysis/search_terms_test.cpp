/*
 * Checks how search terms are loaded from the settings, counted in the two descriptions of the
 * ledger lines and listed with the lines they occur in. The loader fills sZoektermen, which the
 * count and the detail list read; the tests of those two fill it directly and need no settings.
 * Filter and progress counters are shared module state, so a filter that is set has to be cleared
 * again. Messages to the user are caught by a recorder that must exist before the call.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/module_state.h"
#include "database/task_control.h"
#include "support/fraud_fixture.h"
#include "support/notifier_scope.h"
#include "support/settings_fixture.h"

using namespace sorvex::test;
namespace ADF = DeclaratiesADF;

TEST(SearchTerms, LoaderTakesDistinctTermsOfSwitchedOnGroupsInByteOrder) {
  SettingsFixture settings;
  // Only the exact "aan" switches a group on: "Aan" leaves out hoofdletter, and los has no group
  // in the list. kas is in B, which is off, and in A, so it comes once through A. "kas " with its
  // space is a term of its own, and capitals sort before small letters.
  SetSearchTerms({{"contant", "A"}, {"Zwart", "A"}, {"kas", "B"}, {"kas", "A"}, {"Kas", "A"}, {"uit", "C"},
            {"hoofdletter", "D"}, {"los", "Geen"}, {"kas ", "A"}},
           {{"A", "aan"}, {"B", "uit"}, {"C", "uit"}, {"D", "Aan"}});
  NotifierRecorder told;
  FraudDb db;
  ADFanalyse a = db.Analyse();
  a.LaadZoektermenFraude();
  EXPECT_EQ(a.sZoektermen, (std::vector<std::string>{"Kas", "Zwart", "contant", "kas", "kas "}));
  EXPECT_TRUE(told.messages().empty());
}

TEST(SearchTerms, LoaderWithoutSettingsDatabaseEmptiesTheList) {
  SettingsFixture settings(false);
  NotifierRecorder told;
  ADFanalyse a;
  // An old term is put in first to show that a failed load empties the list instead of keeping it.
  a.sZoektermen = {"oud"};
  a.LaadZoektermenFraude();
  EXPECT_TRUE(a.sZoektermen.empty());
  EXPECT_EQ(told.messages(), (std::vector<std::string>{"Kan geen verbinding maken met de database."}));
}

TEST(SearchTerms, CountsPerTermInBothDescriptions) {
  FraudDb db;
  db.Add({.trdesc = "KAS opname", .desc = "kassabon kassabon"});
  db.Add({.trdesc = std::nullopt, .desc = "Kas"});
  db.Add({.trdesc = "Éclair", .desc = "éclair"});
  db.Add({.trdesc = "axb", .desc = "50 procent", .company = "C2"});
  ADFanalyse a = db.Analyse();
  // Lines are counted, not occurrences: "kassabon kassabon" adds one. As in SQLite's LIKE, _ and %
  // are wildcards, so a_b finds axb and 50% finds "50 procent", and case is ignored for ASCII
  // only, so É misses éclair. The empty term matches every description that isn't NULL, 3 and 4.
  // nergens gets no row.
  a.sZoektermen = {"Kas", "a_b", "nergens", "kas", "É", "50%", ""};
  // The main filter plays no part.
  ADF::sFILTERentity = std::string("companyIdent IN ('C1')");
  const auto ds = a.DSzoektermenFIN();
  // Cleared before the first ASSERT, which could otherwise leave the filter to the next test.
  ADF::sFILTERentity = std::string();
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->sHead, (std::vector<std::string>{"Zoekterm", "CountInTrdesc", "CountInDesc"}));
  EXPECT_EQ(TableRows(*ds), (std::vector<std::vector<std::string>>{{"Kas", "1", "2"},
                                                                {"a_b", "1", "0"},
                                                                {"kas", "1", "2"},
                                                                {"É", "1", "0"},
                                                                {"50%", "0", "1"},
                                                                {"", "3", "4"}}));
  // Progress counts terms, including the one without a row: 7 against 6 rows.
  EXPECT_EQ(ADF::iADFcurrent.load(), 7);
  EXPECT_EQ(ADF::iADFtotal.load(), 7);
  EXPECT_EQ(ADF::sSHARE.get(), "");
}

TEST(SearchTerms, DetailLinesPerTermAndLine) {
  FraudDb db;
  db.AddAccount("1000", "Kas", "C1", "2024");
  // The same code in another year; a join without the year would list the lines on 1000 twice.
  db.AddAccount("1000", "Kas 2023", "C1", "2023");
  db.AddAccount("4000", "Bonussen", "C1", "2024");
  db.Add({.amnt = 100, .trDt = "2024-02-01", .acc = "4000", .jrn = "J2", .tp = "C",
                          .trdesc = "Bonus december", .desc = "uitbetaling"});
  db.Add({.amnt = 50, .trDt = "2024-01-01", .acc = "4000", .jrn = "J1", .tp = "d", .trdesc = std::nullopt,
          .desc = "bonus", .period = "03"});
  db.Add({.amnt = 7.25, .trDt = "2024-03-01", .acc = "1000", .trdesc = "giftcard kerst", .desc = "Bonus"});
  db.Add({.amnt = 1, .trDt = "2024-03-02", .acc = "5555", .desc = "gift zonder rekening"});
  db.Add({.amnt = 2, .trDt = "2024-03-03", .desc = "niets"});
  ADFanalyse a = db.Analyse();
  // Rows are ordered by term, then date, so the line of January stored second comes first under
  // bonus. The giftcard line returns under all three terms, and "niets" under none.
  a.sZoektermen = {"bonus", "gift", "giftcard"};
  const auto ds = a.DSzoektermdetailsFIN();
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->colcount, 21);
  using R = std::vector<std::string>;
  // term, MatchIn, jrnID, periodNumber, trDt, Trnr, accID, accDesc, Debet, Credit, Saldo, vatID, Trdesc, effDate,
  // custSupID, docRef, desc, sourceID, userID, companyIdent, fiscalYear
  const std::vector<R> expected = {
      {"bonus", "desc", "J1", "3", "2024-01-01", "T1", "4000", "Bonussen", "0", "0", "-50", "", "", "2024-01-02", "",
       "D1", "bonus", "", "U1", "C1", "2024"},
      {"bonus", "Trdesc", "J2", "1", "2024-02-01", "T1", "4000", "Bonussen", "0", "100", "-100", "", "Bonus december",
       "2024-01-02", "", "D1", "uitbetaling", "", "U1", "C1", "2024"},
      {"bonus", "desc", "J1", "1", "2024-03-01", "T1", "1000", "Kas", "7.25", "0", "7.25", "", "giftcard kerst",
       "2024-01-02", "", "D1", "Bonus", "", "U1", "C1", "2024"},
      {"gift", "Trdesc", "J1", "1", "2024-03-01", "T1", "1000", "Kas", "7.25", "0", "7.25", "", "giftcard kerst",
       "2024-01-02", "", "D1", "Bonus", "", "U1", "C1", "2024"},
      {"gift", "desc", "J1", "1", "2024-03-02", "T1", "5555", "", "1", "0", "1", "", "", "2024-01-02", "", "D1",
       "gift zonder rekening", "", "U1", "C1", "2024"},
      {"giftcard", "Trdesc", "J1", "1", "2024-03-01", "T1", "1000", "Kas", "7.25", "0", "7.25", "", "giftcard kerst",
       "2024-01-02", "", "D1", "Bonus", "", "U1", "C1", "2024"},
  };
  EXPECT_EQ(TableRows(*ds), expected);
  EXPECT_EQ(ADF::iADFtotal.load(), 3);

  // No terms still gives a table with its 21 columns and no rows, unlike a missing database, which
  // gives no table.
  a.sZoektermen.clear();
  const auto none = a.DSzoektermdetailsFIN();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->colcount, 21);
  EXPECT_EQ(none->rowcount, 0);
}

// Lines of several entries of one date and journal, stored interleaved
// (and entries of two companies with the same number): each entry's lines
// stand together under a term, in the order they were stored, and the dates
// still come first.
TEST(SearchTerms, DetailLinesOfAnEntryStandTogetherInStoredOrder) {
  FraudDb db;
  const char* companies[] = {"C1", "C2"};
  const char* numbers[] = {"T2", "T10", "T1"};
  const char* dates[] = {"2024-05-01", "2024-04-01"};
  // docRef numbers the lines in the order they are stored.
  int stored = 0;
  // Stores 2 * 4 * 2 * 3 = 48 lines, the later date first. An entry returns every six lines: T2 of
  // C1 on the first date gets L0, L6, L12 and L18.
  for (const char* date : dates)
    for (int k = 0; k < 4; ++k)
      for (const char* co : companies)
        for (const char* nr : numbers)
          db.Add({.trDt = std::string(date), .desc = k % 2 ? "Huur" : "huur kantoor", .company = co, .trnr = nr,
                  .docRef = "L" + std::to_string(stored++)});
  ADFanalyse a = db.Analyse();
  a.sZoektermen = {"huur"};
  const auto ds = a.DSzoektermdetailsFIN();
  ASSERT_TRUE(ds);
  const auto rows = TableRows(*ds);
  ASSERT_EQ(rows.size(), static_cast<size_t>(stored));
  // trDt, Trnr, docRef, companyIdent.
  std::set<std::string> done;
  std::string current, lastDate;
  int lastLine = -1;
  for (const auto& r : rows) {
    ASSERT_GE(r[4], lastDate) << "dates in order";
    lastDate = r[4];
    // Date, company and number make the entry, as both companies use the same numbers.
    const std::string entry = r[4] + "|" + r[19] + "|" + r[5];
    const int line = std::stoi(r[15].substr(1));
    if (entry != current) {
      // The insert fails when an entry comes back after another one has started, which means its
      // lines were split.
      EXPECT_TRUE(done.insert(entry).second) << entry << " stands apart";
      current = entry;
    } else {
      EXPECT_GT(line, lastLine) << entry << " out of stored order";
    }
    lastLine = line;
  }
  EXPECT_EQ(done.size(), 2u * 2u * 3u);
}

TEST(SearchTerms, MissingWorkingDatabaseIsToldAndGivesNoTable) {
  NotifierRecorder told;
  ADFanalyse a;
  a.fDatabase = "/nonexistent/data.sqlite";
  a.sZoektermen = {"kas"};
  EXPECT_FALSE(a.DSzoektermenFIN());
  EXPECT_FALSE(a.DSzoektermdetailsFIN());
  ASSERT_EQ(told.messages().size(), 2u);
  // Only the start is fixed; the rest is the reason of the failure.
  for (const auto& m : told.messages()) EXPECT_EQ(m.rfind("Verbinding met database mislukt: ", 0), 0u) << m;
}

TEST(SearchTerms, CancelStopsTheCounting) {
  FraudDb db;
  db.Add({.desc = "kas"});
  ADFanalyse a = db.Analyse();
  a.sZoektermen = {"kas", "bank"};
  sorvex::database::TaskControl control;
  // Cancelled before the first term, so the count must throw and not return a partial table.
  control.RequestCancel();
  EXPECT_THROW(a.DSzoektermenFIN(&control), sorvex::database::TaskCancelled);
}
