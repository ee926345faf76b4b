// Dates of the XML readers as xs:date and xs:dateTime define them: blanks
// around the value dropped, a time zone allowed, and anything else after the
// date (or after the "T" that is no time of day) no date at all. Every reader
// and every date field follows the one rule.
#include <gmock/gmock.h>

#include "formats/payroll/xas_fixture.h"
#include "formats/xaf3/xaf3_writer.h"
#include "formats/xml/dated_files.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

std::string FecDated(const std::string& d) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<comptabilite><exercice>\n<DateCloture>" + d +
         "</DateCloture><journal><JournalCode>VT</JournalCode>\n<ecriture><EcritureNum>1</EcritureNum><EcritureDate>" +
         d + "</EcritureDate>\n<ValidDate>" + d +
         "</ValidDate><ligne><CompteNum>411</CompteNum><Debit>1.00</Debit></ligne></ecriture></journal>"
         "</exercice></comptabilite>\n";
}

std::string XasDated(const std::string& d) {
  return Xas("<BrAlg><BrCd>1</BrCd><AandatAud>" + d + "</AandatAud></BrAlg>\n<Wrknmr><SofiNr>1</SofiNr>"
                   "<Persnr>7</Persnr><Gebdat>" + d + "</Gebdat></Wrknmr>");
}

std::string XaaDated(const std::string& d) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\">\n"
         "<header><fiscalYear>2018</fiscalYear><startDate>" + d + "</startDate><dateCreated>" + d +
         "</dateCreated></header><company><companyIdent>W1</companyIdent><location>\n"
         "<cashregister><registerID>K1</registerID><cashtransaction><nr>1</nr><transDate>" + d +
         "</transDate>\n<bookDate>" + d + "</bookDate></cashtransaction></cashregister></location></company>"
         "</auditfile>\n";
}

std::string XarDated(const std::string& d) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAR/1.2\">\n"
         "<header><fileFormat>XAR</fileFormat><dateTimeCreated>" + d +
         "</dateTimeCreated></header><drivers><driver><driverID>D</driverID></driver></drivers><trips>\n<trip><tripID>R1</tripID><vehicleID>V</vehicleID><driverID>D"
         "</driverID><tripStartDateTime>" + d + "</tripStartDateTime>\n<tripEndDateTime>" + d +
         "</tripEndDateTime></trip></trips></auditfile>\n";
}

const std::string kFinancial =
    "SELECT 'A', quote(startDate), quote(endDate), quote(dateCreated) FROM Algemeen"
    " UNION ALL SELECT 'T', quote(trDt), '', '' FROM Transacties"
    " UNION ALL SELECT 'L', quote(trDt), quote(effDate), '' FROM Transactieregels";

// In the rows "D" stands for the stored date (quoted), "Y" for the year
// taken from it.
const std::vector<DatedReader>& DatedReaders() {
  static const std::vector<DatedReader> readers = {
      {"XAF 3.2", "30", [](const std::string& d) { return Xaf3Dated(d, d); },
       kFinancial + " UNION ALL SELECT 'P', quote(startDatePeriod), quote(endDatePeriod), '' FROM Perioden",
       // The opening balance takes opBalDate as its transaction and line date.
       {"A|D|D|D", "T|D||", "T|D||", "L|D|D|", "L|D|D|", "P|D|D|"},
       {"regel 3, startDate", "regel 3, endDate", "regel 3, dateCreated", "regel 5, startDatePeriod",
        "regel 5, endDatePeriod", "regel 6, opBalDate", "regel 8, trDt", "regel 9, effDate"}},
      {"XAF 4.0", "40", [](const std::string& d) { return Xaf4Dated(d, d); },
       kFinancial + " UNION ALL SELECT 'S', quote(Settdate), '', '' FROM Transactieregels"
                    " UNION ALL SELECT 'P', quote(startDatePeriod), quote(endDatePeriod), '' FROM Perioden",
       {"A|D|D|D", "T|D||", "L|D|D|", "S|D||", "P|D|D|"},
       {"regel 3, startDate", "regel 3, endDate", "regel 3, dateCreated", "regel 5, startDatePeriod",
        "regel 5, endDatePeriod", "regel 7, trDt", "regel 8, effDate", "regel 9, settDate"}},
      {"XAF 2.0", "20", [](const std::string& d) { return Xaf2Dated(d, d); }, kFinancial,
       {"A|D|D|D", "T|D||", "L|D|D|"},
       {"regel 3, startDate", "regel 3, endDate", "regel 3, dateCreated", "regel 5, transactionDate",
        "regel 6, effectiveDate"}},
      {"SAF-T", "saft", [](const std::string& d) { return SaftDated(d, d); }, kFinancial,
       {"A|D|D|D", "T|D||", "L|D|D|"},
       {"regel 3, AuditFileDateCreated", "regel 5, SelectionStartDate", "regel 5, SelectionEndDate",
        "regel 8, TransactionDate", "regel 9, ValueDate"}},
      {"FEC XML", "fecxml", FecDated,
       "SELECT 'A', quote(endDate), quote(fiscalYear) FROM Algemeen"
       " UNION ALL SELECT 'T', quote(trDt), quote(fiscalYear) FROM Transacties"
       " UNION ALL SELECT 'L', quote(trDt), quote(fiscalYear) FROM Transactieregels",
       {"A|D|Y", "T|D|Y", "L|D|Y"},
       {"regel 3, DateCloture", "regel 4, EcritureDate", "regel 5, ValidDate"}},
      {"XAS", "XAS", XasDated,
       "SELECT 'A', quote(AandatAud) FROM Algemeen UNION ALL SELECT 'W', quote(Gebdat) FROM werknemer",
       {"A|D", "W|D"},
       {"regel 3, AandatAud", "regel 4, Gebdat"}},
      {"XAA", "XAA", XaaDated,
       "SELECT 'A', quote(startDate), quote(dateCreated) FROM Algemeen"
       " UNION ALL SELECT 'K', quote(transDate), quote(bookDate) FROM Kassatransacties",
       {"A|D|D", "K|D|D"},
       {"regel 3, startDate", "regel 3, dateCreated", "regel 4, transDate", "regel 5, bookDate"}},
      {"XAR", "XAR", XarDated,
       "SELECT 'A', quote(dateTimeCreated), '' FROM Algemeen"
       " UNION ALL SELECT 'R', quote(tripStartDateTime), quote(tripEndDateTime) FROM Ritten",
       {"A|D|", "R|D|D"},
       {"regel 3, dateTimeCreated", "regel 4, tripStartDateTime", "regel 5, tripEndDateTime"}},
  };
  return readers;
}

std::vector<std::string> Expected(const DatedReader& reader, const std::string& stored) {
  std::vector<std::string> out;
  const std::string quoted = stored.empty() ? "NULL" : "'" + stored + "'";
  const std::string year = stored.empty() ? "NULL" : "'" + stored.substr(0, 4) + "'";
  for (std::string row : reader.rows) {
    std::string made;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const bool alone = (i == 0 || row[i - 1] == '|') && (i + 1 == row.size() || row[i + 1] == '|');
      if (alone && row[i] == 'D' && i > 0) made += quoted;
      else if (alone && row[i] == 'Y' && i > 0) made += year;
      else made += row[i];
    }
    out.push_back(made);
  }
  return out;
}

class SchemaDates : public PayrollImportTest {
 protected:
  xmlimport::XmlImportResult read(const DatedReader& reader, const std::string& date) {
    newDatabase();
    ErrorModule::ResetERROR();
    return importAs(reader.code, {write("datum.xml", reader.file(date))});
  }
  // Reads every form with every reader; `check` gets the reader, the form
  // and the report of each read, which must finish.
  void readEach(const std::vector<std::string>& forms,
                const std::function<void(const DatedReader&, const std::string&, const std::string&)>& check) {
    for (const DatedReader& reader : DatedReaders()) {
      for (const std::string& form : forms) {
        SCOPED_TRACE(std::string(reader.name) + " \"" + form + "\"");
        const auto r = read(reader, form);
        const std::string report = ErrorModule::ReportText();
        ASSERT_EQ(r.outcome, xmlimport::XmlImportOutcome::Finished) << report;
        check(reader, form, report);
      }
    }
  }
};

// A valid date in any of its schema forms is stored as the bare date, in
// every date field of every reader, and nothing is named.
TEST_F(SchemaDates, TimeZonesAndBlanksKeepTheDate) {
  const std::vector<std::string> forms = {"2018-01-20",       "2018-01-20Z",         "2018-01-20+01:00",
                                          "2018-01-20-05:00", "2018-01-20+14:00",    " 2018-01-20 ",
                                          "\n\t2018-01-20\n", "  2018-01-20+01:00 "};
  // The trip file's fields hold a date and time; a date alone is kept too.
  readEach(forms, [&](const DatedReader& reader, const std::string&, const std::string& report) {
    EXPECT_THAT(rows(reader.query), ElementsAreArray(Expected(reader, "2018-01-20"))) << report;
    EXPECT_THAT(report, Not(HasSubstr("Datums die geen bestaande datum zijn")));
  });
}

// A date and time keeps its time (and its zone) without the blanks around it.
TEST_F(SchemaDates, DateTimesAreStoredTrimmed) {
  const DatedReader& trips = DatedReaders().back();
  const std::vector<std::pair<std::string, std::string>> forms = {
      {"2018-01-20T08:00:00", "2018-01-20T08:00:00"},
      {" 2018-01-20T08:00:00 \n", "2018-01-20T08:00:00"},
      {"2018-01-20T08:00:00.250Z", "2018-01-20T08:00:00.250Z"},
      {"\t2018-01-20T23:59:59+01:00", "2018-01-20T23:59:59+01:00"},
      {"2018-01-20T24:00:00", "2018-01-20T24:00:00"},
  };
  for (const auto& [form, stored] : forms) {
    SCOPED_TRACE(form);
    ASSERT_EQ(read(trips, form).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    EXPECT_THAT(rows(trips.query), ElementsAreArray(Expected(trips, stored)));
    EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  }
}

// Whatever follows a date that is no zone, and whatever follows the "T" that
// is no time of day, makes the value no date: stored empty and named at its
// line, in every field.
TEST_F(SchemaDates, AnythingElseAfterTheDateIsNoDate) {
  const std::vector<std::string> forms = {"2018-01-20Tjunk",     "2018-01-20T25:00:00", "2018-01-20T08:60:00",
                                          "2018-01-20T08:00",    "2018-01-20T",         "2018-01-20 08:00:00",
                                          "2018-01-20+15:00",    "2018-01-20+0100",     "2018-01-20ZZ",
                                          "2018-01-20 2018",     "2018-01-20T24:00:01", "2018-01-20T08:00:00+01"};
  readEach(forms, [&](const DatedReader& reader, const std::string& form, const std::string& report) {
    // A refused date hands nothing on: each date column is NULL or empty.
    for (const std::string& row : rows(reader.query)) EXPECT_THAT(row, Not(HasSubstr("2018-01-20"))) << row;
    ExpectNamedAsNoDate(report, "datum.xml", reader.fields, form);
  });
}

// FEC XML takes its fiscal year from the closing date as stored: an
// impossible one gives no year, a padded one the year of its date.
TEST_F(SchemaDates, FecClosingDateGivesTheFiscalYear) {
  const auto fec = [](const std::string& closing, const std::string& valid) {
    return "<comptabilite><exercice><DateCloture>" + closing +
           "</DateCloture><journal><JournalCode>VT</JournalCode><ecriture><EcritureNum>1</EcritureNum>"
           "<ValidDate>" + valid + "</ValidDate><ligne><CompteNum>411</CompteNum><CompteLib>Clients</CompteLib>"
           "<Debit>1.00</Debit></ligne><ligne><CompteNum>411</CompteNum><Credit>1.00</Credit></ligne>"
           "</ecriture></journal></exercice></comptabilite>";
  };
  struct Case {
    std::string closing, valid;
    std::vector<std::string> stored;  // header, then line: date, year, period
    bool named;
  };
  const std::vector<Case> cases = {
      {" 2024-12-31 ", " 2024-03-15", {"A|2024-12-31|2024|", "L|2024-03-15|2024|24-03", "L|2024-03-15|2024|24-03"},
       false},
      {"2024-12-31Z", "2024-03-15+02:00",
       {"A|2024-12-31|2024|", "L|2024-03-15|2024|24-03", "L|2024-03-15|2024|24-03"}, false},
      {"2024-13-01", "2024-03-15", {"A|-|-|", "L|2024-03-15||24-03", "L|2024-03-15||24-03"}, true},
      {"2024-12-31", "2024-02-30", {"A|2024-12-31|2024|", "L||2024|", "L||2024|"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closing + " / " + c.valid);
    newDatabase();
    ErrorModule::ResetERROR();
    ASSERT_EQ(importAs("fecxml", {write("fec.xml", fec(c.closing, c.valid))}).outcome,
              xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    EXPECT_THAT(rows("SELECT 'A', ifnull(endDate, '-'), ifnull(fiscalYear, '-'), '' FROM Algemeen UNION ALL "
                     "SELECT 'L', trDt, fiscalYear, periodNumber FROM Transactieregels"),
                ElementsAreArray(c.stored));
    EXPECT_EQ(ErrorModule::bIsError.load(), c.named) << ErrorModule::ReportText();
  }
}

// A padded effective date is the line's own date in what is written next.
TEST_F(SchemaDates, APaddedDateIsWrittenAsItsDate) {
  const std::string file = Xaf32(
      "<generalLedger><ledgerAccount><accID>1000</accID><accDesc>Kas</accDesc><accTp>B</accTp></ledgerAccount>"
      "</generalLedger>" +
      Journal("M", "<transaction><nr>1</nr><trDt>2023-01-05</trDt><trLine><nr>1</nr><accID>1000</accID>"
                   "<effDate> 2023-01-20\n</effDate><amnt>1.00</amnt><amntTp>D</amntTp></trLine>"
                   "<trLine><nr>2</nr><accID>1000</accID><effDate>2023-01-21+01:00</effDate><amnt>1.00</amnt>"
                   "<amntTp>C</amntTp></trLine></transaction>"));
  ASSERT_EQ(importAs("30", {write("in.xaf", file)}).outcome, xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  EXPECT_THAT(rows("SELECT nr, trDt, effDate FROM Transactieregels ORDER BY rowid"),
              ::testing::ElementsAre("1|2023-01-05|2023-01-20", "2|2023-01-05|2023-01-21"));
  const auto out = database().parent_path() / "uit.xaf";
  ASSERT_TRUE(xaf3::WriteXAF3(database(), out, "32")) << ErrorModule::ReportText();
  const std::string written = ReadFile(out);
  EXPECT_THAT(written, HasSubstr("<effDate>2023-01-20</effDate>"));
  EXPECT_THAT(written, HasSubstr("<effDate>2023-01-21</effDate>"));
}

}  // namespace
}  // namespace sorvex::test
