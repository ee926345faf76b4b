// Writing the working database as XAF 2.0: the files are valid against the
// CLAIR 2.00 schema, and their lines, relations, accounts and totals are
// those of the database, read back from the written XML.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "core/job_control.h"
#include "core/staged_file.h"
#include "formats/xaf2/xaf2_writer.h"
#include "formats/xml/import_fixture.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// Gives the text of the first child element with this name. A null parent, a missing child and an
// empty child all give "", so code that must tell absent from empty uses child() instead.
std::string childText(xmlNode* parent, const char* name) {
  for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE || xmlStrcmp(c->name, BAD_CAST name) != 0) continue;
    // xmlNodeGetContent hands over a newly allocated UTF-8 string, whatever the encoding of the
    // file; it is copied into s before it is freed.
    xmlChar* t = xmlNodeGetContent(c);
    std::string s = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return s;
  }
  return "";
}

// Accepts a null parent and gives null when nothing matches, so calls can be nested without a
// check at each level. The node stays owned by the document and is gone after xmlFreeDoc.
xmlNode* child(xmlNode* parent, const char* name) {
  for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, BAD_CAST name) == 0) return c;
  return nullptr;
}

// Calls f for the direct children with this name, in document order. The next pointer is read
// after f returns, so f must not unlink or free the node it is given.
template <typename F>
void eachChild(xmlNode* parent, const char* name, F f) {
  for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, BAD_CAST name) == 0) f(c);
}

// What a reader of the written file sees, in the shape of the rows below.
struct Written {
  // One string per row with the fields joined by '|', in the same field order as the queries
  // below; a change to one needs the same change to the other. totals holds a single row.
  std::vector<std::string> lines, accounts, relations, totals;
};

// Reads the file with libxml2 itself instead of the program's own importer, so that a mistake
// shared by writer and reader cannot cancel out.
Written readWritten(const fs::path& file) {
  Written w;
  xmlDoc* doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
  // A file that cannot be parsed gives no rows at all, not even the totals row that a parsed file
  // gets below. The comparison then fails on the totals, even for an empty database.
  if (!doc) return w;
  xmlNode* root = xmlDocGetRootElement(doc);
  eachChild(child(root, "generalLedger"), "ledgerAccount", [&](xmlNode* a) {
    w.accounts.push_back(childText(a, "accountID") + "|" + childText(a, "accountDesc") + "|" +
                         childText(a, "accountType"));
  });
  eachChild(child(root, "customersSuppliers"), "customerSupplier", [&](xmlNode* r) {
    std::string row = childText(r, "custSupID") + "|" + childText(r, "type") + "|" + childText(r, "companyName");
    for (const char* kind : {"streetAddress", "postalAddress"}) {
      xmlNode* a = child(r, kind);
      // The street may stand in address or in streetname; address is preferred when it has text.
      std::string street = childText(a, "address").empty() ? childText(a, "streetname") : childText(a, "address");
      // An absent address gives an empty field, and a present one without content gives ",,". The
      // relation query makes the same difference.
      row += "|" + (a ? street + "," + childText(a, "number") + "," + childText(a, "city") : std::string());
    }
    w.relations.push_back(row);
  });
  xmlNode* tr = child(root, "transactions");
  // numberEntries is compared with the count of rows in Transactieregels, so it stands for the
  // number of lines and not of transactions.
  w.totals.push_back(childText(tr, "numberEntries") + "|" + childText(tr, "totalDebit") + "|" +
                     childText(tr, "totalCredit"));
  eachChild(tr, "journal", [&](xmlNode* j) {
    eachChild(j, "transaction", [&](xmlNode* t) {
      eachChild(t, "line", [&](xmlNode* l) {
        // The side follows from which element is present, not from its value: a debitAmount of
        // 0.00 still makes a debit line.
        const bool debit = child(l, "debitAmount") != nullptr;
        xmlNode* vat = child(l, "vat");
        // vat and currency are optional. When absent they leave an empty field, so the number of
        // fields in a row stays the same.
        xmlNode* cur = child(l, "currency");
        // transactionID and recordID are numbered over the file where the
        // source's repeat; the schema checks that they are unique.
        std::string row = childText(j, "journalID") + "|" + childText(t, "description") + "|" +
                          childText(t, "period") + "|" + childText(t, "transactionDate") + "|" +
                          childText(l, "accountID") + "|" + childText(l, "custSupID") + "|" +
                          childText(l, "documentID") + "|" + childText(l, "effectiveDate") + "|" +
                          childText(l, "description") + "|" + (debit ? "D" : "C") + "|" +
                          childText(l, debit ? "debitAmount" : "creditAmount") + "|" + childText(l, "costDesc") +
                          "|" + childText(l, "productDesc") + "|" + childText(l, "projectDesc") + "|" +
                          (vat ? childText(vat, "vatCode") + "," + childText(vat, "vatPercentage") : "") + "|" +
                          (cur ? childText(cur, "currencyCode") + "," +
                                     childText(cur, debit ? "currencyDebitAmount" : "currencyCreditAmount")
                               : "");
        w.lines.push_back(row);
      });
    });
  });
  // Frees every node reached above; the rows survive because they are copies.
  xmlFreeDoc(doc);
  // The database rows come in another order than the file's, so both sides are sorted before they
  // are compared. The order of lines in the file is therefore not checked by this.
  for (auto* v : {&w.lines, &w.accounts, &w.relations}) std::sort(v->begin(), v->end());
  return w;
}

// The same from the working database, with the writers' line rules: the
// side as stored in any case, else from the sign (the magnitude written), a
// transaction's head from its first line, dates as yyyy-mm-dd.
const char* kLineRows =
    "SELECT ifnull(jrnID, '') || '|' || "
    "ifnull((SELECT h.Trdesc FROM Transactieregels AS h WHERE h.jrnID IS t.jrnID AND h.Trnr IS t.Trnr "
    "  AND h.companyIdent IS t.companyIdent AND h.fiscalYear IS t.fiscalYear ORDER BY h.nr LIMIT 1), '') || '|' || "
    "ifnull((SELECT h.periodNumber FROM Transactieregels AS h WHERE h.jrnID IS t.jrnID AND h.Trnr IS t.Trnr "
    "  AND h.companyIdent IS t.companyIdent AND h.fiscalYear IS t.fiscalYear ORDER BY h.nr LIMIT 1), '') || '|' || "
    "ifnull((SELECT substr(ifnull(nullif(h.trDt, ''), h.effDate), 1, 10) FROM Transactieregels AS h "
    "  WHERE h.jrnID IS t.jrnID AND h.Trnr IS t.Trnr AND h.companyIdent IS t.companyIdent "
    "  AND h.fiscalYear IS t.fiscalYear ORDER BY h.nr LIMIT 1), '1900-01-01') || '|' || "
    "ifnull(accID, '') || '|' || ifnull(custSupID, '') || '|' || ifnull(docRef, '') || '|' || "
    "ifnull(substr(effDate, 1, 10), '') || '|' || ifnull(desc, '') || '|' || "
    "CASE WHEN upper(amntTp) IN ('D', 'C') THEN upper(amntTp) WHEN amnt < 0 THEN 'C' ELSE 'D' END || '|' || "
    "printf('%.2f', CASE WHEN upper(amntTp) IN ('D', 'C') THEN amnt ELSE abs(amnt) END) || '|' || "
    "ifnull(costID, '') || '|' || ifnull(prodID, '') || '|' || ifnull(projID, '') || '|' || "
    "CASE WHEN ifnull(vatID, '') <> '' THEN vatID || ',' || printf('%.2f', ifnull(vatPerc, 0)) ELSE '' END || '|' || "
    "CASE WHEN ifnull(curCode, '') <> '' AND curAmnt IS NOT NULL THEN curCode || ',' || printf('%.2f', curAmnt) "
    "ELSE '' END FROM Transactieregels AS t";
// A line without a side counts by its sign: -12.50 adds 12.50 to the credit total. With a side
// given, the amount counts as stored, so a debit of -5.00 lowers the debit total by 5.00. total()
// makes an empty side 0.00 instead of NULL.
const char* kTotalRows =
    "SELECT count(*) || '|' || printf('%.2f', total(CASE WHEN upper(amntTp) = 'D' THEN amnt "
    "WHEN ifnull(amntTp, '') = '' AND amnt >= 0 THEN amnt END)) || '|' || "
    "printf('%.2f', total(CASE WHEN upper(amntTp) = 'C' THEN amnt "
    "WHEN ifnull(amntTp, '') = '' AND amnt < 0 THEN -amnt END)) FROM Transactieregels";
// NULL becomes an empty text here, as childText gives an empty text for a missing element.
const char* kAccountRows =
    "SELECT ifnull(accID, '') || '|' || ifnull(accDesc, '') || '|' || ifnull(accTp, '') FROM Grootboek";
// The type letters shift: a stored S is expected as C and a stored C as D, so the letter C alone
// does not tell which of the two forms a row is in. A relation without a street address is
// expected with an empty one (",,"), while a missing postal address is expected to be left out (an
// empty field).
const char* kRelationRows =
    "SELECT ifnull(r.custSupID, '') || '|' || CASE upper(ifnull(r.custSupTp, '')) WHEN 'S' THEN 'C' WHEN 'C' THEN 'D' "
    "ELSE ifnull(r.custSupTp, '') END || '|' || ifnull(r.custSupName, '') || '|' || "
    "ifnull((SELECT ifnull(a.streetname, '') || ',' || ifnull(a.number, '') || ',' || ifnull(a.city, '') "
    "  FROM Adressen AS a WHERE a.custSupID IS r.custSupID AND a.companyIdent IS r.companyIdent "
    "  AND a.fiscalYear IS r.fiscalYear AND a.ADRESstatus = 'C' AND upper(a.ADRESsoort) = 'S' LIMIT 1), ',,') || '|' || "
    "ifnull((SELECT ifnull(a.streetname, '') || ',' || ifnull(a.number, '') || ',' || ifnull(a.city, '') "
    "  FROM Adressen AS a WHERE a.custSupID IS r.custSupID AND a.companyIdent IS r.companyIdent "
    "  AND a.fiscalYear IS r.fiscalYear AND a.ADRESstatus = 'C' AND upper(a.ADRESsoort) = 'P' LIMIT 1), '') "
    "FROM Relaties AS r WHERE CUSTstatus = 'C'";

class Xaf2Writer : public XmlImportTest {
 protected:
  fs::path schemaFile() const { return TestData("xaf20/clair2-auditfile.xsd"); }

  fs::path schema() const { return schemaFile(); }

  // Describes the working database as it is at the moment of the call. Take it before reimport(),
  // which replaces that database.
  Written expected() const {
    const auto sorted = [&](const char* sql) {
      auto r = rows(sql);
      // Sorted here by bytes, just as readWritten sorts, so that both sides use one ordering.
      std::sort(r.begin(), r.end());
      return r;
    };
    // Filled by position: lines, accounts, relations, totals, in the order in which Written
    // declares them.
    return {sorted(kLineRows), sorted(kAccountRows), sorted(kRelationRows), rows(kTotalRows)};
  }

  // `warning`: the one report text expected, "" for none.
  fs::path writeXaf2(const std::string& warning = "") {
    const auto out = dir_ / "written.xaf";
    ErrorModule::ResetERROR();
    // A report does not make the write fail: true is expected with a warning as well as without
    // one.
    EXPECT_TRUE(xaf2::WriteXAF2(database(), out)) << ErrorModule::ReportText();
    // The flag has to agree with the expectation both ways, so a call without a warning also
    // checks that nothing at all was reported.
    EXPECT_EQ(ErrorModule::bIsError.load(), !warning.empty()) << ErrorModule::ReportText();
    if (!warning.empty()) EXPECT_NE(ErrorModule::ReportText().find(warning), std::string::npos);
    return out;
  }

  // Reads the written file into a new working database and returns what it
  // holds, in the same shape.
  Written reimport(const fs::path& written) {
    // From here on database() holds what is read back and no longer the source.
    newDatabase();
    ErrorModule::ResetERROR();
    formats::AuditFileImport req;
    req.database = database();
    req.files = {written};
    req.formatCode = "20";
    EXPECT_EQ(formats::ImportAuditFiles(req).outcome, xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    return expected();
  }

  // What the reader makes of values on purpose: a one-digit period gets a
  // leading zero, a relation type other than C or D becomes B.
  static Written asReadAgain(Written w) {
    // Gives the start and length of a field, counted from 0. In "M|a|1|2023-01-05" field 2 starts
    // at 4 and has length 1. The fields before it must not contain a '|' themselves, since that
    // would shift the count.
    const auto field = [](std::string& row, int index) -> std::pair<std::size_t, std::size_t> {
      std::size_t from = 0;
      for (int i = 0; i < index; ++i) from = row.find('|', from) + 1;
      return {from, row.find('|', from) - from};
    };
    for (auto& row : w.lines) {
      const auto [at, n] = field(row, 2);
      // Turns period 1 into 01. An empty period and one of two digits stay as they are, so
      // applying this to rows that were already read back changes nothing. That lets both sides of
      // a comparison pass through it.
      if (n == 1) row.insert(at, "0");
    }
    for (auto& row : w.relations) {
      const auto [at, n] = field(row, 1);
      const std::string type = row.substr(at, n);
      // An empty type becomes B too: replacing zero characters inserts the letter.
      if (type != "C" && type != "D") row.replace(at, n, "B");
    }
    // The changes can alter the order. Before padding, "10|" sorts ahead of "1|" because '0' comes
    // before '|'; after it, "01|" comes first.
    std::sort(w.lines.begin(), w.lines.end());
    std::sort(w.relations.begin(), w.relations.end());
    return w;
  }

  static void expectSame(const Written& want, const Written& got, const std::string& what) {
    // Separate non-fatal checks, totals first, so one run shows which of the four parts differ.
    EXPECT_EQ(want.totals, got.totals) << what;
    EXPECT_EQ(want.lines, got.lines) << what;
    EXPECT_EQ(want.accounts, got.accounts) << what;
    EXPECT_EQ(want.relations, got.relations) << what;
  }

  // Opens a connection of its own and closes it on return, so the change is done before a writer
  // opens the file. Temporary tables last no longer than that connection: statements that share
  // one belong in a single call.
  void exec(const std::string& sql) const {
    db::Connection c(database(), db::OpenMode::ReadWrite);
    c.exec(sql);
  }
};

bool haveTestData(const fs::path& p) {
  if (fs::exists(p)) return true;
  if (std::getenv("CI")) ADD_FAILURE() << "test data missing: " << p;
  return false;
}

TEST_F(Xaf2Writer, PublicSampleFilesAreWrittenWithTheirLinesAndTotals) {
  struct Sample {
    const char* file;
    const char* warning;  // a text of the report
    // When set, the test compares the totals and the number of lines but not the rows themselves.
    bool fitted;          // names or descriptions fitted to the schema: the values differ from the source
  };
  const Sample samples[] = {
      // Line numbers count per transaction: numbered over the file.
      {"xaf32/rxaf_ExactOnline.xaf", "recordID komt meer dan eens voor in het bestand", false},
      // Relations without a name, a description over 50 characters.
      {"xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml",
       "companyName van de relatie leeg: custSupID als naam geschreven: 8 relaties", true},
      // One transaction number in several journals.
      {"xaf31/rxaf_osFinancials.xaf", "transactionID komt meer dan eens voor in het bestand", false},
      // A relation name over 50 characters; a postal address with a number
      // extension, which XAF 2.0 has no place for.
      {"xaf32/XmlAuditfileFinancieel3.2_test.xml", "Toevoeging / pand         : String / String", true},
  };
  if (!haveTestData(schemaFile())) GTEST_SKIP() << "schema not present";
  for (const auto& s : samples) {
    const auto file = TestData(s.file);
    // Skips this sample but still runs the others; a missing schema above skips the whole test,
    // because every sample is checked against it.
    if (!haveTestData(file)) continue;
    newDatabase();
    ASSERT_EQ(importFiles({file}).outcome, xmlimport::XmlImportOutcome::Finished) << s.file;
    const auto out = writeXaf2(s.warning);
    EXPECT_EQ(XmlSchemaErrors(out, schema()), "") << s.file;
    const Written want = expected();
    // Guards against a comparison that succeeds because there is nothing to compare.
    EXPECT_FALSE(want.lines.empty()) << s.file;
    const Written got = readWritten(out);
    if (s.fitted) {
      EXPECT_EQ(want.totals, got.totals) << s.file;
      EXPECT_EQ(want.lines.size(), got.lines.size()) << s.file;
      continue;
    }
    // First the file against the database, field by field and without allowances. What the
    // importer changes on purpose is allowed for only in the second comparison.
    expectSame(want, got, s.file);
    // want and got were taken earlier, since reimport() replaces the database they describe. Both
    // sides go through asReadAgain, so a period 1 in the source equals the 01 read back.
    expectSame(asReadAgain(want), asReadAgain(reimport(out)), std::string(s.file) + " read again");
  }
}

TEST_F(Xaf2Writer, MarkupApostrophesAndTextsBeyondLatin1AreKept) {
  if (!haveTestData(schemaFile())) GTEST_SKIP() << "schema not present";
  // The texts mix characters that fit one Latin-1 byte (é, ß, ö) with ones that do not (€, œ and
  // an emoji of four UTF-8 bytes). The literal after \x9F is split because a hex escape takes
  // every hex digit that follows, and the e of the street name would become part of it.
  const std::string body =
      "<customersSuppliers><customerSupplier><custSupID>R&amp;1'</custSupID>"
      "<custSupName>Caf\xC3\xA9 &amp; Zn \xE2\x82\xAC &lt;&apos;&gt;</custSupName><custSupTp>S</custSupTp>"
      "<streetAddress><streetname>Stra\xC3\x9F" "e</streetname><number>1</number><city>K\xC3\xB6ln</city>"
      "<postalCode>5000</postalCode><country>DE</country></streetAddress>"
      "</customerSupplier></customersSuppliers>"
      "<generalLedger><ledgerAccount><accID>1000&lt;</accID><accDesc>Kas \xC5\x93 \xF0\x9F\x98\x80 'x'</accDesc>"
      "<accTp>B</accTp></ledgerAccount></generalLedger>"
      "<periods><period><periodNumber>1</periodNumber><startDatePeriod>2023-01-01</startDatePeriod>"
      "<endDatePeriod>2023-01-31</endDatePeriod></period></periods>" +
      Journal("M&amp;'", "<transaction><nr>T&amp;1</nr><desc>Regel&#xA;twee</desc><periodNumber>1</periodNumber>"
                         "<trDt>2023-01-05</trDt><trLine><nr>1</nr><accID>1000&lt;</accID><docRef>d'</docRef>"
                         "<effDate>2023-01-05</effDate><desc>\xC3\xA9\xC3\xA8 \xE2\x82\xAC</desc><amnt>12.34</amnt>"
                         "<amntTp>D</amntTp><custSupID>R&amp;1'</custSupID></trLine>"
                         "<trLine><nr>2</nr><accID>1000&lt;</accID><desc>&quot;x&quot;</desc><amnt>12.34</amnt>"
                         "<amntTp>C</amntTp></trLine></transaction>");
  ASSERT_EQ(import(Xaf32(body)).outcome, xmlimport::XmlImportOutcome::Finished);
  // No warning is expected: characters outside the file's encoding are no reason for a report.
  const auto out = writeXaf2();
  EXPECT_EQ(XmlSchemaErrors(out, schema()), "");
  const Written want = expected();
  expectSame(want, readWritten(out), "special characters");
  // Index 1, because the header has a companyName as well and comes first. at() throws when the
  // relation's name is missing, which ends the test with an error.
  EXPECT_EQ(XmlElementTexts(out, "companyName").at(1), "Caf\xC3\xA9 & Zn \xE2\x82\xAC <'>");
  EXPECT_EQ(XmlElementTexts(out, "accountDesc"), std::vector<std::string>{"Kas \xC5\x93 \xF0\x9F\x98\x80 'x'"});

  // The bytes are those of the declared encoding.
  const std::string bytes = ReadFile(out);
  // rfind from position 0 compares the start of the file only. The declaration and the line ends
  // (CR LF) are fixed byte for byte.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<auditfile>\r\n", 0), 0u);
  // é is the single byte E9, while € has no place in ISO-8859-1 and becomes the character
  // reference &#x20AC;. A parser would hide the difference, so the raw bytes are searched.
  EXPECT_NE(bytes.find("Caf\xE9 &amp; Zn &#x20AC; &lt;&apos;&gt;"), std::string::npos);
  // C3 A9 is é in UTF-8; finding it would mean text was written without conversion to the declared
  // encoding.
  EXPECT_EQ(bytes.find("\xC3\xA9"), std::string::npos);
  EXPECT_NE(bytes.find("\t\t\t<journalID>M&amp;&apos;</journalID>\r\n"), std::string::npos);
  // The closing tag has 12 characters and CR LF two more, together 14: nothing may follow it.
  EXPECT_EQ(bytes.substr(bytes.size() - 14), "</auditfile>\r\n");
  expectSame(asReadAgain(want), asReadAgain(reimport(out)), "special characters read again");
}

TEST_F(Xaf2Writer, EveryLineOnceUnderItsOwnCompanyAndYearWithMatchingTotals) {
  if (!haveTestData(schemaFile())) GTEST_SKIP() << "schema not present";
  const std::string body =
      "<generalLedger><ledgerAccount><accID>1000</accID><accDesc>Kas</accDesc><accTp>B</accTp></ledgerAccount>"
      "</generalLedger>"
      "<periods><period><periodNumber>1</periodNumber><startDatePeriod>2023-01-01</startDatePeriod>"
      "<endDatePeriod>2023-01-31</endDatePeriod></period></periods>" +
      Journal("M", "<transaction><nr>T1</nr><desc>a</desc><periodNumber>1</periodNumber><trDt>2023-01-05</trDt>"
                   "<trLine><nr>1</nr><accID>1000</accID><amnt>10.00</amnt><amntTp>D</amntTp></trLine>"
                   "<trLine><nr>2</nr><accID>1000</accID><amnt>10.00</amnt><amntTp>C</amntTp></trLine></transaction>"
                   "<transaction><nr>T2</nr><desc>b</desc><periodNumber>1</periodNumber><trDt>2023-01-06</trDt>"
                   "<trLine><nr>1</nr><accID>1000</accID><amnt>2.50</amnt><amntTp>D</amntTp></trLine>"
                   "<trLine><nr>2</nr><accID>1000</accID><amnt>2.50</amnt><amntTp>C</amntTp></trLine></transaction>");
  ASSERT_EQ(import(Xaf32(body)).outcome, xmlimport::XmlImportOutcome::Finished);
  // A second company with the same journal code; a line with a lower-case
  // side; the lines of a journal that has no Dagboek row.
  exec("CREATE TEMP TABLE x AS SELECT * FROM Transactieregels; UPDATE x SET companyIdent = 'C2', amnt = amnt * 3; "
       "INSERT INTO Transactieregels SELECT * FROM x; "
       "CREATE TEMP TABLE j AS SELECT * FROM Dagboek; UPDATE j SET companyIdent = 'C2'; "
       "INSERT INTO Dagboek SELECT * FROM j; "
       "UPDATE Transactieregels SET amntTp = 'd' WHERE Trnr = 'T2' AND nr = '1' AND companyIdent = 'C1'; "
       "UPDATE Transactieregels SET jrnID = 'ZZ' WHERE Trnr = 'T1' AND companyIdent = 'C2'");
  // C2 has no header of its own, so its lines share the file: its journal
  // code M repeats, which the schema's journalKey rejects, and the report says.
  const auto out = writeXaf2("journalID M komt in het bestand meer dan eens voor");
  // The copied lines carry the same numbers T1 and T2 as the originals, so the transaction numbers
  // repeat within the one file.
  EXPECT_NE(ErrorModule::ReportText().find("transactionID komt meer dan eens voor"), std::string::npos);
  const std::string errors = XmlSchemaErrors(out, schema());
  EXPECT_NE(errors.find("journalKey"), std::string::npos);
  // The repeated journal code is the accepted violation. Transactions and lines are numbered anew
  // where they repeat, so their keys must still hold.
  EXPECT_EQ(errors.find("transactionKey"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("lineKey"), std::string::npos) << errors;
  const Written got = readWritten(out);
  expectSame(expected(), got, "two companies");
  // The first company has 10.00 + 2.50 = 12.50 on each side, the copy three times that, 37.50:
  // together 50.00 over 4 + 4 lines. The lower-case d has to count as a debit for this to come
  // out.
  EXPECT_EQ(got.totals, std::vector<std::string>{"8|50.00|50.00"});
  // One M for each company, as the copy's T2 stays in its journal; its T1 was moved to ZZ, which
  // must be written although Dagboek does not know it.
  EXPECT_EQ(XmlElementTexts(out, "journalID"), (std::vector<std::string>{"M", "M", "ZZ"}));
}

TEST_F(Xaf2Writer, FailuresEndWithAReportAndLeaveNoFile) {
  ASSERT_EQ(import(Xaf32("")).outcome, xmlimport::XmlImportOutcome::Finished);
  struct Case {
    std::string what;
    fs::path database, output;
  };
  // Each case fails for another reason: a target that cannot be created, a source that is not
  // there, and a target that would overwrite the source.
  const Case cases[] = {
      {"output folder missing", database(), dir_ / "nope" / "out.xaf"},
      {"database missing", dir_ / "missing.sqlite", dir_ / "out.xaf"},
      {"output is the database", database(), database()},
  };
  for (const auto& c : cases) {
    ErrorModule::ResetERROR();
    // Set to false first, so that finding it true afterwards proves that this failed write set it.
    // Code waiting for the flag would otherwise wait without end.
    DeclaratiesADF::bADFklaar = false;
    EXPECT_FALSE(xaf2::WriteXAF2(c.database, c.output)) << c.what;
    EXPECT_TRUE(ErrorModule::bIsError.load()) << c.what;
    EXPECT_TRUE(DeclaratiesADF::bADFklaar.load()) << c.what;
    // Looks for the rule of 78 dashes that the report of a failure contains.
    EXPECT_NE(ErrorModule::ReportText().find(std::string(78, '-')), std::string::npos) << c.what;
    // In the last case the output is the database itself, which exists and has to remain.
    if (c.output != database()) EXPECT_FALSE(fs::exists(c.output)) << c.what;
  }
  // A missing table ends the job with a report, and no partial file.
  exec("DROP TABLE Dagboek");
  // This case comes last because it damages the database that the cases above still use.
  ErrorModule::ResetERROR();
  EXPECT_FALSE(xaf2::WriteXAF2(database(), dir_ / "out.xaf"));
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_FALSE(fs::exists(dir_ / "out.xaf"));
}

// A cancel at any point of the write, also while the ids are still being
// collected aside: the write either ends complete, with the bytes of a write
// left alone, or leaves the target as it was, with nothing reported and no
// file beside it.
TEST_F(Xaf2Writer, ACancelAtAnyPointLeavesTheTargetAsItWasOrTheWholeFile) {
  ASSERT_EQ(import(Xaf32("")).outcome, xmlimport::XmlImportOutcome::Finished);
  // Far more lines than one poll of the cancel, with repeated numbers so
  // that the ids are made unique.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
       "INSERT INTO Transactieregels (jrnID, Trnr, nr, trDt, accID, amnt, amntTp) "
       "SELECT 'M', 'T' || (i / 3 % 5000), i % 7, '2023-01-' || printf('%02d', 1 + i % 28), '1000', 1, "
       "CASE i % 2 WHEN 0 THEN 'D' ELSE 'C' END FROM n");
  // A write left alone gives the bytes to compare with. The rows just inserted repeat their
  // numbers: i = 3 and i = 15003 both give T1, as 5001 % 5000 is 1.
  const fs::path whole = dir_ / "whole.xaf";
  ErrorModule::ResetERROR();
  job::BeginJob();
  ASSERT_TRUE(xaf2::WriteXAF2(database(), whole)) << ErrorModule::ReportText();
  const std::string wholeText = ReadFile(whole);
  // Removed before the folder is listed, so that it is not counted among the files that belong
  // there.
  fs::remove(whole);
  const auto filesInDir = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, hence the sort.
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = filesInDir();
  const fs::path target = dir_ / "out.xaf";
  // -1: cancelled before the write starts; else once the current phase has
  // reached that many rows.
  for (const long at : {-1L, 0L, 1L, 500L, 5000L, 20000L}) {
    // The target exists beforehand with known content, so an untouched file can be told from one
    // that was emptied or half written.
    WriteFile(target, "vorige versie");
    ErrorModule::ResetERROR();
    job::BeginJob();
    // The counter still holds the last value of the previous write; without this the wait below
    // could end before the new write has begun.
    DeclaratiesADF::iADFcurrent.store(0);
    if (at < 0) job::RequestCancel();
    std::atomic<bool> done{false};
    // A plain bool is enough: the thread sets it, and it is read after join(), which orders the
    // two. done is read while the thread runs and must be atomic.
    bool written = false;
    std::thread writer([&] {
      written = xaf2::WriteXAF2(database(), target);
      done = true;
    });
    if (at >= 0) {
      while (!done && DeclaratiesADF::iADFcurrent.load() < at) std::this_thread::yield();
      // The wait also ends on done, so a write that finishes before reaching the count does not
      // hang the test; the cancel then comes too late and the complete file is expected. With 0
      // there is no wait at all.
      job::RequestCancel();
    }
    writer.join();
    job::BeginJob();
    std::vector<std::string> want = before;
    want.push_back("out.xaf");
    std::sort(want.begin(), want.end());
    // Exactly the earlier files and the target, so a staged file left beside it makes this fail.
    EXPECT_EQ(filesInDir(), want) << at;
    // Timing decides how far the write had come, so both outcomes are accepted, each with its own
    // full check. A mixture, such as a false result with a changed target, is not.
    if (written) {
      EXPECT_EQ(ReadFile(target), wholeText) << at;
    } else {
      EXPECT_EQ(ReadFile(target), "vorige versie") << at;
      EXPECT_FALSE(ErrorModule::bIsError.load()) << at << ErrorModule::ReportText();
    }
    // With the cancel requested before the thread starts, the outcome no longer depends on timing:
    // the write has to stop.
    if (at < 0) EXPECT_FALSE(written);
  }
}

}  // namespace
}  // namespace sorvex::test
