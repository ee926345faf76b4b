#include "formats/xml/byte_scan.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "core/encoding.h"
#include "formats/xml/text_encoding.h"

namespace sorvex::xmlimport {
namespace {

struct ScanCase {
  const char* name;
  std::string in;
  bool deleteSpecial;
  std::string parserSees;
  std::string queued;  // "position:byte " per entry
};

std::string queueText(MaskQueue& q) {
  std::string out;
  while (!q.empty()) {
    out += std::to_string(q.frontPosition()) + ":" + std::to_string(q.frontByte()) + " ";
    q.pop();
  }
  return out;
}

TEST(ByteScan, MasksWhatExpatWouldRejectOrMisread) {
  const ScanCase cases[] = {
      // UTF-8 (declared, or no encoding named): expat reads well-formed
      // characters itself, so they cost nothing to keep.
      {"UTF-8 without a declaration", "<?x \xC3\xA9", false, "<?x \xC3\xA9", ""},
      {"UTF-8 declared", "<?xml version='1.0' encoding=\"UTF-8\"?><a>\xCE\xB1\xF0\x9F\x98\x80</a>", false,
       "<?xml version='1.0' encoding=\"UTF-8\"?><a>\xCE\xB1\xF0\x9F\x98\x80</a>", ""},
      {"a declaration without an encoding", "<?xml version=\"1.0\"?><a>\xC3\xA9</a>", false,
       "<?xml version=\"1.0\"?><a>\xC3\xA9</a>", ""},
      // What expat would refuse as UTF-8 is masked, byte by byte.
      {"an overlong form", "<a>\xC0\xAF</a>", false, "<a>  </a>", "3:192 4:175 "},
      {"a surrogate", "<a>\xED\xA0\x80</a>", false, "<a>   </a>", "3:237 4:160 5:128 "},
      {"U+FFFF", "<a>\xEF\xBF\xBF</a>", false, "<a>   </a>", "3:239 4:191 5:191 "},
      {"beyond U+10FFFF", "<a>\xF4\x90\x80\x80</a>", false, "<a>    </a>", "3:244 4:144 5:128 6:128 "},
      // Another encoding: every high byte is masked and decoded as that one.
      {"a single-byte file", "<?xml version=\"1.0\" encoding='ISO-8859-1'?><a>\xC3\xA9</a>", false,
       "<?xml version=\"1.0\" encoding='ISO-8859-1'?><a>  </a>", "46:195 47:169 "},
      {"a byte-order mark stays", "\xEF\xBB\xBF<?x", false, "\xEF\xBB\xBF<?x", ""},
      {"a high byte right after the mark", "\xEF\xBB\xBF\xE9", false, "\xEF\xBB\xBF ", "3:233 "},
      {"half a mark is no mark", "\xEF\xBB<a>", false, "  <a>", "0:239 1:187 "},
      // Without a declaration the bytes are masked all the same: an earlier
      // "?" in the file no longer decides it.
      {"no declaration, no ?", "<a>\xE9</a>", false, "<a> </a>", "3:233 "},
      {"no declaration, a ? before", "<a>?\xE9</a>", false, "<a>? </a>", "4:233 "},
      {"14..31 become spaces, lost", std::string("a\x1B\x0E\x1F?\x1B"), false, "a   ? ", ""},
      {"0..8, 11, 12, TAB, LF, CR and 127 untouched", std::string("?\x08\x0B\x0C\t\n\r\x7F", 8), false,
       std::string("?\x08\x0B\x0C\t\n\r\x7F", 8), ""},
      {"& kept without the option", "?&amp;", false, "?&amp;", ""},
      {"& masked with the option", "&?&amp;", true, " ? amp;", "0:32 2:32 "},
      {"high bytes queued as spaces with the option", "?\xE9", true, "? ", "1:32 "},
  };
  for (const auto& c : cases) {
    MaskQueue q;
    ByteScan scan(c.deleteSpecial);
    std::string buf = c.in;
    scan.scan(buf.data(), buf.size(), 0, q);
    EXPECT_EQ(buf, c.parserSees) << c.name;
    EXPECT_EQ(queueText(q), c.queued) << c.name;
  }
}

TEST(ByteScan, StaysArmedAcrossChunksAndCountsFromTheFileStart) {
  MaskQueue q;
  ByteScan scan(false);
  std::string first = "<?xml?>";
  std::string second = "\xE9";
  scan.scan(first.data(), first.size(), 0, q);
  scan.scan(second.data(), second.size(), 5'000'000, q);
  EXPECT_EQ(queueText(q), "5000000:233 ");

  // A character cut by a chunk's end is masked on both sides, to be put
  // back whole; one that is not a character is masked as it was.
  for (const std::string& text : {std::string("<a>x\xCE\xB1</a>"), std::string("<a>x\xE2\x82\xAC</a>")}) {
    for (std::size_t cut = 4; cut < text.size() - 4; ++cut) {
      MaskQueue parts;
      ByteScan chunks(false);
      std::string buf = text;
      chunks.scan(buf.data(), cut, 0, parts);
      chunks.scan(buf.data() + cut, buf.size() - cut, static_cast<std::int64_t>(cut), parts);
      std::string restored;
      AppendRestored(restored, buf, 0, parts, SourceEncoding::Utf8);
      EXPECT_EQ(restored, text) << cut;
    }
  }

  // A byte-order mark cut over chunks of one byte is still the mark.
  MaskQueue marks;
  ByteScan cut(false);
  std::string file = "\xEF\xBB\xBF\xE9";
  for (std::size_t i = 0; i < file.size(); ++i) cut.scan(file.data() + i, 1, static_cast<std::int64_t>(i), marks);
  EXPECT_EQ(file, "\xEF\xBB\xBF ");
  EXPECT_EQ(queueText(marks), "3:233 ");
}

// Plain text is skipped a word at a time once armed: every byte value, at
// every place in a word, among indentation and text, is still seen.
TEST(ByteScan, EveryByteIsSeenWhereverItStandsInAWord) {
  const std::string filler = "\t\t<nr>\r\n  ab\x08\x7F";
  for (int value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at < 24; ++at) {
      std::string buf = "?";
      while (buf.size() < 40) buf += filler;
      buf.resize(40);
      buf[1 + at] = static_cast<char>(value);
      std::string expected = buf;
      std::string queued;
      const auto b = static_cast<unsigned char>(value);
      if (b >= 14 && b <= 31) expected[1 + at] = ' ';
      if (b >= 128) {
        expected[1 + at] = ' ';
        queued = std::to_string(1 + at) + ":" + std::to_string(b) + " ";
      }
      MaskQueue q;
      ByteScan scan(false);
      scan.scan(buf.data(), buf.size(), 0, q);
      ASSERT_EQ(buf, expected) << "byte " << value << " at " << at;
      ASSERT_EQ(queueText(q), queued) << "byte " << value << " at " << at;
    }
  }
}

// Nobody reads a comment: its bytes are blanked where expat would refuse
// them, never queued. What only looks like one (in a CDATA section, a
// processing instruction, a literal of the document type) is no comment.
TEST(ByteScan, CommentsAreNeverQueuedAndWhatOnlyLooksLikeOneIsNoComment) {
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";  // 43 bytes
  const ScanCase cases[] = {
      {"a comment", latin1 + "<!-- \xE9 --><a>\xE9</a>", false, latin1 + "<!--   --><a> </a>", "56:233 "},
      {"a comment in a UTF-8 file", "<!-- \xC3\xA9 \xFF --><a>\xFF</a>", false,
       "<!-- \xC3\xA9   --><a> </a>", "16:255 "},
      {"\"<!-->\" does not end it", latin1 + "<!--> \xE9 --><a>\xE9</a>", false, latin1 + "<!-->   --><a> </a>",
       "57:233 "},
      {"a cut character in a comment", "<!-- \xC3", false, "<!--  ", ""},
      {"& in a comment stays with the option", "<!-- & --><a>&</a>", true, "<!-- & --><a> </a>", "13:32 "},
      {"in a CDATA section", latin1 + "<a><![CDATA[<!-- \xE9]]>\xE9</a>", false,
       latin1 + "<a><![CDATA[<!--  ]]> </a>", "60:233 64:233 "},
      {"in a processing instruction", latin1 + "<?p <!-- \xE9 ?>\xE9", false, latin1 + "<?p <!--   ?> ", "52:233 56:233 "},
      {"in an entity value", latin1 + "<!DOCTYPE a [<!ENTITY e \"<!-- ] \xE9\">]><a>\xE9</a>", false,
       latin1 + "<!DOCTYPE a [<!ENTITY e \"<!-- ]  \">]><a> </a>", "75:233 83:233 "},
      {"a comment in the internal subset", latin1 + "<!DOCTYPE a [<!-- ] \xE9 -->]><a>\xE9</a>", false,
       latin1 + "<!DOCTYPE a [<!-- ]   -->]><a> </a>", "73:233 "},
      {"a system literal holding > and [", latin1 + "<!DOCTYPE a SYSTEM \"x>[\"><!-- \xE9 --><a>\xE9</a>", false,
       latin1 + "<!DOCTYPE a SYSTEM \"x>[\"><!--   --><a> </a>", "81:233 "},
  };
  for (const auto& c : cases) {
    MaskQueue q;
    ByteScan scan(c.deleteSpecial);
    std::string buf = c.in;
    scan.scan(buf.data(), buf.size(), 0, q);
    EXPECT_EQ(buf, c.parserSees) << c.name;
    EXPECT_EQ(queueText(q), c.queued) << c.name;
    // The same in chunks of one byte (where a chunk's end cuts a character
    // in a comment, the comment loses it).
    MaskQueue bytewise;
    ByteScan single(c.deleteSpecial);
    std::string one = c.in;
    for (std::size_t i = 0; i < one.size(); ++i) single.scan(one.data() + i, 1, static_cast<std::int64_t>(i), bytewise);
    EXPECT_EQ(queueText(bytewise), c.queued) << c.name << " byte by byte";
  }
}

// What expat reports of a document: elements and text as read, and every
// comment's length.
struct Parsed {
  std::string events;
  std::vector<std::size_t> comments;
  bool wellFormed = false;
};

Parsed Parse(const std::string& xml) {
  Parsed out;
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> p(XML_ParserCreate(nullptr), XML_ParserFree);
  XML_SetUserData(p.get(), &out);
  XML_SetElementHandler(
      p.get(), [](void* u, const XML_Char* n, const XML_Char**) { static_cast<Parsed*>(u)->events += "<" + std::string(n) + ">"; },
      [](void* u, const XML_Char* n) { static_cast<Parsed*>(u)->events += "</" + std::string(n) + ">"; });
  XML_SetCharacterDataHandler(
      p.get(), [](void* u, const XML_Char* s, int n) { static_cast<Parsed*>(u)->events.append(s, static_cast<std::size_t>(n)); });
  XML_SetCommentHandler(p.get(), [](void* u, const XML_Char* s) { static_cast<Parsed*>(u)->comments.push_back(std::strlen(s)); });
  out.wellFormed = XML_Parse(p.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  return out;
}

// A long comment reaches expat as short ones, whatever the chunks: the
// document reads the same, every byte and line break keeps its place, and
// no piece is much longer than the cut length.
TEST(ByteScan, ALongCommentIsCutIntoShortOnesThatReadTheSame) {
  std::string greek;  // lines of Greek words, a lone '-' and a short line now and then
  for (int line = 0; greek.size() < 5 * XmlMarkupTrack::kCommentPiece; ++line) {
    greek += "  \xCE\xB1\xCE\xB2\xCE\xB3 \xCE\xB4\xCE\xB5-\xCE\xB6 \xCE\xB7\xCE\xB8 \xCE\xB9\xCE\xBA\xCE\xBB\xCE\xBC";
    greek += line % 7 == 0 ? "\r\n-\n" : "\n";
  }
  const std::string tail = "</a>\n<b>\xCE\xB1</b>\n</r>\n";
  std::string shortLines;
  while (shortLines.size() < 3 * XmlMarkupTrack::kCommentPiece) shortLines += "ab\ncd\r\nefghijk\n";
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>\n<a><!--" +
                             std::string(4 * XmlMarkupTrack::kCommentPiece, '\xE9') + "-->x</a>\n<b>\xE9</b>\n</r>\n";
  const struct {
    const char* name;
    std::string xml;
    std::string queued;
  } cases[] = {
      {"UTF-8", "<?xml version=\"1.0\"?>\n<r>\n<a><!--" + greek + "-->x" + tail, ""},
      {"a comment of short lines", "<r><!--" + shortLines + "--></r>", ""},
      // Only the text's byte is queued, none of the comment's.
      {"Latin-1", latin1, std::to_string(latin1.find("<b>") + 3) + ":233 "},
  };
  for (const auto& c : cases) {
    const Parsed whole = Parse(c.xml);
    ASSERT_TRUE(whole.wellFormed) << c.name;
    // A single-byte file's high bytes are masked and queued, not read by expat.
    std::string events = whole.events;
    for (auto at = events.find("\xC3\xA9"); c.queued.size() > 0 && at != std::string::npos; at = events.find("\xC3\xA9"))
      events.replace(at, 2, " ");
    for (const std::size_t chunk : {std::size_t{5'000'000}, std::size_t{4096}, std::size_t{65'539}, std::size_t{100}}) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
      std::string buf = c.xml;
      MaskQueue q;
      ByteScan scan(false);
      for (std::size_t at = 0; at < buf.size(); at += chunk)
        scan.scan(buf.data() + at, std::min(chunk, buf.size() - at), static_cast<std::int64_t>(at), q);
      ASSERT_EQ(buf.size(), c.xml.size());
      for (std::size_t i = 0; i < buf.size(); ++i)
        if (c.xml[i] == '\n' || c.xml[i] == '\r' || buf[i] == '\n' || buf[i] == '\r') ASSERT_EQ(buf[i], c.xml[i]) << i;
      const Parsed cut = Parse(buf);
      ASSERT_TRUE(cut.wellFormed);
      EXPECT_EQ(cut.events, events);
      EXPECT_EQ(queueText(q), c.queued);
      EXPECT_GE(cut.comments.size(), 3u);
      for (const std::size_t length : cut.comments) EXPECT_LE(length, XmlMarkupTrack::kCommentPiece + 64);
    }
  }
}

// Random documents of comments, CDATA sections, processing instructions,
// attributes and text full of the characters the markup track looks at,
// scanned in random chunks with comments cut every few bytes: expat reads
// the same elements and text, and every line break stays where it was.
TEST(ByteScan, RandomDocumentsReadTheSameWithEveryCommentCut) {
  std::mt19937 random(20261218);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::vector<std::string> pieces = {"a", " ", "\n", "\r\n", "-", ">", "!", "?", "\t", "\xC3\xA9",
                                           "\xCE\xB1\xCE\xB2", "\xE2\x82\xAC", "[", "]", "'", "\"", "x-y"};
  // A run of pieces, none of them making `forbidden` or ending in `lastNot`.
  const auto run = [&](std::size_t most, const std::string& forbidden, char lastNot) {
    std::string out;
    for (std::size_t n = pick(most); n > 0; --n) {
      const std::string& next = pieces[pick(pieces.size())];
      if ((out + next).find(forbidden) != std::string::npos) continue;
      out += next;
    }
    while (!out.empty() && out.back() == lastNot) out.pop_back();
    return out;
  };
  const auto text = [&] {
    std::string out = run(12, "]]>", 0);
    std::string safe;
    for (char c : out) safe += c == '<' ? ' ' : c;
    return pick(4) == 0 ? safe + "&amp;" : safe;
  };
  for (int doc = 0; doc < 300; ++doc) {
    std::string xml = pick(2) ? "<?xml version=\"1.0\"?>\n" : "";
    if (pick(3) == 0) xml += "<!DOCTYPE r [<!ENTITY e \"<!-- ] '\"><!-- ] \" -->]>\n";
    xml += "<r>";
    for (int part = static_cast<int>(pick(30)); part > 0; --part) {
      switch (pick(6)) {
        case 0: xml += "<!--" + run(40, "--", '-') + "-->"; break;
        case 1: xml += "<![CDATA[" + run(20, "]]>", ']') + "]]>"; break;
        case 2: xml += "<?p " + run(20, "?>", '?') + "?>"; break;
        case 3: xml += "<e a='" + run(8, "'", 0) + "' b=\"<!--\"/>"; break;
        default: xml += text();
      }
    }
    xml += "</r>\n";
    // The attribute holding "<!--" is no well-formed XML: keep it out of
    // half of the documents so both outcomes are compared.
    if (doc % 2 == 0)
      for (auto at = xml.find(" b=\"<!--\""); at != std::string::npos; at = xml.find(" b=\"<!--\"")) xml.erase(at, 9);
    const Parsed whole = Parse(xml);
    for (int trial = 0; trial < 4; ++trial) {
      std::string buf = xml;
      MaskQueue q;
      ByteScan scan(false, 1 + pick(12));
      for (std::size_t at = 0; at < buf.size();) {
        const std::size_t n = std::min<std::size_t>(1 + pick(40), buf.size() - at);
        scan.scan(buf.data() + at, n, static_cast<std::int64_t>(at), q);
        at += n;
      }
      SCOPED_TRACE(xml);
      for (std::size_t i = 0; i < buf.size(); ++i)
        if (xml[i] == '\n' || xml[i] == '\r' || buf[i] == '\n' || buf[i] == '\r') ASSERT_EQ(buf[i], xml[i]) << i;
      // Characters a chunk's end cut are queued to be put back where the
      // text is collected; put back here, they must be the file's own.
      for (; !q.empty(); q.pop()) {
        const auto at = static_cast<std::size_t>(q.frontPosition());
        ASSERT_EQ(static_cast<unsigned char>(xml[at]), q.frontByte()) << at;
        buf[at] = xml[at];
      }
      const Parsed cut = Parse(buf);
      ASSERT_EQ(cut.wellFormed, whole.wellFormed);
      if (whole.wellFormed) ASSERT_EQ(cut.events, whole.events);
    }
  }
}

TEST(AppendRestored, PutsBytesBackAcrossPiecesAndDropsOnesBeforeThePiece) {
  MaskQueue q;
  q.push(2, 0xE9);   // inside an attribute: nobody collects it
  q.push(10, 0xC3);  // last byte of one piece
  q.push(11, 0xA9);  // first byte of the next
  q.push(20, 0x80);  // beyond
  std::string out;
  AppendRestored(out, "Caf ", 7, q, SourceEncoding::Utf8);
  EXPECT_EQ(q.frontPosition(), 11);
  AppendRestored(out, " x", 11, q, SourceEncoding::Utf8);
  EXPECT_EQ(out, "Caf\xC3\xA9x");
  EXPECT_EQ(q.frontPosition(), 20);
}

TEST(AppendRestored, ConvertsBytesOfSingleByteFiles) {
  const struct {
    SourceEncoding enc;
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {SourceEncoding::Latin1, 0xE9, "\xC3\xA9"},
      {SourceEncoding::Latin1, 0x80, "\xE2\x82\xAC"},  // files that say ISO-8859-1 mean windows-1252 here
      {SourceEncoding::Windows1252, 0x93, "\xE2\x80\x9C"},
      {SourceEncoding::Windows1252, 0x81, "\xC2\x81"},
      {SourceEncoding::Latin9, 0xA4, "\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    MaskQueue q;
    q.push(1, c.byte);
    std::string out;
    AppendRestored(out, "a b", 0, q, c.enc);
    EXPECT_EQ(out, std::string("a") + c.utf8 + "b") << int(c.byte);
  }
}

TEST(TextEncoding, InvalidUtf8IsReadAsWindows1252) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"Caf\xE9", "Caf\xC3\xA9"},
      {"\x80 5", "\xE2\x82\xAC 5"},
      {"\xC3", "\xC3\x83"},                       // cut-off sequence
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // an encoded surrogate is not UTF-8
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    EnsureUtf8(s);
    EXPECT_EQ(s, c.out);
    EXPECT_TRUE(sorvex::IsValidUtf8(s));
  }
  EXPECT_EQ(EncodingFromName(" ISO-8859-1"), SourceEncoding::Latin1);
  EXPECT_EQ(EncodingFromName("Windows-1252"), SourceEncoding::Windows1252);
  EXPECT_EQ(EncodingFromName("iso-8859-15"), SourceEncoding::Latin9);
  EXPECT_EQ(EncodingFromName("UTF-8"), SourceEncoding::Utf8);
}

}  // namespace
}  // namespace sorvex::xmlimport
