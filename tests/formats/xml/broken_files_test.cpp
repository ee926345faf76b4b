// Broken files of the payroll, trip and point-of-sale readers (which the
// command line does not convert), read as the window's job reads them: each
// fails with its message and stores nothing.
#include <gmock/gmock.h>

#include <functional>

#include "formats/clair/clair_fixture.h"
#include "formats/clair/clair_reader.h"
#include "formats/payroll/xas_fixture.h"
#include "formats/xaf4/xaf4_fixture.h"
#include "formats/xml/dated_files.h"
#include "formats/xml/import_report.h"

namespace sorvex::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Runs deliberately damaged or faulty files through the readers for trips, point of sale, payroll,
// FEC, SAF-T, XAF and CLAIR and checks the outcome, the stored rows and the report. The whole
// texts defined first are read once uncut, and then cut or emptied to make the broken ones. A
// damaged structure must make the import fail with nothing committed, while a bad value in a sound
// file lets it finish, leaves that value empty and names it. Report, error flag and some options
// are global, so the tests reset them between imports.
const std::string kXarOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAR/1.2\">";
// Ends with the closing root tag and a line break, so cutting it at two thirds always loses the
// end of the root element.
const std::string kXar = kXarOpen +
                         "<header><fiscalYear>2023</fiscalYear><dateCreated>2024-01-02</dateCreated></header>"
                         "<drivers><driver><driverID>D1</driverID></driver></drivers></auditfile>\n";
const std::string kXaaOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\">";
// Has both a header and a company, the two parts of which the reader wants at least one: the
// root-only case below fails with a message that names both.
const std::string kXaa = kXaaOpen +
                         "<header><fiscalYear>2023</fiscalYear><softwareDesc>Kassa</softwareDesc></header>"
                         "<company><companyIdent>W1</companyIdent><companyName>Winkel BV</companyName></company>"
                         "</auditfile>\n";
// Built with the payroll fixture from one employer part and one employee, so that the cut at three
// quarters falls in a file that has real content before it.
const std::string kXasFull = Xas("<BrAlg><BrCd>1</BrCd></BrAlg>" + Employee("123456782", "1", ""));
const std::string kFecOpen = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<comptabilite>";
// One entry with two balanced lines. Of its 346 bytes the cut at nine tenths keeps 311, which
// leaves both lines complete and ends in the closing journal tag, so rows already read must be
// dropped again.
const std::string kFec = kFecOpen +
                         "<exercice><DateCloture>2023-12-31</DateCloture><journal><JournalCode>VT</JournalCode>"
                         "<ecriture><EcritureNum>1</EcritureNum><ligne><CompteNum>411</CompteNum><Debit>1.00</Debit>"
                         "</ligne><ligne><CompteNum>706</CompteNum><Credit>1.00</Credit></ligne></ecriture></journal>"
                         "</exercice></comptabilite>\n";

struct BrokenCase {
  // Also the name of the file on disk. Three of the expected messages contain it, for instance
  // "xas_empty.xml", so a case cannot be renamed without changing its message.
  const char* name;
  const char* code;
  std::string bytes;
  // A part of the report is enough, so the cases for a cut file share one phrase that names the
  // unclosed root element.
  std::string message;
};

// Adds nothing to the payroll fixture but gives these tests a suite name of their own.
class BrokenFiles : public PayrollImportTest {};

// The counterpart of the next test: the uncut texts import without failure, so a failure there
// comes from the cut and not from the text itself.
TEST_F(BrokenFiles, WholeFilesAreRead) {
  // The first element spells out its pair type because the type of the list is deduced from it;
  // the bare braces after it have none of their own.
  for (const auto& [code, bytes] : {std::pair<std::string, std::string>{"XAR", kXar}, {"XAA", kXaa}, {"XAS", kXasFull}, {"fecxml", kFec}}) {
    SCOPED_TRACE(code);
    newDatabase();
    ErrorModule::ResetERROR();
    EXPECT_EQ(importAs(code, {write("heel.xml", bytes)}).outcome, xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
  }
}

// Covers three kinds of damage: a file that stops too early, a root element without the parts the
// reader needs, and a file of zero bytes. Each must give its own message rather than a general XML
// error.
TEST_F(BrokenFiles, CutOffAndPartlessFilesFailAndStoreNothing) {
  const std::vector<BrokenCase> cases = {
      {"xar_open_root", "XAR", kXarOpen, "voordat het hoofdelement <auditfile> is afgesloten"},
      {"xar_cut", "XAR", kXar.substr(0, kXar.size() * 2 / 3), "voordat het hoofdelement <auditfile> is afgesloten"},
      {"xar_root_only", "XAR", kXarOpen + "</auditfile>", "Het bestand bevat geen <header>"},
      {"xaa_cut", "XAA", kXaa.substr(0, kXaa.size() * 2 / 3), "voordat het hoofdelement <auditfile> is afgesloten"},
      {"xaa_root_only", "XAA", kXaaOpen + "</auditfile>", "Het bestand bevat geen <header> en geen <company>"},
      {"xas_cut", "XAS", kXasFull.substr(0, kXasFull.size() * 3 / 4), "voordat het hoofdelement <auditfile> is afgesloten"},
      {"xas_cut_in_the_root_tag", "XAS", kXasFull.substr(0, 60),
       "Het bestand xas_cut_in_the_root_tag.xml is afgekapt in het eerste element <auditfile>: het houdt op in de "
       "begintag, bij regel 2, kolom 22; het is geen auditfile."},
      {"xas_cut_in_the_declaration", "XAS", kXasFull.substr(0, 20),
       "Het bestand xas_cut_in_the_declaration.xml is afgekapt voordat het eerste element begint: het houdt op bij "
       "regel 1, kolom 21; het is geen auditfile."},
      {"fec_open_root", "fecxml", kFecOpen, "voordat het hoofdelement <comptabilite> is afgesloten"},
      {"fec_cut_30", "fecxml", kFec.substr(0, kFec.size() * 3 / 10), "voordat het hoofdelement <comptabilite> is afgesloten"},
      {"fec_cut_90", "fecxml", kFec.substr(0, kFec.size() * 9 / 10), "voordat het hoofdelement <comptabilite> is afgesloten"},
      {"fec_root_only", "fecxml", "<comptabilite/>", "Het bestand bevat geen <exercice>"},
      {"xas_root_only", "XAS", std::string("<auditfile xmlns=\"") + kXas2025Namespace + "\"></auditfile>",
       "Het bestand bevat geen <BrAlg> en geen <Inhpl>"},
      {"xas_empty", "XAS", "", "Het bestand xas_empty.xml is leeg (0 bytes); het is geen auditfile."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    newDatabase();
    // The report checks below search for parts of the text, so a message left by the previous case
    // could satisfy them.
    ErrorModule::ResetERROR();
    headerRows_ = 0;
    const auto file = write(std::string(c.name) + ".xml", c.bytes);
    const auto r = importAs(c.code, {file});
    EXPECT_EQ(r.outcome, xmlimport::XmlImportOutcome::Failed);
    // The outcome alone does not show that the data was rolled back; this count says that no file
    // was committed.
    EXPECT_EQ(r.filesCommitted, 0);
    EXPECT_THAT(ErrorModule::ReportText(), HasSubstr(c.message));
    // The blanks before the colon are part of the expected text, as the report lines up its
    // labels.
    EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("Bestand               : " + file.filename().string()));
  }
}

// Checks the texts directly, because errors such as a full disk are hard to bring about with a
// file.
TEST_F(BrokenFiles, ExpatErrorsAreNamedInDutch) {
  EXPECT_EQ(xmlimport::ExpatErrorText(3), "geen enkel element gevonden");
  EXPECT_EQ(xmlimport::ExpatErrorText(7), "begin- en eindtag horen niet bij elkaar");
  EXPECT_EQ(xmlimport::ExpatErrorText(43), "te veel tekst uit entiteiten (mogelijk een aanval met geneste entiteiten)");
  // No error of the parser has this number, so the general text is given instead of an empty one.
  EXPECT_EQ(xmlimport::ExpatErrorText(999), "onbekende XML-fout");
  // 13 is SQLite's result code for a full database or disk; the library's own message is kept
  // between brackets.
  EXPECT_EQ(xmlimport::StoreFailureText(13, "database or disk is full"),
            "De schijf is vol: de werkdatabase kon niet verder groeien (database or disk is full)");
  EXPECT_EQ(ErrorModule::FullDiskText("No space left on device"),
            "De schijf is vol: No space left on device (maak ruimte vrij en probeer het opnieuw)");
  // Only a text about a full disk gets the advice to make room. A different message passes
  // unchanged.
  EXPECT_EQ(ErrorModule::FullDiskText("database is locked"), "database is locked");
}

// Here the structure is sound and only values are wrong, so every import finishes, with the error
// flag raised. The cases differ in what becomes of the row: it stays with an empty field, or it is
// refused when a required value is missing altogether.
TEST_F(BrokenFiles, ValuesThatAreNoDateOrNumberAreStoredEmptyAndNamed) {
  struct ValueCase {
    const char* name;
    const char* code;
    std::string bytes;
    const char* query;
    std::vector<std::string> stored;
    std::vector<std::string> named;  // parts of the report
  };
  // The header is there because a trip file without one is refused as a whole, before a value in
  // it could be tested.
  const std::string trip = "<header><fileFormat>XAR</fileFormat></header><trips>";
  // Every trip gets a start time on 30 February, so the last column of the first case must be
  // empty in all six rows, whatever the distance does.
  const auto tripWith = [](const std::string& id, const std::string& distance) {
    return "<trip><tripID>" + id + "</tripID><vehicleID>V</vehicleID><driverID>D</driverID><tripDistance>" + distance +
           "</tripDistance><tripStartDateTime>2024-02-30T08:00:00</tripStartDateTime></trip>";
  };
  // NULL is shown as "-", and typeof proves that a distance was stored as a number, not as text.
  // "NaN" and "0x10" are forms that C's own number parsing accepts, yet they must be refused here,
  // while "12,5" is read as 12.5. Point times go through quote() because an impossible one is
  // stored as an empty text, not as NULL: of four points three are stored, and the one without a
  // time element is refused. A compact date such as "19800517" is a good one and becomes
  // 1980-05-17.
  const std::vector<ValueCase> cases = {
      {"trip distances", "XAR",
       kXarOpen + trip + tripWith("R1", "NaN") + tripWith("R2", "1.234,56") + tripWith("R3", "0x10") +
           tripWith("R4", "12345678901234567890") + tripWith("R5", "12,5") + tripWith("R6", "7.25") +
           "</trips></auditfile>",
       "SELECT tripID, ifnull(tripDistance, '-'), typeof(tripDistance), ifnull(tripStartDateTime, '-') FROM Ritten "
       "ORDER BY rowid",
       {"R1|-|null|-", "R2|-|null|-", "R3|-|null|-", "R4|-|null|-", "R5|12.5|real|-", "R6|7.25|real|-"},
       {"tripDistance: \"NaN\"", "tripDistance: \"1.234,56\"", "tripDistance: \"0x10\"",
        "tripDistance: \"12345678901234567890\"", "tripDistance: \"12,5\" gelezen als 12.5",
        "Datums die geen bestaande datum zijn", "tripStartDateTime: \"2024-02-30T08:00:00\""}},
      // A point whose time is no time keeps its place, coordinates and
      // odometer; one without any time is refused, and named for that.
      {"trip points with an impossible time", "XAR",
       kXarOpen + trip +
           "<trip><tripID>R1</tripID><vehicleID>V</vehicleID><driverID>D</driverID>"
           "<point><pointDateTime>2024-02-30T08:00:00</pointDateTime><lat>52.1</lat><lon>4.3</lon><odo>1234.5</odo>"
           "</point><point><pointDateTime>2024-02-28T08:00:00</pointDateTime><lat>52.2</lat><lon>4.4</lon>"
           "<odo>1240</odo></point><point><pointDateTime>morgen</pointDateTime><lat>52.3</lat><lon>4.5</lon>"
           "<odo>1250</odo></point><point><lat>52.4</lat><lon>4.6</lon></point></trip></trips></auditfile>",
       "SELECT tripID, quote(pointDateTime), lat, lon, odo FROM Ritdetailpunten ORDER BY rowid",
       {"R1|''|52.1|4.3|1234.5", "R1|'2024-02-28T08:00:00'|52.2|4.4|1240.0", "R1|''|52.3|4.5|1250.0"},
       {"Datums die geen bestaande datum zijn", "waarden.xml, regel 2, pointDateTime: \"2024-02-30T08:00:00\"",
        "pointDateTime: \"morgen\"", "Ritdetailpunten: pointDateTime ontbreekt"}},
      {"a trip without its driver is refused for that, not for a repeated key", "XAR",
       kXarOpen + trip + "<trip><tripID>R1</tripID><vehicleID>V</vehicleID></trip></trips></auditfile>",
       "SELECT count(*) FROM Ritten", {"0"},
       {"Rijen niet opgeslagen: een verplichte waarde ontbreekt. Aantal: 1", "Ritten: driverID ontbreekt"}},
      {"payroll dates", "XAS",
       Xas("<BrAlg><BrCd>1</BrCd><AandatAud>0000-00-00</AandatAud></BrAlg>" +
           std::string("<Wrknmr><SofiNr>1</SofiNr><Persnr>7</Persnr><Gebdat>gisteren</Gebdat></Wrknmr>") +
           "<Wrknmr><SofiNr>2</SofiNr><Persnr>8</Persnr><Gebdat>19800517</Gebdat></Wrknmr>"),
       "SELECT Persnr, ifnull(Gebdat, '-'), (SELECT ifnull(AandatAud, '-') FROM Algemeen) FROM werknemer ORDER BY rowid",
       {"7|-|-", "8|1980-05-17|-"},
       {"Gebdat: \"gisteren\"", "AandatAud: \"0000-00-00\""}},
      {"a repeated employee with other data is kept once and named", "XAS",
       Xas("<BrAlg><BrCd>1</BrCd></BrAlg><Wrknmr><SofiNr>1</SofiNr><Persnr>7</Persnr><SignNm>Jansen</SignNm></Wrknmr>"
           "<Wrknmr><SofiNr>1</SofiNr><Persnr>7</Persnr><SignNm>Pietersen</SignNm></Wrknmr>"
           "<Wrknmr><SofiNr>1</SofiNr><Persnr>7</Persnr><SignNm>Jansen</SignNm></Wrknmr>"),
       "SELECT Persnr, SignNm FROM werknemer", {"7|Jansen"},
       {"Werknemers die één bestand meer dan eens bevat",
        "werknemer met Persnr 7, 3 keer; 0 regels gelijk aan die van een eerder exemplaar niet nog eens opgeslagen; "
        "de gegevens van de werknemer zelf verschillen: die van het eerste exemplaar zijn opgeslagen"}},
      {"point-of-sale dates", "XAA",
       kXaaOpen +
           "<header><fiscalYear>2023</fiscalYear></header><company><companyIdent>W1</companyIdent><location>"
           "<cashregister><registerID>K1</registerID><cashtransaction><nr>1</nr><transDate>10000-01-01</transDate>"
           "<bookDate>2023-03-01</bookDate></cashtransaction></cashregister></location></company></auditfile>",
       "SELECT nr, ifnull(transDate, '-'), bookDate FROM Kassatransacties", {"1|-|2023-03-01"},
       {"transDate: \"10000-01-01\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    newDatabase();
    ErrorModule::ResetERROR();
    const auto r = importAs(c.code, {write("waarden.xml", c.bytes)});
    EXPECT_EQ(r.outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    EXPECT_THAT(rows(c.query), ::testing::ElementsAreArray(c.stored));
    EXPECT_TRUE(ErrorModule::bIsError.load());
    for (const auto& part : c.named) EXPECT_THAT(ErrorModule::ReportText(), HasSubstr(part));
  }
}

// Every reader stores a date that is no day of the calendar empty and names
// it with its file and line, whichever date field holds it. Each file below
// has the date on its own lines, in every date field its format has.
TEST_F(BrokenFiles, EveryReaderStoresAnImpossibleDateEmptyAndNamesIt) {
  // A flat file of a header record and one line record, each ended by CR LF. The date stands in
  // three fields, and the line count of 1 and the zero totals agree with the single line, so the
  // date is the only thing to report.
  const auto clair = [](const std::string& d) {
    namespace H = clair::header;
    namespace L = clair::line;
    return HeaderRecord({{H::kSoftware, "Boekhouding"}, {H::kFiscalYear, "2018"}, {H::kLineCount, "1"},
                         {H::kDateCreated, d}, {H::kDebitTotal, "0,00"}, {H::kCreditTotal, "0,00"}}) +
           "\r\n" + LineRecord({{L::kDate, d}, {L::kEffDate, d}, {L::kAccount, "1000"}, {L::kDebit, "0,00"}}) +
           "\r\n";
  };
  // The letter in the first column tells which table a row came from once the queries are joined
  // with UNION ALL. quote() keeps NULL apart from an empty text, which ifnull or a plain column
  // would blur.
  const std::string header = "SELECT 'A', quote(startDate), quote(dateCreated) FROM Algemeen";
  // Each part has three columns, as UNION ALL demands; a table with one date fills the last with
  // an empty text. That is why such rows end in a bare "|".
  const std::string financial =
      header + " UNION ALL SELECT 'P', quote(startDatePeriod), '' FROM Perioden"
               " UNION ALL SELECT 'T', quote(trDt), '' FROM Transacties"
               " UNION ALL SELECT 'L', quote(trDt), quote(effDate) FROM Transactieregels";
  // The builders of the XML files take this as their second date. It stays a real date while the
  // first one varies, so the report has only the first to name.
  const std::string end = "2018-12-31";
  // NULL and the empty text are both expected, depending on the column: in the XAF files the
  // transaction date copied to a line becomes '', while its effective date becomes NULL. The flat
  // file gives NULL for both. The functions that build the files hold `end` by reference, so they
  // may only be called while this test runs.
  const std::vector<DatedReader> readers = {
      {"XAF 3.1", "30", [&](const std::string& d) { return Xaf3Dated(d, end, "3.1"); }, financial,
       // The opening balance and its line take no date from a refused one.
       {"A|NULL|NULL", "P|NULL|", "T|''|", "T|NULL|", "L|''|''", "L|''|NULL"},
       {"regel 3, startDate", "regel 3, dateCreated", "regel 5, startDatePeriod", "regel 6, opBalDate",
        "regel 8, trDt", "regel 9, effDate"}},
      {"XAF 3.2", "30", [&](const std::string& d) { return Xaf3Dated(d, end); }, financial,
       {"A|NULL|NULL", "P|NULL|", "T|''|", "T|NULL|", "L|''|''", "L|''|NULL"},
       {"regel 3, startDate", "regel 3, dateCreated", "regel 5, startDatePeriod", "regel 6, opBalDate",
        "regel 8, trDt", "regel 9, effDate"}},
      {"XAF 4.0", "40", [&](const std::string& d) { return Xaf4Dated(d, end); },
       financial + " UNION ALL SELECT 'S', quote(Settdate), '' FROM Transactieregels",
       {"A|NULL|NULL", "P|NULL|", "T|NULL|", "L|''|NULL", "S|NULL|"},
       {"regel 3, startDate", "regel 3, dateCreated", "regel 5, startDatePeriod", "regel 7, trDt",
        "regel 8, effDate", "regel 9, settDate"}},
      {"XAF 2.0", "20", [&](const std::string& d) { return Xaf2Dated(d, end); },
       header + " UNION ALL SELECT 'T', quote(trDt), '' FROM Transacties"
                " UNION ALL SELECT 'L', quote(trDt), quote(effDate) FROM Transactieregels",
       {"A|NULL|NULL", "T|NULL|", "L|''|NULL"},
       {"regel 3, startDate", "regel 3, dateCreated", "regel 5, transactionDate", "regel 6, effectiveDate"}},
      {"SAF-T", "saft", [&](const std::string& d) { return SaftDated(d, end); }, header, {"A|NULL|NULL"},
       {"regel 3, AuditFileDateCreated", "regel 5, SelectionStartDate", "regel 8, TransactionDate",
        "regel 9, ValueDate"}},
      {"CLAIR", "10", clair,
       "SELECT 'A', quote(dateCreated), '' FROM Algemeen UNION ALL SELECT 'L', quote(trDt), quote(effDate) FROM "
       "Transactieregels",
       {"A|NULL|", "L|NULL|NULL"},
       {"regel 1, aanmaakdatum", "regel 2, ingangsdatum", "regel 2, transactiedatum"}},
  };
  for (const auto& reader : readers) {
    // A day that month lacks, all zeros, a day-first date and a month 13. The third is the only
    // one that some readers accept.
    for (const std::string date : {"2018-02-30", "0000-00-00", "31-12-2018", "2018-13-01"}) {
      SCOPED_TRACE(std::string(reader.name) + " " + date);
      newDatabase();
      ErrorModule::ResetERROR();
      const std::string name = std::string("datum.") + (std::string(reader.code) == "10" ? "adf" : "xml");
      const auto file = write(name, reader.file(date));
      bool read = false;
      // The flat file does not go through importAs: its reader is called directly, so the tables
      // have to be made first, and a failure there ends the test.
      if (std::string(reader.code) == "10") {
        ASSERT_EQ(database::CreateTableSet(database(), database::TableSetKind::Financial),
                  database::CreateOutcome::Complete);
        DeclaratiesADF::sADFtype = std::string("10");
        read = clair::ReadFlatFile(database(), file, false).ok;
      } else {
        read = importAs(reader.code, {file}).outcome == xmlimport::XmlImportOutcome::Finished;
      }
      const std::string report = ErrorModule::ReportText();
      // The rows and the named fields say nothing about a file that was not read, so the test
      // stops here and prints the report.
      ASSERT_TRUE(read) << report;
      // A day-first date is the flat file's own form.
      if (std::string(reader.code) == "10" && date == "31-12-2018") {
        EXPECT_THAT(rows(reader.query), ::testing::ElementsAre("A|'2018-12-31'|", "L|'2018-12-31'|'2018-12-31'"));
        EXPECT_FALSE(ErrorModule::bIsError.load()) << report;
        // The general checks below expect empty dates, which do not hold for a date that was
        // accepted.
        continue;
      }
      // XAF 2.0 reads a day-first date where it leaves no doubt, and names it as read.
      if (std::string(reader.code) == "20" && date == "31-12-2018") {
        // 31 cannot be a month, so "31-12-2018" has one reading, and all five date fields of the
        // query get it in year-first form.
        EXPECT_THAT(rows(reader.query), ::testing::ElementsAre("A|'2018-12-31'|'2018-12-31'", "T|'2018-12-31'|",
                                                               "L|'2018-12-31'|'2018-12-31'"));
        // Unlike the flat file, this reader must mention the conversion for each field, with its
        // line, the text as given and the date as read.
        for (const std::string field : reader.fields)
          EXPECT_THAT(report, ::testing::HasSubstr("Bestand " + name + ", " + field +
                                                   ": \"31-12-2018\" gelezen als dag, maand en jaar: 2018-12-31"));
        EXPECT_THAT(report, ::testing::Not(::testing::HasSubstr("geen bestaande datum")));
        continue;
      }
      // Reached for the dates the reader refuses. The rows are the same for each of them, so they
      // are stored once per reader and not per date.
      EXPECT_THAT(rows(reader.query), ::testing::ElementsAreArray(reader.rows));
      ExpectNamedAsNoDate(report, name, reader.fields, date);
    }
  }
}

// The company has a name and a city but no number of any kind. The tests below copy this text and
// change it at "<Company>" or at the namespace, so both must stay as they are written here.
const std::string kSaftWithoutId =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AuditFile xmlns=\"urn:StandardAuditFile-Taxation-Financial:NO\">"
    "<Header><AuditFileVersion>1.0</AuditFileVersion><Company>"
    "<Name>Noors AS</Name><Address><City>Oslo</City></Address></Company></Header><MasterFiles>"
    "<GeneralLedgerAccounts><Account><AccountID>1920</AccountID><AccountDescription>Bank</AccountDescription>"
    "</Account></GeneralLedgerAccounts></MasterFiles></AuditFile>\n";

// Covers the three sources of a company identifier: the fixed "ONB", a numbered code when the
// option for unique codes is on, and the registration number from the file.
TEST_F(BrokenFiles, SaftWithoutCompanyIdGetsTheGeneratedIdentifier) {
  // The same identifier must appear in all three tables, since it is what ties their rows to one
  // company.
  const char* query =
      "SELECT 'A', companyIdent FROM Algemeen UNION ALL SELECT 'G', companyIdent FROM Grootboek UNION ALL "
      "SELECT 'S', companyIdent FROM Adressen";
  EXPECT_EQ(importAs("saft", {write("noors.xml", kSaftWithoutId)}).outcome, xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  EXPECT_THAT(rows(query), ::testing::ElementsAre("A|ONB", "G|ONB", "S|ONB"));

  // Rows of the first import would otherwise stand beside the new ones, and ElementsAre accepts
  // exactly three.
  newDatabase();
  DeclaratiesADF::bUniekeCompanyID = true;
  EXPECT_EQ(importAs("saft", {write("noors.xml", kSaftWithoutId)}).outcome, xmlimport::XmlImportOutcome::Finished);
  EXPECT_THAT(rows(query), ::testing::ElementsAre("A|0001", "G|0001", "S|0001"));
  // The option is global and would change later tests in the same process. The checks before this
  // line are EXPECT, so it is reached even when one of them fails.
  DeclaratiesADF::bUniekeCompanyID = false;

  // A Norwegian header names its company by the registration number: that
  // is its identifier, no code is made up.
  newDatabase();
  std::string registered = kSaftWithoutId;
  // Nine is the length of "<Company>", and a replacement of zero characters is an insertion: the
  // number becomes the first child of the company.
  registered.replace(registered.find("<Company>") + 9, 0, "<RegistrationNumber>999</RegistrationNumber>");
  EXPECT_EQ(importAs("saft", {write("noors.xml", registered)}).outcome, xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  EXPECT_THAT(rows(query), ::testing::ElementsAre("A|999", "G|999", "S|999"));
}

TEST_F(BrokenFiles, SaftRootsInOtherNamespacesAreRefused) {
  // One name that belongs to no known format and one of another audit file format; neither may be
  // read as SAF-T, although the elements inside are those of a good file.
  for (const std::string ns : {"urn:iets-anders", "http://www.auditfiles.nl/XAF/3.2"}) {
    SCOPED_TRACE(ns);
    newDatabase();
    ErrorModule::ResetERROR();
    // A fresh copy for each namespace, because the replacement below changes the text it searches
    // for.
    std::string xml = kSaftWithoutId;
    // 43 is the length of the namespace that is taken out; the quotes around it stay.
    xml.replace(xml.find("urn:StandardAuditFile-Taxation-Financial:NO"), 43, ns);
    EXPECT_EQ(importAs("saft", {write("vreemd.xml", xml)}).outcome, xmlimport::XmlImportOutcome::Failed);
    EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("die geen SAF-T-namespace is"));
    // The file does hold a ledger account, so a zero here shows that the refusal came before
    // anything was stored.
    EXPECT_EQ(count("Grootboek"), 0);
  }
}

// The two lines mirror each other: one has its amount under Debit, the other under Credit, each
// with a zero on the opposite side.
TEST_F(BrokenFiles, FecXmlReadsADecimalCommaOnBothSides) {
  const std::string fec =
      "<comptabilite><exercice><DateCloture>2023-12-31</DateCloture><journal><JournalCode>VT</JournalCode>"
      "<ecriture><EcritureNum>1</EcritureNum><EcritureDate>2023-02-30</EcritureDate>"
      "<ligne><CompteNum>411</CompteNum><Debit>0,75</Debit><Credit>0</Credit></ligne>"
      "<ligne><CompteNum>706</CompteNum><Debit>0.00</Debit><Credit>0,75</Credit></ligne></ecriture></journal>"
      "</exercice></comptabilite>";
  EXPECT_EQ(importAs("fecxml", {write("fec.xml", fec)}).outcome, xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  // The side with a value other than zero decides between D and C. "0" and "0.00" both count as no
  // amount, and "0,75" must come out as 0.75 on either side.
  EXPECT_THAT(rows("SELECT accID, amnt, amntTp FROM Transactieregels ORDER BY rowid"),
              ::testing::ElementsAre("411|0.75|D", "706|0.75|C"));
  // The entry is kept although its date, 30 February, is not; only the date field is empty.
  EXPECT_THAT(rows("SELECT ifnull(trDt, '-') FROM Transacties"), ::testing::ElementsAre("-"));
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("Credit: \"0,75\" gelezen als 0.75"));
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("EcritureDate: \"2023-02-30\""));
}

}  // namespace
}  // namespace sorvex::test
