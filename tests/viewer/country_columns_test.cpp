/*
 * Checks the columns for country, country name and corruption score that can be added to a shown
 * table, and the update that fills the country of relations from their addresses. The column
 * functions get a table, the position after which the new column comes, and the path of a
 * database; they return a new table, or nothing after telling the user of a failure. A relation
 * number can occur in several administrations, so the country lookup also uses the company and
 * year columns and the main filter. That filter is global, and the test that sets it clears it
 * again.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/db.h"
#include "core/resources.h"
#include "database/main_filter_selection.h"
#include "support/fraud_fixture.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"
#include "viewer/country_columns.h"
#include "viewer/country_update.h"

using namespace sorvex::test;
using namespace sorvex::viewer;

namespace {

using Table = std::vector<std::vector<std::string>>;


// Takes any number of columns and gives them all the code type.
Dataset Table3(const std::vector<std::string>& heads, const Table& rows) {
  Dataset d;
  for (const auto& h : heads) d.AddHead(h, kTypeCode);
  for (const auto& r : rows) d.AddRow(r);
  return d;
}

// The country is optional because a NULL and an empty text are different starting points for the
// update tests.
void AddRelation(FraudDb& db, const std::string& id, const std::string& company, const std::string& year,
                 const std::optional<std::string>& country) {
  db.Open().execute(
      "INSERT INTO Relaties (custSupID, companyIdent, fiscalYear, taxRegistrationCountry) VALUES (?,?,?,?)", id,
      company, year, country);
}

}  // namespace

TEST(CountryColumns, CountryByRelationWithOneOrThreePartKeys) {
  FraudDb db;
  AddRelation(db, "R1", "C1", "2023", "NL");
  AddRelation(db, "R1", "C1", "2024", "BE");
  AddRelation(db, "R2", "C1", "2024", std::nullopt);
  {
    auto c = db.Open();
    // One transaction turns the 1201 inserts into a single commit. CountryColumn is given a path,
    // not this connection, so it finds the rows only once they are committed.
    sorvex::db::Transaction tx(c);
    for (int i = 0; i < 1201; ++i)
      c.execute("INSERT INTO Relaties (custSupID, companyIdent, fiscalYear, taxRegistrationCountry) "
                "VALUES (?, 'C1', '2024', 'DE')",
                "X" + std::to_string(i));
    tx.commit();
  }
  // Three-part key: each year its own country.
  Dataset withYears = Table3({"custSupID", "companyIdent", "fiscalYear"},
                             {{" R1 ", "C1", "2023"}, {"R1", "C1", "2024"}, {"R2", "C1", "2024"}, {"", "C1", "2024"},
                              {"R9", "C1", "2024"}});
  // With 1201 more keys the lookup must hold for a long table too. The last row, X1200, is checked
  // below.
  for (int i = 0; i < 1201; ++i) withYears.AddRow({"X" + std::to_string(i), "C1", "2024"});
  // The first tag has spaces and differs from its row number. It comes out as 5, so tags are
  // trimmed and taken over, not numbered anew.
  withYears.sRowtag.push_back(" 5 ");
  for (std::int64_t r = 2; r <= withYears.rowcount; ++r) withYears.sRowtag.push_back(std::to_string(r));
  withYears.bRowtag = true;
  const auto out = CountryColumn(withYears, 1, db.data());
  ASSERT_TRUE(out);
  const Table cells = HeadsAndRows(*out);
  EXPECT_EQ(cells[0], (std::vector<std::string>{"custSupID", "Country", "companyIdent", "fiscalYear"}));
  EXPECT_EQ(cells[1], (std::vector<std::string>{" R1 ", "NL", "C1", "2023"}));
  EXPECT_EQ(cells[2], (std::vector<std::string>{"R1", "BE", "C1", "2024"}));
  EXPECT_EQ(cells[3], (std::vector<std::string>{"R2", "", "C1", "2024"}));
  EXPECT_EQ(cells[4], (std::vector<std::string>{"", "", "C1", "2024"}));
  EXPECT_EQ(cells[5], (std::vector<std::string>{"R9", "", "C1", "2024"}));
  EXPECT_EQ(cells.back(), (std::vector<std::string>{"X1200", "DE", "C1", "2024"}));
  // The vectors stype and sRowtag count from 0, GetCell and GetHead from 1. This is therefore the
  // type of the second column, the new one.
  EXPECT_EQ(out->stype[1], kTypeCode);
  EXPECT_EQ(std::string(out->sRowtag[0]), "5");
  // One-part key over two years that differ: no guess, both named.
  const Dataset plain = Table3({"custSupID", "x", "y"}, {{"R1", "1", "2"}, {"R1", "3", "4"}});
  const auto one = CountryColumn(plain, 3, db.data());
  ASSERT_TRUE(one);
  EXPECT_EQ(one->GetCell(1, 4), "meerdere administraties: BE, NL");
  EXPECT_EQ(one->GetCell(2, 4), "meerdere administraties: BE, NL");
  EXPECT_EQ(one->GetHead(4), "Country");
  // Outside 1 to colcount: a plain copy.
  EXPECT_EQ(HeadsAndRows(*CountryColumn(plain, 0, db.data())), HeadsAndRows(plain));
  // A database that cannot be opened gives no table and exactly one message.
  NotifierRecorder told;
  EXPECT_FALSE(CountryColumn(plain, 1, "/nonexistent/data.sqlite"));
  EXPECT_EQ(told.messages().size(), 1u);
}

// Three administrations that each know relation R1, with another country:
// the column is the row's own administration's, as far as the table or the
// main filter says which that is, and says so where neither does.
TEST(CountryColumns, ARelationNumberOfThreeAdministrations) {
  FraudDb db;
  AddRelation(db, "R1", "A", "2023", "DE");
  AddRelation(db, "R1", "B", "2023", "FR");
  AddRelation(db, "R1", "A", "2024", "NL");
  AddRelation(db, "R2", "B", "2023", "BE");
  // R1 has DE and NL in A and FR in B. Filter A with 2023 leaves DE, and R2 stays empty because A
  // does not know it. Filter 2023 alone leaves DE and FR, so both are named. Columns and filter
  // work together: filter A with a row of 2023 gives DE, where the same row without a filter is
  // still undecided between DE and FR.
  const struct {
    std::vector<std::string> codes, years;  // the main filter
    std::vector<std::string> heads;
    Table rows;
    std::vector<std::string> country;
  } cases[] = {
      {{"A"}, {"2023"}, {"custSupID"}, {{"R1"}, {"R2"}}, {"DE", ""}},
      {{"B"}, {}, {"custSupID"}, {{"R1"}, {"R2"}}, {"FR", "BE"}},
      {{}, {"2023"}, {"custSupID"}, {{"R1"}}, {"meerdere administraties: DE, FR"}},
      {{}, {}, {"custSupID"}, {{"R1"}, {"R2"}}, {"meerdere administraties: DE, FR, NL", "BE"}},
      {{}, {}, {"custSupID", "companyIdent"}, {{"R1", "A"}, {"R1", "B"}}, {"meerdere administraties: DE, NL", "FR"}},
      {{}, {}, {"custSupID", "fiscalYear"}, {{"R1", "2024"}, {"R1", "2023"}}, {"NL", "meerdere administraties: DE, FR"}},
      {{"A"}, {}, {"custSupID", "fiscalYear"}, {{"R1", "2024"}, {"R1", "2023"}}, {"NL", "DE"}},
      {{}, {}, {"custSupID", "companyIdent", "fiscalYear"}, {{"R1", "A", "2023"}, {"R1", "B", "2023"},
                                                            {"R1", "A", "2024"}}, {"DE", "FR", "NL"}},
  };
  for (const auto& c : cases) {
    // Both lists are set anew for each case, so nothing of the case before remains. An empty list
    // sets no limit.
    sorvex::database::SetMainFilterConditions(c.codes, c.years);
    const auto out = CountryColumn(Table3(c.heads, c.rows), 1, db.data());
    ASSERT_TRUE(out);
    std::vector<std::string> got;
    for (std::int64_t r = 1; r <= out->rowcount; ++r) got.push_back(out->GetCell(r, 2));
    EXPECT_EQ(got, c.country) << c.heads.size() << " " << (c.codes.empty() ? "" : c.codes[0])
                              << (c.years.empty() ? "" : c.years[0]);
  }
  // The filter outlives this test, and the other country tests expect to run without one.
  sorvex::database::SetMainFilterConditions({}, {});
}

TEST(CountryColumns, CountryNamesAndCorruptionScores) {
  TempDir dir;
  {
    // The shipped list, with one code given twice more and a row without a
    // code: the later name wins, the empty code matches nothing.
    std::filesystem::copy_file(sorvex::ResourceFolder() / "countryiso.db", dir / "countryiso.db");
    sorvex::db::Connection c(dir / "countryiso.db");
    c.exec("INSERT INTO \"ISO landen\" (land, iso) VALUES ('Belgie', 'BE'), ('België', 'BE'), ('Leeg', '')");
  }
  {
    sorvex::db::Connection c(dir / "cpiindex.db");
    c.exec("CREATE TABLE CPIindex (ISO2 TEXT, CPIscore INTEGER, YEAR INTEGER)");
    // BE stands twice for 2023, and the later score, 74, is the one expected. The code nl in small
    // letters must match as well. The score of 50 under a blank code must not end up in the row
    // with an empty country.
    c.exec("INSERT INTO CPIindex VALUES ('NL', 79, 2023), ('nl', 78, 2024), ('BE', 73, 2023), ('BE', 74, 2023), "
           "(' ', 50, 2023)");
  }
  Dataset shown = Table3({"Country", "n"}, {{" nl ", "1"}, {"BE", "2"}, {"FR", "3"}, {"", "4"}});
  const auto names = CountryNameColumn(shown, 1, dir / "countryiso.db");
  ASSERT_TRUE(names);
  EXPECT_EQ(HeadsAndRows(*names), (Table{{"Country", "countryname", "n"},
                                  {" nl ", "Nederland", "1"},
                                  {"BE", "België", "2"},
                                  {"FR", "Frankrijk", "3"},
                                  {"", "", "4"}}));
  const auto cpi = CpiIndexColumn(shown, 2023, 2, dir / "cpiindex.db");
  ASSERT_TRUE(cpi);
  // No score: an empty cell, never 0.
  EXPECT_EQ(HeadsAndRows(*cpi), (Table{{"Country", "n", "CPIscore_2023"}, {" nl ", "1", "79"}, {"BE", "2", "74"},
                                {"FR", "3", ""}, {"", "4", ""}}));
  const auto cpi24 = CpiIndexColumn(shown, 2024, 2, dir / "cpiindex.db");
  EXPECT_EQ(cpi24->GetCell(1, 3), "78");
  // BE has scores for 2023 alone. The cell for 2024 stays empty and does not borrow from another
  // year.
  EXPECT_EQ(cpi24->GetCell(2, 3), "");
  NotifierRecorder told;
  // Two kinds of failure, a file that is not there and a database without the needed table, each
  // give no result and one message.
  EXPECT_FALSE(CpiIndexColumn(shown, 2023, 1, dir / "missing.db"));
  EXPECT_FALSE(CountryNameColumn(shown, 1, dir / "cpiindex.db")) << "no table ISO landen";
  EXPECT_EQ(told.messages().size(), 2u);
}

TEST(CountryUpdate, FillsFromTheChosenAddressFirst) {
  FraudDb db;
  // Kind S is the street address and P the postal one. Status C marks the addresses that count:
  // the one with X, of relation OLD, is left aside.
  const auto address = [&](const std::string& id, const std::string& kind, const std::string& status,
                           const std::optional<std::string>& country) {
    db.Open().execute(
        "INSERT INTO Adressen (custSupID, companyIdent, fiscalYear, ADRESsoort, ADRESstatus, country) "
        "VALUES (?, 'C1', '2024', ?, ?, ?)",
        id, kind, status, country);
  };
  // Each relation stands for one rule. BOTH has two usable addresses, POSTAL has a blank street
  // country, SET already has a country, OLD has an address with another status, NAME has a country
  // name instead of a code, and ODD has a name that no list knows.
  AddRelation(db, "BOTH", "C1", "2024", std::nullopt);
  address("BOTH", "S", "C", "NL");
  address("BOTH", "P", "C", "DE");
  AddRelation(db, "POSTAL", "C1", "2024", "  ");
  address("POSTAL", "S", "C", "  ");
  address("POSTAL", "P", "C", " be ");
  AddRelation(db, "SET", "C1", "2024", "FR");
  address("SET", "S", "C", "LU");
  AddRelation(db, "OLD", "C1", "2024", "");
  address("OLD", "S", "X", "NL");
  AddRelation(db, "NAME", "C1", "2024", std::nullopt);
  address("NAME", "S", "C", "Duitsland");
  AddRelation(db, "ODD", "C1", "2024", std::nullopt);
  address("ODD", "S", "C", "Atlantis");
  // NULL is written as a text of its own, so that a relation left at NULL can be told from one
  // left empty, as with ODD and OLD.
  const auto countries = [&] {
    std::map<std::string, std::string> m;
    auto st = db.Open().prepare("SELECT custSupID, IFNULL(taxRegistrationCountry, '<null>') FROM Relaties");
    while (st.step()) m[st.getText(0)] = st.getText(1);
    return m;
  };
  const auto before = countries();

  // A failing run changes nothing and says so.
  db.Open().exec("ALTER TABLE Adressen RENAME COLUMN country TO land");
  CountryUpdateOutcome failed = FillTaxRegistrationCountry(db.data(), 0, false);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(CountryUpdateReport(failed).rfind("De landen zijn niet bijgewerkt: ", 0), 0u);
  EXPECT_EQ(countries(), before);
  db.Open().exec("ALTER TABLE Adressen RENAME COLUMN land TO country");
  EXPECT_FALSE(FillTaxRegistrationCountry(db.data().parent_path() / "none.sqlite", 0, false).ok);

  // The number 1 puts the postal address first, and false leaves countries that are already set
  // alone. BOTH gets DE, POSTAL gets be without its spaces, and NAME has just a street address,
  // whose Duitsland becomes DE. That makes 3; SET keeps FR.
  const CountryUpdateOutcome postalFirst = FillTaxRegistrationCountry(db.data(), 1, false);
  ASSERT_TRUE(postalFirst.ok);
  EXPECT_EQ(postalFirst.written, 3);
  EXPECT_EQ(countries(), (std::map<std::string, std::string>{{"BOTH", "DE"}, {"POSTAL", "be"}, {"SET", "FR"},
                                                              {"OLD", ""}, {"NAME", "DE"}, {"ODD", "<null>"}}));
  EXPECT_EQ(CountryUpdateReport(postalFirst), "Aantal bijgewerkt: 3\nNiet als land herkend (niet ingevuld): Atlantis");
  // The number 0 puts the street address first, and true overwrites. BOTH turns to NL and SET to
  // LU, while POSTAL and NAME are written again with the value they had. That is why 4 are counted
  // although two have changed.
  const CountryUpdateOutcome streetFirst = FillTaxRegistrationCountry(db.data(), 0, true);
  // POSTAL still ends at be: its street country is blank, so the postal address is used even with
  // the street first.
  EXPECT_EQ(streetFirst.written, 4);
  EXPECT_EQ(countries(), (std::map<std::string, std::string>{{"BOTH", "NL"}, {"POSTAL", "be"}, {"SET", "LU"},
                                                              {"OLD", ""}, {"NAME", "DE"}, {"ODD", "<null>"}}));
}

TEST(CountryColumns, ShippedCountryNames) {
  const auto file = sorvex::ResourceFolder() / "countryiso.db";
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  // Codes with spaces or in small letters must find their name in the shipped list as well, and an
  // unknown or empty code gives an empty cell.
  Dataset shown = Table3({"Country"}, {{"NL"}, {" de "}, {"ci"}, {"BE"}, {"XX"}, {""}});
  const auto names = CountryNameColumn(shown, 1, file);
  ASSERT_TRUE(names);
  EXPECT_EQ(HeadsAndRows(*names), (Table{{"Country", "countryname"},
                                         {"NL", "Nederland"},
                                         {" de ", "Duitsland"},
                                         {"ci", "Ivoorkust"},
                                         {"BE", "België"},
                                         {"XX", ""},
                                         {"", ""}}));
}

TEST(CountryColumns, ShippedCorruptionScores) {
  const auto file = sorvex::ResourceFolder() / "cpiindex.db";
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  Dataset shown = Table3({"Country"}, {{"NL"}, {"dk"}, {"XX"}});
  const auto cpi = CpiIndexColumn(shown, 2023, 1, file);
  ASSERT_TRUE(cpi);
  EXPECT_EQ(HeadsAndRows(*cpi), (Table{{"Country", "CPIscore_2023"}, {"NL", "79"}, {"dk", "90"}, {"XX", ""}}));
  // Every published year is there, with the countries scored that year.
  Dataset more = Table3({"Country"}, {{"NL"}, {"DK"}, {"SO"}, {"SS"}, {"US"}, {"XK"}, {"BN"}, {"BZ"}});
  const auto y2024 = CpiIndexColumn(more, 2024, 1, file);
  ASSERT_TRUE(y2024);
  EXPECT_EQ(HeadsAndRows(*y2024), (Table{{"Country", "CPIscore_2024"}, {"NL", "78"}, {"DK", "90"}, {"SO", "9"},
                                         {"SS", "8"}, {"US", "65"}, {"XK", "44"}, {"BN", ""}, {"BZ", ""}}));
  const auto y2025 = CpiIndexColumn(more, 2025, 1, file);
  ASSERT_TRUE(y2025);
  EXPECT_EQ(HeadsAndRows(*y2025), (Table{{"Country", "CPIscore_2025"}, {"NL", "78"}, {"DK", "89"}, {"SO", "9"},
                                         {"SS", "9"}, {"US", "64"}, {"XK", "43"}, {"BN", "63"}, {"BZ", "36"}}));
  sorvex::db::Connection c(file);
  // Counts the rows per year in the file itself, so that a year that was loaded in part shows up
  // even when the countries above are right.
  auto st = c.prepare("SELECT YEAR, COUNT(*) FROM CPIindex GROUP BY YEAR ORDER BY YEAR");
  std::vector<std::pair<std::int64_t, std::int64_t>> perYear;
  while (st.step()) perYear.emplace_back(st.getInt(0), st.getInt(1));
  EXPECT_EQ(perYear, (std::vector<std::pair<std::int64_t, std::int64_t>>{{2023, 180}, {2024, 180}, {2025, 182}}));
}
