/*
 * Writes small file heads to a temporary folder and checks which format code recognition gives
 * them, and which message a user gets when it gives none. The table test and the missing-file test
 * go through the engine's GetTypeADF, which also sets the process-wide main kind; the others call
 * the recognition functions directly. Code "00" stands for an unrecognised file throughout, and it
 * must leave the main kind as it was. The later tests cover UTF-16 detection, the XAF 4.0
 * namespace mark, files cut off before or in their root element, and very long prologs. Tests that
 * change the main kind put it back to FIN at the end.
 */
#include "database/format_recognition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "core/module_state.h"
#include "database/ravavide.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

using namespace sorvex;

namespace {

// The name serves both as the trace label and as the name of the file written, so it has to be
// usable as a file name. The head is a std::string because the UTF-16 row holds zero bytes. Each
// row with code "00" has kind "keep", since an unrecognised file may not touch the main kind.
struct HeadCase {
  const char* name;
  std::string head;
  const char* code;
  const char* kind;  // main kind afterwards; "keep" when it must be unchanged
};

// Puts the little-endian mark FF FE in front and widens each character with a zero high byte, so
// "<" becomes 3C 00. That is right for ASCII input only; a multi-byte UTF-8 character would come
// out as several wrong units.
std::string utf16le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const std::string kXaf32Root = "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\">";
const std::string kXaf32 = kDeclaration + kXaf32Root;

// Many rows are near misses of a hit beside them. A byte-order mark before CLAIR1.00.00 is
// skipped, a blank is not. SAF-T needs both the right root name and the right namespace, so either
// one alone gives "00". The version text UNKNOWN counts as "20" only with the Epicor product. A
// prefix is resolved to its namespace, also when an outer envelope declares it, and xmlns="" on
// the root cancels an inherited default. The two rows with 200,000 x's differ in whether the
// comment ends and a root follows.
std::vector<HeadCase> Cases() {
  return {
      {"flat", "CLAIR1.00.00 rest of the header", "10", "FIN"},
      {"flat_lower_case", "clair1.00.00xyz", "10", "FIN"},
      {"flat_after_bom", "\xEF\xBB\xBF" "CLAIR1.00.00", "10", "FIN"},
      {"flat_after_blank", " CLAIR1.00.00", "00", "keep"},
      {"xaf2", "<auditfile><auditfileVersion>CLAIR2.00.00</auditfileVersion>", "20", "FIN"},
      {"xaf2_version_1", "<auditfile><header><auditfileVersion>1.0</auditfileVersion>", "20", "FIN"},
      {"xaf2_clair32", "<auditfile><HEADER><auditfileVersion>CLAIR3.2.00", "20", "FIN"},
      {"xaf2_epicor", "<auditfile><header><auditFileVersion>UNKNOWN</auditFileVersion><productID>Epicor ERP</productID>",
       "20", "FIN"},
      {"unknown_version_other_product",
       "<auditfile><header><auditFileVersion>UNKNOWN</auditFileVersion><productID>Other</productID>", "00", "keep"},
      {"xaf2_marks_in_another_root", "<html><auditfileVersion>CLAIR2.00.00</auditfileVersion>", "00", "keep"},
      {"xaf31", "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.1\">", "30", "FIN"},
      {"xaf32", kXaf32, "30", "FIN"},
      {"xaf3_wins_over_saft", kXaf32 + "<!-- StandardAuditFile -->", "30", "FIN"},
      {"xaf40",
       "<auditfile xmlns=\"http://www.odb.belastingdienst.nl/Belastingdienst/BCPP/1.1/structures/"
       "XmlauditfileXAF_4.0\">",
       "40", "FIN"},
      {"xaf40_marker_at_first_byte", "structures/XmlauditfileXAF_4.0", "00", "keep"},
      {"saft", "<AuditFile xmlns=\"urn:StandardAuditFile-Taxation-Financial:NO\">", "saft", "FIN"},
      {"fec_xml", "<?xml version=\"1.0\"?><comptabilite><exercice>", "fecxml", "FIN"},
      {"xas_namespace", "<auditfile xmlns=\"http://www.auditfiles.nl/XAS/2013\">", "XAS", "SAL"},
      {"xas_structures", "<auditfile xmlns=\"http://x/structures/AuditfileSalaris-Versie2025_1.0\">", "XAS", "SAL"},
      {"xas_with_a_comment_naming_saft",
       "<?xml version=\"1.0\"?>\n<!-- StandardAuditFile --><auditfile xmlns=\"http://www.auditfiles.nl/XAS/2013\">",
       "XAS", "SAL"},
      {"saft_in_a_foreign_namespace", "<AuditFile xmlns=\"urn:iets-anders\">", "00", "keep"},
      {"saft_namespace_on_another_root", "<Header xmlns=\"urn:StandardAuditFile-Taxation-Financial:NO\">", "00",
       "keep"},
      {"saft_prefixed", "<n1:AuditFile xmlns:n1=\"urn:OECD:StandardAuditFile-Tax:PT_1.04_01\">", "saft", "FIN"},
      {"xaf32_prefixed", "<x:auditfile xmlns:x=\"http://www.auditfiles.nl/XAF/3.2\" a='>'>", "30", "FIN"},
      {"xaf32_after_doctype", kDeclaration + "<!DOCTYPE auditfile [<!ENTITY e \"<auditfile>\">]>" + kXaf32Root, "30",
       "FIN"},
      // The document type is read as XML: brackets and ">" inside its
      // literals and comments end nothing.
      {"bracket_in_an_entity_value", kDeclaration + "<!DOCTYPE auditfile [<!ENTITY e \"a]b\">]>\n" + kXaf32Root, "30",
       "FIN"},
      {"bracket_in_a_comment_of_the_subset",
       kDeclaration + "<!DOCTYPE auditfile [\n<!-- ]> <html> -->\n<!ENTITY e 'x'>\n]>\n" + kXaf32Root, "30", "FIN"},
      {"greater_than_in_the_system_literal", kDeclaration + "<!DOCTYPE auditfile SYSTEM \"a>b.dtd\">\n" + kXaf32Root,
       "30", "FIN"},
      {"greater_than_in_a_system_literal_after_a_public_one_and_a_pi",
       kDeclaration + "<?style a=\"?\" b='>'?><!DOCTYPE auditfile PUBLIC \"-//x//\" 'y>.dtd'>" + kXaf32Root, "30",
       "FIN"},
      {"root_in_a_cdata_like_comment", kDeclaration + "<!-- <![CDATA[ <html> ]]> -->" + kXaf32Root, "30", "FIN"},
      // The namespace decides; the reader finds out whether the content agrees.
      {"point_of_sale_namespace_over_xaf3_content",
       "<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\"><header/><company><transactions/></company>", "XAA",
       "POS"},
      {"xaf2_version_over_xaf3_content",
       "<auditfile><header><auditfileVersion>CLAIR3.2.00</auditfileVersion></header><company><transactions/>", "20",
       "FIN"},
      {"xaf32_after_bom", "\xEF\xBB\xBF" + kXaf32, "30", "FIN"},
      {"namespace_in_a_comment_only", "<!-- <auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\"> --><html>", "00",
       "keep"},
      {"xas_message", "<?xml version=\"1.0\"?><Message><BrAlg>", "XAS", "SAL"},
      {"xaa", "<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\">", "XAA", "POS"},
      {"xar", "<auditfile xmlns=\"http://www.auditfiles.nl/XAR/1.2\">", "XAR", "RIT"},
      {"xar_tax_host", "<auditfile xmlns=\"www.belastingdienst.nl/XAR/1.0\">", "XAR", "RIT"},
      // What an envelope declares holds for the audit file inside it.
      {"xar_default_namespace_on_the_envelope",
       "<env:auditfileEnvelope xmlns:env=\"http://www.auditfiles.nl/XmlAuditfileEnvelope/Rrs/1.2\" "
       "xmlns=\"http://www.auditfiles.nl/XAR/1.2\"><auditfile Id=\"a\"><header>",
       "XAR", "RIT"},
      {"xaa_prefix_declared_on_the_envelope",
       "<env:auditfileEnvelope xmlns:env=\"urn:envelop\" xmlns:a=\"http://www.auditfiles.nl/XAA/3.2\">"
       "<a:auditfile><a:header>",
       "XAA", "POS"},
      {"xas_default_namespace_on_a_prefixed_envelope",
       "<e:auditfileEnvelope xmlns:e=\"urn:envelop\" "
       "xmlns=\"http://x/structures/AuditfileSalaris-Versie2025_1.0\"><auditfile><BrAlg>",
       "XAS", "SAL"},
      {"envelope_default_taken_away_on_the_root",
       "<e:auditfileEnvelope xmlns:e=\"urn:envelop\" xmlns=\"http://www.auditfiles.nl/XAR/1.2\">"
       "<auditfile xmlns=\"\"><header>",
       "00", "keep"},
      {"root_after_a_long_comment", kDeclaration + "<!--" + std::string(200000, 'x') + "-->" + kXaf32Root, "30", "FIN"},
      {"root_never_comes", "<!--" + std::string(200000, 'x'), "00", "keep"},
      {"utf16", utf16le(kXaf32), "00", "keep"},
      {"empty", "", "00", "keep"},
      {"plain_text", "just some text", "00", "keep"},
  };
}

}  // namespace

TEST(FormatRecognition, TableOfFileHeads) {
  test::TempDir dir;
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    const auto file = dir / c.name;
    test::WriteFile(file, c.head);
    // The marker is set again for every row because a recognised file overwrites it. Without this,
    // "flat" would leave FIN behind and "flat_after_blank", which expects "keep", would fail
    // although recognition had left the kind alone.
    DeclaratiesADF::sADFmainType.set("keep");
    RAVavide engine;
    engine.fAuditfileIN = {file};
    // This call has to come before the check of the main kind, since setting that kind is a side
    // effect of it.
    EXPECT_EQ(engine.GetTypeADF(), c.code);
    EXPECT_EQ(DeclaratiesADF::sADFmainType.get(), c.kind);
  }
  // The main kind is static and outlives the test, so the marker "keep" must not stay behind for
  // tests that run later in the same process.
  DeclaratiesADF::sADFmainType.set("FIN");
}

TEST(FormatRecognition, MissingFileAndEmptyListGiveUnknownAndKeepTheKind) {
  test::TempDir dir;
  // SAL differs from the FIN that the tests leave behind, so a failed recognition that fell back
  // to FIN would show up in the last check. One check at the end is enough for all three calls, as
  // none of them may change the kind.
  DeclaratiesADF::sADFmainType.set("SAL");
  RAVavide engine;
  // The engine has no input file yet at this point, so this is the empty-list case.
  EXPECT_EQ(engine.GetTypeADF(), "00");
  engine.fAuditfileIN = {dir / "missing.xaf"};
  EXPECT_EQ(engine.GetTypeADF(), "00");
  engine.fAuditfileIN = {dir.path()};  // a folder cannot be read as a file
  EXPECT_EQ(engine.GetTypeADF(), "00");
  EXPECT_EQ(DeclaratiesADF::sADFmainType.get(), "SAL");
  DeclaratiesADF::sADFmainType.set("FIN");
}

TEST(FormatRecognition, PublicSampleFiles) {
  struct Sample {
    const char* file;
    const char* code;
  };
  // Two of these samples are meant to give "00": the FEC text file and one of the SAF-T files.
  // They are expected outcomes, just like the recognised ones, and a change that starts
  // recognising either has to update its row.
  for (const auto& s : {Sample{"xaf20/banana_auditFile_xaf20.xml", "20"},
                        Sample{"xaf31/rxaf_osFinancials.xaf", "30"},
                        Sample{"xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml", "30"},
                        Sample{"xaf32/XmlAuditfileFinancieel3.2_test.xml", "30"},
                        Sample{"xaf32/rxaf_ExactOnline.xaf", "30"},
                        Sample{"saft-no/ExampleFile_SAF-T_Cash_Register_999999999_20210330104000.xml", "saft"},
                        Sample{"saft-no/Eksempelfil_fra_xmlSpy_v1.30.xml", "00"},
                        Sample{"fec/123456782FEC20241231.txt", "00"},
                        Sample{"xaf40/pyxaf_example_2024.xaf", "40"},
                        Sample{"xaa/XmlAuditfileAfrekensystemen3.2_example.xml", "XAA"},
                        Sample{"xar/XmlAuditfileEnvelopeRrs1.2_example.xml", "XAR"},
                        Sample{"clair/synthetic_CLAIR1.00.00.adf", "10"},
                        Sample{"saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml", "saft"}}) {
    SCOPED_TRACE(s.file);
    const auto path = test::TestData(s.file);
    SORVEX_NEED_TEST_DATA(path);
    // Recognition is called without the engine here, so only the code is compared and the main
    // kind plays no part.
    EXPECT_EQ(database::RecogniseFile(path).code, s.code);
  }
}

TEST(FormatRecognition, Utf16IsToldApartFromAnUnknownFile) {
  using namespace std::string_literals;
  struct Case {
    std::string head;
    bool utf16;
  };
  // The s suffix keeps the zero bytes: built from a plain literal, a string starting with \0 would
  // be empty. An octal escape takes at most three digits, so \0001 is a zero byte followed by the
  // character 1, where \01 would be a single byte. In the mixed row the zeros stop after the R,
  // and the rest is plain ASCII, so it is not UTF-16. A lone FF is half a mark, and one pair such
  // as "<\0" is too little to decide on.
  const Case cases[] = {
      {utf16le(kXaf32), true},           // little-endian with its mark
      {"\xFE\xFF\0<\0?"s, true},         // big-endian with its mark
      {"<\0?\0x\0m\0l\0"s, true},         // little-endian without a mark
      {"\0<\0?\0x\0m"s, true},             // big-endian without a mark
      // A flat audit file, without a mark, both ways; ASCII with a zero byte
      // beside it only now and then is no UTF-16.
      {"C\0L\0A\0I\0R\0001\0.\0000\0"s, true},
      {"\0C\0L\0A\0I\0R\0001\0.\0000"s, true},
      {"CLAIR1.00.00\0\0\0\0"s, false},
      {"C\0L\0A\0I\0R\0001.00.00"s, false},
      {kXaf32, false},
      {"\xEF\xBB\xBF" + kXaf32, false},  // UTF-8 with its mark
      {"\xFF"s, false},
      {"<\0"s, false},
      {"", false},
  };
  test::TempDir dir;
  int i = 0;
  for (const auto& c : cases) {
    // The counter is raised here, before the checks print it, so a failure that shows 1 concerns
    // the first case and the file f0.
    const auto file = dir / ("f" + std::to_string(i++));
    test::WriteFile(file, c.head);
    // The same bytes are judged from memory and from disk, so the two functions cannot drift apart
    // unnoticed.
    EXPECT_EQ(database::LooksLikeUtf16(c.head), c.utf16) << i;
    EXPECT_EQ(database::IsUtf16File(file), c.utf16) << i;
  }
  // A file that cannot be opened answers false; callers get no separate sign that it was missing.
  EXPECT_FALSE(database::IsUtf16File(dir / "missing"));
}

// The reader takes a namespace for XAF 4.0's by the same mark that
// recognition looks for in the file's head.
TEST(FormatRecognition, Xaf4NamespaceRuleIsTheRecognitionRule) {
  const std::string published =
      "http://www.odb.belastingdienst.nl/Belastingdienst/BCPP/1.1/structures/XmlauditfileXAF_4.0";
  struct Case {
    std::string uri;
    bool xaf4;
  };
  // The mark counts anywhere in the address, with text before and after it and in upper or lower
  // case. It has to be complete, though: XmlauditfileXAF_4 without the .0 is refused.
  const Case cases[] = {
      {published, true},
      {published + "/", true},
      {"HTTP://WWW.ODB.BELASTINGDIENST.NL/Belastingdienst/BCPP/1.1/STRUCTURES/xmlauditfilexaf_4.0", true},
      {"urn:x:structures/XmlauditfileXAF_4.0:extra", true},
      {"http://www.auditfiles.nl/XAF/3.2", false},
      {"structures/XmlauditfileXAF_4", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(database::HoldsXaf4Mark(c.uri), c.xaf4) << c.uri;
    // Written as a file's namespace, recognition says the same.
    const auto r = database::RecogniseSample("<auditfile xmlns=\"" + c.uri + "\">");
    // Only being "40" or not is compared, because an address without the mark may still belong to
    // another format: the XAF/3.2 one gives "30" in the table of file heads.
    EXPECT_EQ(r.code == "40", c.xaf4) << c.uri;
  }
}

// A file without a root element is named for what it is, with where it ends
// (line and column from 1: the column after its last character).
TEST(FormatRecognition, FilesWithoutARootSayWhatTheyAre) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<Case> cases = {
      {"empty", "", "Het bestand x.xaf is leeg (0 bytes); het is geen auditfile. Er is niets ingelezen."},
      {"bom", bom,
       "Het bestand x.xaf is leeg: het bevat alleen een byte-order-markering (BOM); het is geen auditfile. Er is "
       "niets ingelezen."},
      {"blank", " \r\n\t\n", "Het bestand x.xaf is leeg: het bevat alleen witruimte; het is geen auditfile. Er is niets ingelezen."},
      {"declaration", kDeclaration,
       "Het bestand x.xaf bevat alleen een XML-declaratie en geen enkel element: het is leeg of afgekapt en geen "
       "auditfile. Er is niets ingelezen."},
      {"bom_and_declaration", bom + "<?xml version=\"1.0\"?>",
       "Het bestand x.xaf bevat alleen een XML-declaratie en geen enkel element: het is leeg of afgekapt en geen "
       "auditfile. Er is niets ingelezen."},
      {"comment_only", "<!-- niets -->\n",
       "Het bestand x.xaf bevat geen enkel XML-element: het is leeg of afgekapt en geen auditfile. Er is niets "
       "ingelezen."},
      {"cut_in_the_root_tag", kDeclaration + "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\"",
       "Het bestand x.xaf is afgekapt in het eerste element <auditfile>: het houdt op in de begintag, bij regel 2, "
       "kolom 52; het is geen auditfile. Er is niets ingelezen."},
      {"cut_in_the_root_name", kDeclaration + "\n    <audi",
       "Het bestand x.xaf is afgekapt in het eerste element <audi>: het houdt op in de begintag, bij regel 3, kolom "
       "10; het is geen auditfile. Er is niets ingelezen."},
      {"cut_in_a_comment", kDeclaration + "<!-- begin",
       "Het bestand x.xaf is afgekapt voordat het eerste element begint: het houdt op bij regel 2, kolom 11; het is "
       "geen auditfile. Er is niets ingelezen."},
      {"cut_in_the_declaration", "<?xml version=\"1.0\" enc",
       "Het bestand x.xaf is afgekapt voordat het eerste element begint: het houdt op bij regel 1, kolom 24; het is "
       "geen auditfile. Er is niets ingelezen."},
      {"plain_text", "gewone tekst\n", "Bestand werd niet herkend als een auditfile! x.xaf"},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same name is used for every case because the expected messages contain it; each write
    // replaces the previous content.
    const auto file = dir / "x.xaf";
    test::WriteFile(file, c.bytes);
    const auto r = database::RecogniseFile(file);
    EXPECT_EQ(r.code, "00");
    // The message is made from the result and a display name alone, without the file, so
    // RecogniseFile must already have recorded why there is no root and where the text ends.
    EXPECT_EQ(database::NotRecognisedMessage(r, "x.xaf"), c.message);
  }
}

// A prolog of any length is read as XML: a long comment (which the scan
// passes to the parser in short pieces) before the root, with text in it
// that looks like a root, keeps neither the kind nor the place of a cut
// from being found.
TEST(FormatRecognition, ALongPrologIsReadAsXml) {
  // Each line holds two-byte Greek letters, so a piece handed to the parser can end in the middle
  // of a character. The false root names XAA, so taking it for the real one would give that code
  // and not the expected "30".
  std::string comment;
  while (comment.size() < 400'000) comment += "\xCE\xB1\xCE\xB2 <auditfile xmlns=\"http://www.auditfiles.nl/XAA/1.0\"> \xCE\xB3\n";
  // The second comment has no line break at all, which also puts a very long single line before
  // the root.
  const std::string prolog = kDeclaration + "<!--" + comment + "-->\n<!--" + std::string(300'000, 'x') + "-->";
  // The closing ">" is left off so that the same text can be completed for the whole file and cut
  // off for the truncated one.
  const std::string root = "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\"";
  const auto endsAt = [](const std::string& bytes) {
    const auto lastBreak = bytes.rfind('\n');
    return "regel " + std::to_string(1 + std::count(bytes.begin(), bytes.end(), '\n')) + ", kolom " +
           std::to_string(bytes.size() - lastBreak);
  };
  test::TempDir dir;
  const auto file = dir / "x.xaf";
  // The whole file comes first, to show that the long prolog alone does not prevent recognition;
  // the two failures below are then due to the cut.
  test::WriteFile(file, prolog + root + "><header/></auditfile>\n");
  EXPECT_EQ(database::RecogniseFile(file).code, "30");

  // The cut falls inside an open attribute value, far from the start of the tag: 51 characters of
  // root, 4 for the attribute's opening and 200,000 y's put the end at column 200,056.
  const std::string cutInTag = prolog + "\n" + root + " a=\"" + std::string(200'000, 'y');
  const std::string cutInComment = prolog + "\n<!-- " + std::string(100'000, 'z');
  // Both pairs must deduce to the same type for the braced list to compile. Joining endsAt's
  // result makes each message a std::string; a bare literal in one of them would give a different
  // pair type.
  for (const auto& [bytes, message] : {
           std::pair{cutInTag, "Het bestand x.xaf is afgekapt in het eerste element <auditfile>: het houdt op in de "
                               "begintag, bij " + endsAt(cutInTag) + "; het is geen auditfile. Er is niets ingelezen."},
           std::pair{cutInComment, "Het bestand x.xaf is afgekapt voordat het eerste element begint: het houdt op bij " +
                                       endsAt(cutInComment) + "; het is geen auditfile. Er is niets ingelezen."}}) {
    test::WriteFile(file, bytes);
    const auto r = database::RecogniseFile(file);
    EXPECT_EQ(r.code, "00");
    EXPECT_EQ(database::NotRecognisedMessage(r, "x.xaf"), message);
  }
}
