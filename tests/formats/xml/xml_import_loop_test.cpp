// The streaming import loop: chunks, masked bytes, encodings, and what it
// reports when a file is cut short, broken or no audit file at all.
#include "formats/xml/xml_import_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <stop_token>
#include <tuple>

#include "database/consistency_checks.h"
#include "database/format_recognition.h"
#include "database/ravavide.h"
#include "formats/builtin_formats.h"
#include "formats/xml/import_fixture.h"
#include "formats/xml/import_report.h"

namespace sorvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using xmlimport::XmlImportOutcome;

// The byte is taken as unsigned, since a plain char above 127 can be negative and would index
// outside the digits: 0xE9 gives 14 and 9, so "E9". The upper case matches SQLite's hex(), whose
// output is compared with the same kind of strings.
std::string Hex(std::string_view s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Used both in the files written and in the refusals expected, which quote the namespace in full.
constexpr std::string_view kXaf4 =
    "http://www.odb.belastingdienst.nl/Belastingdienst/BCPP/1.1/structures/XmlauditfileXAF_4.0";
constexpr std::string_view kXas =
    "http://www.odb.belastingdienst.nl/Belastingdienst/SDM/0.2/structures/AuditfileSalaris-Versie2025_1.0";

// The description goes in byte for byte and the declared encoding is changed apart from it, so the
// two can be made to agree or to clash: "Caf\xE9" with ISO-8859-1 is a proper Latin-1 file, while
// the same bytes under the default declaration hold a stray byte.
std::string Ledger(const std::string& accDesc, const std::string& declaration = "UTF-8",
                   const std::string& accID = "1") {
  std::string xml = Xaf32("<generalLedger><ledgerAccount><accID>" + accID + "</accID><accDesc>" + accDesc +
                          "</accDesc></ledgerAccount></generalLedger>");
  // The XML declaration comes before all else in the file, so the first "UTF-8" is the one
  // declared; 5 is its length.
  const auto at = xml.find("UTF-8");
  return xml.replace(at, 5, declaration);
}

class XmlImportLoopTest : public XmlImportTest {
 protected:
  // Compared as hex, so that a failure shows the bytes stored and not how they happen to be
  // displayed.
  std::string accDescHex() { return one("SELECT hex(accDesc) FROM Grootboek"); }

  // Reads with a given chunk size into an open connection.
  xmlimport::XmlImportResult importChunked(const std::string& xml, std::size_t chunkSize) {
    // Each call makes a new database and its tables before the connection opens, so a loop over
    // chunk sizes finds just the rows of its own read. The request holds a bare pointer to the
    // connection, which therefore has to outlive the read.
    newDatabase();
    EXPECT_EQ(database::CreateTableSet(database(), database::TableSetKind::Financial),
              database::CreateOutcome::Complete);
    db::Connection conn(database());
    xmlimport::XmlImportRequest req;
    req.fAuditfileIN = {write("chunked.xaf", xml)};
    req.sADFtype = "30";
    req.reader = formats::XmlReaderFor(req.sADFtype);
    req.chunkSize = chunkSize;
    req.connection = &conn;
    return xmlimport::ReadXAF3bf(req);
  }
};

TEST_F(XmlImportLoopTest, TextKeepsTheFilesOwnCharactersAsUtf8) {
  // The hex column is the stored UTF-8. The declared encoding decides what a byte means: 0x80 in
  // windows-1252 and 0xA4 in ISO-8859-15 are both the euro sign, E282AC. The option turns each of
  // the two bytes of the accented letter into a space, hence the 2020. A character reference names
  // a code point, so it means the same in a Latin-1 file as in a UTF-8 one.
  const struct {
    const char* name;
    std::string xml;
    bool deleteSpecial;
    const char* hex;
    bool named = false;  // read as windows-1252, which the report says
  } cases[] = {
      {"UTF-8", Ledger("Caf\xC3\xA9"), false, "436166C3A9"},
      {"UTF-8 with the option", Ledger("Caf\xC3\xA9"), true, "4361662020"},
      {"ISO-8859-1", Ledger("Caf\xE9", "ISO-8859-1"), false, "436166C3A9"},
      {"windows-1252 (unknown to expat)", Ledger("\x80 5", "windows-1252"), false, "E282AC2035"},
      {"ISO-8859-15", Ledger("\xA4", "ISO-8859-15"), false, "E282AC"},
      {"UTF-8 declared, a stray Latin-1 byte", Ledger("Caf\xE9"), false, "436166C3A9", true},
      {"character reference", Ledger("Caf&#233;"), false, "436166C3A9"},
      {"character reference in a Latin-1 file", Ledger("Caf&#233;\xE9", "ISO-8859-1"), false, "436166C3A9C3A9"},
  };
  for (const auto& c : cases) {
    // SetUp is run again by hand to start each case afresh. The option below is a static that
    // outlasts the case, so it is assigned after SetUp each time, false as well as true.
    SetUp();
    newDatabase();
    DeclaratiesADF::bDeleteSpecial = c.deleteSpecial;
    const auto r = import(c.xml);
    EXPECT_EQ(r.outcome, XmlImportOutcome::Finished) << c.name;
    // A file read as declared leaves no error. Reading a stray byte as Windows-1252 finishes too,
    // but it raises the flag, and the report tells how often it happened and where it happened
    // first.
    EXPECT_EQ(ErrorModule::bIsError.load(), c.named) << c.name << "\n" << ErrorModule::ReportText();
    if (c.named)
      EXPECT_NE(ErrorModule::ReportText().find("Tekst die geen geldige UTF-8 is, is gelezen als Windows-1252 (1 keer), "
                                               "voor het eerst: Bestand audit.xaf, regel 5."),
                std::string::npos)
          << ErrorModule::ReportText();
    EXPECT_EQ(accDescHex(), c.hex) << c.name;
  }
}

// A file without an XML declaration holding Latin-1 bytes: whether a "?"
// stands somewhere before them no longer decides how they are read.
TEST_F(XmlImportLoopTest, StrayHighBytesWithoutADeclarationDoNotDependOnAnEarlierQuestionMark) {
  // Cuts off the first line, which is the XML declaration. XML takes a file without one for UTF-8,
  // so the 0xE9 is a stray byte in both cases.
  const auto withoutDeclaration = [](const std::string& accDesc) {
    std::string xml = Ledger(accDesc);
    return xml.substr(xml.find('\n') + 1);
  };
  const struct {
    const char* name;
    std::string xml;
  } cases[] = {
      {"no ? anywhere before", withoutDeclaration("Caf\xE9")},
      {"a ? before the byte", withoutDeclaration("Wat? Caf\xE9")},
  };
  std::vector<std::string> got;
  for (const auto& c : cases) {
    SetUp();
    newDatabase();
    const auto r = import(c.xml);
    EXPECT_EQ(r.outcome, XmlImportOutcome::Finished) << c.name << "\n" << ErrorModule::ReportText();
    got.push_back(one("SELECT hex(accDesc) FROM Grootboek"));
  }
  // E9 has become C3A9 in both; the second value differs by "Wat? " in front, which is 5761743F20.
  EXPECT_EQ(got, (std::vector<std::string>{"436166C3A9", "5761743F20436166C3A9"}));
}

TEST_F(XmlImportLoopTest, MaskedBytesReturnToTheirOwnPlaceBesideEntitiesAndLineBreaks) {
  // What stands between the accented letters changes length on its way through the parser: the
  // entity reference grows from 3 characters to 6, the line break shrinks from two to one, and the
  // escaped ampersand from 5 to 1. Masked bytes put back by their offset in the source would
  // therefore land in the wrong place.
  std::string xml = Ledger("x&e;\xC3\xA9t\xC3\xA9\r\n\xC3\xA9&amp;\xC3\xA9");
  xml.insert(xml.find("<auditfile"), "<!DOCTYPE auditfile [<!ENTITY e \"abcdef\">]>\n");
  import(xml);
  EXPECT_EQ(one("SELECT accDesc FROM Grootboek"), "xabcdef\xC3\xA9t\xC3\xA9\n\xC3\xA9&\xC3\xA9");
}

TEST_F(XmlImportLoopTest, ACharacterSplitOverTwoChunksIsRestoredWhole) {
  // Characters of two and of three bytes are mixed with an entity, so the small sizes cut through
  // both kinds; at 1 byte per chunk none of them arrives whole.
  const std::string xml = Ledger("Caf\xC3\xA9 \xE2\x82\xAC 5 &amp; \xC3\xA9t\xC3\xA9");
  for (std::size_t size : {1u, 2u, 3u, 7u, 64u, 150u, 151u, 152u, 153u, 4096u}) {
    const auto r = importChunked(xml, size);
    EXPECT_EQ(r.outcome, XmlImportOutcome::Finished) << size;
    EXPECT_EQ(one("SELECT accDesc FROM Grootboek"), "Caf\xC3\xA9 \xE2\x82\xAC 5 & \xC3\xA9t\xC3\xA9") << size;
  }
  // Every position of the split.
  const auto at = xml.find("Caf") + 3;
  // at is the offset of the first byte of the accented letter. A first chunk of at bytes ends just
  // before it, one of at + 1 between C3 and A9, and one of at + 2 just behind it; the loop adds
  // two smaller sizes and one larger.
  for (std::size_t size = at - 2; size <= at + 3; ++size) {
    importChunked(xml, size);
    EXPECT_EQ(Hex(one("SELECT accDesc FROM Grootboek")).substr(0, 10), "436166C3A9") << size;
  }
}

// A comment of any length costs the read no memory to speak of: it reaches
// the parser cut into short ones; nor does text nobody collects (between
// tags, or of an element the reader passes over), whose masked bytes go as
// the parser passes them. The rows, and the place of an
// error after either, are those of the file as written.
TEST_F(XmlImportLoopTest, ALongCommentOrUncollectedTextReadsAsWritten) {
  // At 300,000 bytes or more the text spans several chunks of 65,539 and over 70 of 4096. The
  // single hyphen is allowed inside an XML comment; two in a row would not be.
  std::string greek;
  while (greek.size() < 300'000) greek += "\xCE\xB1\xCE\xB2\xCE\xB3 \xCE\xB4-\xCE\xB5 \xCE\xB6\xCE\xB7\xCE\xB8\r\n";
  // The literal is split before "cole" because a hex escape takes in all the hex digits that
  // follow it: unsplit, the c would become part of \xE9.
  std::string latin1;
  while (latin1.size() < 300'000) latin1 += "\xE9t\xE9 \xE0 l'\xE9" "cole\n";
  const auto comment = [](const std::string& text) { return "<!--" + text + "-->\n"; };
  const struct {
    const char* name;
    std::string declaration, inserted, before;
  } cases[] = {
      {"UTF-8 comment", "UTF-8", comment(greek), "<generalLedger>"},
      {"ISO-8859-1 comment", "ISO-8859-1", comment(latin1), "<generalLedger>"},
      {"windows-1252 comment", "windows-1252", comment(latin1), "<generalLedger>"},
      {"ISO-8859-1 text between tags", "ISO-8859-1", latin1, "<companyName>"},
      {"ISO-8859-1 text of an element the reader passes over", "ISO-8859-1", "<remarks>" + latin1 + "</remarks>",
       "<companyName>"},
      {"UTF-8 text of an element the reader passes over", "UTF-8", "<remarks>" + greek + "</remarks>", "<companyName>"},
  };
  for (const auto& c : cases) {
    const std::string plain = Ledger("Caf\xE9", c.declaration);
    const auto with = [&](std::string xml, const std::string& inserted) {
      return xml.insert(xml.find(c.before), inserted);
    };
    SetUp();
    // The baseline is the same ledger without the long text. It is checked for the accented
    // letter, since two dumps that both lack it would be equal as well.
    ASSERT_EQ(importChunked(plain, xmlimport::kChunkSize).outcome, XmlImportOutcome::Finished) << c.name;
    const auto expected = dump();
    ASSERT_THAT(expected, Contains(HasSubstr("Caf\xC3\xA9")));
    for (const std::size_t chunk : {std::size_t{4096}, std::size_t{65'539}, xmlimport::kChunkSize}) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
      EXPECT_EQ(importChunked(with(plain, c.inserted), chunk).outcome, XmlImportOutcome::Finished)
          << ErrorModule::ReportText();
      EXPECT_EQ(dump(), expected);
    }
    // A broken end tag after it is named where it stands, as without it.
    for (const std::string& inserted : {std::string(), c.inserted}) {
      SetUp();
      newDatabase();
      std::string broken = with(plain, inserted);
      broken.insert(broken.find("<generalLedger>"), "<x></y>\n");
      // The line is counted in the file as built, so it holds with and without the long text: 1
      // plus the line breaks before the wrong end tag. The column is that of the name in the tag:
      // y comes after 3 characters of start tag and 2 that open the end tag, so in column 6.
      const auto line =
          1 + std::count(broken.begin(), broken.begin() + static_cast<std::ptrdiff_t>(broken.find("</y>")), '\n');
      EXPECT_EQ(import(broken).outcome, XmlImportOutcome::Failed) << c.name;
      EXPECT_THAT(reportRows(), Contains("Regel / kolom              : " + std::to_string(line) + "    /   6"))
          << c.name << "\n" << ErrorModule::ReportText();
    }
  }
}

TEST_F(XmlImportLoopTest, AFileCutShortIsAFailedReadThatStoresNothing) {
  // The cut falls after the first of two complete lines, so the parser has met valid content
  // before the file ends; dump() must be empty all the same.
  const std::string full = Xaf32(Journal(
      "M", "<transaction><nr>1</nr><trLine><nr>1</nr></trLine><trLine><nr>2</nr></trLine></transaction>"));
  const std::string cut = full.substr(0, full.find("<trLine><nr>2"));
  const auto r = import(cut, "afgebroken.xaf");
  EXPECT_EQ(r.outcome, XmlImportOutcome::Failed);
  EXPECT_EQ(r.filesCommitted, 0);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_TRUE(job::AbortRequested());
  EXPECT_EQ(dump().size(), 0u);
  // The file ends on line 5 after 207 characters ("...<trLine><nr>1</nr></trLine>").
  const auto report = reportRows();
  // The rows are addressed by position below, so their number is asserted first. The last five
  // hold the explanation and the file name.
  ASSERT_EQ(report.size(), 16u) << ErrorModule::ReportText();
  EXPECT_EQ(report[3], "Foutcode / naam        : 3  --->  geen enkel element gevonden");
  EXPECT_EQ(report[4], "Regel / kolom              : 5    /   208");
  EXPECT_THAT(std::vector<std::string>(report.begin() + 11, report.end()),
              ElementsAre("Het bestand houdt op bij regel 5, kolom 208 voordat het hoofdelement <auditfile> is "
                          "afgesloten: het bestand is afgekapt.",
                          "Een afgekapt bestand is geen auditfile; er is niets van ingelezen en de vorige "
                          "werkdatabase blijft staan.",
                          "", "Bestand               : afgebroken.xaf", std::string(78, '-')));
}

// A file that ends early is said to end where it ends: its last line, and
// the column after its last character (counted from 1, a UTF-8 character as
// one), not the start of the token it ends in.
TEST_F(XmlImportLoopTest, AFileCutShortIsSaidToEndWhereItEnds) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\">\n"
      "<header><fiscalYear>2023</fiscalYear></header>\n";
  std::string crlf = head + "<company><companyIdent>C1</companyIdent>\n  <transactions>\n    <tra";
  // Puts \r before each \n. After the insert the \n has moved to at + 1, so the search goes on
  // from at + 2; from at + 1 it would find the same \n again and never end.
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");
  // In the first case the last line has four spaces and four characters of a tag, so the file ends
  // at column 9, and the \r of the Windows variant changes nothing in that. In the third, tags of
  // 9 and 14 characters, "Caf" and the accented letter make 27, so column 28; counted in bytes it
  // would be 29.
  const struct {
    const char* name;
    std::string xml;
    const char* position;  // "Regel / kolom" of the report
    const char* ends;
  } cases[] = {
      {"in a start tag", head + "<company><companyIdent>C1</companyIdent>\n  <transactions>\n    <tra", "6    /   9",
       "regel 6, kolom 9"},
      {"after a line break", head + "<company><companyIdent>C1</companyIdent>\n  <transactions>\n  </transactions>\n",
       "7    /   1", "regel 7, kolom 1"},
      {"in a text with a two-byte character", head + "<company><companyIdent>Caf\xC3\xA9", "4    /   28",
       "regel 4, kolom 28"},
      {"Windows line ends", crlf, "6    /   9", "regel 6, kolom 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    newDatabase();
    EXPECT_EQ(import(c.xml, "kort.xaf").outcome, XmlImportOutcome::Failed);
    const auto report = reportRows();
    ASSERT_GE(report.size(), 12u) << ErrorModule::ReportText();
    EXPECT_EQ(report[4], std::string("Regel / kolom              : ") + c.position);
    EXPECT_THAT(report, ::testing::Contains("Het bestand houdt op bij " + std::string(c.ends) +
                                            " voordat het hoofdelement <auditfile> is afgesloten: het bestand is "
                                            "afgekapt."));
  }
}

// Files without a root element say what they are in the report too.
TEST_F(XmlImportLoopTest, AnEmptyOrNearlyEmptyFileIsNamedForWhatItIs) {
  const struct {
    const char* name;
    std::string xml;
    std::string says;
  } cases[] = {
      {"leeg.xaf", "", "Het bestand leeg.xaf is leeg (0 bytes); het is geen auditfile."},
      {"bom.xaf", "\xEF\xBB\xBF", "Het bestand bom.xaf is leeg: het bevat alleen een byte-order-markering (BOM); het is geen auditfile."},
      {"declaratie.xaf", "<?xml version=\"1.0\"?>\n",
       "Het bestand declaratie.xaf bevat alleen een XML-declaratie en geen enkel element: het is leeg of afgekapt en "
       "geen auditfile."},
      {"begintag.xaf", "<?xml version=\"1.0\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\" ",
       "Het bestand begintag.xaf is afgekapt in het eerste element <auditfile>: het houdt op in de begintag, bij "
       "regel 2, kolom 53; het is geen auditfile."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    newDatabase();
    EXPECT_EQ(import(c.xml, c.name).outcome, XmlImportOutcome::Failed);
    EXPECT_THAT(reportRows(), ::testing::Contains(c.says)) << ErrorModule::ReportText();
    EXPECT_EQ(dump().size(), 0u);
  }
}

// A namespace that names another format than the content holds: the reader
// refuses the file instead of keeping the part it knows.
TEST_F(XmlImportLoopTest, ContentOfAnotherFormatThanTheNamespaceSaysIsRefused) {
  // Shared by two cases, one bare and one inside an envelope element with a signature beside it:
  // the refusal speaks of what stands in auditfile, so it is the same for both.
  const std::string kTripsOverCompany =
      "Het bestand is herkend als auditfile rittenregistratie (XAR) (met de namespace "
      "\"http://www.auditfiles.nl/XAR/1.2\"), maar bevat geen <employer>, <drivers>, <vehicles> of <trips> in "
      "<auditfile>; wel <company> in <auditfile>, dat hoort bij een XAF 3.x-, XAF 4.0- of XAA-auditfile. Namespace "
      "en inhoud spreken elkaar tegen: verwacht werd de inhoud van een auditfile rittenregistratie (XAR), gevonden "
      "is de inhoud van een XAF 3.x-, XAF 4.0- of XAA-auditfile.";
  // Each format is checked at its own depth. For XAA, which has a company too, the refusal names
  // transactions in company, while for XAF 2.0, XAR and SAF-T the company element itself is
  // already foreign.
  const std::string company =
      "<company><companyIdent>C1</companyIdent><companyName>Test BV</companyName>"
      "<generalLedger><ledgerAccount><accID>1000</accID><accDesc>Kas</accDesc></ledgerAccount></generalLedger>"
      "<transactions><linesCount>1</linesCount><journal><jrnID>M</jrnID><transaction><nr>1</nr>"
      "<trLine><nr>1</nr><accID>1000</accID><amnt>1.00</amnt><amntTp>D</amntTp></trLine></transaction></journal>"
      "</transactions></company>";
  const struct {
    const char* name;
    const char* code;
    std::string xml;
    std::string says;
  } cases[] = {
      {"point-of-sale namespace over XAF 3.2 content", "XAA",
       "<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\"><header><fiscalYear>2023</fiscalYear></header>" +
           company + "</auditfile>",
       "Het bestand is herkend als auditfile afrekensystemen (XAA) (met de namespace "
       "\"http://www.auditfiles.nl/XAA/3.2\"), maar bevat geen <location>, <employees> of <articles> in <company>; "
       "wel <transactions> in <company>, dat hoort bij een financiële auditfile (XAF 3.x of 4.0). Namespace en "
       "inhoud spreken elkaar tegen: verwacht werd de inhoud van een auditfile afrekensystemen (XAA), gevonden is de "
       "inhoud van een financiële auditfile (XAF 3.x of 4.0)."},
      {"XAF 2.0 version mark over XAF 3 content", "20",
       "<auditfile><header><auditfileVersion>CLAIR3.2.00</auditfileVersion><fiscalYear>2023</fiscalYear></header>" +
           company + "</auditfile>",
       "Het bestand is herkend als XAF 2.0-auditfile (zonder namespace), maar bevat geen <generalLedger>, "
       "<customersSuppliers> of <transactions> in <auditfile>; wel <company> in <auditfile>, dat hoort bij een XAF "
       "3.x-, XAF 4.0- of XAA-auditfile. Namespace en inhoud spreken elkaar tegen: verwacht werd de inhoud van een "
       "XAF 2.0-auditfile, gevonden is de inhoud van een XAF 3.x-, XAF 4.0- of XAA-auditfile."},
      {"XAF 3.2 namespace over XAF 2.0 content", "30",
       "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\"><header><fiscalYear>2023</fiscalYear></header>"
       "<generalLedger><ledgerAccount><accountID>1</accountID></ledgerAccount></generalLedger></auditfile>",
       "Het bestand is herkend als XAF 3-auditfile (met de namespace \"http://www.auditfiles.nl/XAF/3.2\"), maar "
       "bevat geen <company> in <auditfile>; wel <generalLedger> in <auditfile>, dat hoort bij een XAF "
       "2.0-auditfile. Namespace en inhoud spreken elkaar tegen: verwacht werd de inhoud van een XAF 3-auditfile, "
       "gevonden is de inhoud van een XAF 2.0-auditfile."},
      {"trip namespace over point-of-sale content", "XAR",
       "<auditfile xmlns=\"http://www.auditfiles.nl/XAR/1.2\"><header><fileFormat>XAR</fileFormat></header>"
       "<company><companyIdent>C1</companyIdent><location><locID>1</locID></location></company></auditfile>",
       kTripsOverCompany},
      {"trip namespace in its envelope over XAF 3.2 content", "XAR",
       "<env:auditfileEnvelope xmlns:env=\"http://www.auditfiles.nl/XmlAuditfileEnvelope/Rrs/1.2\">"
       "<auditfile xmlns=\"http://www.auditfiles.nl/XAR/1.2\"><header><fileFormat>XAR</fileFormat></header>" +
           company + "</auditfile><sig:Signature xmlns:sig=\"http://www.w3.org/2000/09/xmldsig#\"/>"
                     "</env:auditfileEnvelope>",
       kTripsOverCompany},
      {"point-of-sale namespace over trip content", "XAA",
       "<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\"><header><fiscalYear>2023</fiscalYear></header>"
       "<employer><employerName>Vervoer BV</employerName></employer>"
       "<drivers><driver><driverID>D1</driverID></driver></drivers></auditfile>",
       "Het bestand is herkend als auditfile afrekensystemen (XAA) (met de namespace "
       "\"http://www.auditfiles.nl/XAA/3.2\"), maar bevat geen <location>, <employees> of <articles> in <company>; "
       "wel <employer> in <auditfile>, dat hoort bij een auditfile rittenregistratie (XAR). Namespace en inhoud "
       "spreken elkaar tegen: verwacht werd de inhoud van een auditfile afrekensystemen (XAA), gevonden is de inhoud "
       "van een auditfile rittenregistratie (XAR)."},
      {"XAF 3.2 namespace over trip content", "30",
       "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\"><header><fiscalYear>2023</fiscalYear></header>"
       "<trips><trip><tripID>1</tripID></trip></trips></auditfile>",
       "Het bestand is herkend als XAF 3-auditfile (met de namespace \"http://www.auditfiles.nl/XAF/3.2\"), maar "
       "bevat geen <company> in <auditfile>; wel <trips> in <auditfile>, dat hoort bij een auditfile "
       "rittenregistratie (XAR). Namespace en inhoud spreken elkaar tegen: verwacht werd de inhoud van een XAF "
       "3-auditfile, gevonden is de inhoud van een auditfile rittenregistratie (XAR)."},
      {"XAF 4.0 namespace over payroll content", "40",
       "<auditfile xmlns=\"" + std::string(kXaf4) + "\"><BrAlg><Bljr>2024</Bljr></BrAlg>"
       "<Inhpl><Nm>Werkgever BV</Nm></Inhpl></auditfile>",
       "Het bestand is herkend als XAF 4.0-auditfile (met de namespace \"" + std::string(kXaf4) +
           "\"), maar bevat geen <company> in <auditfile>; wel <BrAlg> in <auditfile>, dat hoort bij een auditfile "
           "salaris (XAS). Namespace en inhoud spreken elkaar tegen: verwacht werd de inhoud van een XAF "
           "4.0-auditfile, gevonden is de inhoud van een auditfile salaris (XAS)."},
      {"payroll namespace over XAF 2.0 content", "XAS",
       "<auditfile xmlns=\"" + std::string(kXas) + "\">"
       "<generalLedger><ledgerAccount><accountID>1</accountID></ledgerAccount></generalLedger></auditfile>",
       "Het bestand is herkend als auditfile salaris (XAS) (met de namespace \"" + std::string(kXas) +
           "\"), maar bevat geen <BrAlg>, <Inhpl> of <Wrknmr> in <auditfile>; wel <generalLedger> in <auditfile>, dat hoort "
           "bij een XAF 2.0-auditfile. Namespace en inhoud spreken elkaar tegen: verwacht werd de inhoud van een "
           "auditfile salaris (XAS), gevonden is de inhoud van een XAF 2.0-auditfile."},
      {"SAF-T namespace over XAF 3.2 content", "saft",
       "<AuditFile xmlns=\"urn:StandardAuditFile-Taxation-Financial:NO\"><Header><AuditFileVersion>1.10"
       "</AuditFileVersion></Header>" + company + "</AuditFile>",
       "Het bestand is herkend als SAF-T-auditfile (met de namespace \"urn:StandardAuditFile-Taxation-Financial:NO\"), "
       "maar bevat geen <MasterFiles>, <GeneralLedgerEntries> of <SourceDocuments> in <AuditFile>; wel <company> in "
       "<AuditFile>, dat hoort bij een XAF 3.x-, XAF 4.0- of XAA-auditfile. Namespace en inhoud spreken elkaar "
       "tegen: verwacht werd de inhoud van een SAF-T-auditfile, gevonden is de inhoud van een XAF 3.x-, XAF 4.0- "
       "of XAA-auditfile."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    newDatabase();
    const auto file = write("vreemd.xml", c.xml);
    // Recognition still answers with the format that the file claims to be; it is the import that
    // holds this claim against the content and refuses.
    EXPECT_EQ(database::RecogniseFile(file).code, c.code);
    const auto r = formats::ImportAuditFiles({database(), {file}, c.code, {}});
    EXPECT_EQ(r.outcome, XmlImportOutcome::Failed);
    EXPECT_THAT(reportRows(), ::testing::Contains(c.says)) << ErrorModule::ReportText();
    EXPECT_THAT(reportRows(), ::testing::Contains("Bestand               : vreemd.xml"));
  }
}

// Content beside the header that no format has there, and none of the
// recognised format's own parts: refused instead of read as an empty
// administration. A header with an empty part of the format's own, or an
// unknown element beside its own parts, is read as before; a file without
// its header is refused by its reader for that.
TEST_F(XmlImportLoopTest, ContentThatIsNoPartOfTheRecognisedFormatIsRefused) {
  // Builds the refusal for content that fits no known format. It differs from the refusals in the
  // test above in that no other format can be named as the one the element belongs to.
  const auto unknown = [](const std::string& format, const std::string& by, const std::string& own,
                          const std::string& found) {
    return "Het bestand is herkend als " + format + " (" + by + "), maar bevat geen " + own + "; wel " + found +
           ", dat daar in geen bekend auditfileformaat hoort. Verwacht werd de inhoud van een " + format +
           ", gevonden is inhoud van een onbekend formaat.";
  };
  const std::string xaf32 = "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\"><header><fiscalYear>2023"
                            "</fiscalYear></header>";
  const std::string xar = "<auditfile xmlns=\"http://www.auditfiles.nl/XAR/1.2\"><header><fileFormat>XAR"
                          "</fileFormat></header>";
  // An element is judged together with its parent: generalLedger belongs to XAF 2.0 when it stands
  // in auditfile, but in comptabilite it fits no format, as the FEC case expects. The last four
  // cases have an empty says and are read: an empty company is enough, and so is a known part with
  // an unknown element beside it.
  const struct {
    const char* name;
    const char* code;
    std::string xml;
    std::string says;  // empty: the file is read
  } cases[] = {
      {"XAF 2.0", "20",
       "<auditfile><header><auditfileVersion>CLAIR2.00.00</auditfileVersion><fiscalYear>2023</fiscalYear></header>"
       "<ledger><account>1</account></ledger></auditfile>",
       unknown("XAF 2.0-auditfile", "zonder namespace",
               "<generalLedger>, <customersSuppliers> of <transactions> in <auditfile>", "<ledger> in <auditfile>")},
      {"XAF 3.2", "30", xaf32 + "<administratie><naam>Test BV</naam></administratie></auditfile>",
       unknown("XAF 3-auditfile", "met de namespace \"http://www.auditfiles.nl/XAF/3.2\"", "<company> in <auditfile>",
               "<administratie> in <auditfile>")},
      {"XAF 4.0", "40",
       "<auditfile xmlns=\"" + std::string(kXaf4) + "\"><header><fiscalYear>2023</fiscalYear></header><bedrijf/>"
       "</auditfile>",
       unknown("XAF 4.0-auditfile", "met de namespace \"" + std::string(kXaf4) + "\"", "<company> in <auditfile>",
               "<bedrijf> in <auditfile>")},
      {"XAA", "XAA",
       "<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\"><header><fiscalYear>2023</fiscalYear></header>"
       "<kassa><kassaID>1</kassaID></kassa></auditfile>",
       unknown("auditfile afrekensystemen (XAA)", "met de namespace \"http://www.auditfiles.nl/XAA/3.2\"",
               "<location>, <employees> of <articles> in <company>", "<kassa> in <auditfile>")},
      {"XAR", "XAR", xar + "<ritten><rit><ritID>1</ritID></rit></ritten></auditfile>",
       unknown("auditfile rittenregistratie (XAR)", "met de namespace \"http://www.auditfiles.nl/XAR/1.2\"",
               "<employer>, <drivers>, <vehicles> of <trips> in <auditfile>", "<ritten> in <auditfile>")},
      {"XAS", "XAS", "<auditfile xmlns=\"" + std::string(kXas) + "\"><Werknemers><Persnr>1</Persnr></Werknemers></auditfile>",
       unknown("auditfile salaris (XAS)", "met de namespace \"" + std::string(kXas) + "\"",
               "<BrAlg>, <Inhpl> of <Wrknmr> in <auditfile>", "<Werknemers> in <auditfile>")},
      {"SAF-T", "saft",
       "<AuditFile xmlns=\"urn:StandardAuditFile-Taxation-Financial:NO\"><Header><AuditFileVersion>1.10"
       "</AuditFileVersion></Header><Journals><Journal/></Journals></AuditFile>",
       unknown("SAF-T-auditfile", "met de namespace \"urn:StandardAuditFile-Taxation-Financial:NO\"",
               "<MasterFiles>, <GeneralLedgerEntries> of <SourceDocuments> in <AuditFile>", "<Journals> in <AuditFile>")},
      {"FEC XML", "fecxml",
       "<comptabilite><generalLedger><ledgerAccount><accountID>1</accountID></ledgerAccount></generalLedger>"
       "</comptabilite>",
       unknown("FEC-bestand", "zonder namespace", "<exercice> in <comptabilite>", "<generalLedger> in <comptabilite>")},
      {"XAR without its header", "XAR",
       "<auditfile xmlns=\"http://www.auditfiles.nl/XAR/1.2\"><ritten><rit/></ritten></auditfile>",
       "Het bestand bevat geen <header>; het is geen volledige XAR-auditfile."},
      {"XAF 3.2 with an empty company", "30", xaf32 + "<company/></auditfile>", ""},
      {"XAF 3.2 with an unknown element beside its company", "30",
       xaf32 + "<bijlage/><company><companyIdent>C1</companyIdent></company></auditfile>", ""},
      {"XAR with only its service provider beside the header", "XAR",
       xar + "<ITServiceProvider><name>Leverancier</name></ITServiceProvider></auditfile>", ""},
      {"payroll's general block beside an unknown element", "XAS",
       "<Message><BrAlg><Bljr>2024</Bljr></BrAlg><Bijlage/></Message>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    newDatabase();
    const auto file = write("onbekend.xml", c.xml);
    EXPECT_EQ(database::RecogniseFile(file).code, c.code);
    const auto r = formats::ImportAuditFiles({database(), {file}, c.code, {}});
    // Files that are accepted must also leave the error flag down, so the unknown elements in them
    // are not treated as errors.
    if (c.says.empty()) {
      EXPECT_EQ(r.outcome, XmlImportOutcome::Finished) << ErrorModule::ReportText();
      EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
      continue;
    }
    EXPECT_EQ(r.outcome, XmlImportOutcome::Failed);
    EXPECT_THAT(reportRows(), ::testing::Contains(c.says)) << ErrorModule::ReportText();
    EXPECT_THAT(reportRows(), ::testing::Contains("Bestand               : onbekend.xml"));
  }
}

// A refused part of a set leaves the database as the parts before it left it.
TEST_F(XmlImportLoopTest, APartWithAnotherFormatsContentLeavesTheLoadedDataAsItWas) {
  // The first part is read alone to learn what it leaves in the database; the second run reads
  // both parts and has to end with the same dump.
  DeclaratiesADF::bOPTIONmultiple = true;
  const auto first = write("deel_1.xaf", Ledger("Eerste", "UTF-8", "1"));
  importFiles({first});
  const auto before = dump();
  // Without this check two empty dumps would count as equal further down.
  ASSERT_THAT(before, ::testing::Contains(HasSubstr("Eerste")));

  SetUp();
  DeclaratiesADF::bOPTIONmultiple = true;
  newDatabase();
  // The second part names XAF 3.2 and holds a trip registration.
  const auto second = write("deel_2.xaf",
                            "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\"><header><fiscalYear>2023"
                            "</fiscalYear></header><employer><employerName>Vervoer BV</employerName></employer>"
                            "<vehicles><vehicle><vehicleID>V1</vehicleID></vehicle></vehicles></auditfile>");
  // The outcome is that of the refused part, yet filesCommitted is 1, as the first part was
  // committed before the second was refused.
  const auto r = importFiles({first, second});
  EXPECT_EQ(r.outcome, XmlImportOutcome::Failed);
  EXPECT_EQ(r.filesCommitted, 1);
  EXPECT_EQ(dump(), before);
  EXPECT_THAT(reportRows(), ::testing::Contains(HasSubstr("wel <employer> in <auditfile>, dat hoort bij een "
                                                          "auditfile rittenregistratie (XAR)")));
  EXPECT_THAT(reportRows(), ::testing::Contains("Bestand               : deel_2.xaf"));
}

TEST_F(XmlImportLoopTest, TheLastEventsOfAFileAreNotHeldBack) {
  // No line break after the closing tag: the final parse call delivers it.
  std::string xml = Xaf32("");
  while (xml.back() == '\n') xml.pop_back();
  import(xml);
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  EXPECT_EQ(count("Algemeen"), 1);
}

TEST_F(XmlImportLoopTest, AnInvalidByteStopsTheImportWithTheParsersReport) {
  std::string xml = Ledger("Kas");
  // XML 1.0 does not allow the character 0x01 under whatever encoding, so reading the text in
  // another one, as is done for a stray Latin-1 byte, cannot help here.
  xml.insert(xml.find("Kas"), 1, '\x01');
  const auto r = import(xml);
  EXPECT_EQ(r.outcome, XmlImportOutcome::Failed);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_TRUE(job::AbortRequested());
  EXPECT_FALSE(DeclaratiesADF::bADFklaar.load());
  EXPECT_EQ(count("Algemeen") + count("Grootboek"), 0);  // the file is rolled back
  const auto rows = reportRows();
  ASSERT_EQ(rows.size(), 15u) << ErrorModule::ReportText();
  EXPECT_EQ(rows[3], "Foutcode / naam        : 4  --->  ongeldig teken of misvormde tag");
  // Line 5 is "<generalLedger><ledgerAccount><accID>1</accID><accDesc>\x01Kas...": the byte is its 56th.
  EXPECT_EQ(rows[4], "Regel / kolom              : 5    /   56");
  EXPECT_EQ(rows[6], "Regel met fout leesbaar en als base64:");
  // The readable row leaves out the forbidden byte and joins the text around it, so the Base64 row
  // is the one that keeps the exact bytes of the file.
  EXPECT_THAT(rows[7], HasSubstr("<accDesc>Kas</accDesc>"));
  // The window starts 30 bytes before the offending byte and runs for 60, as ErrorWindow cuts it
  // for a failure beyond the first 30 bytes of a chunk.
  EXPECT_EQ(rows[9], xmlimport::Base64(xml.substr(xml.find('\x01') - 30, 60)));
  EXPECT_THAT(rows[11], HasSubstr("niet toegestaan teken"));
  EXPECT_EQ(rows[13], "Bestand               : audit.xaf");
  EXPECT_EQ(rows[14], std::string(78, '-'));
}

TEST_F(XmlImportLoopTest, ANonAuditXmlFileIsAFailedReadThatStoresNothing) {
  // The page is well-formed XML, so the parser has no complaint; it is refused for its root
  // element, with a sentence that tells what was found and what was expected.
  const auto r = import("<?xml version=\"1.0\"?><html><body><p>Hallo</p></body></html>", "pagina.xml");
  EXPECT_EQ(r.outcome, XmlImportOutcome::Failed);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_TRUE(job::AbortRequested());
  EXPECT_THAT(reportRows(), ::testing::Contains("Bestand               : pagina.xml"));
  EXPECT_THAT(reportRows(), ::testing::Contains("Het bestand begint met het element <html> in plaats van <auditfile>; "
                                                "het is geen XAF 3-auditfile."));
  EXPECT_EQ(dump().size(), 0u);
}

TEST_F(XmlImportLoopTest, AFailureInTheSecondOfThreePartsKeepsOnlyTheFirst) {
  DeclaratiesADF::bOPTIONmultiple = true;
  const auto a = write("deel_1.xaf", Ledger("Eerste", "UTF-8", "1"));
  std::string broken = Ledger("Tweede", "UTF-8", "2");
  // Replaces the 10 characters of the end tag by one whose name does not match the start tag, so
  // the second part breaks off inside its ledger.
  broken.replace(broken.find("</accDesc>"), 10, "</accDescX>");
  const auto b = write("deel_2.xaf", broken);
  const auto c = write("deel_3.xaf", Ledger("Derde", "UTF-8", "3"));
  const auto r = importFiles({a, b, c});
  EXPECT_EQ(r.outcome, XmlImportOutcome::Failed);
  // Parts are committed one by one: the first stays, the second is rolled back, and the third adds
  // nothing.
  EXPECT_EQ(r.filesCommitted, 1);
  EXPECT_THAT(rows("SELECT accDesc FROM Grootboek"), ElementsAre("Eerste"));
  const auto report = reportRows();
  EXPECT_EQ(report[3], "Foutcode / naam        : 7  --->  begin- en eindtag horen niet bij elkaar");
  EXPECT_THAT(report, ::testing::Contains(
                          "Bronbestand is corrupt en kan daarom niet worden ingelezen! De import is afgebroken."));
  // The counters still point at the part that failed, numbered from 1, out of the three given.
  EXPECT_EQ(DeclaratiesADF::iADFfileCurrent.load(), 2);
  EXPECT_EQ(DeclaratiesADF::iADFfileCount.load(), 3);
}

// Up to offset 30 the window starts at the failure and takes 30 bytes; from 31 on it takes 30
// bytes on either side, so 31 gives bytes 1 to 60. At 90 the start is 60 and 40 bytes are left. A
// negative offset counts as 0, and one past the end of the chunk gives an empty window.
TEST_F(XmlImportLoopTest, ErrorWindowAroundTheFailure) {
  std::string chunk;
  for (int i = 0; i < 100; ++i) chunk += static_cast<char>('0' + i % 10);
  EXPECT_EQ(xmlimport::ErrorWindow(chunk, 10), chunk.substr(10, 30));
  EXPECT_EQ(xmlimport::ErrorWindow(chunk, 30), chunk.substr(30, 30));
  EXPECT_EQ(xmlimport::ErrorWindow(chunk, 31), chunk.substr(1, 60));
  EXPECT_EQ(xmlimport::ErrorWindow(chunk, 90), chunk.substr(60, 40));  // ends with the chunk
  EXPECT_EQ(xmlimport::ErrorWindow(chunk, -5), chunk.substr(0, 30));   // failure in held-back bytes
  EXPECT_EQ(xmlimport::ErrorWindow(chunk, 500), "");
}

TEST_F(XmlImportLoopTest, AMissingFileOrDatabaseEndsTheJobWithAReport) {
  // A file that is not there gives NothingRead, where a file that breaks off or is refused gives
  // Failed; the job ends with an error either way.
  auto r = importFiles({dir_ / "bestaat-niet.xaf"});
  EXPECT_EQ(r.outcome, XmlImportOutcome::NothingRead);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_TRUE(job::AbortRequested());
  EXPECT_THAT(reportRows(), ::testing::Contains("Bestand               : bestaat-niet.xaf"));

  SetUp();
  xmlimport::XmlImportRequest req;
  // SQLite creates a missing database file but not a missing folder, so this path cannot be
  // opened. The request carries no connection, so the reader has to open the path itself.
  req.fDatabase = dir_ / "geen-map" / "data.sqlite";
  req.fAuditfileIN = {write("a.xaf", Ledger("Kas"))};
  req.sADFtype = "30";
  req.reader = formats::XmlReaderFor(req.sADFtype);
  r = xmlimport::ReadXAF3bf(req);
  EXPECT_EQ(r.outcome, XmlImportOutcome::NothingRead);
  EXPECT_TRUE(job::AbortRequested());
  EXPECT_THAT(reportRows(), ::testing::Contains("De werkdatabase kon niet worden geopend. Er is niets ingelezen."));
}

TEST_F(XmlImportLoopTest, AStoreFailureIsReportedAndRolledBack) {
  // The tables are made beforehand, since a trigger can be created only on a table that exists.
  ASSERT_EQ(database::CreateTableSet(database(), database::TableSetKind::Financial),
            database::CreateOutcome::Complete);
  {
    db::Connection c(database());
    // RAISE(ABORT) undoes the failing insert and leaves the transaction open, so it is up to the
    // import to roll back what it stored before.
    c.exec("CREATE TRIGGER kapot BEFORE INSERT ON Grootboek BEGIN SELECT RAISE(ABORT, 'schijf vol'); END");
  }
  const auto r = import(Ledger("Kas"), "kas.xaf");
  EXPECT_EQ(r.outcome, XmlImportOutcome::Failed);
  // The insert that failed was in Grootboek; Algemeen is checked because the rollback has to cover
  // the whole file.
  EXPECT_EQ(count("Algemeen"), 0);
  EXPECT_TRUE(job::AbortRequested());
  const auto report = reportRows();
  EXPECT_THAT(report[3], HasSubstr("schijf vol"));
  EXPECT_THAT(report, ::testing::Contains("Bestand               : kas.xaf"));
}

TEST_F(XmlImportLoopTest, AStoreFailureAfterManyRowsStopsTheReadingAndRollsBack) {
  // The failing line lies several batches of rows into the file, and the
  // file goes on long after it.
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "<trLine><nr>" + std::to_string(i) + "</nr><amnt>1</amnt></trLine>";
  ASSERT_EQ(database::CreateTableSet(database(), database::TableSetKind::Financial),
            database::CreateOutcome::Complete);
  {
    db::Connection c(database());
    // The lines are numbered from 0 in the order of the file, so 3000 of them come before the one
    // that fails and 16,999 follow it.
    c.exec("CREATE TRIGGER kapot BEFORE INSERT ON Transactieregels WHEN NEW.nr = '3000' "
           "BEGIN SELECT RAISE(ABORT, 'schijf vol'); END");
  }
  const auto r = import(Xaf32(Journal("M", "<transaction><nr>1</nr>" + lines + "</transaction>")), "groot.xaf");
  EXPECT_EQ(r.outcome, XmlImportOutcome::Failed);
  // The lines stored before the failure have to be gone, and so has the journal they belong to.
  EXPECT_EQ(count("Transactieregels"), 0);
  EXPECT_EQ(count("Dagboek"), 0);
  EXPECT_TRUE(job::AbortRequested());
  const auto report = reportRows();
  ASSERT_GT(report.size(), 3u);
  EXPECT_THAT(report[3], HasSubstr("schijf vol"));
  EXPECT_THAT(report, ::testing::Contains("Bestand               : groot.xaf"));
}

TEST_F(XmlImportLoopTest, CancellingRollsBackTheFileBeingRead) {
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "<trLine><nr>" + std::to_string(i) + "</nr><amnt>1</amnt></trLine>";
  const std::string xml = Xaf32(Journal("M", "<transaction><nr>1</nr>" + lines + "</transaction>"));
  ASSERT_EQ(database::CreateTableSet(database(), database::TableSetKind::Financial),
            database::CreateOutcome::Complete);
  db::Connection conn(database());
  std::stop_source source;
  // SQLite takes a plain function pointer as its hook, so the lambda cannot capture; what it needs
  // travels to it through a void pointer to this struct.
  struct Hook {
    std::stop_source* source;
    int rows = 0;
  } hook{&source};
  // The user cancels while the lines are being stored.
  sqlite3_update_hook(
      conn.handle(),
      [](void* p, int, const char*, const char*, sqlite3_int64) {
        // Counts changed rows in whatever table they are. The test is for equality, so the stop is
        // requested once, at the 1000th change, well before the 5000 lines are in.
        auto* h = static_cast<Hook*>(p);
        if (++h->rows == 1000) h->source->request_stop();
      },
      &hook);
  xmlimport::XmlImportRequest req;
  req.fAuditfileIN = {write("groot.xaf", xml)};
  req.sADFtype = "30";
  req.reader = formats::XmlReaderFor(req.sADFtype);
  req.stop = source.get_token();
  // An update hook belongs to one connection, so the import has to write through this one for its
  // rows to be counted.
  req.connection = &conn;
  const auto r = xmlimport::ReadXAF3bf(req);
  // Taken off before hook goes out of scope, as the connection was made earlier and is destroyed
  // after it.
  sqlite3_update_hook(conn.handle(), nullptr, nullptr);
  EXPECT_EQ(r.outcome, XmlImportOutcome::Cancelled);
  // Storing all the lines would take at least 5000 changes, so a lower count shows that the
  // reading stopped early, not that it finished and was rolled back afterwards.
  EXPECT_LT(hook.rows, 5000);
  EXPECT_EQ(count("Transactieregels"), 0);
  EXPECT_THAT(reportRows(), ::testing::Contains(HasSubstr("afgebroken door de gebruiker")));
}

TEST_F(XmlImportLoopTest, EveryFileStartsWithoutTheRootOfTheFileBefore) {
  DeclaratiesADF::bOPTIONmultiple = true;
  const auto a = write("a.xaf", Ledger("Kas"));
  // This file is well-formed but has another root. If the root of the first file were still
  // remembered, it could pass for an audit file, and the report has to name b.xaf and not the file
  // before it.
  const auto b = write("b.xaf", "<?xml version=\"1.0\"?><lijst><item/></lijst>");
  importFiles({a, b});
  EXPECT_THAT(reportRows(), ::testing::Contains("Bestand               : b.xaf"));
  EXPECT_THAT(reportRows(), ::testing::Not(::testing::Contains("Bestand               : a.xaf")));
}

TEST_F(XmlImportLoopTest, WhichFilesAreRead) {
  write("admin_1.xaf", Ledger("Een"));
  write("admin_2.xaf", Ledger("Twee", "UTF-8", "2"));
  // Without the multiple-file option only the first file.
  importFiles({dir_ / "admin_1.xaf", dir_ / "admin_2.xaf"});
  EXPECT_THAT(rows("SELECT accDesc FROM Grootboek"), ElementsAre("Een"));
  // With it, the parts it is given, all of them.
  SetUp();
  newDatabase();
  DeclaratiesADF::bOPTIONmultiple = true;
  importFiles({dir_ / "admin_1.xaf", dir_ / "admin_2.xaf"});
  EXPECT_EQ(DeclaratiesADF::iADFfileCount.load(), 2);
  EXPECT_THAT(rows("SELECT accDesc FROM Grootboek"), ElementsAre("Een", "Twee"));
  EXPECT_EQ(count("Algemeen"), 1);  // written by the first part only
  // Which parts belong together the job decides: a lone part is read alone,
  // never widened again by the reader.
  SetUp();
  newDatabase();
  DeclaratiesADF::bOPTIONmultiple = true;
  // admin_1.xaf was written to the same folder, so a reader that searched for companion parts
  // could find it; the count of 1 and the single row show that it was left alone.
  importFiles({dir_ / "admin_2.xaf"});
  EXPECT_EQ(DeclaratiesADF::iADFfileCount.load(), 1);
  EXPECT_THAT(rows("SELECT accDesc FROM Grootboek"), ElementsAre("Twee"));
}

TEST_F(XmlImportLoopTest, TheEngineObjectReadsXaf3ThroughTheLoop) {
  RAVavide engine;
  // The engine's ReadXAF3bf takes no arguments: database and file come from its own fields, the
  // type code and file number from the statics of DeclaratiesADF. All of these are therefore set
  // first, and the database is created before the read.
  engine.fDatabase = database();
  engine.fAuditfileIN = {write("a.xaf", Ledger("Kas"))};
  ASSERT_TRUE(engine.CreateDatabase(false));
  DeclaratiesADF::sADFtype = std::string("30");
  DeclaratiesADF::iADFfileCurrent = 1;
  EXPECT_TRUE(engine.ReadXAF3bf());
  EXPECT_FALSE(engine.bMultiple);
  EXPECT_EQ(one("SELECT accDesc FROM Grootboek"), "Kas");
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
}

// The checks learn the lines' references from the import only when the
// import stored every line of the table; a line there before is scanned.
TEST_F(XmlImportLoopTest, ChecksGetTheGatheredReferencesOnlyWhenTheImportStoredEveryLine) {
  // Account 1000 is defined and 8000 is not, so the checks have to add a placeholder for 8000. The
  // relation number is filled, empty and absent in turn, so three lines must yield one relation.
  const std::string xml = Xaf32(
      "<generalLedger><ledgerAccount><accID>1000</accID></ledgerAccount></generalLedger>"
      "<transactions><journal><jrnID>M</jrnID><transaction><nr>1</nr>"
      "<trLine><nr>1</nr><accID>1000</accID><custSupID>R7</custSupID></trLine>"
      "<trLine><nr>2</nr><accID>8000</accID><custSupID></custSupID></trLine>"
      "<trLine><nr>3</nr><accID>8000</accID></trLine>"
      "</transaction></journal></transactions>");
  using Entry = std::tuple<char, std::string, std::string, std::string>;
  struct Case {
    const char* name;
    bool lineBefore;   // a line of an earlier read, with an account nowhere defined
    bool gathered;     // the checks were handed the references
    std::vector<std::string> placeholders;
  } cases[] = {
      {"empty table", false, true, {"8000|**** MISSING ACCOUNT NAME ****"}},
      {"a line before", true, false,
       {"8000|**** MISSING ACCOUNT NAME ****", "9999|**** MISSING ACCOUNT NAME ****"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newDatabase();
    ASSERT_EQ(database::CreateTableSet(database(), database::TableSetKind::Financial),
              database::CreateOutcome::Complete);
    db::Connection conn(database());
    // The file being read does not mention account 9999, so references gathered from it could not
    // hold this one; it takes a scan of the table to find it and add its placeholder.
    if (c.lineBefore)
      conn.exec("INSERT INTO Transactieregels (jrnID, accID, companyIdent, fiscalYear) VALUES ('M', '9999', 'X', "
                "'2022')");
    RAVavide engine;
    engine.fDatabase = database();
    xmlimport::XmlImportRequest req;
    req.fAuditfileIN = {write("lines.xaf", xml)};
    req.sADFtype = "30";
    req.reader = formats::XmlReaderFor(req.sADFtype);
    req.connection = &conn;
    bool called = false;
    std::vector<Entry> handed;
    // Copies the entries it is handed, then lets the engine run its checks with the same pointer.
    // A null pointer means that no references were handed over.
    req.checks = [&](const database::LineReferences* lines) {
      called = true;
      if (lines)
        for (const auto& e : lines->entries())
          handed.emplace_back(static_cast<char>(e.kind), e.id, e.year, e.company);
      engine.Checks(lines);
    };
    ASSERT_EQ(xmlimport::ReadXAF3bf(req).outcome, XmlImportOutcome::Finished);
    ASSERT_TRUE(called);
    if (c.gathered) {
      // Year and company are read back from the stored lines, so the expected entries follow
      // whatever the header of the file holds.
      const std::string y = one("SELECT fiscalYear FROM Transactieregels LIMIT 1");
      const std::string co = one("SELECT companyIdent FROM Transactieregels LIMIT 1");
      EXPECT_THAT(handed, ElementsAre(Entry{'R', "R7", y, co}, Entry{'J', "M", y, co}, Entry{'A', "1000", y, co},
                                      Entry{'A', "8000", y, co}));
    } else {
      EXPECT_TRUE(handed.empty());
    }
    // The tables have to end up right by either route: 8000 gets its placeholder and R7 its
    // relation with or without gathered references, and 9999 comes on top where its line was there
    // before.
    EXPECT_EQ(rows("SELECT accID, accDesc FROM Grootboek WHERE accID <> '1000' ORDER BY accID"), c.placeholders);
    EXPECT_THAT(rows("SELECT custSupID FROM Relaties"), ElementsAre("R7"));
  }
}

}  // namespace
}  // namespace sorvex::test
