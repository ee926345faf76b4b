/*
 * Checks how ticked option entries such as "1|A|a" become the two SQL conditions of the main
 * filter, and how a company is renamed in the database. Entries are parsed into flag, identifier
 * and name or year; the ticks then yield an entity and a year condition, or a refusal. When the
 * loaded rows are passed along, the conditions must select just the rows ticked. The rename tests
 * share a fixture that redirects the global data folder, adds header rows and stores a cached
 * dataset, so they can check that data and cache change together or not at all.
 */
#include "filters/main_filter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "support/filter_fixture.h"

using namespace sorvex;
using namespace sorvex::filters;
using V = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

namespace {

TEST(MainFilter, OptionEntries) {
  // The name is the whole rest after the second '|', so it may itself hold that sign. The
  // identifier may not.
  const CompanyOption c = ParseCompanyOption("1|A|Bakker | Zn");
  EXPECT_TRUE(c.ticked);
  EXPECT_EQ(c.ident, "A");
  EXPECT_EQ(c.name, "Bakker | Zn");
  // Of these flags only 1 ticks; "x" counts as unticked. A bare "1" is a ticked entry with an
  // empty identifier, not an error.
  const CompanyOption flags[] = {ParseCompanyOption("0|B|"), ParseCompanyOption("x|C|c"),
                                 ParseCompanyOption("1")};
  EXPECT_FALSE(flags[0].ticked);
  EXPECT_FALSE(flags[1].ticked);
  EXPECT_TRUE(flags[2].ticked);
  EXPECT_EQ(flags[2].ident, "");
  // Unlike a company name, a year ends at the next '|', and the rest is dropped.
  const YearOption y = ParseYearOption("1|2022|extra");
  EXPECT_TRUE(y.ticked);
  EXPECT_EQ(y.year, "2022");
  EXPECT_EQ(WithFlag("1|A|a", false), "0|A|a");
  EXPECT_EQ(WithFlag("0|2022", true), "1|2022");
  // A new name replaces the whole rest of the entry, so "Oud|e" goes as one and no "|e" stays
  // behind.
  EXPECT_EQ(RenamedEntry("0|A|Oud|e", RenameField::Name, "Nieuw"), "0|A|Nieuw");
  EXPECT_EQ(RenamedEntry("1|A|Oud", RenameField::Ident, "X"), "1|X|Oud");
}

TEST(MainFilter, ConditionsOfOk) {
  // No loaded rows are given here, so companies and years are judged separately. A list that is
  // fully ticked or empty needs no condition, a partly ticked one becomes an IN list, and a filled
  // list without a tick is refused. A quote in an identifier is doubled, because the value stands
  // inside an SQL text literal.
  const struct {
    V companies, years;
    const char* entity;
    const char* year;
    bool refused;
  } cases[] = {
      {{"1|A|a", "0|B|b", "1|C|c"}, {"1|2022", "0|2023"}, "companyIdent IN ('A' , 'C')", "fiscalYear IN ('2022')", false},
      {{"1|A|a", "1|B|b"}, {"1|2022", "1|2023"}, "", "", false},
      {{"1|A|a"}, {"1|2022"}, "", "", false},
      {{}, {}, "", "", false},
      {{"1|O'Brien|x", "0|B|b"}, {}, "companyIdent IN ('O''Brien')", "", false},
      {{"0|A|a", "0|B|b"}, {"1|2022"}, "", "", true},
      {{"1|A|a"}, {"0|2022", "2|2023"}, "", "", true},
  };
  for (const auto& c : cases) {
    const MainFilterChoice r = MainFilterConditions(c.companies, c.years);
    EXPECT_EQ(r.entity, c.entity);
    EXPECT_EQ(r.year, c.year);
    EXPECT_EQ(!r.refusal.empty(), c.refused) << r.refusal;
  }
}

// Two names under one code: only the years tell their lines apart, so the
// conditions name the years of the rows ticked; where one year holds both
// names nothing can tell them apart and the choice is refused.
TEST(MainFilter, ConditionsSelectExactlyTheRowsTicked) {
  const std::vector<LoadedAdministrationRow> jansen{
      {"3030", "Jansen B.V.", "2016"}, {"3030", "Jansen BV", "2020"}, {"4040", "Pieters", "2016"}};
  const V companies{"1|3030|Jansen B.V.", "1|3030|Jansen BV", "1|4040|Pieters"};
  const V years{"1|2016", "1|2020"};
  // Takes the list by value, so the shared companies and years stay fully ticked for the next
  // case. The numbers are positions counted from 0.
  const auto ticks = [](V entries, std::initializer_list<int> off) {
    for (int i : off) entries[static_cast<std::size_t>(i)] = WithFlag(entries[static_cast<std::size_t>(i)], false);
    return entries;
  };
  // In the second case Jansen BV is off, which leaves 3030 in 2016 and 4040 in 2016. Code 3030
  // alone would also take in 2020, so the condition narrows the years to 2016 although both are
  // ticked. In the third case 3030 in 2020 and 4040 in 2016 remain; two codes with two years would
  // also take in 3030 in 2016, and the refusal names that row.
  const struct {
    V companies, years;
    std::vector<LoadedAdministrationRow> loaded;
    const char* entity;
    const char* year;
    const char* refusedNaming;  // "" accepted
  } cases[] = {
      {companies, years, jansen, "", "", ""},
      {ticks(companies, {1}), years, jansen, "companyIdent IN ('3030' , '4040')", "fiscalYear IN ('2016')", ""},
      // Jansen BV 2020 and Pieters 2016: no code and year lists take in
      // just those two.
      {ticks(companies, {0}), years, jansen, "", "", "3030 \"Jansen B.V.\" 2016"},
      {ticks(companies, {1, 2}), years, jansen, "companyIdent IN ('3030')", "fiscalYear IN ('2016')", ""},
      {ticks(companies, {0, 1}), years, jansen, "companyIdent IN ('4040')", "", ""},
      // The ticks as they stand select exactly: the conditions as ticked.
      {ticks(companies, {2}), years, jansen, "companyIdent IN ('3030')", "", ""},
      {companies, ticks(years, {1}), jansen, "", "fiscalYear IN ('2016')", ""},
      // Both names in one year: nothing in the lines tells them apart.
      {ticks(companies, {1}), years,
       {{"3030", "Jansen B.V.", "2016"}, {"3030", "Jansen BV", "2016"}, {"4040", "Pieters", "2016"}}, "", "",
       "3030 \"Jansen BV\" 2016"},
      // A year without the company: the ticks as they stand would take in
      // the other name's year.
      {ticks(companies, {0, 2}), ticks(years, {1}), jansen, "", "", "horen bij geen enkele geladen administratie"},
      // A company without the year, alone under its code: selects nothing,
      // as ticked (the writers refuse it).
      {ticks(companies, {0, 1}), ticks(years, {0}), jansen, "companyIdent IN ('4040')", "fiscalYear IN ('2020')",
       ""},
  };
  for (const auto& c : cases) {
    const MainFilterChoice r = MainFilterConditions(c.companies, c.years, c.loaded);
    // Reads three companies and two years by position, so a new case needs at least that many
    // entries.
    SCOPED_TRACE(c.companies[0] + c.companies[1] + c.companies[2] + c.years[0] + c.years[1]);
    EXPECT_EQ(r.entity, c.entity);
    EXPECT_EQ(r.year, c.year);
    if (*c.refusedNaming) {
      EXPECT_NE(r.refusal.find(c.refusedNaming), std::string::npos) << r.refusal;
    } else {
      EXPECT_EQ(r.refusal, "");
    }
    // The conditions' own reading: which loaded rows they take in.
    if (!r.refusal.empty()) continue;
    // An empty list of codes or years means no restriction, not an empty selection. The checks
    // below rely on that reading.
    EXPECT_EQ(r.entity.empty(), r.codes.empty());
    EXPECT_EQ(r.year.empty(), r.years.empty());
    for (const auto& row : c.loaded) {
      const bool byCode = r.codes.empty() || std::find(r.codes.begin(), r.codes.end(), row.ident) != r.codes.end();
      const bool byYear = r.years.empty() || std::find(r.years.begin(), r.years.end(), row.year) != r.years.end();
      bool ticked = false, yearTicked = false;
      for (const auto& e : c.companies)
        if (const auto o = ParseCompanyOption(e); o.ticked && o.ident == row.ident && o.name == row.name) ticked = true;
      for (const auto& e : c.years)
        if (const auto o = ParseYearOption(e); o.ticked && o.year == row.year) yearTicked = true;
      // Compares row by row what the conditions take in with what was ticked. With Jansen BV off,
      // its row 3030 in 2020 passes on code but fails on year, and it is not ticked either, so
      // both sides are false.
      EXPECT_EQ(byCode && byYear, ticked && yearTicked) << row.ident << " " << row.name << " " << row.year;
    }
  }
}

class RenameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is a global, so the old value is kept here and put back in TearDown; otherwise
    // later tests in the process would run on this fixture's folder.
    saved_ = DECLenFUNCTIES::fappDATA;
    DECLenFUNCTIES::fappDATA = fx.folder();
    db::Connection c(fx.data());
    // Two names share code A, so a change of identifier must reach both rows and a change of name
    // just one. B serves as the bystander and as an identifier already taken.
    c.exec("INSERT INTO Algemeen (companyIdent, companyName, fiscalYear) VALUES "
           "('A', 'Alfa', '2024'), ('A', 'Alfa BV', '2024'), ('B', 'Beta', '2024')");
    Dataset cached;
    cached.AddHead("x", 1);
    // The cache has to exist beforehand, or a later check that it is gone would prove nothing. A
    // failure here skips the test body.
    ASSERT_TRUE(DatasetCACHE::SaveDatasetToCacheAsJSON(&cached, "PSB", "", "", ""));
  }
  void TearDown() override { DECLenFUNCTIES::fappDATA = saved_; }
  // Returns the identifier with the name for Algemeen and with accID for another table. Rowid
  // order makes the expected lists follow the order of insertion. The table name is pasted into
  // the SQL, so pass fixed names only.
  Rows Companies(const char* table) {
    Rows out;
    db::Connection c(fx.data(), db::OpenMode::ReadOnly);
    db::Statement st = c.prepare(std::string("SELECT companyIdent, ") +
                                 (std::string(table) == "Algemeen" ? "companyName" : "accID") + " FROM " + table +
                                 " ORDER BY rowid");
    while (st.step()) out.push_back({st.getText(0), st.getText(1)});
    return out;
  }
  bool Cached() { return DatasetCACHE::LoadDatasetFromCacheAsJSON("PSB") != nullptr; }
  test::FilterFixture fx;
  std::filesystem::path saved_;
};

TEST_F(RenameTest, IdentifierEverywhereAndCacheDropped) {
  // For an identifier the old value is the identifier itself, hence "A" twice.
  const RenameOutcome r = RenameCompany(fx.data(), RenameField::Ident, "A", "A", "X");
  EXPECT_TRUE(r.changed) << r.message;
  EXPECT_EQ(Companies("Algemeen"), (Rows{{"X", "Alfa"}, {"X", "Alfa BV"}, {"B", "Beta"}}));
  EXPECT_EQ(Companies("Grootboek"), (Rows{{"X", "1000"}, {"X", "1100"}}));
  const Rows lines = Companies("Transactieregels");
  // The line on account 9999 has no counterpart in Grootboek but is renamed too, while the line of
  // B stays as it was.
  EXPECT_EQ(lines, (Rows{{"X", "1000"}, {"X", "1000"}, {"X", "1100"}, {"X", "1100"}, {"X", "9999"}, {"B", "1000"}}));
  EXPECT_FALSE(Cached());
}

TEST_F(RenameTest, NameOnlyInTheEntrysHeaderRows) {
  // The row is found by identifier and old name together, so "Alfa BV" under the same code keeps
  // its name. The cache is dropped for a name as well.
  const RenameOutcome r = RenameCompany(fx.data(), RenameField::Name, "A", "Alfa", "Alfa NV");
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(Companies("Algemeen"), (Rows{{"A", "Alfa NV"}, {"A", "Alfa BV"}, {"B", "Beta"}}));
  EXPECT_FALSE(Cached());
}

TEST_F(RenameTest, RefusalsChangeNothing) {
  const Rows before = Companies("Algemeen");
  const Rows linesBefore = Companies("Transactieregels");
  // A value that cannot be used comes back with a message; an empty or unchanged one ends
  // silently. In both cases nothing may be written.
  const struct {
    RenameField field;
    const char* oldValue;
    const char* newValue;
    bool message;
  } cases[] = {
      {RenameField::Ident, "A", "B", true},   // exists
      {RenameField::Ident, "A", "X|Y", true}, // would split the option entry
      {RenameField::Ident, "A", "", false},   // cancelled
      {RenameField::Ident, "A", "A", false},  // same
  };
  for (const auto& c : cases) {
    const RenameOutcome r = RenameCompany(fx.data(), c.field, "A", c.oldValue, c.newValue);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(!r.message.empty(), c.message) << c.newValue;
  }
  EXPECT_EQ(Companies("Algemeen"), before);
  EXPECT_EQ(Companies("Transactieregels"), linesBefore);
  // The data did not change, so the cached dataset still fits and must stay.
  EXPECT_TRUE(Cached());
  // A database file that does not exist gives an outcome without a change, not an exception.
  EXPECT_FALSE(RenameCompany(fx.folder() / "none.sqlite", RenameField::Ident, "A", "A", "X").changed);
}

TEST_F(RenameTest, AFailingTableRollsEverythingBack) {
  {
    db::Connection c(fx.data());
    // The CHECK accepts A but not X, so the rename fails on this table. It also shows that the
    // rename reaches tables beyond the fixture's own, as long as they have a companyIdent column.
    c.exec("CREATE TABLE Vast (companyIdent TEXT CHECK (companyIdent <> 'X'))");
    c.exec("INSERT INTO Vast VALUES ('A')");
  }
  const Rows before = Companies("Algemeen");
  const RenameOutcome r = RenameCompany(fx.data(), RenameField::Ident, "A", "A", "X");
  EXPECT_FALSE(r.changed);
  EXPECT_NE(r.message.find("niets gewijzigd"), std::string::npos);
  // One failing table must undo the others too; a partial rename would leave headers under X and
  // ledger accounts under A, or the reverse.
  EXPECT_EQ(Companies("Algemeen"), before);
  EXPECT_EQ(Companies("Grootboek"), (Rows{{"A", "1000"}, {"A", "1100"}}));
  EXPECT_TRUE(Cached());
}

TEST(MainFilter, RenamePrompts) {
  EXPECT_EQ(RenamePrompt(RenameField::Ident), "Geef waarde voor companyIdent veld :");
  EXPECT_EQ(RenamePrompt(RenameField::Name), "Geef waarde voor companyName veld :");
}

}  // namespace
