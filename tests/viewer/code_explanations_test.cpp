/*
 * Checks the texts that explain payroll codes and RGS codes, which are looked up in SQLite files
 * in the resource folder. The first group of tests runs on a temporary folder, in which each test
 * writes just the databases it needs, so that a missing or damaged file can be tried as well. The
 * second group reads the databases that come with the build. Both groups set the RGS version, a
 * global that names the RGS file to open, and put the old value back.
 */
#include "viewer/code_explanations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/db.h"
#include "core/module_state.h"
#include "core/resources.h"
#include "support/temp_dir.h"

using namespace sorvex;

namespace {

// A resources folder with small reference databases written here.
class LookupFolder : public ::testing::Test {
 protected:
  // The folder and the version are global to the process. The old version is kept before it is
  // overwritten, and 37 matches the file name that WriteRgs uses by default.
  void SetUp() override {
    SetResourceFolder(dir_.path());
    oldVersion_ = DeclaratiesADF::sRGSversie;
    DeclaratiesADF::sRGSversie = "37";
  }
  void TearDown() override {
    // An empty path ends the use of the temporary folder. The tests on the shipped databases
    // further down depend on this, as they set no folder themselves.
    SetResourceFolder({});
    DeclaratiesADF::sRGSversie = oldVersion_;
  }
  void WritePayroll() {
    db::Connection c(dir_ / "XASuitleg.sqlite");
    // The nationality and CAO lists have tables of their own, the other tags share uitleg. The
    // doubled quote in 'o''k' stores the value o'k, and the NULL row stands for a code without an
    // explanation.
    c.exec("CREATE TABLE XASnat (Code TEXT, Omschrijving TEXT);"
           "CREATE TABLE CAOcdLIJST (CaoNR TEXT, CAOnm TEXT);"
           "CREATE TABLE uitleg (Tag TEXT, Antwoord TEXT, Toelichting TEXT);"
           "INSERT INTO XASnat VALUES ('0001', 'Nederlandse');"
           "INSERT INTO CAOcdLIJST VALUES ('123', 'Metaal');"
           "INSERT INTO uitleg VALUES ('Gesl', '1', 'Man'), ('Gesl', '**', 'Geslacht van de werknemer'),"
           " ('SrtInkCd', 'o''k', 'Met aanhalingsteken'), ('SrtInkCd', 'x', NULL);");
  }
  void WriteRgs(const std::string& name = "RGS37.sqlite") {
    db::Connection c(dir_ / name);
    // The levels matter as much as the codes: BLimKa and BLimKas are both level 3 prefixes of
    // BLimKasKas, and WOmzNop is on level 4, which the lookup passes over.
    c.exec("CREATE TABLE RGScodes (Referentiecode TEXT, Nivo INTEGER, \"Omschrijving(verkort)\" TEXT);"
           "INSERT INTO RGScodes VALUES ('B', 1, 'Balans'), ('BLim', 2, 'Liquide middelen'),"
           " ('BLimKas', 3, 'Kasmiddelen'), ('BLimKa', 3, 'Te kort'), ('BVor', 2, 'Vorderingen'),"
           " ('W', 1, 'Winst'), ('WOmzNop', 4, 'Niveau vier');");
  }
  test::TempDir dir_;
  std::string oldVersion_;
};

}  // namespace

TEST_F(LookupFolder, PayrollExplanations) {
  WritePayroll();
  struct Case { std::string tag, value, want; };
  // The tags nat and CAOCd are found in any capitals. A quote in the value is plain data: o'k
  // finds its row, and the value with OR in it matches nothing. An unknown tag, an unknown code
  // and a NULL text give an empty answer.
  const std::vector<Case> cases = {
      {"nat", "0001", "Nederlandse"},
      {"NAT", "0001", "Nederlandse"},
      {"CAOCd", "123", "Metaal"},
      {"caocd", "123", "Metaal"},
      {"Gesl", "1", "Man"},
      {"Gesl", "**", "Geslacht van de werknemer"},
      {"Gesl", "9", ""},
      {"Onbekend", "1", ""},
      {"SrtInkCd", "o'k", "Met aanhalingsteken"},
      {"SrtInkCd", "o' OR '1'='1", ""},
      {"SrtInkCd", "x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DeclaratiesADF::sXASinfo(c.tag, c.value), c.want) << c.tag << "=" << c.value;
}

TEST_F(LookupFolder, PayrollExplanationsWithoutTheirFile) {
  EXPECT_EQ(DeclaratiesADF::sXASinfo("nat", "0001"), "");
  EXPECT_EQ(DeclaratiesADF::sXASinfo("Gesl", "1"), "");
  // The file exists now but is not a database, so this takes another path than the two lookups
  // above, where there was no file to open.
  test::WriteFile(dir_ / "XASuitleg.sqlite", "no database");
  EXPECT_EQ(DeclaratiesADF::sXASinfo("Gesl", "1"), "") << "a damaged file answers nothing";
}

TEST_F(LookupFolder, RgsDescriptions) {
  WriteRgs();
  struct Case { std::string code, want; };
  // BLimBan has no level 3 prefix and falls back to BLim on level 2. WOmzNopOlh has prefixes on
  // levels 1 and 4 alone, so it gets the not-found text, which repeats the code as it was asked.
  const std::vector<Case> cases = {
      {"BLimKasKas", "Kasmiddelen"},  // level 3 wins over level 2, the longest prefix over a shorter one
      {"blimkaskas", "Kasmiddelen"},
      {"BLimBan", "Liquide middelen"},
      {"BVorDeb", "Vorderingen"},
      {"BLim", "Liquide middelen"},
      {"WOmzNopOlh", "[Geen omschrijving gevonden voor: WOmzNopOlh]"},
      {"X", "[Geen omschrijving gevonden voor: X]"},
      {"", "[Geen omschrijving gevonden voor: ]"},
  };
  for (const auto& c : cases) EXPECT_EQ(DeclaratiesADF::sRGSomschrijvingLoader(c.code), c.want) << c.code;
}

// The three steps build on each other: no file, then a file without the table, then a good file
// under another version. The inner block closes its connection before the lookup opens the same
// file.
TEST_F(LookupFolder, RgsFailuresAreAnsweredAsText) {
  EXPECT_EQ(DeclaratiesADF::sRGSomschrijvingLoader("BLim"), "Fout: kan RGS-database niet openen");
  { db::Connection c(dir_ / "RGS37.sqlite"); c.exec("CREATE TABLE iets (a)"); }
  EXPECT_EQ(DeclaratiesADF::sRGSomschrijvingLoader("BLim"), "Databasefout: no such table: RGScodes");
  // The version in use names the file.
  WriteRgs("RGS38.sqlite");
  // RGS37.sqlite still lacks its table here, so a right answer proves that the lookup moved on to
  // RGS38.sqlite.
  DeclaratiesADF::sRGSversie = "38";
  EXPECT_EQ(DeclaratiesADF::sRGSomschrijvingLoader("BLimKas"), "Kasmiddelen");
}

TEST(ShippedExplanations, PayrollCodesAndRgsCodes) {
  // The reference databases generated into the build's resources folder.
  const std::string old = DeclaratiesADF::sRGSversie;
  // This test has no fixture to restore the version, so the old value is put back by hand at the
  // end.
  DeclaratiesADF::sRGSversie = "37";
  EXPECT_EQ(DeclaratiesADF::sXASinfo("WzBlCd", "T"), "Tijdvakloon");
  EXPECT_EQ(DeclaratiesADF::sXASinfo("LncmpCd", "52"), "Loonbetalingen");
  EXPECT_EQ(DeclaratiesADF::sXASinfo("nat", "0001"), "") << "no nationality list is shipped";
  EXPECT_EQ(DeclaratiesADF::sRGSomschrijvingLoader("BLimKasKas"), "Kasmiddelen");
  DeclaratiesADF::sRGSversie = old;
}

TEST(ShippedExplanations, ElementsAndCodesFromTheDefinitions) {
  // Texts as the payroll element definitions of 2025 write them: codes, and
  // "**" for an element as a whole (its label, then its definition).
  const struct {
    const char* tag;
    const char* value;
    const char* text;
  } cases[] = {
      {"Gesl", "2", "Vrouwelijk"},
      {"Gesl", "**", "Geslacht, code: Code die het geslacht van een natuurlijk persoon aangeeft."},
      {"SrtInkCd", "15", "Loon/salaris niet onder te brengen onder 11, 13, of 17"},
      {"SrtInkCd", "**", "Soort inkomen, code: Code ter aanduiding van het soort inkomstenverhouding."},
      {"PrAofLg", "**",
       "Premie Aof laag: Het bedrag dat door de administratieve eenheid in het tijdvak voor de inkomstenverhouding "
       "aan lage premie Aof is verschuldigd."},
      {"LncmpTypeCd", "21",
       "Verrekende arbeidskorting Het bedrag dat in het tijdvak voor de inkomstenverhouding aan arbeidskorting is "
       "toegepast."},
      {"Bljr", "**",
       "Belastingjaar rapportage: Het belastingjaar waarop de rapportage betrekking heeft. Per belastingjaar wordt "
       "een Auditfile Salaris aangemaakt."},
      {"GebrAuto", "**", "Gebruik personen- of bestelauto, code"},  // a label without a definition
      {"Gesl", "7", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DeclaratiesADF::sXASinfo(c.tag, c.value), c.text) << c.tag << " " << c.value;
  // The employer's levies are element names, explained as a whole.
  EXPECT_EQ(DeclaratiesADF::sXASinfo("EHPubUitk", "**").rfind("Eindheffing publiekrechtelijke uitkeringen: ", 0), 0u);
}
