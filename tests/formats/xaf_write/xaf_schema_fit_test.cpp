// The rules by which the XML writers fit what they write to their version's
// schema: each case changes one thing in a small working database, writes
// it, and checks the written values, the note in the report and the file
// against the official schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/clair/clair_writer.h"
#include "formats/xaf_write/xaf_write_fixture.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

const std::string kLedger =
    "<generalLedger>" + kKasAndOmzet +
    "<basics><basic><basicType>30</basicType><basicID>B1</basicID><basicDesc>Nieuw</basicDesc></basic>"
    "<basic><basicType>02</basicType><basicID>B2</basicID><basicDesc>Oud</basicDesc></basic></basics>"
    "</generalLedger>"
    "<vatCodes><vatCode><vatID>H</vatID><vatDesc>Hoog</vatDesc></vatCode></vatCodes>";

// One transaction of two lines, numbered `nr`, with VAT on its debit line.
std::string transaction(const std::string& nr, const std::string& date) {
  return TenEuroTransaction(nr, date, kHighVat);
}

std::string twoJournals() {
  return kLedger + kJanuary2023 +
         "<transactions><linesCount>4</linesCount><totalDebit>0</totalDebit><totalCredit>0</totalCredit>"
         "<journal><jrnID>M</jrnID><desc>Memoriaal</desc><jrnTp>M</jrnTp>" +
         transaction("1", "2023-01-05") +
         "</journal><journal><jrnID>V</jrnID><desc>Verkoop</desc><jrnTp>S</jrnTp>" + transaction("1", "2023-01-09") +
         "</journal></transactions>";
}

struct SchemaCase {
  const char* what;
  const char* writer;  // "20", "31", "32", "40"
  const char* change;  // SQL on the working database before writing
  const char* element;
  std::vector<std::string> written;  // the texts of `element`, in document order
  const char* note;                  // a text the report holds; "" for none
};

class XafSchemaFit : public XafWriteTest {
 protected:
  std::filesystem::path write(const SchemaCase& c) { return writeWith(c.writer, c.what); }
};

TEST_F(XafSchemaFit, EachRuleWritesAValidFileAndNamesTheChange) {
  const SchemaCase cases[] = {
      // The reader keeps a period number as two digits.
      {"nothing to fit", "32", "", "periodNumber", {"01", "01", "01"}, ""},
      {"period number of a year: the month of trDt, the period added to the list", "32",
       "UPDATE Transactieregels SET periodNumber = '2015' WHERE jrnID = 'V'", "periodNumber", {"01", "01", "01"},
       "periodNumber 2015 vervangen door de maand van trDt: 1 transacties"},
      {"no stored periods: the list derived from the transaction dates", "31", "DELETE FROM Perioden",
       "startDatePeriod", {"2023-01-05"},
       "periode ontbrak in de periodelijst: toegevoegd met de eerste en laatste transactiedatum: 1 perioden"},
      {"period of another month than the list holds", "40",
       "UPDATE Transactieregels SET periodNumber = '24-03', trDt = '2023-03-02' WHERE jrnID = 'V'",
       "periodNumber", {"01", "3", "01", "3"}, "periodNumber 24-03 vervangen door de maand van trDt: 1 transacties"},
      {"transaction and record ids made unique over the file", "20", "", "transactionID", {"2", "3"},
       "transactionID komt meer dan eens voor in het bestand of is langer dan 20 tekens: vervangen door een "
       "volgnummer: 2 transacties"},
      {"record ids numbered", "20", "", "recordID", {"3", "4", "5", "6"},
       "recordID komt meer dan eens voor in het bestand of is langer dan 20 tekens: vervangen door een volgnummer: "
       "4 regels"},
      {"a 3.2-only basicType left out of 3.1", "31", "", "basicID", {"B2"},
       "basicType 30 bestaat niet in XAF 3.1: basic niet geschreven: 1 basics"},
      {"the same basicType kept in 3.2", "32", "", "basicID", {"B1", "B2"}, ""},
      {"missing effDate: trDt", "40", "UPDATE Transactieregels SET effDate = NULL WHERE jrnID = 'M'", "effDate",
       {"2023-01-05", "2023-01-05", "2023-01-09", "2023-01-09"},
       "effDate ontbrak: de transactiedatum (trDt) geschreven: 2 regels"},
      {"missing vatAmnt: 0.00 on the line's side", "32",
       "UPDATE Transactieregels SET vatAmnt = NULL, vatAmntTp = NULL", "vatAmnt", {"0.00", "0.00"},
       "vatAmnt ontbrak bij de btw-code: 0.00 geschreven, met de zijde van de regel: 2 regels"},
      {"missing amntTp: from the sign", "40",
       "UPDATE Transactieregels SET amntTp = NULL, amnt = -amnt WHERE nr = '2'", "amntTp", {"D", "C", "D", "C"},
       "amntTp ontbrak: afgeleid uit het teken van amnt (negatief: C, zonder teken geschreven): 2 regels"},
      {"amntTp X: the line left out", "31", "UPDATE Transactieregels SET amntTp = 'X' WHERE nr = '1'", "amntTp",
       {"C", "C"}, "amntTp is geen D of C: regel niet geschreven: 2 regels"},
      {"a journal type outside the list left out", "32", "UPDATE Dagboek SET jrnTp = 'Q' WHERE jrnID = 'M'",
       "jrnTp", {"S"}, "jrnTp Q staat niet in de lijst van het schema: niet geschreven: 1 dagboeken"},
      {"an empty start date: the fiscal year's first day", "40", "UPDATE Algemeen SET startDate = NULL",
       "startDate", {"2023-01-01"}, "startDate ontbrak in de header: de eerste dag van fiscalYear geschreven: 1 waarde"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SORVEX_NEED_TEST_DATA(schema(c.writer));
    newDatabase();
    ASSERT_EQ(import(Xaf32(twoJournals())).outcome, xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    if (*c.change) {
      db::Connection conn(database(), db::OpenMode::ReadWrite);
      conn.exec(c.change);
    }
    const fs::path out = write(c);
    EXPECT_EQ(XmlSchemaErrors(out, schema(c.writer)), "");
    EXPECT_EQ(XmlElementTexts(out, c.element), c.written);
    const std::string report = ErrorModule::ReportText();
    if (*c.note) {
      EXPECT_TRUE(ErrorModule::bIsError.load());
      EXPECT_NE(report.find(c.note), std::string::npos) << report;
    } else {
      EXPECT_FALSE(ErrorModule::bIsError.load()) << report;
    }
  }
}

}  // namespace
}  // namespace sorvex::test

namespace sorvex::test {
namespace {

// Two administrations loaded: every XAF writer and the flat CLAIR writer
// write one file per administration, or only the one the main filter
// selects; never one company's header over the other's lines.
class XafOneAdministration : public XafSchemaFit {
 protected:
  void loadTwo() {
    newDatabase();
    ASSERT_EQ(import(Xaf32(twoJournals(), "C1", "2023")).outcome, xmlimport::XmlImportOutcome::Finished);
    // A second administration beside it: every row again as company C2, year 2018.
    addSecondAdministration("companyIdent = 'C2', fiscalYear = CASE WHEN fiscalYear IS NULL THEN NULL ELSE '2018' END");
    ASSERT_EQ(count("Algemeen"), 2);
  }
  void TearDown() override {
    DeclaratiesADF::sFILTERentity = std::string();
    DeclaratiesADF::sFILTERyear = std::string();
  }
};

TEST_F(XafOneAdministration, OneFilePerAdministrationOrTheFilteredOne) {
  for (const char* w : {"20", "31", "32", "40"}) {
    SCOPED_TRACE(w);
    SORVEX_NEED_TEST_DATA(schema(w));
    loadTwo();
    const SchemaCase c{"two administrations", w, "", "", {}, ""};
    const fs::path out = write(c);
    EXPECT_FALSE(fs::exists(out));
    const std::string report = ErrorModule::ReportText();
    EXPECT_NE(report.find("per administratie een eigen auditfile geschreven (2 bestanden)"), std::string::npos)
        << report;
    const std::string idTag = std::string(w) == "20" ? "companyID" : "companyIdent";
    const std::string lineTag = std::string(w) == "20" ? "line" : "trLine";
    for (const auto& [file, company] : {std::pair{"out_C1_2023.xml", "C1"}, std::pair{"out_C2_2018.xml", "C2"}}) {
      const fs::path f = dir_ / file;
      ASSERT_TRUE(fs::exists(f)) << file;
      EXPECT_NE(report.find(f.string()), std::string::npos) << file;
      EXPECT_EQ(XmlSchemaErrors(f, schema(w)), "") << file;
      if (std::string(w) != "40") EXPECT_EQ(XmlElementTexts(f, idTag), std::vector<std::string>{company}) << file;
      EXPECT_EQ(XmlElementTexts(f, lineTag).size(), 4u) << file;
      EXPECT_EQ(XmlElementTexts(f, "accountID").size() + XmlElementTexts(f, "accID").size(), 6u) << file;
      fs::remove(f);
    }

    // The main filter on one company: that one alone, into the file asked for.
    DeclaratiesADF::sFILTERentity = std::string("companyIdent IN ('C2')");
    write(c);
    EXPECT_FALSE(fs::exists(dir_ / "out_C2_2018.xml"));
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(XmlSchemaErrors(out, schema(w)), "");
    EXPECT_EQ(XmlElementTexts(out, "fiscalYear"), std::vector<std::string>{"2018"});
    EXPECT_EQ(XmlElementTexts(out, lineTag).size(), 4u);
    DeclaratiesADF::sFILTERentity = std::string();
    fs::remove(out);
  }

  loadTwo();
  ErrorModule::ResetERROR();
  job::BeginJob();
  ASSERT_TRUE(clair::WriteFlatFile(database(), dir_ / "out.adf")) << ErrorModule::ReportText();
  EXPECT_FALSE(fs::exists(dir_ / "out.adf"));
  for (const char* file : {"out_C1_2023.adf", "out_C2_2018.adf"}) {
    const std::string text = ReadFile(dir_ / file);
    // The header and the lines of one company: its year in the header, two
    // journals of two lines each.
    EXPECT_FALSE(text.empty()) << file;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << file;
  }
}

// Each warning block of a run over several administrations names its
// administration and that administration's own software; the closing list
// keeps the loaded file's.
TEST_F(XafOneAdministration, EachAdministrationsBlockNamesItAndItsSoftware) {
  SORVEX_NEED_TEST_DATA(schema("32"));
  loadTwo();
  {
    db::Connection conn(database(), db::OpenMode::ReadWrite);
    conn.exec("UPDATE Algemeen SET softwareDesc = 'Pakket een', softwareVersion = '1.0', companyName = 'Een BV' "
              "WHERE companyIdent = 'C1'");
    conn.exec("UPDATE Algemeen SET softwareDesc = 'Pakket twee', softwareVersion = NULL, companyName = 'Twee BV' "
              "WHERE companyIdent = 'C2'");
    conn.exec("UPDATE Dagboek SET jrnTp = 'Q' WHERE jrnID = 'M'");
  }
  DeclaratiesADF::sADFsoftware = std::string("Geladen pakket");
  write(SchemaCase{"two administrations", "32", "", "", {}, ""});
  const std::vector<std::string> rows = ErrorModule::Rows();
  std::vector<std::string> headings;
  for (std::size_t i = 0; i + 1 < rows.size(); ++i)
    if (rows[i].rfind("Software pakket. : ", 0) == 0)
      headings.push_back(rows[i] + " | " + (rows[i + 1].rfind("Administratie. : ", 0) == 0 ? rows[i + 1] : ""));
  EXPECT_EQ(headings, (std::vector<std::string>{
                          "Software pakket. : Pakket een 1.0 | Administratie. : C1 2023 (Een BV)",
                          "Software pakket. : Pakket twee | Administratie. : C2 2018 (Twee BV)",
                          "Software pakket. : Geladen pakket | ",
                      }))
      << ErrorModule::ReportText();
  EXPECT_NE(ErrorModule::ReportText().find("jrnTp Q staat niet in de lijst"), std::string::npos);
  for (const char* f : {"out_C1_2023.xml", "out_C2_2018.xml"}) fs::remove(dir_ / f);
}

// Two companies whose names reduce to one file name ("A/B" and "A B", one
// year): each keeps its own file, the later with "_2", and the report names
// each file once. The XAF writers share the split with the CLAIR writer.
TEST_F(XafOneAdministration, CompaniesWhoseFileNamesMeetKeepAFileEach) {
  const auto rename = [this] {
    loadTwo();
    db::Connection conn(database(), db::OpenMode::ReadWrite);
    auto list = conn.prepare(
        "SELECT m.name FROM sqlite_schema AS m WHERE m.type = 'table' "
        "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) WHERE name = 'companyIdent')");
    std::vector<std::string> tables;
    while (list.step()) tables.emplace_back(list.getTextView(0));
    list = {};
    for (const auto& t : tables)
      conn.exec("UPDATE \"" + t + "\" SET companyIdent = CASE companyIdent WHEN 'C1' THEN 'A/B' WHEN 'C2' THEN 'A B' "
                "ELSE companyIdent END, "
                "fiscalYear = CASE WHEN fiscalYear IS NULL THEN NULL ELSE '2023' END");
  };
  const auto once = [](const std::string& report, const fs::path& f) {
    const auto at = report.find(f.string() + "\n");
    return at != std::string::npos && report.find(f.string() + "\n", at + 1) == std::string::npos;
  };
  SORVEX_NEED_TEST_DATA(schema("32"));
  rename();
  write(SchemaCase{"names that meet", "32", "", "", {}, ""});
  std::string report = ErrorModule::ReportText();
  EXPECT_NE(report.find("(2 bestanden)"), std::string::npos) << report;
  // Companies in their order: "A B" before "A/B".
  for (const auto& [file, company] : {std::pair{"out_A_B_2023.xml", "A B"}, std::pair{"out_A_B_2023_2.xml", "A/B"}}) {
    const fs::path f = dir_ / file;
    ASSERT_TRUE(fs::exists(f)) << file;
    EXPECT_TRUE(once(report, f)) << file << "\n" << report;
    EXPECT_EQ(XmlElementTexts(f, "companyIdent"), std::vector<std::string>{company}) << file;
    EXPECT_EQ(XmlElementTexts(f, "trLine").size(), 4u) << file;
    EXPECT_EQ(XmlSchemaErrors(f, schema("32")), "") << file;
  }

  rename();
  ErrorModule::ResetERROR();
  job::BeginJob();
  ASSERT_TRUE(clair::WriteFlatFile(database(), dir_ / "out.adf")) << ErrorModule::ReportText();
  report = ErrorModule::ReportText();
  for (const char* file : {"out_A_B_2023.adf", "out_A_B_2023_2.adf"}) {
    const std::string text = ReadFile(dir_ / file);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << file;
    EXPECT_TRUE(once(report, dir_ / file)) << file << "\n" << report;
  }
  EXPECT_NE(ReadFile(dir_ / "out_A_B_2023.adf").find("A B"), std::string::npos);
  EXPECT_NE(ReadFile(dir_ / "out_A_B_2023_2.adf").find("A/B"), std::string::npos);
}

}  // namespace
}  // namespace sorvex::test
