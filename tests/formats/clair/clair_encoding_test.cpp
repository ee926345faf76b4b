// The character set of a flat audit file: decided once from the whole file,
// the text stored in its own letters, the choice named, and a line that does
// not fit it named without moving its fields.
#include <iconv.h>

#include <gtest/gtest.h>

#include <map>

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
      if (r.rfind("De tekst van dit bestand is ", 0) == 0) return r;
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

// Files as their producers write them: a Windows program (typographic
// marks, amounts grouped by no-break spaces, few accents), DOS programs
// (code pages 850 and 437, box drawing, a lone ß or Ø), and UTF-8 software
// with one line in another encoding. Amounts stand right-aligned, so a line
// cut in the wrong encoding moves them. Each file is checked against the
// case's own per-account sums and texts.
struct ClairProducerLine {
  std::string account, accountDesc, description, relationName;
  std::int64_t debitCents = 0, creditCents = 0;
  const char* page = nullptr;  // another encoding than the file's, for this line only
};
struct ClairProducerCase {
  const char* name;
  const char* page;
  bool nbsp;  // amounts grouped by no-break spaces
  std::vector<ClairProducerLine> lines;
  std::string encodingRow;
  // Rows the report holds besides: the other reading of a word where the
  // evidence is close, or the line read in another encoding.
  std::vector<std::string> alsoNamed;
};

// Cents as the file writes them: decimal comma, thousands optionally grouped
// by a no-break space, right-aligned in the amount field.
std::string ClairRightAlignedAmount(std::int64_t cents, bool nbsp) {
  std::string whole = std::to_string(cents / 100);
  if (nbsp)
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(at, "\u00a0");
  const std::string frac = std::to_string(100 + cents % 100).substr(1);
  std::string text = whole + "," + frac;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); i += std::max<std::size_t>(Utf8SequenceAt(text, i), 1)) ++chars;
  return std::string(clair::line::kDebit.width - chars, ' ') + text;
}

TEST_F(ClairEncoding, FilesOfWindowsDosAndUtf8ProducersReadAsWritten) {
  const std::string notUtf8 = "De tekst van dit bestand is geen UTF-8. Het hele bestand is gelezen als ";
  const ClairProducerCase cases[] = {
      {"Windows program: marks outnumber the accents",
       "CP1252",
       true,
       {{"4500", "Lease auto\u2019s", "Lease auto\u2019s jan\u2013mrt", "Bakkerij \u2019t Hoekje", 140892, 0},
        {"4510", "Huur jan\u2013mrt", "\u201cKantoor\u201d 2\u00d73 m", "Verhuur \u2013 Oost", 1250000, 0},
        {"1600", "Crediteuren", "Rente 6\u00bd % \u2026", "Bakkerij \u2019t Hoekje", 0, 1390892},
        {"1800", "Priv\u00e9", "Priv\u00e9 opname", "", 5000, 0},
        {"1000", "Kas", "Kas \u2013 dagontvangst", "", 0, 5000}},
       notUtf8 + "Windows-1252.",
       {}},
      {"DOS 850: drawn lines, a no-break space in amounts, accents",
       "CP850",
       true,
       {{"8000", "Omzet ─────────", "──── Subtotaal ────", "Café Müller", 0, 1250000},
        {"1300", "Débiteuren", "Factuur été", "Café Müller", 1250000, 0},
        {"1300", "Débiteuren", "Crème brûlée", "Søren", 12345, 0},
        {"8000", "Omzet ─────────", "Crème brûlée", "Søren", 0, 12345}},
       notUtf8 + "DOS-codetabel 850.",
       {}},
      {"DOS 437: box drawing separators, ü and a table frame",
       "CP437",
       false,
       {{"1300", "Debiteuren", "│ M\u00fcller │ 1e termijn │", "M\u00fcller", 100000, 0},
        {"8000", "Omzet", "╒═══╤═══╕ Omzet", "M\u00fcller", 0, 100000}},
       notUtf8 + "DOS-codetabel 437.",
       {}},
      {"DOS 850: a lone sharp s",
       "CP850",
       false,
       {{"4300", "Huur", "Huur Hauptstra\u00dfe", "Kramer", 0, 0},
        {"4300", "Huur", "Huur kantoor", "", 90000, 0},
        {"1000", "Kas", "Kas", "", 0, 90000}},
       notUtf8 + "DOS-codetabel 437 of 850 (die lezen elk teken van dit bestand hetzelfde).",
       {"  regel 2: \"Hauptstra\u00dfe\" (in Windows-1252: \"Hauptstra\u00e1e\")"}},
      {"DOS 850: a lone capital O with stroke",
       "CP850",
       false,
       {{"1300", "Debiteuren", "Levering Nordby \u00d8", "Hansen", 4000, 0},
        {"8000", "Omzet", "Levering", "Hansen", 0, 4000}},
       notUtf8 + "DOS-codetabel 850.",
       {}},
      {"Windows program: a lone one half",
       "CP1252",
       false,
       {{"4600", "Rente", "Rente 6\u00bd procent", "", 75000, 0},
        {"1100", "Bank", "Rente", "", 0, 75000}},
       notUtf8 + "Windows-1252.",
       {"  regel 2: \"6\u00bd\" (in DOS-codetabel 850: \"6\u00a2\")"}},
      {"UTF-8 software, one line in Windows-1252",
       "UTF-8",
       false,
       {{"1300", "Débiteuren", "Factuur Müller", "Müller", 140892, 0},
        {"8000", "Omzet", "Omzet Café", "Müller", 0, 116440},
        {"1500", "BTW", "BTW 21 %", "Müller", 0, 24452},
        {"4000", "Kosten", "Privé uitgave – café", "Crème", 1000, 0, "CP1252"},
        {"1000", "Kas", "Kas Zürich", "", 0, 1000}},
       "De tekst van dit bestand is UTF-8, behalve 1 regel: die is gelezen als Windows-1252.",
       {"  Bestand in.adf, regel 5: gelezen als Windows-1252: \"Priv\u00e9\""}},
      {"UTF-8 software, one line from DOS",
       "UTF-8",
       true,
       {{"1300", "Débiteuren", "Factuur 1 408,92", "Müller", 140892, 0},
        {"1300", "Débiteuren", "Correctie Müller", "Müller", 0, 140892, "CP850"},
        {"1000", "Kas", "Kas Zürich", "", 1250000, 0},
        {"8000", "Omzet", "Omzet Café", "", 0, 1250000}},
       "De tekst van dit bestand is UTF-8, behalve 1 regel: die is gelezen als DOS-codetabel 437 of 850 (die lezen "
       "elk teken van dit bestand hetzelfde).",
       {"  Bestand in.adf, regel 3: gelezen als DOS-codetabel 850: \"D\u00e9biteuren\""}},
      {"DOS 850 software, one line in UTF-8",
       "CP850",
       false,
       {{"1300", "Débiteuren", "Factuur Müller", "Müller", 140892, 0},
        {"8000", "Omzet", "Omzet Café", "Müller", 0, 140892, "UTF-8"},
        {"1300", "Débiteuren", "Crème", "Müller", 0, 892},
        {"1000", "Kas", "Kas Zürich", "", 892, 0}},
       "De tekst van dit bestand is geen UTF-8. Het bestand is gelezen als DOS-codetabel 437 of 850 (die lezen elk "
       "teken van dit bestand hetzelfde), behalve 1 regel in UTF-8 (hieronder genoemd).",
       {"  Bestand in.adf, regel 3: gelezen als UTF-8: \"Caf\u00e9\""}},
  };
  for (const ClairProducerCase& c : cases) {
    SCOPED_TRACE(c.name);
    newDatabase();
    ErrorModule::ResetERROR();
    headRows_ = 0;
    std::vector<std::string> lines;
    std::map<std::string, std::int64_t> sums;  // per account, debit minus credit, in cents
    std::vector<std::string> descriptions, accounts, relations;
    for (const ClairProducerLine& l : c.lines) {
      FieldValues v{{L::kJournal, "MEM"},
                    {L::kTransaction, "1"},
                    {L::kAccount, l.account},
                    {L::kAccountDesc, l.accountDesc},
                    {L::kDescription, l.description},
                    {L::kDebit, ClairRightAlignedAmount(l.debitCents, c.nbsp)},
                    {L::kCredit, ClairRightAlignedAmount(l.creditCents, c.nbsp)},
                    {L::kVat, "H21"}};
      if (!l.relationName.empty()) {
        v.push_back({L::kRelation, "R" + std::to_string(l.relationName.size())});
        v.push_back({L::kRelationName, l.relationName});
        v.push_back({L::kRelationCity, "Utrecht"});
      }
      lines.push_back(ClairEncodeAs(ClairCharRecord(v, clair::kLineLength), l.page ? l.page : c.page));
      sums[l.account] += l.debitCents - l.creditCents;
      descriptions.push_back(l.description + "|H21");
      if (std::find(accounts.begin(), accounts.end(), l.account + "|" + l.accountDesc) == accounts.end())
        accounts.push_back(l.account + "|" + l.accountDesc);
      const std::string rel = l.relationName.empty() ? "" : "R" + std::to_string(l.relationName.size()) + "|" + l.relationName;
      if (!rel.empty() && std::find(relations.begin(), relations.end(), rel) == relations.end()) relations.push_back(rel);
    }
    ASSERT_TRUE(readBytes(ClairEncodedFile(lines))) << ErrorModule::ReportText();
    std::vector<std::string> expectedSums;
    for (const auto& [account, cents] : sums) expectedSums.push_back(account + "|" + std::to_string(cents));
    EXPECT_EQ(rows("SELECT accID, CAST(round(sum(CASE amntTp WHEN 'D' THEN amnt ELSE -amnt END) * 100) AS INTEGER) "
                   "FROM Transactieregels GROUP BY accID ORDER BY accID"),
              expectedSums)
        << ErrorModule::ReportText();
    EXPECT_EQ(rows("SELECT desc, vatID FROM Transactieregels ORDER BY rowid"), descriptions);
    EXPECT_EQ(rows("SELECT accID, accDesc FROM Grootboek ORDER BY rowid"), accounts);
    EXPECT_EQ(rows("SELECT custSupID, custSupName FROM Relaties ORDER BY rowid"), relations);
    EXPECT_EQ(one("SELECT count(*) FROM Transactieregels WHERE amnt IS NULL"), "0");
    EXPECT_EQ(encodingRow(), c.encodingRow) << ErrorModule::ReportText();
    for (const std::string& row : c.alsoNamed) EXPECT_TRUE(reportHas(row)) << row << "\n" << ErrorModule::ReportText();
    // A reading that is close is named; one the evidence decides is not.
    const bool close = std::any_of(c.alsoNamed.begin(), c.alsoNamed.end(),
                                   [](const std::string& r) { return r.rfind("  regel ", 0) == 0; });
    const auto r = report();
    EXPECT_EQ(std::any_of(r.begin(), r.end(),
                          [](const std::string& row) { return row.find("bijna even goed") != std::string::npos; }),
              close)
        << ErrorModule::ReportText();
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

TEST(ClairEncodingRule, EachCodePageReadsItsOwnProducersWords) {
  // Short texts as Dutch, German, French and Scandinavian users type them,
  // each alone in a file, in every code page that can hold it: the page it
  // was written in wins, or a page that reads every byte of it the same.
  const std::string texts[] = {
      "Lease auto\u2019s",        "\u2019s-Hertogenbosch",   "Bakkerij \u2019t Hoekje", "Huur jan\u2013mrt",
      "2019\u20132020",           "Kas \u2013 dagontvangst", "\u201cKantoor\u201d",    "enz\u2026",
      "\u20ac 1\u00a0250,00",     "10 \u00d7 20 cm",         "6\u00bd %",                "Priv\u00e9",
      "Cr\u00e8me br\u00fbl\u00e9e", "M\u00fcller GmbH",     "Hauptstra\u00dfe 5",      "Gr\u00fc\u00dfe",
      "Belgi\u00eb",               "co\u00f6peratie",          "No\u00ebl",               "Soci\u00e9t\u00e9 G\u00e9n\u00e9rale",
      "M\u00e1laga",               "Espa\u00f1a",              "S\u00f8ren \u00c5berg",   "2 \u00e0 3 stuks",
      "20 \u00b0C",                "12 m\u00b2",               "\u00c9cole",              "K\u00d8BENHAVN",
      "Z\u00fcrich",               "Fran\u00e7ois",            "Ger\u00e4t",              "Ma\u00ef\u00e9",
      "Caf\u00e9 \u2019t Pleintje", "pagina\u2019s en foto\u2019s", "\u2022 Huur",          "\u20ac1250",
      "1.250 \u20ac",             "30\u2030",                 "Sorvex\u2122",            "\u00a92023",
      "\u00c6r\u00f8",           "\u00c5lesund",             "Fu\u00dfball",            "wei\u00df",
      "\u0160kodaplein",          "c\u0153ur",                "na\u00efef",              "re\u00fcnie",
      "\u00e0 la carte",          "Cura\u00e7ao",             "S\u00e3o Paulo",          "1\u00bd uur",
      "\u00abcitaat\u00bb",       "\u00bfQu\u00e9?",         "10 % \u2013 20 %",       "10 m\u00b3",
      "\u00b1 100",               "\u00a7 12",                "M\u00dcLLER",             "\u00c9T\u00c9",
      "Koffie \u2018Arabica\u2019", "\u201eZitat\u201c",      "Ma\u00dfnahme",           "Gr\u00f6\u00dfe",
      "\u00d8ster",               "K\u00f8benhavn \u00d8",   "N\u00ba 5",               "1\u00aa",
  };
  const char* pages[] = {"CP1252", "CP850", "CP437"};
  const TextEncoding encodings[] = {TextEncoding::Windows1252, TextEncoding::Cp850, TextEncoding::Cp437};
  for (const std::string& text : texts) {
    for (std::size_t k = 0; k < 3; ++k) {
      iconv_t cd = iconv_open(pages[k], "UTF-8");
      std::string out(text.size() * 4, '\0');
      char* in = const_cast<char*>(text.data());
      std::size_t inLeft = text.size(), outLeft = out.size();
      char* to = out.data();
      const bool fits = iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1);
      iconv_close(cd);
      if (!fits) continue;  // the page has no byte for one of its characters
      out.resize(out.size() - outLeft);
      SCOPED_TRACE(text + " in " + pages[k]);
      clair::EncodingEvidence evidence;
      evidence.line("MEM  " + out + "  ", 2);
      const clair::EncodingChoice c = evidence.decide();
      EXPECT_EQ(clair::ReadInCodePage(out, c.codePage), text)
          << "read as " << clair::CodePageName(c.codePage) << ", points " << c.points[0] << " " << c.points[1] << " "
          << c.points[2];
    }
  }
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
