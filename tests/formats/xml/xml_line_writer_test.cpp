/*
 * Checks the XML line writer from single values up to whole files. Escaping is tested first on
 * plain strings, then complete files are written through a StagedFile, committed and read back to
 * compare exact bytes, including tabs and CR LF line ends. The last test hangs a recording
 * ElementFit on the writer to see which values pass through it and how often an element kind is
 * looked up. In the file tests the writer works on the staged file, so Commit comes after the last
 * write and the reading after both objects are gone.
 */
#include "formats/xml/xml_line_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/xml_check.h"

using namespace sorvex;
using namespace sorvex::xmlwrite;

namespace {

std::string latin1(std::string_view utf8) {
  std::string out;
  AppendEscaped(out, utf8, XmlEncoding::Latin1);
  return out;
}

}  // namespace

TEST(XmlLineWriter, EscapesAndEncodesValuesForLatin1) {
  // Characters up to U+00FF that Latin-1 can print become one byte, so C3 A9 turns into E9, while
  // U+20AC becomes a hexadecimal reference, as do U+0080 and U+009F. Line breaks become references
  // but a tab stays. Other control characters, invalid UTF-8 bytes and U+FFFE vanish. Some
  // literals are split because a hex escape swallows every hex digit that follows it: "\x1A"
  // directly followed by e would be read as one longer escape.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain 123", "plain 123"},
      {"Caf\xC3\xA9 & Zn", "Caf\xE9 &amp; Zn"},
      {"\xE2\x82\xAC 5", "&#x20AC; 5"},
      {"<a href='x'>\"</a>", "&lt;a href=&apos;x&apos;&gt;&quot;&lt;/a&gt;"},
      {"a\nb\rc\td", "a&#xA;b&#xD;c\td"},
      {"bel\x07l\x1A" "e\x1F" "x", "bellex"},
      {"\xC2\x80\xC2\x9F\xC2\xA0\xC3\xBF\xC4\x80", "&#x80;&#x9F;\xA0\xFF&#x100;"},
      {"\xF0\x9F\x98\x80", "&#x1F600;"},
      {"bad\xFF" "byte", "badbyte"},
      {"\xEF\xBF\xBE", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(latin1(in), want) << in;

  // In UTF-8 the euro sign needs no reference and keeps its three bytes; the control character is
  // still dropped.
  std::string utf8;
  AppendEscaped(utf8, "Caf\xC3\xA9 \xE2\x82\xAC\x01", XmlEncoding::Utf8);
  EXPECT_EQ(utf8, "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(XmlLineWriter, WritesIndentedCrLfLinesThatReadBackAsTheOriginal) {
  test::TempDir dir;
  const auto file = dir / "t.xml";
  {
    StagedFile out(file);
    XmlLineWriter w(out, XmlEncoding::Latin1);
    w.Declaration();
    w.Open(0, "root");
    w.Element(1, "name", "Caf\xC3\xA9 & \xE2\x82\xAC\x02 <x>");
    w.Element(1, "empty", "");
    // Optional leaves out an empty value but writes a single space, whereas Element writes an open
    // and close tag even for an empty value.
    w.Optional(1, "skipped", "");
    w.Optional(1, "blank", " ");
    w.ElementOrEmptyTag(1, "accID", "");
    w.Amount(1, "amnt", -1234.5);
    // Amounts get two decimals, so 0.004 is expected as 0.00 and still written.
    w.Amount(1, "small", 0.004);
    w.Date(1, "d", {2023, 1, 31});
    w.Unescaped(1, "count", "12");
    w.Close(0, "root");
    out.Commit();
  }
  EXPECT_EQ(test::ReadFile(file),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
            "<root>\r\n"
            "\t<name>Caf\xE9 &amp; &#x20AC; &lt;x&gt;</name>\r\n"
            "\t<empty></empty>\r\n"
            "\t<blank> </blank>\r\n"
            "\t<accID/>\r\n"
            "\t<amnt>-1234.50</amnt>\r\n"
            "\t<small>0.00</small>\r\n"
            "\t<d>2023-01-31</d>\r\n"
            "\t<count>12</count>\r\n"
            "</root>\r\n");
  EXPECT_EQ(test::XmlWellFormedErrors(file), "");
  const auto names = test::XmlElementTexts(file, "name");
  // An assertion that stops the test, since the next line indexes the first entry.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "Caf\xC3\xA9 & \xE2\x82\xAC <x>");
}

TEST(XmlLineWriter, DatesAreWrittenAsIsoDateTextAtEveryWidth) {
  // Chosen for the width of their fields rather than as real days: years below 1000, above 9999
  // and negative, and months and days of 0, 99 and 100.
  const std::vector<CalendarDate> dates = {{2023, 1, 31}, {0, 1, 1},     {7, 12, 9},    {999, 10, 10},
                                           {9999, 12, 31}, {10000, 1, 1}, {-1, 1, 1},   {1900, 0, 0},
                                           {2024, 99, 99}, {2024, 100, 1}, {2024, 1, 100}};
  test::TempDir dir;
  const auto file = dir / "d.xml";
  std::string want;
  {
    StagedFile out(file);
    XmlLineWriter w(out, XmlEncoding::Utf8);
    for (const auto& d : dates) {
      w.Date(2, "d", d);
      // The expected text comes from IsoDateText, so Date must agree with it for every width; the
      // literal after the loop pins the actual format once.
      want += "\t\t<d>" + IsoDateText(d) + "</d>\r\n";
    }
    w.Date(0, "d", dates[0]);
    want += "<d>2023-01-31</d>\r\n";
    out.Commit();
  }
  EXPECT_EQ(test::ReadFile(file), want);
}

namespace {

// Resolves every element by its parent and name into a kind of its own and
// records what each value was fitted as; values of "cut" kinds are
// shortened to one character.
class RecordingFit : public ElementFit {
 public:
  // The kind is the index of "parent/tag" in kinds, appended at first sight, so "transaction/nr"
  // and "line/nr" get different numbers. Every call is counted, also one for a known name, which
  // exposes repeated lookups by the writer.
  int Resolve(std::string_view parent, std::string_view tag) const override {
    ++resolved;
    const std::string name = std::string(parent) + "/" + std::string(tag);
    for (std::size_t i = 0; i < kinds.size(); ++i)
      if (kinds[i] == name) return static_cast<int>(i);
    kinds.push_back(name);
    return static_cast<int>(kinds.size() - 1);
  }
  // Compares the kind handed back with the name now being written and records a mismatch as "known
  // != name", which the test searches for. An index outside kinds throws from at().
  std::optional<std::string_view> Fit(int kind, std::string_view parent, std::string_view tag,
                                      std::string_view value) override {
    const std::string name = std::string(parent) + "/" + std::string(tag);
    const std::string& known = kinds.at(static_cast<std::size_t>(kind));
    seen.push_back(known == name ? known : known + " != " + name);
    if (tag == "cut") return value.substr(0, 1);
    return value;
  }
  // Mutable because Resolve is const yet has to count its calls and add names.
  mutable int resolved = 0;
  mutable std::vector<std::string> kinds;
  std::vector<std::string> seen;
};

}  // namespace

TEST(XmlLineWriter, FitKnowsEachKindOfElementOnceAndGetsItBackWithEveryValue) {
  test::TempDir dir;
  const auto file = dir / "k.xml";
  RecordingFit fit;
  {
    StagedFile out(file);
    XmlLineWriter w(out, XmlEncoding::Utf8);
    w.SetFit(&fit);
    w.Element(0, "top", "t");
    w.Line(0, "<root>");
    std::string tag;  // one buffer for two names: the same address, other text
    for (int i = 0; i < 3; ++i) {
      w.Open(1, "transaction");
      w.Element(2, "nr", "T");
      for (int j = 0; j < 2; ++j) {
        w.Open(2, "line");
        w.Element(3, "nr", "L");
        tag = "desc";
        w.Optional(3, tag, "d");
        tag = "cost";
        w.Optional(3, tag, "c");
        w.Unescaped(3, "cut", "xyz");
        w.Close(2, "line");
      }
      w.Close(1, "transaction");
    }
    w.Line(0, "</root>");
    w.SetFit(&fit);  // a fit set again starts from nothing
    w.Element(0, "top", "t");
    out.Commit();
  }
  EXPECT_EQ(fit.resolved, 7) << "one per kind, and the top element once more after SetFit";
  EXPECT_EQ(fit.kinds, (std::vector<std::string>{"/top", "transaction/nr", "line/nr", "line/desc", "line/cost",
                                                 "line/cut"}));
  // One top element, three transactions of one nr plus two lines with four values each, and top
  // again: 1 + 3 * (1 + 2 * 4) + 1 = 29. Open, Close and Line add nothing to it.
  ASSERT_EQ(fit.seen.size(), 1u + 3 * (1 + 2 * 4) + 1);
  for (const auto& s : fit.seen) EXPECT_EQ(s.find("!="), std::string::npos) << s;
  const std::string text = test::ReadFile(file);
  EXPECT_NE(text.find("\t\t\t<cut>x</cut>\r\n"), std::string::npos);
  EXPECT_EQ(text.find("xyz"), std::string::npos);
}
