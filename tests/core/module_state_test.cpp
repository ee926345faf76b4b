/*
 * Checks state that the whole process shares: the filter texts, the hand-over text and the values
 * at start. The tests set the entity and year conditions and then call FilterUPDATE, which derives
 * a WHERE clause and an AND continuation from them. Because this state outlives a test, the tests
 * that change it set the texts back to empty and update once more.
 */
#include "core/module_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <type_traits>

TEST(ModuleState, FilterUpdateBuildsBothFragments) {
  using namespace DeclaratiesADF;
  const std::string E = "companyIdent IN ('A' , 'B')", Y = "fiscalYear IN ('2024')";
  struct Case { std::string e, y, main, andf; };
  // The same conditions are wanted in two forms: one that opens a WHERE clause and one that
  // continues an existing clause, with two spaces after its AND. Without any condition both are
  // empty, so they can be added to a query as they are.
  const std::vector<Case> cases = {
      {"", "", "", ""},
      {E, "", " WHERE Transactieregels." + E, " AND  Transactieregels." + E},
      {"", Y, " WHERE Transactieregels." + Y, " AND  Transactieregels." + Y},
      {E, Y, " WHERE Transactieregels." + E + " AND Transactieregels." + Y,
       " AND  Transactieregels." + E + " AND Transactieregels." + Y},
  };
  for (const auto& k : cases) {
    sFILTERentity = k.e;
    sFILTERyear = k.y;
    // Called twice because the result must be built anew from the two inputs; a version that added
    // to the old text would show the condition double.
    FilterUPDATE();
    FilterUPDATE();
    EXPECT_EQ(sMainFilter.get(), k.main);
    EXPECT_EQ(sMAINFilterAND.get(), k.andf);
  }
  sFILTERentity = std::string();
  sFILTERyear = std::string();
  FilterUPDATE();
}

// A quote inside a value is doubled, as SQL requires, so O'B becomes 'O''B' and does not end the
// literal early.
TEST(ModuleState, InConditionQuotesValues) {
  EXPECT_EQ(DeclaratiesADF::BuildInCondition("companyIdent", {"A", "O'B"}),
            "companyIdent IN ('A' , 'O''B')");
}

// The values a process starts with, looked at in a new process of its own:
// the tests run before this one in the same process change them.
TEST(ModuleState, InitialValues) {
  // In this style the child process starts the test program afresh and runs only this test. A
  // plain fork would inherit whatever earlier tests had set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool initial = DeclaratiesADF::ISplitSET.load() == 1000000 &&
                             DeclaratiesADF::sADFmainType.get() == "FIN" && DeclaratiesADF::bMultipleOpgedeeld &&
                             DECLenFUNCTIES::bComprimeren;
        std::fprintf(stderr, "ISplitSET %lld, sADFmainType %s, bMultipleOpgedeeld %d, bComprimeren %d\n",
                     static_cast<long long>(DeclaratiesADF::ISplitSET.load()),
                     DeclaratiesADF::sADFmainType.get().c_str(), DeclaratiesADF::bMultipleOpgedeeld.load() ? 1 : 0,
                     DECLenFUNCTIES::bComprimeren.load() ? 1 : 0);
        std::_Exit(initial ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Every analysis reads the main filter and the hand-over text, and the task
// window runs analyses on a worker while the user can change the filter: the
// texts are read and written whole, under their own lock (make tsan checks it).
TEST(ModuleState, FilterAndHandOverTextsAreReadWholeWhileAnotherThreadSetsThem) {
  using namespace DeclaratiesADF;
  using Text = sorvex::Guarded<std::string>;
  // Stops the build if one of these five texts gets another type, such as a string without a lock.
  static_assert(std::is_same_v<decltype(sFILTERentity), FilterText> &&
                std::is_same_v<decltype(sFILTERyear), FilterText> &&
                std::is_same_v<decltype(sMainFilter), FilterText> &&
                std::is_same_v<decltype(sMAINFilterAND), FilterText> && std::is_same_v<decltype(sVALUE), Text>);
  // Long enough to live outside the string object itself.
  const std::vector<std::string> entities = {"", BuildInCondition("companyIdent", {"Eerste administratie BV", "X"}),
                                             BuildInCondition("companyIdent", {"Tweede administratie met lange naam"})};
  const std::vector<std::string> years = {"", BuildInCondition("fiscalYear", {"2023", "2024", "2025"})};
  const std::vector<std::string> values = {"CU|bb|1|een lange keuze uit de dialoog", "SU|eb|2"};
  std::set<std::string> wheres, ands;
  // Collects, before any other thread runs, each result that can be right: 3 entity texts by 2
  // year texts give 6 combinations. The worker counts anything outside these sets as torn.
  for (const auto& e : entities) {
    for (const auto& y : years) {
      sFILTERentity = e;
      sFILTERyear = y;
      FilterUPDATE();
      wheres.insert(sMainFilter.get());
      ands.insert(sMAINFilterAND.get());
    }
  }
  // Must be set before the worker starts, which accepts only these two values and would count an
  // empty text as torn.
  sVALUE = values[0];
  std::atomic<bool> stop{false};
  std::atomic<long> torn{0}, reads{0};
  std::thread worker([&] {
    while (!stop.load()) {
      // Each text is checked on its own. Two reads in a row may fall on either side of an update,
      // so nothing is asked about how they match.
      if (!wheres.count(sMainFilter.get())) ++torn;
      if (!ands.count(sMAINFilterAND.get())) ++torn;
      const std::string e = sFILTERentity.get();
      if (std::find(entities.begin(), entities.end(), e) == entities.end()) ++torn;
      const std::string v = sVALUE.get();
      if (v != values[0] && v != values[1]) ++torn;
      ++reads;
    }
  });
  // Goes on past 20000 rounds until the worker has made 1000 passes, so that a thread that starts
  // late still reads during the writes.
  for (int i = 0; i < 20000 || reads.load() < 1000; ++i) {
    // The entity changes every step and the year every third, so six steps meet all combinations:
    // i = 4 takes entity 4 % 3 = 1 and year (4 / 3) % 2 = 1.
    sFILTERentity = entities[static_cast<std::size_t>(i) % entities.size()];
    sFILTERyear = years[static_cast<std::size_t>(i / 3) % years.size()];
    FilterUPDATE();
    sVALUE = values[static_cast<std::size_t>(i) % 2];
  }
  stop = true;
  // After the join the count is final and no reader is left to see the texts being emptied.
  worker.join();
  EXPECT_EQ(torn.load(), 0);
  sFILTERentity = std::string();
  sFILTERyear = std::string();
  sVALUE = std::string();
  FilterUPDATE();
}
