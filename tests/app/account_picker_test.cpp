/*
 * Checks how an account is chosen and what the menu does with the choice. Three filter cells
 * become a WHERE clause with bound values, LoadAccounts runs it over the ledger table, and the
 * answer travels through the global ADF::sHuidig to PickAccount, after which the ledger card or
 * the graph opens. The main filter globals also steer LoadAccounts, so a test that sets them has
 * to clear them again. The about window and the placing of a picture are tested here as well.
 */
#include "app/account_picker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/menu_commands.h"
#include "app/picture_fit.h"
#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"
#include "support/working_data_fixture.h"
#include "viewer/drill_test_support.h"

namespace sorvex::app {
// Stands in the namespace of AccountRow because googletest finds it by argument-dependent lookup;
// failures then print readable rows instead of raw bytes.
void PrintTo(const AccountRow& r, std::ostream* os) {
  *os << r.accID << "|" << r.accDesc << "|" << r.accTp << "|" << r.companyIdent;
}
}  // namespace sorvex::app

namespace {

namespace ADF = DeclaratiesADF;
using namespace sorvex;
using namespace sorvex::app;
using namespace sorvex::test;

// A working database with a small chart of accounts (one account in two
// years, a name with an apostrophe, a missing name) and a few lines.
class PickerDatabase : public WorkingDataTest {
 protected:
  // The base set-up runs first, since the inserts need its tables. Account 8000 is inserted before
  // 1000, so a list sorted by number would differ from one in table order.
  void SetUp() override {
    WorkingDataTest::SetUp();
    db::Connection c(file());
    c.exec("INSERT INTO Grootboek (accID, accDesc, accTp, companyIdent, fiscalYear) VALUES "
           "('8000', 'Omzet', 'P', 'A', '2023'),"
           "('1000', 'Kas', 'B', 'A', '2023'),"
           "('1100', 'Kas''s tweede', 'B', 'A', '2023'),"
           "('2100', NULL, 'B', 'A', '2023'),"
           "('1000', 'Kas', 'B', 'A', '2024')");
    // One debit and one credit line on account 1000, the account that the card and graph cases
    // pick.
    c.exec("INSERT INTO Transactieregels (accID, trDt, effDate, amnt, amntTp, companyIdent, fiscalYear) VALUES "
           "('1000', '2023-01-10', '2023-01-10', 80, 'D', 'A', '2023'),"
           "('1000', '2023-02-10', '2023-02-10', 30, 'C', 'A', '2023')");
  }
};

TEST(AccountFilter, OneBoundLikePerFilledCellInColumnOrder) {
  struct Case {
    std::array<std::string, 3> cells;
    std::string where;
    std::vector<std::string> values;
  };
  // The text goes into the bound value, not the SQL, so the apostrophe in o'k needs no doubling.
  // Spaces are kept: " 1 " becomes "% 1 %". An empty cell adds neither a condition nor a value,
  // which keeps the placeholders and values in step.
  const Case cases[] = {
      {{"", "", ""}, "", {}},
      {{"100", "", ""}, "WHERE accID LIKE ?", {"%100%"}},
      {{"", "kas", ""}, "WHERE accDesc LIKE ?", {"%kas%"}},
      {{"", "", "B"}, "WHERE accTp LIKE ?", {"%B%"}},
      {{"1", "o'k", "P"}, "WHERE accID LIKE ? AND accDesc LIKE ? AND accTp LIKE ?", {"%1%", "%o'k%", "%P%"}},
      {{" 1 ", "", "x"}, "WHERE accID LIKE ? AND accTp LIKE ?", {"% 1 %", "%x%"}},
  };
  for (const auto& c : cases) {
    const auto f = BuildAccountFilter(c.cells);
    EXPECT_EQ(f.where, c.where) << c.cells[0] << "|" << c.cells[1] << "|" << c.cells[2];
    EXPECT_EQ(f.values, c.values) << c.where;
  }
}

TEST_F(PickerDatabase, ListsEveryRowInTableOrderUnderTheFilter) {
  using Rows = std::vector<AccountRow>;
  struct Case {
    std::array<std::string, 3> cells;
    Rows rows;
  };
  // The NULL name of account 2100 is expected as an empty string.
  const AccountRow omzet{"8000", "Omzet", "P", "A"}, kas{"1000", "Kas", "B", "A"},
      kas2{"1100", "Kas's tweede", "B", "A"}, noName{"2100", "", "B", "A"};
  // "100" finds 1000, 1100 and 2100 but not 8000. "KAS" finds Kas because LIKE ignores case for
  // ASCII letters, and 2100 drops out there since a NULL name matches no pattern. "_1" needs some
  // character before a 1, which 1100 and 2100 have and 1000 has not. Account 1000 is listed twice,
  // once for each year.
  const Case cases[] = {
      {{"", "", ""}, {omzet, kas, kas2, noName, kas}},
      {{"100", "", ""}, {kas, kas2, noName, kas}},
      {{"1", "KAS", ""}, {kas, kas2, kas}},
      {{"", "s's", ""}, {kas2}},
      {{"", "", "p"}, {omzet}},
      {{"_1", "", ""}, {kas2, noName}},  // LIKE wildcards keep their meaning
      {{"9", "", ""}, {}},
  };
  for (const auto& c : cases) {
    const auto rows = LoadAccounts(dir_ / "data.sqlite", BuildAccountFilter(c.cells));
    // An optional without a value means there was no database to read, which differs from a filter
    // that finds nothing.
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, c.rows) << c.cells[0] << "|" << c.cells[1] << "|" << c.cells[2];
  }
}

// Only the accounts of the administrations the main filter chooses: an
// account elsewhere would chart nothing, or another account of its number.
TEST_F(PickerDatabase, ListsTheAccountsOfTheMainFiltersAdministrations) {
  {
    db::Connection c(file());
    c.exec("INSERT INTO Grootboek (accID, accDesc, accTp, companyIdent, fiscalYear) VALUES "
           "('1000', 'Kas B', 'B', 'B', '2023')");
  }
  // The main filter is read from the global and not passed along. Account 1000 now exists in
  // administrations A and B, and just the row of B may remain.
  ADF::sFILTERentity = std::string("companyIdent IN ('B')");
  auto rows = LoadAccounts(dir_ / "data.sqlite", BuildAccountFilter({"100", "", ""}));
  // Cleared before the assertion, because a failing ASSERT leaves the test at once and the filter
  // would then reach later tests.
  ADF::sFILTERentity = std::string();
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(*rows, (std::vector<AccountRow>{{"1000", "Kas B", "B", "B"}}));
  ADF::sFILTERyear = std::string("fiscalYear IN ('2024')");
  // An empty account filter, so the year alone decides: of the two rows for account 1000 in A, the
  // one of 2024 is left.
  rows = LoadAccounts(dir_ / "data.sqlite", {});
  ADF::sFILTERyear = std::string();
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(*rows, (std::vector<AccountRow>{{"1000", "Kas", "B", "A"}}));
}

// A missing file gives no value, while a database without the ledger table gives an empty list.
TEST_F(PickerDatabase, NoDatabaseGivesNothingAndNoLedgerTableAnEmptyList) {
  EXPECT_FALSE(LoadAccounts(dir_ / "ontbreekt" / "data.sqlite", {}).has_value());
  db::Connection c(dir_ / "leeg.sqlite");
  c.exec("CREATE TABLE Anders (x TEXT)");
  c.close();
  const auto rows = LoadAccounts(dir_ / "leeg.sqlite", {});
  ASSERT_TRUE(rows.has_value());
  EXPECT_TRUE(rows->empty());
}

TEST(AccountPicker, AnswersAndWhatTheCallerTakesFromThem) {
  // The stored text is what remains in ADF::sHuidig after the call; the account is what the caller
  // may act on.
  struct Case {
    std::string name;
    std::function<void()> picker;
    std::string stored;
    std::optional<std::string> account;
  };
  // The cancel mark is recognised whatever its case and stays in the global, yet gives no account.
  // The close box sets nothing, so the expected empty text shows that PickAccount clears "oud"
  // before the picker opens. An empty std::function must not be called.
  const Case cases[] = {
      {"OK on a row", [] { AnswerPicked(std::string("1000")); }, "1000", "1000"},
      {"OK without a row", [] { AnswerPicked(std::nullopt); }, "", std::nullopt},
      {"OK on an empty filter cell", [] { AnswerPicked(std::string()); }, "", std::nullopt},
      {"Annuleren", [] { AnswerCancelled(); }, "**ANUL**", std::nullopt},
      {"cancel mark in other case", [] { ADF::sHuidig = "**anul**"; }, "**anul**", std::nullopt},
      {"close box", [] {}, "", std::nullopt},
      {"no picker", nullptr, "", std::nullopt},
  };
  for (const auto& c : cases) {
    ADF::sHuidig = "oud";  // an earlier answer is never acted on
    EXPECT_EQ(PickAccount(c.picker), c.account) << c.name;
    EXPECT_EQ(ADF::sHuidig, c.stored) << c.name;
  }
}

TEST_F(PickerDatabase, LedgerCardAndGraphOpenOnlyOnARealAnswer) {
  struct Case {
    std::string item;
    std::int64_t index;
    std::vector<std::function<void()>> answers;  // one per run of the command
    std::vector<std::string> shown;               // window and title
  };
  const auto pick = [](const char* a) { return [a] { AnswerPicked(std::string(a)); }; };
  const auto none = [] { AnswerPicked(std::nullopt); };
  const auto cancel = [] { AnswerCancelled(); };
  const auto closeBox = [] {};
  const std::string card = "viewer Grootboekkaart(en) #1000";
  const std::string chart = "chart Verloop grootboekrekening #1000 over de tijd";
  // The cases with two runs pick 1000 first and then cancel or close. One window is expected, so
  // the second run may not reuse the earlier account. The graph cases with index 0, 3 and -1
  // expect the same chart, so the index has no say in it.
  const Case cases[] = {
      {"MIgrbkaart", 0, {pick("1000")}, {card}},
      {"MIgrbkaart", 0, {none}, {}},
      {"MIgrbkaart", 0, {cancel}, {}},
      {"MIgrbkaart", 0, {closeBox}, {}},
      {"MIgrbkaart", 0, {pick("1000"), cancel}, {card}},
      {"MIgrbkaart", 0, {pick("1000"), closeBox}, {card}},
      {"MIverloopGRBgrafisch", 0, {pick("1000")}, {chart}},
      {"MIverloopGRBgrafisch", 3, {pick("1000")}, {chart}},
      {"MIverloopGRBgrafisch", -1, {pick("1000")}, {chart}},
      {"MIverloopGRBgrafisch", 0, {none}, {}},
      {"MIverloopGRBgrafisch", 7, {cancel}, {}},
      {"MIverloopGRBgrafisch", 0, {pick("1000"), closeBox}, {chart}},
  };
  for (const auto& c : cases) {
    DrillRecorders rec;
    NotifierRecorder said;
    std::size_t run = 0;
    MenuServices services;
    // Captures run by reference, so that the loop below selects the answer for each run of the
    // command. It has to be declared outside the loop for that.
    services.showAccountPicker = [&] { c.answers.at(run)(); };
    MenuCommands commands;
    AddMenuHandlers(commands, services);
    // The command is expected to return true even when the picker was cancelled and nothing
    // opened.
    for (run = 0; run < c.answers.size(); ++run)
      EXPECT_EQ(commands.Run(c.item, c.index), std::optional<bool>(true)) << c.item;
    std::vector<std::string> shown;
    for (const auto& s : rec.windows->shown) shown.push_back(s.window + " " + s.title);
    EXPECT_EQ(shown, c.shown) << c.item << " " << c.index << " runs " << c.answers.size();
    EXPECT_TRUE(said.messages().empty()) << c.item;
  }
}

// Two runs must show the window twice; nothing from the first may hold back the second.
TEST(AboutCommand, ShowsTheWindowWithoutLookingAtAnAnswer) {
  int shows = 0;
  MenuServices services;
  services.showAbout = [&] { ++shows; };
  MenuCommands commands;
  AddMenuHandlers(commands, services);
  EXPECT_EQ(commands.Run("InfoM", 0), std::optional<bool>(true));
  EXPECT_EQ(commands.Run("InfoM", 0), std::optional<bool>(true));
  EXPECT_EQ(shows, 2);
}

TEST(PictureFit, OwnSizeCentredWhenItFitsElseScaledDown) {
  struct Case {
    double W, H, w, h;
    std::optional<PicturePlace> place;
  };
  // Free space is halved and rounded down: 79 - 40 = 39 gives a top of 19. When the picture is too
  // large, the smaller ratio scales both sides: for 578 by 1188 in 289 by 297 the ratios are 0.5
  // and 0.25, so it becomes 144.5 by 297, with 144.5 / 2 = 72.25 rounded down to 72 on the left.
  const Case cases[] = {
      {98, 79, 0, 0, std::nullopt},               // missing picture
      {98, 79, 98, 79, PicturePlace{0, 0, 98, 79}},  // exactly as large
      {98, 79, 97, 78, PicturePlace{0, 0, 97, 78}},  // odd free space: extra point right and below
      {98, 79, 50, 40, PicturePlace{24, 19, 50, 40}},
      {98, 79, 196, 79, PicturePlace{0, 19, 98, 39.5}},   // wider only: width fits, centred vertically
      {289, 297, 578, 1188, PicturePlace{72, 0, 144.5, 297}},  // both too large: smaller ratio
  };
  for (const auto& c : cases) EXPECT_EQ(FitPicture(c.W, c.H, c.w, c.h), c.place) << c.w << "x" << c.h;
}

}  // namespace
