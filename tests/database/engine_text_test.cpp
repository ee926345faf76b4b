/*
 * Checks the helpers that make text fit for XML, CSV and UTF-8 by comparing literal inputs with
 * exact expected bytes. The escaping and CSV tests share one in/out pair type, the UTF-8 repair
 * table adds a declared encoding, and the other tests call the helpers directly.
 */
#include "database/engine_text.h"

#include <gtest/gtest.h>

using namespace sorvex;

namespace {
struct EngineTextCase {
  std::string in, out;
};
}  // namespace

TEST(EngineText, EscapesXml) {
  // Some literals are split after a hex escape, as in "a\x1a" "b", because \x takes every hex
  // digit that follows and would swallow the b. The nul case passes its length, 5, since a plain
  // literal would end at the zero byte.
  const std::vector<EngineTextCase> cases = {
      {"a<&>b", "a&lt;&amp;&gt;b"},
      {"\"x\" 'y'", "&quot;x&quot; &apos;y&apos;"},
      {"a\n\rb", "a&#xA;&#xD;b"},
      {"&amp;", "&amp;amp;"},
      {"tab\there", "tab\there"},
      {"plain text", "plain text"},
      {"Café ü €", "Café ü €"},
      {"", ""},
      // Characters XML 1.0 does not allow are dropped.
      {"a\x1a" "b", "ab"},
      {"v\x0bt\x0c" "f", "vtf"},
      {std::string("nul\0x", 5), "nulx"},
      {"\x01\x08\x0e\x1f", ""},
      {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"},
      {"bad\xE9" "byte", "badbyte"},
      {"surrogate\xED\xA0\x80!", "surrogate!"},
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},  // the replacement character is fine
  };
  for (const auto& k : cases) EXPECT_EQ(escapeXMLdata(k.in), k.out) << k.in;
}

TEST(EngineText, CleansCsvFields) {
  const std::vector<EngineTextCase> cases = {
      {"a;b\"c\";d", "a,bc,d"}, {"no change", "no change"}, {"\"\"", ""}, {";", ","}, {"", ""}};
  for (const auto& k : cases) EXPECT_EQ(sCSVcleanDATA(k.in), k.out);
}

TEST(EngineText, Tabs) {
  EXPECT_EQ(sTabs(3), "\t\t\t");
  EXPECT_EQ(sTabs(0), "");
  EXPECT_EQ(sTabs(-1), "");
  EXPECT_EQ(DECLenFUNCTIES::Repeat(" ", 0), "");
  // The count is in copies, not bytes: é is two bytes in UTF-8, so three copies give six.
  EXPECT_EQ(DECLenFUNCTIES::Repeat("é", 3).size(), 6u);
}

TEST(EngineText, MakesValidUtf8) {
  struct U { std::string in; TextEncoding declared; std::string out; };
  // The declared encoding decides what a stray byte becomes: E9 turns into C3 A9 under Latin1 but
  // is dropped under UTF8.
  const std::vector<U> cases = {
      {"", TextEncoding::UTF8, ""},
      {"Café €", TextEncoding::UTF8, "Café €"},
      {"Caf\xE9 ok", TextEncoding::UTF8, "Caf ok"},
      {"Caf\xE9 ok", TextEncoding::Latin1, "Caf\xC3\xA9 ok"},
      {"\x80 5", TextEncoding::Windows1252, "\xE2\x82\xAC 5"},
      {"\x81", TextEncoding::Windows1252, ""},  // unassigned there, and not UTF-8
      {"Caf\xC3\xA9", TextEncoding::ASCII, "Caf\xC3\xA9"},  // not ASCII, but valid UTF-8
      {"\x80\x9f\xbf\xa0", TextEncoding::UTF8, ""},
      {"ab\xE2\x82", TextEncoding::UTF8, "ab"},
      {"a\xC0\xAF" "b", TextEncoding::UTF8, "ab"},  // overlong slash
      {"a\xF8\x88\x80\x80\x80" "b", TextEncoding::UTF8, "ab"},  // five-byte form
      {"a\xF0\x9F\x98\x80" "b\xFF", TextEncoding::UTF8, "a\xF0\x9F\x98\x80" "b"},
  };
  for (const auto& k : cases) EXPECT_EQ(MakeValidUTF8(k.in, k.declared), k.out) << k.in;
}

TEST(EngineText, EncodingConversion) {
  EXPECT_EQ(ToUtf8("\xFF", TextEncoding::Latin1).value_or("?"), "\xC3\xBF");
  EXPECT_EQ(ToUtf8("\x93x\x94", TextEncoding::Windows1252).value_or("?"), "\xE2\x80\x9Cx\xE2\x80\x9D");
  EXPECT_FALSE(ToUtf8("\xE9", TextEncoding::UTF8));
  EXPECT_FALSE(ToUtf8("\xE9", TextEncoding::ASCII));
  // F4 8F BF BF is U+10FFFF, the last code point; F4 90 80 80 would be U+110000 and is refused.
  EXPECT_TRUE(IsValidUtf8("\xF4\x8F\xBF\xBF"));
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));
}
