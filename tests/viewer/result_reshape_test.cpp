/*
 * Builds small tables of text cells, runs the functions that derive a new table or text from them,
 * and compares the outcome as plain rows of strings. The functions pick highest and lowest rows,
 * filter on a number range, total per key, pair off amounts that cancel, and write clipboard text.
 * Two small builders make the input and a reader turns a result back into rows, so most tests are
 * a table of cases with one loop. Pairing is also checked against a slow search in whole mills, on
 * random amounts from a fixed seed.
 */
#include "viewer/result_reshape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/text.h"
#include "viewer/list_display.h"
#include "viewer/result_commands.h"

using namespace sorvex::viewer;
using Rows = std::vector<std::vector<std::string>>;
using V = std::vector<std::string>;

namespace {

// The types are read by the index of the heads, so there must be at least as many types as heads.
// Cells go in as text whatever their type; the type number decides how the functions under test
// read them.
Dataset ReshapeTable(const V& heads, const std::vector<std::int64_t>& types, const Rows& rows) {
  Dataset d;
  for (std::size_t i = 0; i < heads.size(); ++i) d.AddHead(heads[i], types[i]);
  for (const auto& r : rows) d.AddRow(r);
  return d;
}

// GetCell counts rows and columns from 1, while the returned rows count from 0: the id that
// Amounts puts in column 1 is r[0] in the tests. Rows keep the order of the table, so comparing
// two results also compares their order.
Rows RowsOf(const Dataset& t) {
  Rows rows;
  for (std::int64_t r = 1; r <= t.rowcount; ++r) {
    V row;
    for (std::int64_t c = 1; c <= t.colcount; ++c) row.push_back(t.GetCell(r, c));
    rows.push_back(row);
  }
  return rows;
}

// The ids r0, r1, ... name the input positions, so an expected list of ids shows which rows were
// kept and in what order. The amounts stand in the second column, which the functions under test
// address as column 1.
Dataset Amounts(const V& values) {
  Rows rows;
  for (std::size_t i = 0; i < values.size(); ++i) rows.push_back({"r" + std::to_string(i), values[i]});
  Dataset d = ReshapeTable({"id", "amnt"}, {4, 2}, rows);
  d.bRowtag = true;
  // The blanks around the tag are there on purpose: NumberRanges expects "t0" where this stores "
  // t0 ", so it also proves that tags are trimmed on the way.
  for (std::size_t i = 0; i < values.size(); ++i) d.sRowtag.push_back(" t" + std::to_string(i) + " ");
  return d;
}

// By value the rows run r1 (1), r0 (5), r3 (7), r2 (9). Both halves come out ascending, so the
// highest three are r0, r3, r2 with the largest last, and the lowest stand before the highest.
// With three of both, r0 and r3 fall in both halves and appear twice. A count above the four rows
// gives them all; zero, a negative count or neither half gives none.
TEST(ResultReshape, TopAndBottom) {
  const Dataset s = Amounts({"5", "1", "9", "7"});
  const struct {
    std::int64_t count;
    bool high, low;
    V ids;
  } cases[] = {
      {3, true, false, {"r0", "r3", "r2"}}, {2, false, true, {"r1", "r0"}},   {2, true, true, {"r1", "r0", "r3", "r2"}},
      {0, true, true, {}},                  {-1, true, true, {}},             {9, true, false, {"r1", "r0", "r3", "r2"}},
      {3, true, true, {"r1", "r0", "r3", "r0", "r3", "r2"}},                  {2, false, false, {}},
  };
  for (const auto& c : cases) {
    const Dataset d = TopBottom(s, 1, c.count, c.high, c.low);
    V ids;
    for (const auto& r : RowsOf(d)) ids.push_back(r[0]);
    EXPECT_EQ(ids, c.ids) << c.count << c.high << c.low;
    // The source does have row tags; the picked rows come without them, while the heads are
    // carried over unchanged.
    EXPECT_FALSE(d.bRowtag);
    EXPECT_EQ(d.sHead, s.sHead);
  }
  EXPECT_EQ(RowsOf(TopBottom(s, 1, 1, true, false)), (Rows{{"r2", "9"}}));
  EXPECT_EQ(TopBottomName("amnt"), "Top/Laagste uit kolom amnt");
}

// An answer reads "highest|lowest|count" with 1 for a chosen half. The count takes the leading
// digits, so "12ab" is 12, and a missing count is 0. An empty answer gives no choice, which
// differs from a choice with count 0.
TEST(ResultReshape, TopBottomAnswersAndArrows) {
  EXPECT_FALSE(ParseTopBottomAnswer(""));
  const auto a = ParseTopBottomAnswer("1|1|12ab");
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->highest && a->lowest);
  EXPECT_EQ(a->count, 12);
  EXPECT_EQ(ParseTopBottomAnswer("0|1|")->count, 0);
  EXPECT_FALSE(ParseTopBottomAnswer("0|1|")->highest);
  // Stepping down stops at 0, and an empty field counts as 0, so one step up gives 1.
  EXPECT_EQ(StepCount("0", false), "0");
  EXPECT_EQ(StepCount("0", true), "1");
  EXPECT_EQ(StepCount("99", true), "100");
  EXPECT_EQ(StepCount("", true), "1");
  EXPECT_EQ(StepCount("5", false), "4");
  // Grouped as a Dutch user types a count.
  EXPECT_EQ(ParseTopBottomAnswer("1|0|1.000")->count, 1000);
  // The dot is read as a thousands sign, but the stepped count is written back without one.
  EXPECT_EQ(StepCount("1.000", true), "1001");
}

// One-sided ranges exclude their limit: 100 is not above 100, while 100.01 is. Between includes
// both ends, and not between is its exact opposite. Empty cells and words count as 0, which is why
// r4 and r5 lie between 0 and 100. With the limits reversed nothing lies between them, so not
// between keeps the seven rows. The letter may be upper or lower case, and the second value is
// ignored for < and >.
TEST(ResultReshape, NumberRanges) {
  const Dataset s = Amounts({"100", "100.01", "0", "-0.01", "", "abc", "50"});
  const struct {
    const char* answer;
    V ids;
    const char* name;
  } cases[] = {
      {">|100|0", {"r1"}, "Filter (>) op kolom amnt"},
      {"<|0|999", {"r3"}, "Filter (<) op kolom amnt"},
      {"t|0|100", {"r0", "r2", "r4", "r5", "r6"}, "Filter (tussen) op kolom amnt"},
      {"N|0|100", {"r1", "r3"}, "Filter (niet tussen) op kolom amnt"},
      {"t|100|0", {}, "Filter (tussen) op kolom amnt"},
      {"n|100|0", {"r0", "r1", "r2", "r3", "r4", "r5", "r6"}, "Filter (niet tussen) op kolom amnt"},
      {">|-1|", {"r0", "r1", "r2", "r3", "r4", "r5", "r6"}, "Filter (>) op kolom amnt"},
  };
  for (const auto& c : cases) {
    const auto choice = ParseRangeAnswer(c.answer);
    ASSERT_TRUE(choice) << c.answer;
    const Dataset d = NumberRange(s, 1, *choice);
    V ids;
    for (const auto& r : RowsOf(d)) ids.push_back(r[0]);
    EXPECT_EQ(ids, c.ids) << c.answer;
    EXPECT_TRUE(d.bRowtag);
    V tags;
    // Each expected tag is made from its id, r3 giving t3, so a tag that stayed with the wrong row
    // would show up.
    for (const auto& id : c.ids) tags.push_back("t" + id.substr(1));
    EXPECT_EQ(V(d.sRowtag.begin(), d.sRowtag.end()), tags) << c.answer;
    EXPECT_EQ(RangeName(*choice, "amnt"), c.name);
  }
  EXPECT_FALSE(ParseRangeAnswer(""));
  // An unknown letter is treated like an empty answer: no choice at all, not a choice with a
  // refusal.
  EXPECT_FALSE(ParseRangeAnswer("x|1|2"));
}

// The stored cells use a decimal point, the typed limits a decimal comma and dots for thousands.
// "<|18.000|" shows the difference: read as 18 it would keep just 1.5 and -2000, read as 18000 it
// also keeps 17999.99, 18 and 1000. In "n|-1.000|1,5" the cell 1.5 equals the upper limit, so it
// lies inside and is the one row left out.
TEST(ResultReshape, RangeValuesAreReadAsADutchUserTypesThem) {
  const Dataset s = Amounts({"18000", "17999.99", "18000.01", "18", "1000", "1.5", "-2000"});
  const struct {
    const char* answer;
    V ids;
  } cases[] = {
      {">|18.000,00|", {"r2"}},
      {"<|18.000|", {"r1", "r3", "r4", "r5", "r6"}},
      {"t|1.000|18.000", {"r0", "r1", "r4"}},
      {"n|-1.000|1,5", {"r0", "r1", "r2", "r3", "r4", "r6"}},
      {">|1.000.000|", {}},
      {"<|-1.000|", {"r6"}},
  };
  for (const auto& c : cases) {
    const auto choice = ParseRangeAnswer(c.answer);
    ASSERT_TRUE(choice) << c.answer;
    // An answer can parse and still be unusable: the choice is then returned with the reason in
    // its refused text. A caller has to look at both before filtering.
    EXPECT_EQ(choice->refused, "") << c.answer;
    V ids;
    for (const auto& r : RowsOf(NumberRange(s, 1, *choice))) ids.push_back(r[0]);
    EXPECT_EQ(ids, c.ids) << c.answer;
  }
  // A value that could mean two things, or none, opens nothing and says why.
  EXPECT_EQ(ParseRangeAnswer(">|1,000|")->refused,
            "Waarde 1 \"1,000\" kan twee dingen betekenen: schrijf 1000 of 1.000 voor duizendtallen, of 1,0 voor het "
            "getal met decimalen.");
  // The message names the value by its place, counted from 1 after the letter, so the user knows
  // which field to correct.
  EXPECT_EQ(ParseRangeAnswer("t|0|abc")->refused, "Waarde 2 \"abc\" is geen getal. Schrijf bijvoorbeeld 18.000,00.");
}

// A key is judged by the text it would produce at the caret. A comma is refused when there is one
// already, or when a dot would follow it, as in "18.000" with the caret after 18; a dot is refused
// after a comma. "1.5" still accepts a comma, since its dot may yet be a thousands sign. A minus
// goes at the very start and once. Backspace passes.
TEST(ResultReshape, RangeKeys) {
  const struct {
    const char* text;
    std::int64_t caret;
    char key;
    bool ok;
  } cases[] = {
      {"", 0, '1', true},   {"1", 1, 'a', false}, {"1", 1, ',', true},  {"1,", 2, '.', false}, {"1.5", 3, ',', true},
      {"18", 2, '.', true}, {"18.000", 6, '.', true}, {"18.000", 6, ',', true}, {"18.000,0", 8, ',', false},
      {"18.000", 2, ',', false},
      {"", 0, '-', true},   {"1", 0, '-', true},  {"1", 1, '-', false}, {"-1", 0, '-', false}, {"-1", 2, '\b', true},
  };
  for (const auto& c : cases) EXPECT_EQ(RangeKeyAllowed(c.text, c.caret, c.key), c.ok) << c.text << c.key;
}

// The key column becomes text and is followed by the amount and whole-number columns; other text
// columns drop out. Keys keep the order in which they first appear, and an empty key forms a group
// of its own. For 1000 the amounts 10.5 and -0.5 give 10, and the empty n adds nothing to 1. The
// word "x" counts as 0.
TEST(ResultReshape, PivotByColumn) {
  const Dataset s = ReshapeTable({"acc", "amnt", "n", "desc"}, {4, 2, 5, 1},
                          {{"1000", "10.5", "1", "a"}, {"1100", "x", "2", "b"}, {"1000", "-0.5", "", "c"}, {"", "3", "4", "d"}});
  Dataset d = PivotByColumn(s, 0);
  EXPECT_EQ(d.sHead, (V{"acc", "amnt", "n"}));
  EXPECT_EQ(d.stype, (std::vector<std::int64_t>{1, 2, 5}));
  EXPECT_EQ(RowsOf(d), (Rows{{"1000", "10", "1"}, {"1100", "0", "2"}, {"", "3", "4"}}));
  EXPECT_FALSE(d.bRowtag);
  // An amount key stands twice: as text and among the totals.
  d = PivotByColumn(s, 2);
  EXPECT_EQ(d.sHead, (V{"n", "amnt", "n"}));
  EXPECT_EQ(RowsOf(d), (Rows{{"1", "10.5", "1"}, {"2", "0", "2"}, {"", "-0.5", "0"}, {"4", "3", "4"}}));
  // Without a number column to total, the outcome is the list of distinct keys.
  d = PivotByColumn(ReshapeTable({"t"}, {1}, {{"a"}, {"a"}}), 0);
  EXPECT_EQ(RowsOf(d), (Rows{{"a"}}));
  EXPECT_EQ(PivotByColumn(ReshapeTable({"t", "a"}, {1, 2}, {}), 0).rowcount, 0);
  EXPECT_EQ(PivotName(2), "Draaitabel op kolom 2");
}

// Rows of three administrations: each key totalled per company and year,
// the year never added up as a whole number; rows of one administration
// keep the plain form.
TEST(ResultReshape, PivotKeepsTheAdministrationsOfItsRowsApart) {
  // Company A has two years and company B one. Key 1000 of A in 2017 occurs twice, in the first
  // and fourth rows, and adds up to 10 + 2 = 12 although other rows stand between them.
  const Dataset s = ReshapeTable({"accID", "amnt", "companyIdent", "fiscalYear"}, {4, 2, 4, 5},
                          {{"1000", "10", "A", "2017"}, {"1000", "5", "A", "2018"}, {"1000", "1", "B", "2017"},
                           {"1000", "2", "A", "2017"}, {"2000", "7", "B", "2017"}});
  Dataset d = PivotByColumn(s, 0);
  EXPECT_EQ(d.sHead, (V{"accID", "companyIdent", "fiscalYear", "amnt"}));
  // fiscalYear is a whole-number column in the source (type 5), so the plain form would total it.
  // Here it turns into text and becomes part of the key.
  EXPECT_EQ(d.stype, (std::vector<std::int64_t>{1, 1, 1, 2}));
  EXPECT_EQ(RowsOf(d), (Rows{{"1000", "A", "2017", "12"}, {"1000", "A", "2018", "5"}, {"1000", "B", "2017", "1"},
                             {"2000", "B", "2017", "7"}}));
  // By company: its years apart.
  d = PivotByColumn(s, 2);
  // The chosen column is itself one of the two that keep administrations apart, so it is not
  // repeated and just the year is added. Both B rows share 2017 and merge across their accounts: 1
  // + 7 = 8.
  EXPECT_EQ(d.sHead, (V{"companyIdent", "fiscalYear", "amnt"}));
  EXPECT_EQ(RowsOf(d), (Rows{{"A", "2017", "12"}, {"A", "2018", "5"}, {"B", "2017", "8"}}));
  // One administration only: as before.
  const Dataset one = ReshapeTable({"accID", "amnt", "companyIdent"}, {4, 2, 4}, {{"1000", "1", "A"}, {"1000", "2", "A"}});
  EXPECT_EQ(RowsOf(PivotByColumn(one, 0)), (Rows{{"1000", "3"}}));
}

// Two times 1e308 is more than a double can hold (about 1.8e308), so the total would become
// infinite. The words replace that one total; the others in the same row stay, such as 1 + 2 = 3
// for key a.
TEST(ResultReshape, TotalsThatCannotBeHeldSaySo) {
  const Dataset s = ReshapeTable({"k", "amnt", "n"}, {1, 2, 5},
                          {{"a", "1e308", "1"}, {"a", "1e308", "2"}, {"b", "5", "1e308"}, {"b", "-1", "1e308"}});
  EXPECT_EQ(RowsOf(PivotByColumn(s, 0)), (Rows{{"a", "Te groot", "3"}, {"b", "4", "Te groot"}}));
  EXPECT_EQ(RowsOf(ColumnSums(s, s.stype)), (Rows{{"amnt", "Te groot"}, {"n", "Te groot"}}));
  // The words must survive the formatting of a number column, because other words in an amount
  // cell are shown as 0,00 there.
  EXPECT_EQ(DisplayText(2, "Te groot"), "Te groot");
  EXPECT_EQ(DisplayText(5, "Te groot"), "Te groot");
}

// Two amounts pair off when their sum is less than one cent from zero, and a row is used once: of
// {100, -100, -100} the last stays open. Zero pairs with zero. For 0.03 and -0.02 the sum in
// doubles is 0.00999..., so a direct comparison would wrongly pair them. NaN pairs with nothing.
TEST(ResultReshape, TickOffCases) {
  const struct {
    std::vector<double> amounts;
    std::vector<bool> flags;
  } cases[] = {
      {{100, -100, -100}, {true, true, false}},
      {{100, 50, -100, -50}, {true, true, true, true}},
      {{-75, 75}, {true, true}},
      {{100.004, -100}, {true, true}},
      {{100.01, -100}, {false, false}},
      {{0.01, 0}, {false, false}},
      {{0.03, -0.02}, {false, false}},  // 0.01 apart in decimal
      {{100, 100}, {false, false}},
      {{0, 0, 0}, {true, true, false}},
      {{5}, {false}},
      {{}, {}},
      {{1e20, -1e20, 1e20}, {true, true, false}},
      {{NAN, -NAN, 1}, {false, false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(TickOffFlags(c.amounts), c.flags) << c.amounts.size();
  // Groups compare without regard to case, so A pairs with a and b with B. The last case has
  // opposite amounts in different groups and stays open.
  const std::vector<std::string> groups{"A", "b", "a", "B"};
  EXPECT_EQ(TickOffFlags(std::vector<double>{10, -10, -10, 10}, &groups), (std::vector<bool>{true, true, true, true}));
  const std::vector<std::string> apart{"A", "B"};
  EXPECT_EQ(TickOffFlags(std::vector<double>{10, -10}, &apart), (std::vector<bool>{false, false}));
}

// Mills of a text "[-]digits.ddd", read digit by digit: the reference
// arithmetic for the plain search, independent of the reader under test.
__int128 Mills(const std::string& t) {
  // The point is skipped, so "-12.345" becomes -12345. That is right only with exactly three
  // decimals; "1.5" would become 15. The sign is taken from the first character, so the text may
  // not be empty.
  __int128 v = 0;
  for (char c : t)
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  return t[0] == '-' ? -v : v;
}

// The row-by-row search in decimal: two rows cancel when |a + b| < 1 cent.
std::vector<bool> PlainPairsInMills(const V& texts, const V* g) {
  std::vector<bool> f(texts.size(), false);
  // Writing i + 1 < size rather than i < size - 1 keeps an empty list from wrapping around to a
  // huge unsigned number.
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
    if (f[i]) continue;
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      if (f[j]) continue;
      if (g && !sorvex::EqualsNoCase((*g)[i], (*g)[j])) continue;
      const __int128 sum = Mills(texts[i]) + Mills(texts[j]);
      if (sum < 10 && sum > -10) {
        // Both rows are taken and the search for row i ends, so it gets the nearest later free row
        // as its partner. The function under test has to make the same choice, not just find as
        // many pairs.
        f[i] = f[j] = true;
        break;
      }
    }
  }
  return f;
}

// TickOff appends its answer as the last column, so that column is read whatever the number of
// columns before it.
std::vector<bool> MatchFlags(const Dataset& ticked) {
  std::vector<bool> f;
  for (std::int64_t r = 1; r <= ticked.rowcount; ++r) f.push_back(ticked.GetCell(r, ticked.colcount) == "true");
  return f;
}

}  // namespace

// The seed is fixed, so a failing round can be repeated. The largest base times 1000 is about
// 1e18, which still fits in 64 bits.
TEST(ResultReshape, TickOffAgreesWithThePlainSearch) {
  std::mt19937_64 random(7);
  // Small amounts, amounts around 1e13 where doubles keep a few bits below
  // the cent, and around 1e15 where they keep no cents at all.
  const std::int64_t bases[] = {0, 10000000000000LL, 12345678901234LL, 999999999999999LL};
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + static_cast<int>(random() % 40);
    const std::int64_t base = bases[round % 4];
    V texts, g;
    for (int i = 0; i < n; ++i) {
      // Few distinct cents, near-misses and sub-cent noise, so pairs compete.
      const std::int64_t mills = (base + static_cast<std::int64_t>(random() % 5)) * 1000 +
                                 static_cast<std::int64_t>(random() % 3) * 5 + (random() % 5 == 0 ? 9 : 0);
      std::string digits = std::to_string(mills);
      // Padding to four digits leaves one before the point: 5 mills become "0005" and then
      // "0.005".
      if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
      digits.insert(digits.size() - 3, ".");
      texts.push_back((random() % 2 ? "" : "-") + digits);
      // x and X are one group, y another, so the grouped run also exercises the case rule.
      g.push_back(random() % 2 ? "x" : "X");
      if (random() % 7 == 0) g.back() = "y";
    }
    Rows rows;
    for (int i = 0; i < n; ++i) rows.push_back({texts[static_cast<std::size_t>(i)], g[static_cast<std::size_t>(i)]});
    const Dataset shown = ReshapeTable({"amnt", "grp"}, {2, 1}, rows);
    ASSERT_EQ(MatchFlags(TickOff(shown, 0)), PlainPairsInMills(texts, nullptr)) << round;
    // The group column is given counted from 1, unlike the amount column before it: 2 means grp,
    // the second column.
    ASSERT_EQ(MatchFlags(TickOff(shown, 0, 2)), PlainPairsInMills(texts, &g)) << round;
  }
}

// Beyond about 1e15 doubles no longer keep cents: 99999999999999999.99 and the same amount ending
// in .98 both become 1e17. Compared in decimal they are exactly one cent apart and stay open, so
// the first row passes over the second and pairs with the third. Empty cells and words count as 0
// and pair with each other. 1e40 is too large to read and pairs with nothing.
TEST(ResultReshape, TickOffOfLargeAmountsComparesInDecimal) {
  const struct {
    V amounts;
    std::vector<bool> flags;
  } cases[] = {
      {{"10000000000000.004", "-10000000000000"}, {true, true}},
      {{"12345678901234.56", "-12345678901234.55"}, {false, false}},
      {{"12345678901234.56", "-12345678901234.555"}, {true, true}},
      {{"99999999999999999.99", "-99999999999999999.98"}, {false, false}},
      {{"99999999999999999.99", "-99999999999999999.98", "-99999999999999999.99"}, {true, false, true}},
      {{"1e13", "-10000000000000.009"}, {true, true}},
      {{"1.5e14", "-150000000000000.00"}, {true, true}},
      {{"-3000000000000000000000.10", "3000000000000000000000.10"}, {true, true}},
      {{"0.03", "-0.02"}, {false, false}},
      {{"100.004", "-100"}, {true, true}},
      {{"abc", "", "0"}, {true, true, false}},
      {{"1e40", "-1e40"}, {false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchFlags(TickOff(Amounts(c.amounts), 1)), c.flags) << c.amounts[0];
}

// One unit is a billionth, so "1" gives 1000000000. Further decimals are cut, not rounded:
// 12.3456789019 ends in 901. Reading stops at the first character that does not fit, so "1.234,56"
// is 1.234. A word gives 0, but a number too large gives no value.
TEST(ResultReshape, AmountTextsReadExactly) {
  auto shown = [](std::optional<AmountUnits> v) -> std::string {
    if (!v) return "none";
    std::string out;
    const bool negative = *v < 0;
    // The sign is removed first, since the remainder of a negative number is negative and would
    // not give a digit character.
    AmountUnits u = negative ? -*v : *v;
    do {
      out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
      u /= 10;
    } while (u != 0);
    return negative ? "-" + out : out;
  };
  const struct {
    std::string text;
    std::string units;
  } cases[] = {
      {"1", "1000000000"},
      {" -0.05", "-50000000"},
      {"12.3456789019", "12345678901"},
      {"1e-10", "0"},
      {"2.5E3", "2500000000000"},
      {"1.234,56", "1234000000"},
      {"woord", "0"},
      {"123456789012345678.91", "123456789012345678910000000"},
      {"1e29", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(ReadAmountUnits(c.text)), c.units) << c.text;
}

namespace {

// The result gains a Match column of type 7, the yes/no type, and loses the row tags of its
// source.
TEST(ResultReshape, TickOffAndLeaveOutTicked) {
  Dataset s = Amounts({"100", "-100", "5"});
  const Dataset t = TickOff(s, 1);
  EXPECT_EQ(t.sHead, (V{"id", "amnt", "Match"}));
  EXPECT_EQ(t.GetType(3), 7);
  EXPECT_EQ(RowsOf(t), (Rows{{"r0", "100", "true"}, {"r1", "-100", "true"}, {"r2", "5", "false"}}));
  EXPECT_FALSE(t.bRowtag);
  EXPECT_EQ(TickOff(Amounts({}), 1).rowcount, 0);

  // List order, ticks as the list shows them.
  const Dataset w = WithoutTicked(t, {2, 1, 0}, {false, false, true});
  // The second argument gives the row shown at each list position, the third the tick at that
  // position. Position 2 shows row 0 and is ticked, so r0 goes. r1 stays although its Match cell
  // says "true": the ticks in the list decide, not the stored column.
  EXPECT_EQ(RowsOf(w), (Rows{{"r2", "5", "false"}, {"r1", "-100", "true"}}));
  EXPECT_EQ(WithoutTicked(t, {0, 1, 2}, {true, true, true}).rowcount, 0);
  // Positions without a tick entry count as unticked.
  EXPECT_EQ(WithoutTicked(t, {0, 1, 2}, {}).rowcount, 3);
}

// The text of many rows starts with the heads and ends its lines with CR LF. The text of one row
// has no heads and no line end, and leaves a tab after its last cell. CR LF inside a cell turns
// into two blanks, one for each character.
TEST(ResultReshape, ClipboardTexts) {
  EXPECT_EQ(AllRowsText({"A", "B"}, {{"1", "x"}}), "A\tB\r\n1\tx\r\n");
  // Every letter and sign as shown; a tab or line end in a cell is a space.
  const struct {
    std::string cell, copied;
  } cells[] = {{"Inkoop Café De Kroon", "Inkoop Café De Kroon"},
               {"€ 1.234,50", "€ 1.234,50"},
               {"Ærø – Þórshöfn ñ 東京", "Ærø – Þórshöfn ñ 東京"},
               {"regel\nnieuw\r\nen\tkolom", "regel nieuw  en kolom"}};
  for (const auto& c : cells) {
    EXPECT_EQ(AllRowsText({"é"}, {{c.cell}}), "é\r\n" + c.copied + "\r\n");
    EXPECT_EQ(RowText({c.cell, "x"}), c.copied + "\tx\t");
  }
  // Without rows there is no head line either, so the text is empty.
  EXPECT_EQ(AllRowsText({"A"}, {}), "");
  EXPECT_EQ(RowText({"1", "x"}), "1\tx\t");
}

TEST(ResultReshape, ClipboardTextOfManyRowsIsEveryRowWhateverTheirLengths) {
  // Short rows first, then rows far longer than those: the text outgrows
  // the size the first rows suggest and must still hold every row.
  const auto cellOf = [](std::int64_t r, int c) {
    // From row 300 on, the second cell begins with 1 to 50 tabs, which have to come out as blanks,
    // followed by a sign of several bytes that must stay whole.
    if (r < 300) return std::to_string(r) + (c ? "é" : "");
    return std::string(static_cast<std::size_t>(r % 50 + 1), c ? '\t' : 'x') + "€" + std::to_string(r);
  };
  // The first three sizes hold short rows only; just the run of 900 reaches the long ones.
  for (const std::int64_t rows : {std::int64_t(1), std::int64_t(256), std::int64_t(257), std::int64_t(900)}) {
    std::string expected = "A\tB\r\n";
    for (std::int64_t r = 0; r < rows; ++r) {
      std::string second = cellOf(r, 1);
      for (char& ch : second)
        if (ch == '\t') ch = ' ';
      expected += cellOf(r, 0) + "\t" + second + "\r\n";
    }
    // Counts the calls: rows have to be asked for in order and once each, since a row asked twice
    // or skipped would break the equality inside the callback.
    std::int64_t asked = 0;
    const std::string text = AllRowsText({"A", "B"}, rows, [&](std::int64_t r, std::vector<std::string>& cells) {
      EXPECT_EQ(r, asked++);
      cells = {cellOf(r, 0), cellOf(r, 1)};
    });
    EXPECT_EQ(text, expected) << rows;
    EXPECT_EQ(asked, rows);
  }
  // The callback fails the test if it runs, so this proves that no row is asked for when there are
  // none.
  EXPECT_EQ(AllRowsText({"A"}, 0, [](std::int64_t, std::vector<std::string>&) { ADD_FAILURE(); }), "");
}

}  // namespace
