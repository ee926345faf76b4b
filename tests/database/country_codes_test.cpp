/*
 * Checks how written country names in the Adressen table are replaced by two-letter codes. A name
 * is first reduced to a key, the key is looked up in an alias database, and a usable code then
 * takes the place of the name. The tests take the key step by itself, then run the replacement on
 * small databases built in a temporary folder, with a hand-made alias table whose odd rows
 * exercise the rules for codes. The last two tests use the alias database that comes with the
 * program instead, so they depend on that resource being present.
 */
#include "database/country_codes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/module_state.h"
#include "core/resources.h"
#include "database/table_sets.h"
#include "support/db_dump.h"
#include "support/temp_dir.h"

using namespace sorvex;
using database::TaskControl;
using database::TaskEnd;
using DeclaratiesADF::sNormalizeCountryKey;
using Opt = std::optional<std::string>;

// The pairs pin down the key rules: letters become lower case, an ASCII apostrophe or question
// mark vanishes, and other punctuation, white space and non-ASCII characters separate words. Runs
// of separators shrink to one space and none remain at the ends. So "a ' b" first loses its
// apostrophe, which leaves two spaces, and ends as "a b". Aliases are stored in this form, so a
// changed rule here also changes which aliases can be found.
TEST(CountryKeyTest, WrittenFormsGiveTheirKey) {
  struct Case {
    const char* text;
    const char* key;
  };
  const Case cases[] = {
      {"Nederland", "nederland"},
      {"  NEDERLAND  ", "nederland"},
      {"Nederland.", "nederland"},
      {"Neder-land", "neder land"},
      {"Neder,land", "neder land"},
      {"Neder    land", "neder land"},
      {"Ned?erland", "nederland"},
      {"U.S.A.", "u s a"},
      {"Cote d'Ivoire", "cote divoire"},              // ASCII apostrophe joins
      {"Cote d\u2019Ivoire", "cote d ivoire"},        // typographic apostrophe separates
      {"C\u00f4te d'Ivoire", "c te divoire"},         // an accented letter splits the word
      {"Belgi\u00eb", "belgi"},
      {"Nederland\u00a0", "nederland"},               // non-breaking space
      {"\tNederland\r\n", "nederland"},
      {"a ' b", "a b"},
      {"' x", "x"},
      {"'.-,?", ""},
      {"", ""},
      {"\u00d6", ""},
  };
  for (const auto& k : cases) EXPECT_EQ(sNormalizeCountryKey(k.text), k.key) << k.text;
}

namespace {

const Opt N_A = std::nullopt;

// A row's country before the run and the value expected after it. Both are equal where the row
// must be left alone, and an absent value stands for SQL NULL, which has to stay distinct from an
// empty string.
struct AddressCase {
  Opt country;
  Opt after;
};

// Reference of the test: aliases in key form with codes as a reference might hold them.
std::filesystem::path MakeAliases(const test::TempDir& dir, bool emptyAlias) {
  const auto file = dir / "countryalias.sqlite";
  db::Connection c(file);
  c.exec("CREATE TABLE countryalias (alias TEXT, ISO2 TEXT)");
  // Each odd row tests one rule: 'nl ' must be trimmed and 'De' upper-cased, while the empty code
  // and 'ABC' are no usable codes and leave the address as it was. The alias nederland occurs
  // twice, and the expected NL shows that the first row wins over the later XX.
  c.exec("INSERT INTO countryalias VALUES ('nederland', 'nl '), ('nld', 'NL'), ('duitsland', 'De'), "
         "('leeg', ''), ('drie', 'ABC'), ('belgi', 'BE'), ('nederland', 'XX')");
  if (emptyAlias) c.exec("INSERT INTO countryalias VALUES ('', 'ZZ')");
  return file;
}

// Rows go in one by one in the order of the cases, and Countries reads them back by rowid, so
// results and expectations line up by position. The file name matters too: the module function is
// given no path and finds data.sqlite in the data folder.
std::filesystem::path MakeCountryDatabase(const test::TempDir& dir, const std::vector<AddressCase>& cases) {
  const auto file = dir / "data.sqlite";
  database::CreateTableSet(file, database::TableSetKind::Financial);
  db::Connection c(file);
  db::Transaction tx(c);
  int n = 0;
  for (const auto& k : cases)
    c.execute("INSERT INTO Adressen (custSupID, country, city) VALUES (?, ?, 'x')", std::to_string(++n), k.country);
  tx.commit();
  return file;
}

std::vector<Opt> Countries(const std::filesystem::path& file) {
  db::Connection c(file);
  std::vector<Opt> out;
  for (auto st = c.prepare("SELECT country FROM Adressen ORDER BY rowid"); st.step();) out.push_back(st.getOptText(0));
  return out;
}

// The order counts for the test of a refused update: several rows that would change stand before
// Duitsland, so a run that stops there has earlier work to undo.
const std::vector<AddressCase> kAddresses = {
    {"Nederland", "NL"},
    {"NEDERLAND.", "NL"},
    {" nederland ", "NL"},
    {"Nederland\u00a0", "NL"},
    {"Belgi\u00eb", "BE"},
    {"NLD", "NL"},           // a three-letter code listed as an alias
    {"BEL", "BEL"},          // one that is not
    {"Duitsland", "DE"},     // the code is upper-cased
    {"Leeg", "Leeg"},        // an empty code
    {"Drie", "Drie"},        // a code of three letters
    {"Zweden", "Zweden"},    // no alias
    {"nl", "nl"},            // two characters are never looked at
    {" NL ", " NL "},
    {".,", ".,"},
    {N_A, N_A},
    {"", ""},
    {"   ", "   "},
    {"'.-", "'.-"},          // the empty key, not listed
};

}  // namespace

TEST(CountryCodesTest, AddressesGetTheCodeOfTheirWrittenForm) {
  test::TempDir dir;
  const auto aliases = MakeAliases(dir, false);
  const auto file = MakeCountryDatabase(dir, kAddresses);
  TaskControl control;
  const auto outcome = database::UpdateCountriesToIso2(file, aliases, control);
  ASSERT_EQ(outcome.end, TaskEnd::Completed) << outcome.error;
  std::vector<Opt> expected;
  for (const auto& k : kAddresses) expected.push_back(k.after);
  EXPECT_EQ(Countries(file), expected);
  // The seven are the four spellings of Nederland, then België, NLD and Duitsland.
  EXPECT_EQ(outcome.count, 7);
  // Twelve rows are looked up: the seven that change, the four whose alias is missing or has no
  // usable code (BEL, Leeg, Drie, Zweden), and "'.-" with its empty key. NULL, blank and
  // two-character values stay out of the total, and " NL " is among them despite its spaces.
  EXPECT_EQ(control.iUITVtotaal.load(), 12);
  // A second run finds nothing more to change.
  const auto again = database::UpdateCountriesToIso2(file, aliases, control);
  EXPECT_TRUE(again.ok());
  EXPECT_EQ(again.count, 0);
  EXPECT_EQ(Countries(file), expected);
}

TEST(CountryCodesTest, EmptyKeyChangesOnlyWhenListed) {
  test::TempDir dir;
  const auto aliases = MakeAliases(dir, true);
  // All three values have the empty key, which this reference lists as ZZ. "?." still stays
  // because it has two characters, whereas the single "-" does change: the exemption is for
  // exactly two characters, not for short values in general.
  const auto file = MakeCountryDatabase(dir, {{"'.-", "ZZ"}, {"-", "ZZ"}, {"?.", "?."}});
  TaskControl control;
  EXPECT_EQ(database::UpdateCountriesToIso2(file, aliases, control).count, 2);
  EXPECT_EQ(Countries(file), (std::vector<Opt>{"ZZ", "ZZ", "?."}));
}

TEST(CountryCodesTest, FailuresChangeNothing) {
  struct Case {
    const char* name;
    const char* reference;  // "" none, else the file's content ("db" a good reference)
    const char* setup;      // statement on the working database
    const char* message;    // start of the error
  };
  const Case cases[] = {
      {"no reference", "", "", "countryalias.sqlite niet gevonden in Resources."},
      {"reference is not a database", "not a database, just text that is long enough to be read", "",
       "Kan countryalias.sqlite niet openen: "},
      {"reference without its table", "empty", "", "no such table"},
      {"no addresses", "db", "DROP TABLE Adressen", "no such table"},
      {"an update refused halfway", "db",
       "CREATE TRIGGER refuse BEFORE UPDATE ON Adressen WHEN NEW.country = 'DE' BEGIN SELECT RAISE(ABORT, 'refused'); END",
       "refused"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    test::TempDir dir;
    test::TempDir refDir;
    // For the case without a reference this path is never written, so the run meets a missing
    // file.
    auto ref = refDir / "countryalias.sqlite";
    if (std::string(k.reference) == "db") ref = MakeAliases(refDir, false);
    else if (std::string(k.reference) == "empty") db::Connection(ref).exec("CREATE TABLE other (x)");
    else if (*k.reference) test::WriteFile(ref, std::string(k.reference) + std::string(4096, 'x'));
    const auto file = MakeCountryDatabase(dir, kAddresses);
    if (*k.setup) db::Connection(file).exec(k.setup);
    // Taken after the setup statement, so the dropped table or the added trigger belongs to the
    // state that must survive the failed run.
    const auto before = test::Dump(file);
    TaskControl control;
    const auto outcome = database::UpdateCountriesToIso2(file, ref, control);
    EXPECT_EQ(outcome.end, TaskEnd::Failed);
    EXPECT_NE(outcome.error.find(k.message), std::string::npos) << outcome.error;
    EXPECT_EQ(test::Dump(file), before);
  }
  test::TempDir dir;
  TaskControl control;
  // No working database was made in this folder, and that ends as NotOpened, unlike the failures
  // above.
  EXPECT_EQ(database::UpdateCountriesToIso2(dir / "data.sqlite", MakeAliases(dir, false), control).end,
            TaskEnd::NotOpened);
}

// The reference database built with the program: its aliases are keys as the
// program computes them, and names in Dutch, English, German and French and
// the usual variants find their code.
TEST(CountryAliasResourceTest, NamesInFourLanguagesAndVariantsFindTheirCode) {
  const auto file = database::CountryAliasFile();
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  db::Connection ref(file, db::OpenMode::ReadOnly);
  EXPECT_GT(ref.queryInt("SELECT count(*) FROM countryalias"), 1500);
  EXPECT_EQ(ref.queryInt("SELECT count(*) FROM countryalias WHERE length(ISO2) <> 2 OR ISO2 <> upper(ISO2)"), 0);
  // A key must be its own key. An alias that normalizes to something else could never match,
  // because lookups are done with normalized names.
  for (auto st = ref.prepare("SELECT alias FROM countryalias"); st.step();)
    ASSERT_EQ(sNormalizeCountryKey(st.getText(0)), st.getText(0));

  const std::pair<const char*, const char*> names[] = {
      {"Nederland", "NL"}, {"Netherlands", "NL"}, {"Niederlande", "NL"}, {"Pays-Bas", "NL"},
      {"The Netherlands", "NL"}, {"Holland", "NL"}, {"NLD", "NL"},
      {"Duitsland", "DE"}, {"Germany", "DE"}, {"Deutschland", "DE"}, {"Allemagne", "DE"}, {"BRD", "DE"},
      {"Belgi\u00eb", "BE"}, {"Belgie", "BE"}, {"Belgium", "BE"}, {"Belgien", "BE"}, {"Belgique", "BE"},
      {"Verenigd Koninkrijk", "GB"}, {"United Kingdom", "GB"}, {"Vereinigtes K\u00f6nigreich", "GB"},
      {"Royaume-Uni", "GB"}, {"Groot-Brittanni\u00eb", "GB"}, {"Gro\u00dfbritannien", "GB"}, {"U.K.", "GB"},
      {"Verenigde Staten", "US"}, {"United States", "US"}, {"Vereinigte Staaten", "US"},
      {"\u00c9tats-Unis", "US"}, {"U.S.A.", "US"}, {"USA", "US"},
      {"\u00d6sterreich", "AT"}, {"Oostenrijk", "AT"}, {"Zwitserland", "CH"}, {"Schweiz", "CH"}, {"Suisse", "CH"},
      {"Frankrijk", "FR"}, {"France", "FR"}, {"Frankreich", "FR"},
      {"C\u00f4te d'Ivoire", "CI"}, {"Ivoorkust", "CI"},
      {"Korea, Republic of", "KR"}, {"Republic of Korea", "KR"}, {"South Korea", "KR"},
      {"Sint Maarten", "SX"}, {"Saint-Martin", "MF"}, {"Cura\u00e7ao", "CW"}, {"Curacao", "CW"},
  };
  auto lookup = ref.prepare("SELECT ISO2 FROM countryalias WHERE alias = ?1 LIMIT 1");
  for (const auto& [name, code] : names) {
    // Punctuation can give one country several keys: "U.S.A." is looked up as "u s a" and "USA" as
    // "usa", so the reference needs both.
    lookup.bind(1, sNormalizeCountryKey(name));
    EXPECT_TRUE(lookup.step()) << name;
    EXPECT_EQ(lookup.getOptText(0), code) << name;
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the next
    // name needs this.
    lookup.reset();
  }
}

TEST(CountryCodesTest, ModuleFunctionUsesTheDataAndResourcesFolders) {
  test::TempDir dir;
  const auto file = MakeCountryDatabase(dir, {{"Nederland", "NL"}, {"Allemagne", "DE"}});
  const auto saved = DECLenFUNCTIES::fappDATA;
  // The data folder is shared module state, so it is pointed at the temporary folder for this call
  // and put back before the results are checked. Allemagne is not in the hand-made aliases, so its
  // DE shows that the program's own reference was read.
  DECLenFUNCTIES::fappDATA = dir.path();
  TaskControl control;
  const auto outcome = DeclaratiesADF::iUpdateAdressenCountryToISO2(control);
  DECLenFUNCTIES::fappDATA = saved;
  EXPECT_EQ(outcome.count, 2);
  EXPECT_EQ(Countries(file), (std::vector<Opt>{"NL", "DE"}));
}
