/*
 * Checks that client names are found and taken out of text however they are written: in other
 * case, with composed or decomposed accents, percent or plus encoded, with slashes turned round.
 * NameReplacer returns the text with the placeholder filled in, or nullopt when no name was found;
 * NameNet only looks, accepts looser forms and answers with a position. NamesLeftInFile runs such
 * a net over a database file and its log. Both classes leave out names that their second argument
 * already contains.
 */
#include "tools/name_folding.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"
#include "tools/names_left.h"

namespace {

using namespace sorvex::tools;

// Decomposed accents, written out so the source shows which form is meant.
#define ACUTE "\xCC\x81"      // U+0301
// A hex escape takes in every hex digit after it, so each mark stays a literal of its own and the
// text after it starts a new one. The cases below split after \xFF and \xA0 for the same reason:
// the C that follows would be read as part of the escape.
#define DIAERESIS "\xCC\x88"  // U+0308
#define CIRCUMFLEX "\xCC\x82" // U+0302
// Unicode's canonical order puts the dot below before the circumflex. The "Bệ" case writes them
// the other way round, so it matches only if the order of the marks is ignored.
#define DOT_BELOW "\xCC\xA3"  // U+0323

TEST(NameReplacer, ReplacesEveryWrittenFormAndNothingElse) {
  struct Case {
    std::vector<std::string> names;
    std::string text;
    // nullopt means that no name was found, which is not the same as an empty result.
    std::optional<std::string> left;
  };
  const std::vector<std::string> client = {"Klant Coöperatie Jansen", "Café Ëlse"};
  // The bytes around a name must come back unchanged, even invalid UTF-8 such as \xFF. In
  // "Klant+Co%C3%B6peratie+Jansen/2024" the plus signs count as spaces and %C3%B6 as ö, so the
  // name ends before the slash and "/2024" stays.
  const std::vector<Case> cases = {
      {client, "KLANT COÖPERATIE JANSEN", "anoniem"},
      {client, "x klant coo" DIAERESIS "peratie jansen y", "x anoniem y"},
      {client, "KLANT COO" DIAERESIS "PERATIE JANSEN", "anoniem"},
      {client, "Klant+Co%C3%B6peratie+Jansen/2024", "anoniem/2024"},
      {client, "KLANT%20CO%C3%96PERATIE%20JANSEN", "anoniem"},
      {client, "klant+coo%cc%88peratie+jansen", "anoniem"},
      {client, "Klant\xC2\xA0" "Coöperatie  \tJansen", "anoniem"},
      {client, "CAFE" ACUTE " E" DIAERESIS "LSE!", "anoniem!"},
      {client, "café ëlse, CAFÉ ËLSE", "anoniem, anoniem"},
      {client, "Café Noir", std::nullopt},
      {client, "Cafè Ëlse", std::nullopt},
      {client, "Coöperatie Jansen", std::nullopt},
      {client, "\xFF" "Café Ëlse\xFE", "\xFF" "anoniem\xFE"},
      {{"/data/Klant A/x.xaf"}, "C:\\data\\Klant A\\x.xaf!", "C:anoniem!"},
      {{"/data/Klant A/x.xaf"}, "{\"pad\": \"\\\\data\\\\Klant A\\\\x.xaf\"}", "{\"pad\": \"anoniem\"}"},
      {{"/data/Klant A/x.xaf"}, "file:///data/Klant%20A/x.xaf", "file://anoniem"},
      {{"Straße Beheer"}, "STRASSE BEHEER", "anoniem"},
      {{"Σωκράτης"}, "ΣΩΚΡΆΤΗΣ", "anoniem"},
      {{"Иван Петров"}, "ИВАН ПЕТРОВ и Петр", "anoniem и Петр"},
      // Scripts and signs beyond Latin, Greek and Cyrillic: Armenian,
      // Georgian, Cherokee, Greek with a subscript iota, the Kelvin sign.
      {{"Ծաղիկ Բակերի"}, "ԾԱՂԻԿ ԲԱԿԵՐԻ en ծաղիկ բակերի", "anoniem en anoniem"},
      {{"ᲯᲐᲜᲡᲔᲜᲘ"}, "ჯანსენი", "anoniem"},
      {{"ᏣᎳᎩ Bakery"}, "ꮳꮃꭹ BAKERY", "anoniem"},
      {{"ᾈδης Klant"}, "ᾀΔΗΣ klant", "anoniem"},
      {{"Klant Kees"}, "\u212Alant \u212Aees", "anoniem"},
      {{"Ｋｌａｎｔ"}, "ｋＬＡＮＴ", "anoniem"},
      // The accents of one letter in either order, also marks outside the
      // common block (Cyrillic titlo and a dot below).
      {{"Bệ Trang"}, "Be" CIRCUMFLEX DOT_BELOW " trang", "anoniem"},
      {{"Ба\u0483\u0323ба Ира"}, "БА\u0323\u0483БА ИРА", "anoniem"},
      // The longest name where several start at one place.
      {{"Klant A", "Klant A/2024/x.xml"}, "Klant A/2024/x.xml en klant a", "anoniem en anoniem"},
      // A name that ends inside a letter takes the whole letter.
      {{"Jansen Cafe"}, "JANSEN CAFÉ!", "anoniem!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NameReplacer replacer(c.names, "anoniem");
    EXPECT_EQ(replacer.Replace(c.text), c.left);
    // A text once replaced holds nothing more to replace.
    if (c.left) {
      EXPECT_EQ(replacer.Replace(*c.left), std::nullopt);
    }
  }
}

TEST(NameReplacer, LeavesOutShortNamesAndNamesInThePlaceholder) {
  // "Anon" is the start and "NIEM" the end of "anoniem" when case is ignored. If they were kept, a
  // replaced text would match again. The next line puts the minimum length at three: "ab" is
  // dropped, "abc" stays.
  EXPECT_TRUE(NameReplacer({"ab", "Anon", "NIEM", ""}, "anoniem").empty());
  EXPECT_FALSE(NameReplacer({"ab", "abc"}, "anoniem").empty());
}

TEST(NameNet, FindsEveryFormBroaderThanTheReplacement) {
  struct Case {
    std::string name;
    std::string text;
    bool found;
  };
  // Looser is not without limits: a doubled accent or an encoded plain letter (%4A for J) is
  // accepted, but a missing or different accent is not.
  const std::vector<Case> cases = {
      {"Café Ëlse", "CAFÉ ËLSE", true},
      {"Café Ëlse", "bij cafe" ACUTE " e" DIAERESIS "lse", true},
      {"Café Ëlse", "Caf%C3%A9+%C3%8Blse", true},
      {"Café Ëlse", "caf%c3%a9%20%c3%abLSE", true},
      {"Café Ëlse", "Cafe%CC%81 E%CC%88lse", true},
      {"Café Ëlse", "Cafe" ACUTE ACUTE " Ëlse", true},  // an accent too many
      {"Café Ëlse", "Café\tËlse", true},
      {"Café Ëlse", "CAFÉ  \xC2\xA0ËLSE", true},
      {"Café Ëlse", "\xFF\xFE\x01" "CAFÉ ËLSE\x80", true},
      {"Café Ëlse", "Cafè Else", false},
      {"Café Ëlse", "Cafe Else", false},
      {"Café Ëlse", "Café Noir", false},
      {"Cafe" ACUTE " Ëlse", "CAFÉ ËLSE", true},  // the name itself decomposed
      {"/srv/Klant A/2024", "\\SRV\\KLANT A\\2024", true},
      {"/srv/Klant A/2024", "%2Fsrv%2FKlant%20A%2F2024", true},
      {"/srv/Klant A/2024", "\\\\srv\\\\Klant A\\\\2024", true},
      {"Straße", "STRASSE", true},
      {"Иван", "ИВАН", true},
      {"Иван", "Петр", false},
      {"jansen.xaf", "%4Aansen.xaf", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + c.text);
    const NameNet net({c.name}, "anoniem");
    // Without this check, a name that was left out would let the cases that expect no match pass
    // for the wrong reason.
    ASSERT_FALSE(net.empty());
    EXPECT_EQ(net.Find(c.text) != std::string_view::npos, c.found);
  }
  EXPECT_TRUE(NameNet({"ab", "Anon"}, "anoniem").empty());
  // The second argument may be a longer text of several lines; a name found on one of them is left
  // out.
  EXPECT_TRUE(NameNet({"Grootboek"}, "Relatie\nGrootboek\n").empty());
}

// Hundreds of names, more than one pattern can hold: each is still found.
TEST(NameNet, ManyNamesAreAllLookedFor) {
  std::vector<std::string> names;
  for (int i = 1; i <= 200; ++i) {
    const std::string n = std::to_string(i);
    // Five names for each number make 1000 in total: full path, file name, name with an accent,
    // folder and bare folder name.
    for (const std::string& name : {"/data/klant-" + n + "/bestand-" + n + ".xaf", "bestand-" + n + ".xaf",
                                    "Bestand Coöperatie " + n, "/data/klant-" + n, "klant-" + n})
      names.push_back(name);
  }
  const NameNet net(names, "anoniem");
  EXPECT_FALSE(net.failed());
  for (const char* text : {"uit \\DATA\\KLANT-137\\x", "BESTAND-200.XAF", "bestand+coo%CC%88peratie+199"})
    EXPECT_NE(net.Find(text), std::string_view::npos) << text;
  // The names have a hyphen where this text has a space, and the two do not count as equal.
  EXPECT_EQ(net.Find("bestand 1 klant 2"), std::string_view::npos);
}

TEST(NameNet, NamesEveryPlaceInTheFileAndItsLog) {
  sorvex::test::TempDir dir;
  const auto file = dir / "data.sqlite";
  std::string bytes(5000, '\0');
  // In UTF-8 this name takes 11 bytes and replaces 9, so the file grows by two; the start stays at
  // byte 100, counted from zero.
  bytes.replace(100, 9, "CAFÉ ËLSE");
  bytes.replace(4000, 12, "Caf%C3%A9+%C3");  // cut off: not a whole form
  // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
  // file is searched.
  std::ofstream(file, std::ios::binary) << bytes;
  std::ofstream(dir / "data.sqlite-wal", std::ios::binary) << std::string("\x01\x02" "cafe" ACUTE " ëlse");
  const NameNet net({"Café Ëlse"}, "anoniem");
  EXPECT_EQ(NamesLeftInFile(file, net),
            (std::vector<std::string>{"bestand data.sqlite, byte 100", "bestand data.sqlite-wal, byte 2"}));
  // With the log gone the search must still work, and a file without hits gives an empty list.
  std::filesystem::remove(dir / "data.sqlite-wal");
  EXPECT_EQ(NamesLeftInFile(file, NameNet({"Klant B"}, "anoniem")), std::vector<std::string>{});
}

}  // namespace
