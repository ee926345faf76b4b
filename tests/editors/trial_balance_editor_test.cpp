/*
 * Checks the trial balance functions against a real database file: loading and formatting the
 * list, editing, padding, multiplying and adding rows, and reading the mapping tree. Each test
 * builds its own fixture, calls the editor with a company and year, and compares the stored rows
 * with what was there before. The fixture has account 7 under two companies, so an edit that
 * forgets its company filter changes a row too many. Refusals are checked twice, by the message in
 * the recorder and by the unchanged table.
 */
#include "editors/trial_balance_editor.h"

#include <gtest/gtest.h>

#include "editors/trial_balance_fixture.h"

namespace {

using namespace sorvex;
using namespace sorvex::editors;
using test::Rows;

// Amounts pass through TrialBalanceCell, so the comparison is on the text a user sees and not on
// raw doubles.
std::vector<std::vector<std::string>> Shown(const TrialBalanceView& v) {
  std::vector<std::vector<std::string>> out;
  for (const auto& r : v.rows)
    out.push_back({r.accID, r.accDesc, r.mapping, TrialBalanceCell(r.current), TrialBalanceCell(r.previous)});
  return out;
}

TEST(TrialBalanceEditor, ListInTextOrderWithItsSums) {
  test::TrialBalanceFixture fx;
  const TrialBalanceView v = LoadTrialBalance(fx.data(), "A1", "2023");
  // Account numbers sort as text, so 1234 comes before 7. The NULL amounts of 123 show as 0,00,
  // and 0.004 rounds to 0,00 in its cell.
  EXPECT_EQ(Shown(v), (std::vector<std::vector<std::string>>{{"12", "Twaalf", "", "-10,00", "5,00"},
                                                             {"123", "Honderd", "", "0,00", "0,00"},
                                                             {"1234", "Duizend", "1", "0,00", "0,02"},
                                                             {"7", "Zeven", "4.1", "10,00", "-5,00"}}));
  // The sums use the stored amounts and not the rounded cells: 10 - 10 + 0.004 leaves 0.004, and
  // -5 + 5 + 0.02 leaves 0.02. The first is within the 0.01 margin, the second is not.
  EXPECT_NEAR(v.sumCurrent, 0.004, 1e-12);
  EXPECT_NEAR(v.sumPrevious, 0.02, 1e-12);
  EXPECT_TRUE(Balanced(v.sumCurrent));
  EXPECT_FALSE(Balanced(v.sumPrevious));
  EXPECT_TRUE(LoadTrialBalance(fx.data(), "B'2", "2024").rows.empty());
  // A database that does not exist gives an empty list instead of an exception.
  EXPECT_TRUE(LoadTrialBalance(fx.data().parent_path() / "geen.sqlite", "A1", "2023").rows.empty());
}

TEST(TrialBalanceEditor, CellsAndLamps) {
  // Halves round away from zero (0.005 gives 0,01), and a value that rounds to nothing loses its
  // minus sign (-0.001 gives 0,00). Thousands are not grouped.
  const std::pair<double, const char*> cells[] = {{12.5, "12,50"},      {-0.5, "-0,50"}, {1234567.891, "1234567,89"},
                                                   {0, "0,00"},          {-0.001, "0,00"}, {0.005, "0,01"},
                                                   {-1234.5, "-1234,50"}};
  for (const auto& [v, text] : cells) EXPECT_EQ(TrialBalanceCell(v), text) << v;
  // Sums are written with a decimal point, unlike the cells with their comma.
  EXPECT_EQ(TrialBalanceSum(-12.5), "-12.50");
  // The margin includes its limit on both sides: 0.01 is still balanced, 0.011 is not.
  const std::pair<double, bool> lamps[] = {{0.01, true}, {-0.01, true}, {0.011, false}, {-0.011, false}, {0, true}};
  for (const auto& [sum, green] : lamps) EXPECT_EQ(Balanced(sum), green) << sum;
}

TEST(TrialBalanceEditor, RowEditsStayInTheirCompanyAndYear) {
  test::TrialBalanceFixture fx;
  RecordingNotifier user;
  const Rows before = fx.Table("Kolommenbalans");
  // Onto an existing number, or onto itself: refused.
  for (const char* taken : {"12", "7"}) {
    // Number 7 is refused for row 7 as well, so the check does not leave out the row being edited.
    EXPECT_FALSE(UpdateTrialBalanceRow(fx.data(), "A1", "2023", "7", TrialBalanceField::AccID, taken, user));
    EXPECT_EQ(user.messages.back(), "Nieuwe accID mag nog niet voorkomen!");
  }
  EXPECT_EQ(fx.Table("Kolommenbalans"), before);
  EXPECT_TRUE(fx.CacheKept());

  EXPECT_TRUE(UpdateTrialBalanceRow(fx.data(), "A1", "2023", "7", TrialBalanceField::AccID, "0007", user));
  EXPECT_TRUE(UpdateTrialBalanceRow(fx.data(), "A1", "2023", "12", TrialBalanceField::AccDesc, "Twaalf 'b'", user));
  EXPECT_TRUE(UpdateTrialBalanceRow(fx.data(), "A1", "2023", "12", TrialBalanceField::Mapping, "4.2", user));
  EXPECT_FALSE(fx.CacheKept());
  Rows expected = before;
  // The rows are in order of insertion: index 0 is account 7 of A1, 1 is account 12 and 2 is
  // account 123. The last row, account 7 of B'2, must come through all edits unchanged.
  expected[0][0] = "0007";
  expected[1][1] = "Twaalf 'b'";
  expected[1][2] = "4.2";
  EXPECT_EQ(fx.Table("Kolommenbalans"), expected);

  EXPECT_TRUE(DeleteTrialBalanceRow(fx.data(), "A1", "2023", "123", user));
  expected.erase(expected.begin() + 2);
  EXPECT_EQ(fx.Table("Kolommenbalans"), expected);
}

TEST(TrialBalanceEditor, LeadingZerosPadShortNumbersOrFailAsAWhole) {
  test::TrialBalanceFixture fx;
  RecordingNotifier user;
  EXPECT_TRUE(PadTrialBalanceAccounts(fx.data(), "A1", "2023", 4, user));
  db::Connection c(fx.data());
  EXPECT_EQ(test::QueryRows(c, "SELECT accID, companyIdent FROM Kolommenbalans ORDER BY rowid"),
            (Rows{{"0007", "A1"}, {"0012", "A1"}, {"0123", "A1"}, {"1234", "A1"}, {"7", "B'2"}}));
  EXPECT_TRUE(user.messages.empty());

  // Padded to three digits, '12' becomes '012', which this company already has in the same year.
  // That clash makes the update fail, and no row may be left half done.
  c.exec("INSERT INTO Kolommenbalans (accID, companyIdent, fiscalYear) VALUES ('12', 'B''2', '2023'), "
         "('012', 'B''2', '2023')");
  const Rows before = fx.Table("Kolommenbalans");
  EXPECT_FALSE(PadTrialBalanceAccounts(fx.data(), "B'2", "2023", 3, user));
  ASSERT_EQ(user.messages.size(), 1u);
  // rfind with position 0 tests for a prefix; the rest of the text comes from the database and is
  // not pinned down.
  EXPECT_EQ(user.messages[0].rfind("SQL fout: ", 0), 0u);
  EXPECT_EQ(fx.Table("Kolommenbalans"), before);
  // A width of 0 is turned down as well.
  EXPECT_FALSE(PadTrialBalanceAccounts(fx.data(), "B'2", "2023", 0, user));
}

TEST(TrialBalanceEditor, MultiplyAsksFirst) {
  test::TrialBalanceFixture fx;
  RecordingNotifier user;
  user.answer = false;
  const Rows before = fx.Table("Kolommenbalans");
  EXPECT_FALSE(MultiplyTrialBalanceAmounts(fx.data(), "A1", "2023", user));
  EXPECT_EQ(fx.Table("Kolommenbalans"), before);
  // After a "no" the user is told nothing, neither success nor failure.
  EXPECT_TRUE(user.messages.empty());
  user.answer = true;
  EXPECT_TRUE(MultiplyTrialBalanceAmounts(fx.data(), "A1", "2023", user));
  EXPECT_EQ(user.messages, std::vector<std::string>{"Bedragen succesvol vermenigvuldigd met 1000."});
  db::Connection c(fx.data());
  // NULL amounts stay NULL, 0.004 becomes 4.0, and the row of B'2 keeps its 1.0.
  EXPECT_EQ(test::QueryRows(c, "SELECT accID, AmtCurrent, AmtPrevious FROM Kolommenbalans ORDER BY rowid"),
            (Rows{{"7", "10000.0", "-5000.0"},
                  {"12", "-10000.0", "5000.0"},
                  {"123", "<null>", "<null>"},
                  {"1234", "4.0", "20.0"},
                  {"7", "1.0", "1.0"}}));
  RecordingNotifier none;
  EXPECT_FALSE(MultiplyTrialBalanceAmounts(fx.data().parent_path() / "geen.sqlite", "A1", "2023", none));
  EXPECT_EQ(none.messages, std::vector<std::string>{"Database connectie mislukt."});
}

TEST(TrialBalanceEditor, NewRowsAreCheckedAsStoredAndTheirAmountsRead) {
  // An empty message means that the user must be told nothing. The stored amounts only matter for
  // rows that are added.
  struct Case {
    const char *acc, *company, *current, *previous;
    bool added;
    const char* message;
    const char *storedCurrent, *storedPrevious;
  };
  // Blanks around a number are cut before the duplicate check, so " 7 " clashes with 7. Empty
  // amounts count as 0, and a minus may trail: "100-" is stored as -100.0. Account 7 is refused
  // for both companies, since each already has one.
  const Case cases[] = {
      {" 99 ", "A1", "1234,56", "-2,5", true, "", "1234.56", "-2.5"},
      {"99", "A1", "", "  ", true, "", "0.0", "0.0"},
      {"O'Brien", "A1", "12.50", "0", true, "", "12.5", "0.0"},
      {"97", "A1", "1.234,56", "100-", true, "", "1234.56", "-100.0"},
      {"7", "B'2", "1", "1", false, "Nieuwe accID mag nog niet voorkomen!", "", ""},
      {" 7 ", "A1", "1", "1", false, "Nieuwe accID mag nog niet voorkomen!", "", ""},
      {"7", "A1", "1", "1", false, "Nieuwe accID mag nog niet voorkomen!", "", ""},
      {"98", "A1", "abc", "1", false, "Saldo huidig jaar is geen bedrag: \"abc\". De regel is niet toegevoegd.", "",
       ""},
      // Typed the Dutch way: a point groups thousands, "1,000" is either.
      {"96", "A1", "1.000", "10.000,5", true, "", "1000.0", "10000.5"},
      {"95", "A1", "1", "1,000", false,
       "Saldo vorig jaar \"1,000\" kan twee dingen betekenen: schrijf 1000 of 1.000 voor duizendtallen, of 1,0 voor "
       "het getal met decimalen. De regel is niet toegevoegd.",
       "", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.acc);
    // A new fixture for each case, because two cases add account 99 and the second would otherwise
    // be a duplicate.
    test::TrialBalanceFixture fx;
    RecordingNotifier user;
    const Rows before = fx.Table("Kolommenbalans");
    EXPECT_EQ(AddTrialBalanceRow(fx.data(), k.company, "2023", k.acc, " Nieuw ", " 4.1 ", k.current, k.previous, user),
              k.added);
    EXPECT_EQ(user.messages, *k.message ? std::vector<std::string>{k.message} : std::vector<std::string>{});
    if (!k.added) {
      EXPECT_EQ(fx.Table("Kolommenbalans"), before);
      continue;
    }
    db::Connection c(fx.data());
    // The highest rowid is the row just added. Description and mapping were passed with blanks
    // around them and must be stored without.
    EXPECT_EQ(test::QueryRows(c, "SELECT accID, accDesc, CUSTOMmap1, AmtCurrent, AmtPrevious, mappingGroup, "
                                 "companyIdent, fiscalYear FROM Kolommenbalans ORDER BY rowid DESC LIMIT 1"),
              (Rows{{std::string(k.acc) == " 99 " ? "99" : k.acc, "Nieuw", "4.1", k.storedCurrent, k.storedPrevious,
                     "<null>", k.company, "2023"}}));
  }
}

TEST(TrialBalanceEditor, MappingTreeReadsOneLevelOfDirectChildren) {
  test::TrialBalanceFixture fx;
  RecordingNotifier user;
  // Capitals sort before small letters, so "alfa" comes last.
  EXPECT_EQ(LoadMappingGroups(user), (std::vector<std::string>{"Bravo", "Eigen", "alfa"}));
  auto codes = [&](const char* parent, std::int64_t level) {
    std::vector<std::string> out;
    for (const auto& m : LoadMappingChildren("Eigen", parent, level, user)) out.push_back(m.code + "=" + m.description);
    return out;
  };
  // Code 8 has no level and 9 belongs to another group, so both stay out. The description ' Kosten
  // ' loses its blanks.
  EXPECT_EQ(codes("", 1), (std::vector<std::string>{"10=Tien", "2=Twee", "4=Kosten", "4_1=Joker"}));
  // 4.1.2 is stored with level 2 but has three parts, so it is not listed under 4.
  EXPECT_EQ(codes("4", 2), (std::vector<std::string>{"4.1=Personeel", "4.10=Huisvesting", "4.2=Auto"}));
  EXPECT_EQ(codes("4.1", 3), (std::vector<std::string>{"4.1.1=Lonen"}));
  EXPECT_EQ(codes("4.1.1", 4), (std::vector<std::string>{"4.1.1.1=Bruto"}));
  // An underscore matches any character in an SQL LIKE pattern. Here it must stand for itself, or
  // 4a1.1 would appear under 4_1.
  EXPECT_EQ(codes("4_1", 2), (std::vector<std::string>{"4_1.1=Onder joker"}));
  EXPECT_TRUE(user.messages.empty());

  // A child is the parent, a dot and one more part, with as many parts as the level says. So 41 is
  // no child of 4, while capitals make no difference: a.1 belongs to A.
  const std::tuple<const char*, const char*, std::int64_t, bool> cases[] = {
      {"4", "4.1", 2, true},   {"4", "4.1.2", 2, false}, {"4", "41", 2, false}, {"", "4.1", 2, false},
      {"4", "", 2, false},     {"4_1", "4a1.1", 2, false}, {"A", "a.1", 2, true}, {"4.1", "4.1.1", 3, true},
  };
  for (const auto& [parent, code, level, yes] : cases) EXPECT_EQ(IsDirectChild(parent, code, level), yes) << code;
}

}  // namespace
