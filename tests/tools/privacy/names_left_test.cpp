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
      {hoekje, "Café 't Hoekjes", std::nullopt},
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
      // Too short or only digits: not looked for.
      {{"AB", "2024"}, "AB 2024", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(FoundIn(k.names, k.text), k.masked);
  }
}

// The names are remembered as hashes: the table names no client.
TEST(NamesLeft, TheRememberedNamesAreNoReadableText) {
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
      {"/srv/Klanten/Jansen%20Makelaars/2024/x.xaf", {{"Jansen%20Makelaars", From::Folder}}},
      // The client's own folder holding a year is no year folder.
      {"/srv/Klanten/Jansen 2024/grootboek.xaf", {{"Jansen 2024", From::Folder}}},
      {"/home/kantoor/jansen.xaf", {{"jansen", From::FileName}}},
      {"/srv/Klanten/Bakker/2024/Bakker Brood 2024.xaf", {{"Bakker", From::Folder}, {"Bakker Brood 2024", From::FileName}}},
      {"/srv/2024/export.xaf", {}},
      {"export.xaf", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(NamesFromPath(k.path), k.names);
  }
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
           "('sourcefile02', 'C:\\Klanten\\Post\\2023\\Post 2023 def.xaf'), ('Type', 'A')");
  }
  const std::vector<ClientName> want = {{"Jansen Makelaars B.V.", From::Header},
                                        {"Jansen Makelaars", From::Header},
                                        {"Post", From::Folder},
                                        {"Post 2023 def", From::FileName}};
  EXPECT_EQ(ClientNamesOf((dir / "data.sqlite").string()), want);
  EXPECT_EQ(ClientNamesText(want),
            "\u201CJansen Makelaars B.V.\u201D (administratie), \u201CJansen Makelaars\u201D (administratie), "
            "\u201CPost\u201D (map), \u201CPost 2023 def\u201D (bestandsnaam)");
  EXPECT_EQ(ClientNamesOf((dir / "geen.sqlite").string()), std::vector<ClientName>{});
}

}  // namespace
