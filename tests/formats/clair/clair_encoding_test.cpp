// The character set of a flat audit file: decided once from the whole file,
// the text stored in its own letters, the choice named, and a line that does
// not fit it named without moving its fields.
#include <iconv.h>

#include <gtest/gtest.h>

#include "formats/clair/clair_encoding.h"
#include "formats/clair/clair_fixture.h"
#include "formats/clair/clair_reader.h"

namespace sorvex::test {
namespace {

namespace H = clair::header;
namespace L = clair::line;

// UTF-8 text in another encoding, by the system's converter.
std::string ClairEncodeAs(const std::string& utf8, const char* page) {
  if (std::string_view(page) == "UTF-8") return utf8;
  iconv_t cd = iconv_open(page, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << page;
  std::string out(utf8.size() * 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  char* to = out.data();
  EXPECT_NE(iconv(cd, &in, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1)) << utf8 << " in " << page;
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// A record of `length` characters (UTF-8) with the values at their fields,
// counted in characters.
std::string ClairCharRecord(const FieldValues& values, std::size_t length) {
  std::vector<std::string> cells(length, " ");
  for (const auto& [f, v] : values) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < v.size() && k < f.width; ++k) {
      const std::size_t n = std::max<std::size_t>(Utf8SequenceAt(v, i), 1);
      cells[f.start - 1 + k] = v.substr(i, n);
      i += n;
    }
  }
  std::string out;
  for (const auto& c : cells) out += c;
  return out;
}

// A header announcing `lines` journal lines, with blank totals (they say
// nothing), and the lines; every line closed by CR LF.
std::string ClairEncodedFile(const std::vector<std::string>& lines) {
  std::string out = HeaderRecord({{H::kSoftware, "Boekhouding"},
                                  {H::kCompanyIdent, "ADM1"},
                                  {H::kFiscalYear, "2023"},
                                  {H::kLineCount, std::to_string(lines.size())}}) +
                    "\r\n";
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

class ClairEncoding : public ClairTest {
 protected:
  bool readBytes(const std::string& bytes) { return clair::ReadFlatFile(database(), write("in.adf", bytes), false).ok; }
  std::string encodingRow() const {
    for (const auto& r : report())
      if (r.rfind("De tekst van dit bestand is geen UTF-8.", 0) == 0) return r;
    return {};
  }
};

TEST_F(ClairEncoding, EachCodePageIsStoredInItsOwnLettersAndNamed) {
  struct Case {
    const char* page;
    std::string account, relation, city, description;
    std::string named;  // the encoding the report names; empty for none
  };
  const std::string dos = "DOS-codetabel 437 of 850 (die lezen elk teken van dit bestand hetzelfde)";
  const Case cases[] = {
      {"CP850", "D\u00e9biteuren", "M\u00fcller GmbH", "\u00c4gypte", "S\u00f8ren", "DOS-codetabel 850"},
      {"CP437", "D\u00e9biteuren", "M\u00fcller GmbH", "\u00c4gypte", "\u00a5 100", "DOS-codetabel 437"},
      // Letters both DOS code pages have at the same byte.
      {"CP437", "D\u00e9biteuren", "M\u00fcller GmbH", "\u00c4gypte", "Koffie", dos},
      {"CP1252", "D\u00e9biteuren", "M\u00fcller GmbH", "\u00c6gypte", "\u20ac 100", "Windows-1252"},
      {"UTF-8", "D\u00e9biteuren", "M\u00fcller GmbH", "\u00c6gypte", "\u20ac 100", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.description);
    newDatabase();
    ErrorModule::ResetERROR();
    headRows_ = 0;
    const auto line = [&](const std::string& account, const std::string& debit, const std::string& credit) {
      return ClairEncodeAs(ClairCharRecord({{L::kJournal, "MEM"},
                                            {L::kTransaction, "1"},
                                            {L::kAccount, account},
                                            {L::kAccountDesc, c.account},
                                            {L::kDescription, c.description},
                                            {L::kDebit, debit},
                                            {L::kCredit, credit},
                                            {L::kRelation, "R1"},
                                            {L::kRelationName, c.relation},
                                            {L::kRelationCity, c.city}},
                                           clair::kLineLength),
                           c.page);
    };
    ASSERT_TRUE(readBytes(ClairEncodedFile({line("1300", "1210,00", "0,00"), line("1300", "0,00", "1210,00")})))
        << ErrorModule::ReportText();
    const std::string row = "1300|" + c.description + "|1210.0|";
    EXPECT_EQ(rows("SELECT accID, desc, amnt, amntTp FROM Transactieregels ORDER BY rowid"),
              (std::vector<std::string>{row + "D", row + "C"}));
    EXPECT_EQ(rows("SELECT accDesc FROM Grootboek"), std::vector<std::string>{c.account});
    EXPECT_EQ(rows("SELECT r.custSupName, a.city FROM Relaties r JOIN Adressen a USING (custSupID)"),
              std::vector<std::string>{c.relation + "|" + c.city});
    EXPECT_EQ(encodingRow(), c.named.empty() ? std::string()
                                             : "De tekst van dit bestand is geen UTF-8. Het hele bestand is gelezen "
                                               "als " + c.named + ".")
        << ErrorModule::ReportText();
    if (!c.named.empty()) EXPECT_TRUE(reportHas("Voor het eerst op regel 2: \"D\u00e9biteuren\"."));
  }
}

TEST_F(ClairEncoding, ALineThatContradictsTheFilesEncodingKeepsItsFieldsAndIsNamed) {
  struct Case {
    const char* page;
    std::string word;   // as the file's text holds it
    std::string named;  // the report's entry
  };
  const std::string heading = "Regels waarvan de tekst niet past bij de codering van het hele bestand (";
  const Case cases[] = {
      // UTF-8 bytes of "Café" in a Windows-1252 file: read as the file is.
      {"CP1252", "Caf\u00c3\u00a9",
       "Bestand in.adf, regel 3: \"Caf\u00c3\u00a9\" is als UTF-8 gelezen \"Caf\u00e9\" (tekst in UTF-8 in een "
       "bestand in Windows-1252)"},
      // "Café" encoded twice in a UTF-8 file.
      {"UTF-8", "Caf\u00c3\u00a9",
       "Bestand in.adf, regel 3: \"Caf\u00c3\u00a9\" is tekst die twee keer als UTF-8 is gecodeerd: eenmaal "
       "teruggezet is het \"Caf\u00e9\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    newDatabase();
    ErrorModule::ResetERROR();
    headRows_ = 0;
    const auto line = [&](const std::string& description, const std::string& debit, const std::string& credit) {
      return ClairEncodeAs(ClairCharRecord({{L::kJournal, "VRK"},
                                            {L::kTransaction, "7"},
                                            {L::kAccount, "1300"},
                                            {L::kAccountDesc, "D\u00e9biteuren"},
                                            {L::kDescription, description},
                                            {L::kDebit, debit},
                                            {L::kCredit, credit},
                                            {L::kVat, "H21"},
                                            {L::kRelation, "R1"},
                                            {L::kRelationName, "M\u00fcller"}},
                                           clair::kLineLength),
                           c.page);
    };
    ASSERT_TRUE(readBytes(ClairEncodedFile({line("Koffie", "0,00", "1210,00"), line(c.word, "1210,00", "0,00")})))
        << ErrorModule::ReportText();
    EXPECT_EQ(rows("SELECT jrnID, Trnr, accID, desc, amnt, amntTp, vatID, custSupID FROM Transactieregels "
                   "ORDER BY rowid"),
              (std::vector<std::string>{"VRK|7|1300|Koffie|1210.0|C|H21|R1",
                                        "VRK|7|1300|" + c.word + "|1210.0|D|H21|R1"}));
    EXPECT_EQ(one("SELECT custSupName FROM Relaties"), "M\u00fcller");
    const auto r = report();
    const auto at = std::find_if(r.begin(), r.end(), [&](const std::string& row) { return row.rfind(heading, 0) == 0; });
    ASSERT_NE(at, r.end()) << ErrorModule::ReportText();
    EXPECT_NE(at->find("Aantal: 1"), std::string::npos) << *at;
    ASSERT_NE(at + 1, r.end());
    EXPECT_EQ(*(at + 1), "  " + c.named);
  }
}

TEST(ClairEncodingRule, OneLineNeverTurnsTheFile) {
  // Many lines of Windows-1252 letters and one line of UTF-8: the file is
  // no UTF-8 and stays Windows-1252, for every line.
  clair::EncodingEvidence evidence;
  for (int i = 1; i <= 5; ++i) evidence.line("Caf\xE9 en cr\xE8me", i);
  evidence.line("Caf\xC3\xA9", 6);
  const clair::EncodingChoice c = evidence.decide();
  EXPECT_EQ(c.encoding, TextEncoding::Windows1252);
  EXPECT_EQ(c.firstLine, 1);
  EXPECT_EQ(c.highBytes, 12);
  // A file of UTF-8 only is UTF-8; ASCII only as well.
  clair::EncodingEvidence utf8;
  utf8.line("Caf\xC3\xA9", 1);
  EXPECT_EQ(utf8.decide().encoding, TextEncoding::UTF8);
  EXPECT_EQ(clair::EncodingEvidence().decide().encoding, TextEncoding::UTF8);
  // Signs that are letters in none of the code pages (DOS shading, or
  // degrees, plus-minus and a superscript): still read, as the first, and
  // said to fit none.
  clair::EncodingEvidence none;
  none.line("\xB0\xB1\xB2", 1);
  EXPECT_EQ(none.decide().encoding, TextEncoding::Windows1252);
  EXPECT_TRUE(none.decide().noneFits);
}

TEST(ClairEncodingRule, ContradictionsAreFoundWhereTheyStand) {
  struct ClairContradictionCase {
    std::string bytes;
    TextEncoding encoding;
    std::string shown, asUtf8;
    unsigned char byte;
  };
  const ClairContradictionCase cases[] = {
      // A byte Windows-1252 has no character for, kept as its own value.
      {"aan M\x81ller BV", TextEncoding::Windows1252, "M\u0081ller", "", 0x81},
      // UTF-8 bytes in a single-byte file, the word around them shown.
      {"naar Caf\xC3\xA9 X", TextEncoding::Windows1252, "Caf\u00c3\u00a9", "Caf\u00e9", 0},
      {"\xE2\x82\xAC 10", TextEncoding::Cp850, "\u00d4\u00e9\u00bc", "\u20ac", 0},
      // Text encoded twice in a UTF-8 file.
      {"Caf\u00c3\u00a9", TextEncoding::UTF8, "Caf\u00c3\u00a9", "Caf\u00e9", 0},
      // What fits: letters of the code page, and UTF-8 text in a UTF-8 file.
      {"Caf\xE9 cr\xE8me", TextEncoding::Windows1252, "", "", 0},
      {"D\x82biteuren", TextEncoding::Cp850, "", "", 0},
      {"Caf\u00e9 \u20ac 10", TextEncoding::UTF8, "", "", 0},
      // Bytes that form UTF-8 of a character no Western text holds are far
      // more likely two letters of the code page ("\xC7\xB8" would be U+01F8).
      {"Caf\xC7\xB8", TextEncoding::Cp850, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const clair::Contradiction found = clair::FindContradiction(c.bytes, c.encoding);
    EXPECT_EQ(found.shown, c.shown);
    EXPECT_EQ(found.asUtf8, c.asUtf8);
    EXPECT_EQ(found.byte, c.byte);
  }
}

}  // namespace
}  // namespace sorvex::test
