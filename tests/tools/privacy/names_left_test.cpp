#include "tools/privacy/names_left.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/settings_database.h"
#include "core/db.h"
#include "core/user_notifier.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"
#include "tools/privacy/client_names.h"

namespace {

using namespace sorvex;
using namespace sorvex::tools;

#define ACUTE "\xCC\x81"  // U+0301, a decomposed accent

// The masked text of the first place a name stands in `text`, or nothing.
std::optional<std::string> FoundIn(const std::vector<std::string>& names, const std::string& text) {
  test::TempDir dir;
  db::Connection c(dir / "d.sqlite");
  c.exec("CREATE TABLE T (tekst TEXT)");
  c.execute("INSERT INTO T VALUES (?)", text);
  NameSet::Remember(c, names);
  c.close();
  const NamesLeft left = NamesLeftIn(dir / "d.sqlite");
  for (const auto& p : left.places)
    if (p.table == "T") return p.masked;
  return std::nullopt;
}

TEST(NamesLeft, FindsANameAsWholeWordsInEveryWrittenFormAndNoWordThatHoldsIt) {
  test::SettingsFixture settings;  // the names are remembered under its check key
  struct Case {
    std::vector<std::string> names;
    std::string text;
    std::optional<std::string> masked;
  };
  const std::vector<std::string> bakker{"Bakker"}, kas{"Kas"}, post{"Post"}, hoekje{"Café 't Hoekje"},
      yilmaz{"Yilmaz Bouw"}, jansen{"Jansen & Zn"};
  const std::vector<Case> cases = {
      {bakker, "Jan Bakker", "Jan B*****"},
      {bakker, "BAKKER, JAN", "B*****, JAN"},
      {bakker, "Bakkerij De Korenaar", std::nullopt},
      {bakker, "Banketbakker Visser", std::nullopt},
      {bakker, "Inkoop bakkerij", std::nullopt},
      {kas, "Kasboek", std::nullopt},
      {kas, "BLimKasKas", std::nullopt},
      {kas, "naar de kas-mutaties", "naar de k**-mutaties"},
      {post, "postalCode", std::nullopt},
      {post, "Postbus 12", std::nullopt},
      {post, "Post 12", "P*** 12"},
      // 't in every apostrophe, or none; a hyphen or nothing for a blank.
      {hoekje, "CAFÉ \u2019T HOEKJE pin", "C*** ** ****** pin"},
      {hoekje, "Café \u2018t Hoekje", "C*** ** ******"},
      {hoekje, "Cafe t Hoekje", "C*** * ******"},
      {hoekje, "café-'t-hoekje", "c***-'*-******"},
      {hoekje, "Cafe" ACUTE "`tHoekje", "C****`*******"},
      {hoekje, "Caf%C3%A9+%27t+Hoekje", "C**%**%**+%***+******"},
      {hoekje, "Caf&eacute; &#39;t Hoekje", "C*** '* ******"},
      {hoekje, "Café Hoekje", std::nullopt},
      // The genitive without an apostrophe, with the name's capital.
      {hoekje, "Café 't Hoekjes", "C*** '* *******"},
      // The possessive ending, in every apostrophe, or joined by a hyphen.
      {hoekje, "Café 't Hoekje's omzet", "C*** '* ******'* omzet"},
      {bakker, "Bakker\u2019s winkel", "B******* winkel"},
      {{"Otto Mode"}, "Kas Otto Mode's", "Kas O*** ****'*"},
      {{"Otto Mode"}, "Schulden aan Otto Mode\u2019s holding", "Schulden aan O*** ****** holding"},
      {{"Otto Mode"}, "OTTO MODE-S", "O*** ****-S"},
      {{"Otto Mode"}, "Otto Mode's2024", "O*** ****'*2024"},
      {{"Otto Mode"}, "Otto Modes", "O*** *****"},
      {{"Otto Mode"}, "otto modes", std::nullopt},
      {{"Otto Mode"}, "Otto Modeshop", std::nullopt},
      {{"Otto Mode"}, "Otto Mode'se", std::nullopt},
      {kas, "de Kas's", "de K**'*"},
      {{"McDonald's"}, "McDonald's", "M*******'*"},
      {yilmaz, "Yilmaz-Bouw", "Y*****-****"},
      {yilmaz, "YILMAZBOUW B.V.", "Y********* B.V."},
      {yilmaz, "yilmaz_bouw", "y*****_****"},
      {yilmaz, "Yilmaz Bouwbedrijf", std::nullopt},
      {jansen, "Jansen &amp; Zn", "J***** & **"},
      {jansen, "JANSEN&ZN", "J*****&**"},
      // Letters whose capital or small form is plain ASCII.
      {{"Kırmızı Fırın"}, "KIRMIZI FIRIN", "K****** *****"},
      {{"Kırmızı Fırın"}, "kirmizi firin", "k****** *****"},
      {{"İzmir Pide"}, "IZMIR PIDE", "I**** ****"},
      {{"Ødegård"}, "ODEGARD", "O******"},
      // A character reference for each letter.
      {{"Jansen"}, "&#74;&#97;&#110;&#115;&#101;&#110;", "J*****"},
      {{"Jansen"}, "&#x4A;ANSEN", "J*****"},
      // Digits beside the letters are a word of their own.
      {bakker, "Factuur Bakker2024", "Factuur B*****2024"},
      {kas, "KAS01", "K**01"},
      {{"Post 2023 def"}, "Post2023def.xaf", "P**********.xaf"},
      // A soft hyphen or a zero-width space inside a word hides nothing.
      {bakker, "Jan Bak\u00ADker", "Jan B******"},
      {bakker, "BAK\u200BKER", "B******"},
      {bakker, "Bakker\u00ADij", std::nullopt},
      // Too short or only digits: not looked for.
      {{"AB", "2024"}, "AB 2024", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(FoundIn(k.names, k.text), k.masked);
  }
}

// Every form in which Dutch writes a client's name: the genitive with and
// without an apostrophe (without one only with the name's capital), inside
// hyphenated compounds, the legal form written otherwise or dropped, a
// business's kind dropped, inside e-mail addresses and web addresses.
TEST(NamesLeft, FindsEveryDutchFormOfAClientsName) {
  test::SettingsFixture settings;  // the names are remembered under its check key
  struct DutchFormCase {
    const char* name;
    const char* text;
    std::optional<std::string> masked;
  };
  const DutchFormCase cases[] = {
      {"Jansen-Bakker VOF", "Jansen-Bakkers winkel", "J*****-******* winkel"},
      {"Jansen-Bakker VOF", "JANSEN-BAKKERS", "J*****-*******"},
      {"Jansen-Bakker VOF", "Jansen-Bakker's", "J*****-******'*"},
      {"Jansen-Bakker VOF", "Jansen-Bakkers' klanten", "J*****-*******' klanten"},
      {"Jansen-Bakker VOF", "Jansen-Bakker-filiaal Delft", "J*****-******-filiaal Delft"},
      {"Jansen-Bakker VOF", "Jansen Bakker v.o.f.", "J***** ****** v.o.f."},
      {"Jansen-Bakker VOF", "mail info@jansenbakker.nl", "mail info@j***********.nl"},
      {"Jansen-Bakker VOF", "www.jansen-bakker.nl/contact", "www.j*****-******.nl/contact"},
      {"Jansen-Bakker VOF", "jansen-bakkers", std::nullopt},
      {"Jansen-Bakker VOF", "Jansen-Bakkerij", std::nullopt},
      {"Otto Mode B.V.", "Otto Modes actie", "O*** ***** actie"},
      {"Otto Mode B.V.", "Otto Modes' actie", "O*** *****' actie"},
      {"Otto Mode B.V.", "Otto Mode BV", "O*** **** **"},
      {"Otto Mode B.V.", "otto mode bv", "o*** **** **"},
      {"Otto Mode B.V.", "zie www.ottomode.nl", "zie www.o*******.nl"},
      {"Otto Mode B.V.", "https://ottomodebv.nl", "https://o*********.nl"},
      {"Otto Mode B.V.", "otto modes", std::nullopt},
      {"Café 't Hoekje", "'t Hoekjes terras", "'t ******* terras"},
      {"Café 't Hoekje", "Café 't Hoekjes terras", "C*** '* ******* terras"},
      {"Café 't Hoekje", "borrel in 't Hoekje", "borrel in 't ******"},
      {"Café 't Hoekje", "www.cafethoekje.nl", "www.c**********.nl"},
      {"Café 't Hoekje", "het hoekje", std::nullopt},
      {"De Vries & Zn.", "De Vries en Zn.", "D* ***** ** **."},
      {"De Vries & Zn.", "De Vries & Zonen", "D* ***** & *****"},
      {"De Vries en Zonen", "DE VRIES & ZN", "D* ***** & **"},
      {"De Vries & Zn.", "devriesenzn@gmail.com", "d**********@gmail.com"},
      {"De Vries & Zn.", "www.devrieszonen.nl", "www.d***********.nl"},
      {"De Vries & Zn.", "Betaling De Vries", "Betaling D* *****"},
      {"De Vries & Zn.", "De Vries' loods", "D* *****' loods"},
      {"De Vries & Zn.", "Devriesstraat", std::nullopt},
      // The common noun is no place of the client "Bakker"; the name's
      // genitive is.
      {"Bakker", "de bakkers van Delft", std::nullopt},
      {"Bakker", "bakkers", std::nullopt},
      {"Bakker", "Bakkers brood", "B****** brood"},
  };
  for (const DutchFormCase& k : cases) {
    SCOPED_TRACE(std::string(k.name) + ": " + k.text);
    EXPECT_EQ(FoundIn({k.name}, k.text), k.masked);
  }
}

// The masked text of the first place of a name (or person) in `text`.
std::optional<std::string> FoundOf(const SomeonesName& name, const std::string& text) {
  test::TempDir dir;
  db::Connection c(dir / "d.sqlite");
  c.exec("CREATE TABLE T (tekst TEXT)");
  c.execute("INSERT INTO T VALUES (?)", text);
  NameSet::RememberNames(c, {name});
  c.close();
  const NamesLeft left = NamesLeftIn(dir / "d.sqlite");
  for (const auto& p : left.places)
    if (p.table == "T") return p.masked;
  return std::nullopt;
}

// The forms a bookkeeper writes a name in, from its parts: the surname
// with its prefix in any case, with initials, after a form of address;
// the organisation's or business's word before it dropped. The surname
// alone only with its capital, not opening a sentence nor in a text in
// capitals throughout; the word after an article alone is no name.
TEST(NamesLeft, FindsEveryEverydayFormOfAPersonsOrBusinesssName) {
  test::SettingsFixture settings;
  struct Case {
    SomeonesName name;
    const char* text;
    std::optional<std::string> masked;
  };
  const SomeonesName wit{"Maatschap Dr. P.J. de Wit"}, linden{"Van der Linden-Smit Holding B.V."},
      genoegen{"Bakkerij Ons Genoegen"}, anker{"Stichting 't Anker"}, groot{"De Groot", true},
      berg{"Van den Berg", true}, piet{"Jansen, Piet", true}, wit2{"Wit, P.J. de", true};
  const std::vector<Case> cases = {
      {wit, "Advies P.J. de Wit", "Advies P.*. ** ***"},
      {wit, "Nota P. de Wit", "Nota P. ** ***"},
      {wit, "Huur De Wit", "Huur D* ***"},
      {wit, "HUUR DE WIT", "HUUR D* ***"},
      {wit, "Brief de heer De Wit", "Brief d* **** ** ***"},
      {wit, "dhr. de Wit", "d**. ** ***"},
      {wit, "Fam. de Wit", "F**. ** ***"},
      {wit, "betaling dewit", "betaling d****"},
      {wit, "Maatschap De Wit", "Maatschap D* ***"},
      {wit, "Memoriaal De Wit", "Memoriaal D* ***"},
      {wit, "kosten fa. Wit", "kosten fa. W**"},
      {wit, "Wit papier", std::nullopt},
      {wit, "wit papier", std::nullopt},
      {wit, "WIT PAPIER", std::nullopt},
      {wit, "de witte raaf", std::nullopt},
      {linden, "Van der Linden-Smit", "V** *** ******-****"},
      {linden, "van der linden smit", "v** *** ****** ****"},
      {linden, "Factuur van der Linden", "Factuur v** *** ******"},
      {linden, "levering Linden-Smit", "levering L*****-****"},
      {linden, "onder de linden", std::nullopt},
      {linden, "linden smit", std::nullopt},
      {genoegen, "Brood Ons Genoegen", "Brood O** ********"},
      {genoegen, "Bakkerij", std::nullopt},
      {anker, "'t Anker", "'t *****"},
      {anker, "Gift Stg. 't Anker", "Gift Stg. 't *****"},
      {anker, "Anker", std::nullopt},
      {groot, "fa. Groot", "fa. G****"},
      {groot, "De Groot", "D* *****"},
      {groot, "groot onderhoud", std::nullopt},
      {groot, "Groot onderhoud dak", std::nullopt},
      {groot, "GROOT ONDERHOUD", std::nullopt},
      {berg, "berg meubels", std::nullopt},
      {berg, "Huur Van den Berg", "Huur V** *** ****"},
      {berg, "vandenberg", "v*********"},
      {berg, "Fam. Berg", "Fam. B***"},
      {piet, "P. Jansen", "P. ******"},
      {piet, "Piet Jansen", "P*** ******"},
      {piet, "Jansen", "J*****"},
      {piet, "jansen", std::nullopt},
      {wit2, "P.J. de Wit", "P.*. ** ***"},
      {{"Coöperatie De Eendracht U.A."}, "levering De Eendracht", "levering D* *********"},
      {{"Vereniging Ons Belang"}, "contributie Ons Belang", "contributie O** ******"},
      {{"Holding Jansen Beheer B.V."}, "rente Jansen", "rente J*****"},
      {{"Holding Jansen Beheer B.V."}, "Jansen en zonen", std::nullopt},
      {{"Holding Jansen Beheer B.V."}, "jansen", std::nullopt},
      {{"Afdeling inkoop", true}, "Inkoop januari", std::nullopt},
      {{"Afdeling Inkoop", true}, "Verkoop en Inkoop", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name.text + ": " + k.text);
    EXPECT_EQ(FoundOf(k.name, k.text), k.masked);
  }
}

// Codes never change, so no code is a place, nor the program's own
// placeholder of a code ("Transactienr KAS.2016.001"); the same words in
// another column are.
TEST(NamesLeft, NoCodeAndNoPlaceholderOfTheProgramIsAPlace) {
  test::SettingsFixture settings;
  test::TempDir dir;
  {
    db::Connection c(dir / "d.sqlite");
    c.exec("CREATE TABLE Dagboek (jrnID TEXT, desc TEXT)");
    c.exec("CREATE TABLE Transacties (nr TEXT, jrnID TEXT, desc TEXT)");
    c.exec("CREATE TABLE Grootboek (accID TEXT, accDesc TEXT, leadCode TEXT)");
    c.exec("INSERT INTO Dagboek VALUES ('KAS', 'Kasboek'), ('DEWIT', 'Memoriaal')");
    c.exec("INSERT INTO Transacties VALUES ('KAS.2016.001', 'KAS', 'Transactienr KAS.2016.001'), "
           "('KAS.2016.002', 'KAS', 'Transactienr KAS')");
    c.exec("INSERT INTO Grootboek VALUES ('KAS', 'Grootboek KAS', 'BLimKasKas')");
    NameSet::RememberNames(c, {{"Kas"}, {"De Wit"}});
  }
  const NamesLeft left = NamesLeftIn(dir / "d.sqlite");
  // Only the description that is no placeholder of its own row's code.
  ASSERT_EQ(left.places.size(), 1u) << NamesLeftText(left);
  EXPECT_EQ(left.places[0].table, "Transacties");
  EXPECT_EQ(left.places[0].masked, "Transactienr K**");
  EXPECT_EQ(left.outsideCount, 0u) << NamesLeftText(left);
}

TEST(NamesLeft, CountsEveryPlaceAndLeavesTheSoftwaresNameOut) {
  test::SettingsFixture settings;  // the names are remembered under its check key
  test::TempDir dir;
  {
    db::Connection c(dir / "d.sqlite");
    c.exec("CREATE TABLE Algemeen (softwareDesc TEXT, companyName TEXT)");
    c.exec("CREATE TABLE T (tekst TEXT)");
    c.exec("INSERT INTO Algemeen VALUES ('Banana Accounting', 'Anoniem')");
    c.exec("INSERT INTO T VALUES ('Banana aan Banana, via banana.nl'), ('geen naam')");
    NameSet::Remember(c, {"Banana"});
  }
  const NamesLeft left = NamesLeftIn(dir / "d.sqlite");
  EXPECT_EQ(left.placeCount, 3u);
  ASSERT_EQ(left.places.size(), 3u);
  const std::vector<std::string> masked = {"B***** aan Banana, via banana.nl", "Banana aan B*****, via banana.nl",
                                           "Banana aan Banana, via b*****.nl"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(left.places[i].table, "T");
    EXPECT_EQ(left.places[i].masked, masked[i]);
  }
  // The package's name in the header is the same text in the file's bytes,
  // not a name outside the fields.
  EXPECT_EQ(left.problems, std::vector<std::string>{}) << NamesLeftText(left);
  EXPECT_EQ(left.outsideCount, 0u);
}


// Wherever the name can be read the check finds it: a column the run never
// touches, a generated column, a view's text, a table's name, a deleted
// row still in the file's free pages.
TEST(NamesLeft, FindsTheNameWhereverItCanBeRead) {
  test::SettingsFixture settings;  // the names are remembered under its check key
  struct Case {
    const char* sql;
    const char* table;   // where a place is named, or none
    const char* column;
    bool inFreePages;
  };
  const Case cases[] = {
      {"CREATE TABLE Logboek (tekst TEXT); INSERT INTO Logboek VALUES ('gebeld met Jan Bakker')", "Logboek", "tekst",
       false},
      {"CREATE TABLE G (a INTEGER, g TEXT GENERATED ALWAYS AS (CASE WHEN a = 1 THEN char(66, 97, 107, 107, 101, "
       "114) END) VIRTUAL); INSERT INTO G (a) VALUES (1)",
       "G", "g", false},
      {"CREATE VIEW Overzicht AS SELECT 'Bakker' AS klant", "sqlite_master", "sql", false},
      {"CREATE TABLE \"Bakker 2024\" (x TEXT)", "sqlite_master", "name", false},
      {"PRAGMA secure_delete = OFF; CREATE TABLE F (t TEXT); INSERT INTO F VALUES ('Jan Bakker ' || "
       "hex(zeroblob(3000))); DELETE FROM F",
       nullptr, nullptr, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sql);
    test::TempDir dir;
    {
      db::Connection c(dir / "d.sqlite");
      c.exec(k.sql);
      NameSet::Remember(c, {"Bakker"});
    }
    const NamesLeft left = NamesLeftIn(dir / "d.sqlite");
    EXPECT_FALSE(left.empty());
    bool named = false;
    for (const auto& p : left.places) named = named || (k.table && p.table == k.table && p.column == k.column);
    EXPECT_EQ(named, k.table != nullptr);
    bool outside = false;
    for (const auto& p : left.problems) outside = outside || p.find("buiten de velden") != std::string::npos;
    EXPECT_EQ(outside, k.inFreePages) << NamesLeftText(left);
  }
}

// The names are remembered as hashes: the table names no client.
TEST(NamesLeft, TheRememberedNamesAreNoReadableText) {
  test::SettingsFixture settings;  // the names are remembered under its check key
  test::TempDir dir;
  {
    db::Connection c(dir / "d.sqlite");
    NameSet::Remember(c, {"Jansen Makelaars", "Bakker"});
    NameSet::Remember(c, {"Bakker"});
    EXPECT_EQ(c.queryInt("SELECT count(*) FROM Naamcontrole"), 2);
  }
  const std::string bytes = test::ReadFile(dir / "d.sqlite");
  for (const char* name : {"Jansen", "jansen", "Bakker", "bakker", "makelaars"})
    EXPECT_EQ(bytes.find(name), std::string::npos) << name;
  EXPECT_EQ(RememberedNameCount(dir / "d.sqlite"), 2u);
}

// The names are hashed with a key of the settings database, kept between
// checks. Another settings database moved in under the same name is read
// afresh: its key cannot check them, which is said rather than "nothing
// found"; the first one back checks them again.
TEST(NamesLeft, AnotherSettingsDatabaseUnderTheSameNameIsReadAfresh) {
  test::SettingsFixture settings;
  test::TempDir dir;
  {
    db::Connection c(dir / "d.sqlite");
    c.exec("CREATE TABLE T (tekst TEXT)");
    c.execute("INSERT INTO T VALUES (?)", "Factuur Jansen Makelaars maart");
    NameSet::Remember(c, {"Jansen Makelaars"});
  }
  const auto found = [&] { return NamesLeftIn(dir / "d.sqlite").placeCount; };
  ASSERT_EQ(found(), 1u);
  const std::filesystem::path saved = settings.folder() / "eerste.sqlite";
  std::filesystem::copy_file(settings.file(), saved);
  {
    const std::filesystem::path elsewhere = settings.folder() / "ander.sqlite";
    RecordingNotifier quiet;
    ASSERT_TRUE(app::PrepareSettingsDatabase(elsewhere, settings.key(), quiet).opened);
    std::filesystem::rename(elsewhere, settings.file());
  }
  try {
    const std::size_t count = found();
    ADD_FAILURE() << "checked with the key of another settings database, " << count << " found";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("andere instellingendatabase"), std::string::npos) << e.what();
  }
  std::filesystem::rename(saved, settings.file());
  EXPECT_EQ(found(), 1u);
}

// The client's folder is the one above the first folder naming a year,
// however deep the file lies below it; the file's stem counts where it is
// no common word.
TEST(ClientNames, FromThePathOfAnAuditFirmsFolders) {
  using From = ClientName::From;
  struct Case {
    const char* path;
    std::vector<ClientName> names;
  };
  const std::vector<Case> cases = {
      {"/srv/Klanten/Jansen Makelaars/2024/Jaarwerk/grootboek.xaf", {{"Jansen Makelaars", From::Folder}}},
      {"/srv/Klanten/Jansen Makelaars/Boekjaar 2024/Jaarrekening/export.xaf", {{"Jansen Makelaars", From::Folder}}},
      {"C:\\Klanten\\Jansen Makelaars\\2024\\Auditfiles\\Q4\\Auditfile.xaf", {{"Jansen Makelaars", From::Folder}}},
      {"/srv/Klanten/Bakker/FY2024/def.xaf", {{"Bakker", From::Folder}}},
      {"/srv/Klanten/Kas/2023-2024/Omzet 2024.xaf", {{"Kas", From::Folder}}},
      {"/srv/Klanten/Post/2024 Q4/Boekhouding_def.xml", {{"Post", From::Folder}}},
      {"/srv/Klanten/Café 't Hoekje/Jaar 2024/2024/export.xaf", {{"Café 't Hoekje", From::Folder}}},
      {"/srv/Klanten/De Vries & Zn/2024/Jaarwerk/export.xaf", {{"De Vries & Zn", From::Folder}}},
      {"C:\\Klanten\\De Vries & Zn.\\2024\\Auditfile.xaf", {{"De Vries & Zn.", From::Folder}}},
      {"/srv/Klanten/2024/De Vries & Zn/Auditfile.xaf", {{"De Vries & Zn", From::Folder}}},
      {"/srv/Klanten/Jansen%20Makelaars/2024/x.xaf", {{"Jansen%20Makelaars", From::Folder}}},
      // The client's own folder holding a year is no year folder.
      {"/srv/Klanten/Jansen 2024/grootboek.xaf", {{"Jansen 2024", From::Folder}}},
      {"/home/kantoor/jansen.xaf", {{"jansen", From::FileName}}},
      // The stem without the common words and numbers around the name.
      {"/srv/Klanten/Bakker/2024/Bakker Brood 2024.xaf", {{"Bakker", From::Folder}, {"Bakker Brood", From::FileName}}},
      {"/home/jan/Downloads/Auditfile Bakker 2024.xaf", {{"Bakker", From::FileName}}},
      {"/srv/2024/export_Jansen_Makelaars_2024-12-31.xaf", {{"Jansen_Makelaars", From::FileName}}},
      {"/srv/2024/Auditfile Café 't Hoekje FY2024 def.xml", {{"Café 't Hoekje", From::FileName}}},
      {"/srv/2024/Boekhouding_def_2024-12.xml", {}},
      // A client named like a common word, right below the clients' folder.
      {"/srv/Klanten/Export/2024/Jaarwerk/export.xaf", {{"Export", From::Folder}}},
      {"D:\\Dossiers\\Kas\\FY2024\\Auditfile.xaf", {{"Kas", From::Folder}}},
      {"/srv/Klanten/Post/Export/2024/Auditfile.xaf", {{"Post", From::Folder}}},
      // No year folder: the nearest folder that is no common word.
      {"/srv/Klanten/Bakker/Jaarwerk/export.xaf", {{"Bakker", From::Folder}}},
      {"/srv/Klanten/Export/Auditfile.xaf", {{"Export", From::Folder}}},
      // The year above the client.
      {"/srv/Klanten/2024/Bakker/Auditfile.xaf", {{"Bakker", From::Folder}}},
      {"/srv/Klanten/2024/Export/Q4/Auditfile.xaf", {{"Export", From::Folder}}},
      {"/srv/Klanten/2024/Yılmaz-Bouw/Q4/export.xaf", {{"Yılmaz-Bouw", From::Folder}}},
      {"/srv/Klanten/Yılmaz_Bouw/Boekjaar_2024/Auditfiles/Q4/export.xaf", {{"Yılmaz_Bouw", From::Folder}}},
      // A user's home folder names no client.
      {"/home/jan/Downloads/export.xaf", {}},
      {"C:\\Users\\piet\\Documents\\2024\\Auditfile.xaf", {}},
      {"/srv/2024/export.xaf", {}},
      {"export.xaf", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(NamesFromPath(k.path), k.names);
  }
  // Named after the package that wrote it, as the header says.
  EXPECT_EQ(NamesFromPath("/srv/2024/banana_auditfile_v3.2_nl_20180101_20181231.xml", {"banana", "accounting"}),
            std::vector<ClientName>{});
  EXPECT_EQ(NamesFromPath("/srv/2024/Exact Bakker 2024.xml", {"exact", "online"}),
            (std::vector<ClientName>{{"Bakker", ClientName::From::FileName}}));
}

// From the working database: every header's company name (also without
// its legal form), the recorded input paths, each name once; the program's
// own placeholders are none.
TEST(ClientNames, FromTheHeadersAndTheRecordedPaths) {
  using From = ClientName::From;
  test::TempDir dir;
  {
    db::Connection c(dir / "data.sqlite");
    c.exec("CREATE TABLE Algemeen (companyName TEXT, sourceFileName TEXT)");
    c.exec("CREATE TABLE Generiek (veld TEXT, info TEXT)");
    c.exec("INSERT INTO Algemeen VALUES ('Jansen Makelaars B.V.', 'grootboek.xaf'), ('Anoniem', 'anoniem'), "
           "('  ', NULL)");
    c.exec("INSERT INTO Generiek VALUES ('filecount', '2'), "
           "('sourcefile01', '/srv/Klanten/Jansen Makelaars/2024/Jaarwerk/export.xaf'), "
           "('sourcefile02', 'C:\\Klanten\\Post\\2023\\Post 2023 def.xaf'), ('Type', 'A'), "
           "('sourcefile03', '/srv/Klanten/POST/2024/AB.xaf'), "
           "('sourcefile04', '/srv/Klanten/Jansen Makelaars/2024/Jansen-Makelaars.xaf')");
    // One name in two spellings of one letter, and a name too short to look for.
    c.exec("INSERT INTO Algemeen VALUES ('Cafe\u0301 Hoekje', NULL), ('Caf\u00E9 Hoekje', NULL), ('AB', NULL)");
  }
  const std::vector<ClientName> want = {{"Jansen Makelaars B.V.", From::Header},
                                        {"Jansen Makelaars", From::Header},
                                        {"Cafe\u0301 Hoekje", From::Header},
                                        {"Post", From::Folder}};
  EXPECT_EQ(ClientNamesOf((dir / "data.sqlite").string()), want);
  EXPECT_EQ(ClientNamesText(want),
            "\u201CJansen Makelaars B.V.\u201D (administratie), \u201CJansen Makelaars\u201D (administratie), "
            "\u201CCafe\u0301 Hoekje\u201D (administratie), \u201CPost\u201D (map)");
  EXPECT_EQ(ClientNamesOf((dir / "geen.sqlite").string()), std::vector<ClientName>{});
  // A folder whose name holds "&", and the header already anonymised.
  {
    db::Connection c(dir / "vries.sqlite");
    c.exec("CREATE TABLE Algemeen (companyName TEXT, sourceFileName TEXT, softwareDesc TEXT)");
    c.exec("CREATE TABLE Generiek (veld TEXT, info TEXT)");
    c.exec("INSERT INTO Algemeen VALUES ('Anoniem', 'anoniem', 'Banana Accounting')");
    c.exec("INSERT INTO Generiek VALUES ('sourcefile01', '/srv/Klanten/De Vries & Zn/2024/banana_export.xml')");
  }
  EXPECT_EQ(ClientNamesOf((dir / "vries.sqlite").string()),
            (std::vector<ClientName>{{"De Vries & Zn", From::Folder}}));
}

// What the relations group overwrites and the check looks for afterwards:
// the relations' names, their contact persons also by the surname, the
// part of an e-mail address that names someone; with the ledger group the
// names of the accounts numbered as a relation. The program's own
// placeholders, role addresses and department words are none.
TEST(ClientNames, WhatTheRelationsAndLedgerGroupsOverwrite) {
  test::TempDir dir;
  db::Connection c(dir / "data.sqlite");
  c.exec("CREATE TABLE Relaties (custSupID TEXT, custSupName TEXT, contact TEXT, eMail TEXT, companyIdent TEXT, "
         "fiscalYear TEXT)");
  c.exec("CREATE TABLE Grootboek (accID TEXT, accDesc TEXT, companyIdent TEXT, fiscalYear TEXT)");
  c.exec("INSERT INTO Relaties VALUES "
         "('R1', 'Vermeulen BV', 'Matthijs Vermeulen', 'm.vermeulen@vermeulen.nl; info@vermeulen.nl', 'A', '2018'), "
         "('R2', NULL, 'Cees Van Bekkum ', 'administratie@bekkum.nl', 'A', '2018'), "
         "('R3', '', 'Jansen, Piet', 'jan@jansen.nl', 'A', '2018'), "
         "('R4', 'Relatie R4', 'Afdeling inkoop', NULL, 'A', '2018')");
  c.exec("INSERT INTO Grootboek VALUES ('R1', 'Vermeulen BV', 'A', '2018'), ('R2', 'Van Bekkum', 'B', '2018'), "
         "('R3', 'Grootboek R3', 'A', '2018'), ('8000', 'Omzet', 'A', '2018')");
  // The contact persons as persons: their parts are looked for by the
  // check's own forms (NamesLeft.FindsEveryEverydayFormOfAPersonsName).
  EXPECT_EQ(RelationNames(c),
            (std::vector<SomeonesName>{{"Vermeulen BV", false},
                                       {"Matthijs Vermeulen", true},
                                       {"Cees Van Bekkum", true},
                                       {"Jansen, Piet", true},
                                       {"Afdeling inkoop", true},
                                       {"m.vermeulen", false},
                                       {"vermeulen", false},
                                       {"bekkum", false},
                                       {"jansen", false}}));
  // R2's account lies in another company than the relation.
  EXPECT_EQ(SubledgerAccountNames(c), (std::vector<std::string>{"Vermeulen BV", "Vermeulen"}));
}

}  // namespace

namespace {

// Without the settings there is no check key: no name is remembered under
// a salt alone, which stands beside the hashes and undoes them.
TEST(NamesLeft, NoNameIsRememberedWithoutTheSettingsCheckKey) {
  test::SettingsFixture none(false);
  test::TempDir dir;
  db::Connection c(dir / "data.sqlite");
  EXPECT_THROW(NameSet::Remember(c, {"Jansen-Bakker VOF"}), std::runtime_error);
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'Naamcontrole'") == 0
                ? 0
                : c.queryInt("SELECT count(*) FROM Naamcontrole"),
            0);
}

}  // namespace
