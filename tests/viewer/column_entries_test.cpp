/*
 * Checks the menu entries that add a column to a shown table, remove one, or start a Benford
 * analysis. RunColumnEntry gets the entry text, the shown table with its title and tag flag, and
 * the clicked column; it answers whether the entry is one of its own. Results open in a new
 * window, which recorders catch here instead of showing it. The lookups read the working database
 * through the global application folder and the country lists through the global resource folder,
 * so the fixture points both to temporary places and restores them afterwards.
 */
#include "viewer/column_entries.h"

#include <gtest/gtest.h>

#include "core/db.h"
#include "core/module_state.h"
#include "core/resources.h"
#include "viewer/drill_test_support.h"
#include "support/fraud_fixture.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"

using namespace sorvex::test;
using namespace sorvex::viewer;

namespace {

using Table = std::vector<std::vector<std::string>>;

Dataset Make(const std::vector<std::pair<std::string, std::int64_t>>& heads, const Table& rows) {
  Dataset d;
  for (const auto& [h, t] : heads) d.AddHead(h, t);
  for (const auto& r : rows) d.AddRow(r);
  return d;
}

// A working database with two tagged lines, the reference databases, and
// windows that record what they were asked to show.
class ColumnEntriesTest : public ::testing::Test {
 protected:
  // The application folder is saved before it is changed, since TearDown needs the old value. The
  // lookups find the working database through this folder, not through a parameter.
  void SetUp() override {
    savedFolder_ = DECLenFUNCTIES::fappDATA;
    DECLenFUNCTIES::fappDATA = db_.data().parent_path();
    // The country list as the program ships it.
    std::filesystem::copy_file(sorvex::ResourceFolder() / "countryiso.db", resources_ / "countryiso.db");
    // The folder is switched after the copy above, which still reads from the shipped folder. The
    // other way round, the copy would look for its source in the temporary folder itself.
    sorvex::SetResourceFolder(resources_.path());
    {
      sorvex::db::Connection c(resources_ / "cpiindex.db");
      // These scores are small on purpose: NL has one for each of the three years, BE for 2024
      // alone, so that both a found score and an empty cell occur.
      c.exec("CREATE TABLE CPIindex (ISO2 TEXT, CPIscore INTEGER, YEAR INTEGER)");
      c.exec("INSERT INTO CPIindex VALUES ('NL', 79, 2023), ('NL', 78, 2024), ('BE', 73, 2024), ('NL', 77, 2025)");
    }
    db_.AddJournal("J1", "M", "C1", "2024");
    db_.AddAccount("1000", "Kas", "C1", "2024");
    l1_ = std::to_string(db_.Add({.acc = "1000", .jrn = "J1"}));
    // Account 2000 and journal J9 have no record of their own. This second line shows that a
    // lookup without a match leaves an empty cell and keeps the row.
    l2_ = std::to_string(db_.Add({.acc = "2000", .jrn = "J9"}));
    auto c = db_.Open();
    c.exec("UPDATE Dagboek SET desc = 'Memoriaal'");
    c.exec("INSERT INTO Kolommenbalans (accID, CUSTOMmap1, companyIdent, fiscalYear) VALUES ('1000', 'M.10', 'C1', '2024')");
    // The cost, product and project codes go to the first line alone, found by its rowid, the same
    // number that Lines uses as its row tag.
    c.execute("UPDATE Transactieregels SET costID = 'K1', prodID = 'P1', projID = 'PR1' WHERE rowid = ?", l1_);
    // The three flags come back as the explanation "Z-score, Keywords, Weekend", in an order of
    // its own and not that of the columns here. The second line gets no risk row.
    c.execute("INSERT INTO RisicoclassificatieTR (trRowID, flag_Z2, flag_weekend, flag_words, Words, RiskScore) "
              "VALUES (?, 1, 1, 1, 'bonus', 3)",
              l1_);
    c.exec("INSERT INTO Relaties (custSupID, companyIdent, fiscalYear, taxRegistrationCountry) "
           "VALUES ('R1', 'C1', '2024', 'NL')");
  }
  void TearDown() override {
    sorvex::SetResourceFolder({});
    DECLenFUNCTIES::fappDATA = savedFolder_;
  }

  // Two lines of a ledger with their row tags.
  std::shared_ptr<Dataset> Lines() const {
    auto d = std::make_shared<Dataset>(Make({{"accID", kTypeCode}, {"custSupID", kTypeCode}, {"Saldo", kTypeAmount}},
                                            {{"1000", "R1", "100"}, {"2000", "", "-40"}}));
    // Tags run parallel to the rows: the first belongs to row 1, the second to row 2. The table
    // shows no journal or cost code, so the tag is the way back to the line in the database.
    d->sRowtag.push_back(l1_);
    d->sRowtag.push_back(l2_);
    d->bRowtag = true;
    return d;
  }

  FraudDb db_;
  TempDir resources_;
  DrillRecorders recorders_;
  std::string l1_, l2_;

 private:
  std::filesystem::path savedFolder_;
};

TEST_F(ColumnEntriesTest, EachEntryOpensItsTableUnderItsTitle) {
  struct Case {
    std::string entry;
    std::int64_t column;  // clicked list column, from 0
    Table expected;       // heads, then rows
    std::string title;
  };
  // A new column lands directly behind the clicked one: with column 0 clicked, JrnDesc comes
  // between accID and custSupID, and with column 2, the last one, AccDesc ends the table.
  // RiskScore adds two columns at once. Entry texts match in any capitals, and the country entry
  // is the one here that changes the title.
  const std::vector<Case> cases = {
      {"Kolom verwijderen", 1, {{"accID", "Saldo"}, {"1000", "100"}, {"2000", "-40"}}, "Mutaties"},
      {"Dagboeknaam toevoegen", 0,
       {{"accID", "JrnDesc", "custSupID", "Saldo"}, {"1000", "Memoriaal", "R1", "100"}, {"2000", "", "", "-40"}},
       "Mutaties"},
      {"Grootboeknaam toevoegen", 2,
       {{"accID", "custSupID", "Saldo", "AccDesc"}, {"1000", "R1", "100", "Kas"}, {"2000", "", "-40", ""}},
       "Mutaties"},
      {"Mapping toevoegen", 0,
       {{"accID", "Mapping", "custSupID", "Saldo"}, {"1000", "M.10", "R1", "100"}, {"2000", "", "", "-40"}},
       "Mutaties"},
      {"costID toevoegen", 1,
       {{"accID", "custSupID", "costID", "Saldo"}, {"1000", "R1", "K1", "100"}, {"2000", "", "", "-40"}}, "Mutaties"},
      {"PRODID TOEVOEGEN", 1,
       {{"accID", "custSupID", "prodID", "Saldo"}, {"1000", "R1", "P1", "100"}, {"2000", "", "", "-40"}}, "Mutaties"},
      {"projID toevoegen", 1,
       {{"accID", "custSupID", "projID", "Saldo"}, {"1000", "R1", "PR1", "100"}, {"2000", "", "", "-40"}},
       "Mutaties"},
      {"RiskScore toevoegen", 2,
       {{"accID", "custSupID", "Saldo", "RiskScore", "RiskExplanation"},
        {"1000", "R1", "100", "3", "Z-score, Keywords, Weekend"},
        {"2000", "", "-40", "", ""}},
       "Mutaties"},
      {"RiskScore zoektermen toevoegen", 0,
       {{"accID", "Zoektermen", "custSupID", "Saldo"}, {"1000", "bonus", "R1", "100"}, {"2000", "", "", "-40"}},
       "Mutaties"},
      {"Country toevoegen aan dataset", 1,
       {{"accID", "custSupID", "Country", "Saldo"}, {"1000", "R1", "NL", "100"}, {"2000", "", "", "-40"}},
       "Mutaties MET COUNTRY"},
  };
  // One table serves all cases, so an entry that changed it in place would spoil the cases after
  // it. The comparison after the loop confirms that it is still as it was.
  const auto shown = Lines();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    auto& log = recorders_.windows->shown;
    log.clear();
    ASSERT_TRUE(RunColumnEntry(c.entry, {shown, "Mutaties", true}, c.column));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].window, "viewer");
    EXPECT_EQ(log[0].instruct, "1");
    EXPECT_EQ(log[0].title, c.title);
    ASSERT_TRUE(log[0].result);
    EXPECT_NE(log[0].result, shown);
    EXPECT_EQ(HeadsAndRows(*log[0].result), c.expected);
    // The tags go along, so the new result can be enriched again.
    EXPECT_TRUE(log[0].result->bRowtag);
    EXPECT_EQ(log[0].result->sRowtag.size(), 2u);
  }
  EXPECT_EQ(HeadsAndRows(*shown), (Table{{"accID", "custSupID", "Saldo"}, {"1000", "R1", "100"}, {"2000", "", "-40"}}));
  EXPECT_EQ(recorders_.windows->countryOffers, 0) << "a relation has a country: no question";
}

TEST_F(ColumnEntriesTest, CountryNameAndCorruptionScoreOfTheCountryColumn) {
  // The first code has spaces and small letters. It must still match NL, while the cell itself is
  // shown unchanged. XX is in neither list and gets empty cells.
  auto shown = std::make_shared<Dataset>(
      Make({{"Country", kTypeCode}, {"Saldo", kTypeAmount}}, {{" nl ", "5"}, {"BE", "7"}, {"XX", "1"}}));
  struct Case {
    std::string entry;
    Table expected;
    std::string title;
  };
  // The year in the entry text picks the scores and names the new column. BE has a score for 2024
  // alone, so its cell is empty for 2023 and 2025, not 0 and not the score of another year.
  for (const auto& c : std::vector<Case>{
           {"Countryname toevoegen aan dataset",
            {{"Country", "countryname", "Saldo"}, {" nl ", "Nederland", "5"}, {"BE", "België", "7"}, {"XX", "", "1"}},
            "Lijst MET COUNTRYNAME"},
           {"CPI-index 2023 toevoegen aan dataset",
            {{"Country", "CPIscore_2023", "Saldo"}, {" nl ", "79", "5"}, {"BE", "", "7"}, {"XX", "", "1"}},
            "Lijst MET CPI-INDEX"},
           {"CPI-index 2024 toevoegen aan dataset",
            {{"Country", "CPIscore_2024", "Saldo"}, {" nl ", "78", "5"}, {"BE", "73", "7"}, {"XX", "", "1"}},
            "Lijst MET CPI-INDEX"},
           {"CPI-index 2025 toevoegen aan dataset",
            {{"Country", "CPIscore_2025", "Saldo"}, {" nl ", "77", "5"}, {"BE", "", "7"}, {"XX", "", "1"}},
            "Lijst MET CPI-INDEX"},
       }) {
    SCOPED_TRACE(c.entry);
    auto& log = recorders_.windows->shown;
    log.clear();
    ASSERT_TRUE(RunColumnEntry(c.entry, {shown, "Lijst", false}, 0));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].title, c.title);
    ASSERT_TRUE(log[0].result);
    EXPECT_EQ(HeadsAndRows(*log[0].result), c.expected);
    // The viewer was opened without tags, so the result has none either.
    EXPECT_FALSE(log[0].result->bRowtag);
  }
}

TEST_F(ColumnEntriesTest, EmptyCountriesAreOfferedForFillingFirst) {
  // A country of spaces counts as empty. After this update no relation has a country left, which
  // is when the question is asked.
  db_.Open().exec("UPDATE Relaties SET taxRegistrationCountry = '  '");
  ASSERT_TRUE(RunColumnEntry("Country toevoegen aan dataset", {Lines(), "Mutaties", true}, 2));
  EXPECT_EQ(recorders_.windows->countryOffers, 1);
  // Whatever the answer, the column is added (here still empty).
  ASSERT_EQ(recorders_.windows->shown.size(), 1u);
  EXPECT_EQ(HeadsAndRows(*recorders_.windows->shown[0].result),
            (Table{{"accID", "custSupID", "Saldo", "Country"}, {"1000", "R1", "100", ""}, {"2000", "", "-40", ""}}));
}

TEST_F(ColumnEntriesTest, FailuresAreToldAndOpenNothing) {
  // Each step breaks one more thing, and the recorder gathers the messages of all of them. Their
  // order is therefore part of what is checked below.
  NotifierRecorder told;
  // A lookup that fails on the database.
  db_.Open().exec("DROP TABLE Dagboek");
  EXPECT_TRUE(RunColumnEntry("Dagboeknaam toevoegen", {Lines(), "Mutaties", true}, 0));
  // A risk table without the asked column.
  db_.Open().exec("ALTER TABLE RisicoclassificatieTR DROP COLUMN Words");
  EXPECT_TRUE(RunColumnEntry("RiskScore zoektermen toevoegen", {Lines(), "Mutaties", true}, 0));
  // A working database that is gone: the check and the lookup both say so.
  DECLenFUNCTIES::fappDATA = resources_ / "weg";
  EXPECT_TRUE(RunColumnEntry("Country toevoegen aan dataset", {Lines(), "Mutaties", true}, 0));
  // The journal and the risk entry give one message each, the country entry two: one from the
  // check for empty countries and one from the lookup itself.
  ASSERT_EQ(told.messages().size(), 4u);
  EXPECT_EQ(told.messages()[0].rfind("Databasefout: ", 0), 0u) << told.messages()[0];
  EXPECT_EQ(told.messages()[1],
            "Fout opgetreden. Voer risicocalculatie opnieuw uit en zet vinkje forceer database update aan!");
  EXPECT_EQ(told.messages()[2], "Database connectie mislukt.");
  EXPECT_EQ(told.messages()[3].rfind("Databasefout: ", 0), 0u) << told.messages()[3];
  // The risk entry shows the shown table again, as its failure says; the
  // other two open nothing.
  ASSERT_EQ(recorders_.windows->shown.size(), 1u);
  EXPECT_EQ(recorders_.windows->countryOffers, 0);
}

TEST_F(ColumnEntriesTest, OtherEntriesAreNotTheirs) {
  // Adding custSupID is a menu entry too, but it is not handled here, and false tells the caller
  // so. Capitals do not matter, a space at the end does.
  for (const char* entry : {"Zoek", "Kolommen toevoegen", "custSupID toevoegen", "", "Kolom verwijderen "})
    EXPECT_FALSE(RunColumnEntry(entry, {Lines(), "Mutaties", true}, 0)) << entry;
  EXPECT_TRUE(recorders_.windows->shown.empty());
}

TEST_F(ColumnEntriesTest, RemovedColumnKeepsTagsOnlyForATaggedViewer) {
  // Lines always carries tags. It is the false in the viewer data that drops them from the result.
  RunColumnEntry("Kolom verwijderen", {Lines(), "Mutaties", false}, 0);
  ASSERT_EQ(recorders_.windows->shown.size(), 1u);
  const auto& out = *recorders_.windows->shown[0].result;
  EXPECT_EQ(HeadsAndRows(out), (Table{{"custSupID", "Saldo"}, {"R1", "100"}, {"", "-40"}}));
  EXPECT_TRUE(out.sRowtag.empty());
}

TEST_F(ColumnEntriesTest, BenfordOnTheShownAmounts) {
  // The first digit other than a zero or a sign counts: 123.45, -1.5 and 190 give 1, and 9e2 gives
  // 9. That makes four counted amounts, of which 3 start with 1, so the share of digit 1 is 75
  // percent.
  auto shown = std::make_shared<Dataset>(Make({{"trDt", kTypeDate}, {"Saldo", kTypeAmount}},
                                              {{"2024-01-01", "123.45"},
                                               {"2024-01-02", "-1.5"},
                                               {"2024-01-03", "190"},
                                               {"2024-01-04", "0"},
                                               {"2024-01-05", "abc"},
                                               {"2024-01-06", "9e2"}}));
  ASSERT_TRUE(RunColumnEntry("benford law analyse", {shown, "Details - Grootboek", false}, 0));
  ASSERT_EQ(recorders_.windows->shown.size(), 1u);
  const auto& opened = recorders_.windows->shown[0];
  // The new title takes over the part of the old one behind the dash.
  EXPECT_EQ(opened.title, "Benfords Law - op basis (Grootboek)");
  EXPECT_EQ(opened.instruct, "2") << "the new viewer keeps the amounts as its source";
  // The amounts are handed on through this global, as they stood in the table, including the 0 and
  // the text that count under no digit.
  const auto input = DeclaratiesADF::DsInput.get();
  ASSERT_TRUE(input);
  EXPECT_EQ(HeadsAndRows(*input), (Table{{"Data"}, {"123.45"}, {"-1.5"}, {"190"}, {"0"}, {"abc"}, {"9e2"}}));
  // Digits 1, 1, 1 and 9 counted; 0 and a text count under none.
  ASSERT_TRUE(opened.result);
  const Table got = TableRows(*opened.result);
  ASSERT_EQ(got.size(), 9u);
  std::vector<std::string> counts;
  for (const auto& row : got) counts.push_back(row[1]);
  EXPECT_EQ(counts, (std::vector<std::string>{"3", "0", "0", "0", "0", "0", "0", "0", "1"}));
  EXPECT_EQ(got[0], (std::vector<std::string>{"1", "3", "1", "75", got[0][4]}));
  EXPECT_FALSE(DeclaratiesADF::sExtraInfo.get().empty());
  // The explanation is global as well and is emptied so that it does not reach a later test.
  DeclaratiesADF::sExtraInfo = std::string();
}

TEST(BenfordInput, AmountsOfEveryShownRow) {
  struct Case {
    std::string name;
    Dataset shown;
    Table expected;  // "Data", then one row per shown row
  };
  // A saldo column goes before debit and credit, and its cells are copied untouched, even a text.
  // Otherwise debit minus credit is written with two decimals: 100 - 30.5 = 69.50, and a missing
  // or unreadable side counts as 0, so a lone credit of 5 gives -5.00. Columns are chosen by name:
  // amnt has the amount type but is not used, and the outcome is a table without rows.
  const std::vector<Case> cases = {
      {"saldo copied as stored",
       Make({{"saldo", kTypeAmount}, {"Debet", kTypeAmount}}, {{"1234.5", "9"}, {"-12", "9"}, {"abc", "9"}}),
       {{"Data"}, {"1234.5"}, {"-12"}, {"abc"}}},
      {"debit minus credit, two decimals",
       Make({{"Debet", kTypeAmount}, {"Credit", kTypeAmount}},
            {{"100", "30.5"}, {"0", "12"}, {"x", ""}, {"0.005", "0"}, {"1234567.891", "0"}}),
       {{"Data"}, {"69.50"}, {"-12.00"}, {"0.00"}, {"0.01"}, {"1234567.89"}}},
      {"only a credit column", Make({{"CREDIT", kTypeAmount}}, {{"5"}}), {{"Data"}, {"-5.00"}}},
      {"no amount column", Make({{"trDt", kTypeDate}, {"amnt", kTypeAmount}}, {{"2024-01-01", "5"}}), {{"Data"}}},
      {"no rows", Make({{"Saldo", kTypeAmount}}, {}), {{"Data"}}},
  };
  for (const auto& c : cases) {
    const Dataset input = BenfordInput(c.shown);
    EXPECT_EQ(HeadsAndRows(input), c.expected) << c.name;
    // The type is there even without rows, so the column is an amount in the empty cases too.
    EXPECT_EQ(input.stype, std::vector<std::int64_t>{kTypeAmount}) << c.name;
  }
}

}  // namespace
