#pragma once
// Shared ground of the tests that change a small working database, write it
// with one of the XAF writers ("20", "31", "32", "40") and check the file
// against that version's official schema.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/db.h"
#include "formats/xaf2/xaf2_writer.h"
#include "formats/xaf3/xaf3_writer.h"
#include "formats/xaf4/xaf4_writer.h"
#include "formats/xml/import_fixture.h"
#include "support/test_data.h"

namespace sorvex::test {

// Building blocks of the small administrations these tests write: ledger accounts
// 1000 "Kas" (balance) and 8000 "Omzet" (profit and loss), period 1 as
// January 2023, and transactions of 10.00 from 8000 to 1000.
inline const std::string kKasAndOmzet =
    "<ledgerAccount><accID>1000</accID><accDesc>Kas</accDesc><accTp>B</accTp></ledgerAccount>"
    "<ledgerAccount><accID>8000</accID><accDesc>Omzet</accDesc><accTp>P</accTp></ledgerAccount>";
inline const std::string kJanuary2023 =
    "<periods><period><periodNumber>1</periodNumber><startDatePeriod>2023-01-01</startDatePeriod>"
    "<endDatePeriod>2023-01-31</endDatePeriod></period></periods>";
// VAT code H at 21% on the debit line.
inline const std::string kHighVat =
    "<vat><vatID>H</vatID><vatPerc>21.00</vatPerc><vatAmnt>2.10</vatAmnt><vatAmntTp>D</vatAmntTp></vat>";

// Transaction `nr` on `date`; `debitExtra` closes the debit line (a
// customer, VAT).
inline std::string TenEuroTransaction(const std::string& nr, const std::string& date,
                                      const std::string& debitExtra = "") {
  return "<transaction><nr>" + nr + "</nr><desc>t</desc><periodNumber>1</periodNumber><trDt>" + date +
         "</trDt><trLine><nr>1</nr><accID>1000</accID><docRef>d</docRef><effDate>" + date +
         "</effDate><amnt>10.00</amnt><amntTp>D</amntTp>" + debitExtra +
         "</trLine><trLine><nr>2</nr><accID>8000</accID><docRef>d</docRef><effDate>" + date +
         "</effDate><amnt>10.00</amnt><amntTp>C</amntTp></trLine></transaction>";
}

// The transactions of one memorial journal "M" holding one such transaction.
inline std::string OneMemorialJournal(const std::string& transaction) {
  return "<transactions><linesCount>2</linesCount><totalDebit>10.00</totalDebit><totalCredit>10.00</totalCredit>"
         "<journal><jrnID>M</jrnID><desc>Memoriaal</desc><jrnTp>M</jrnTp>" +
         transaction + "</journal></transactions>";
}

class XafWriteTest : public XmlImportTest {
 protected:
  // A second administration beside the loaded one: every row of every table
  // with a company column once more, changed by `set` (an SQL SET list).
  void addSecondAdministration(const std::string& set) {
    db::Connection conn(database(), db::OpenMode::ReadWrite);
    std::vector<std::string> tables;
    {
      auto list = conn.prepare(
          "SELECT m.name FROM sqlite_schema AS m WHERE m.type = 'table' "
          "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) WHERE name = 'companyIdent')");
      while (list.step()) tables.emplace_back(list.getTextView(0));
    }
    for (const auto& t : tables)
      conn.exec("CREATE TEMP TABLE x AS SELECT * FROM \"" + t + "\"; UPDATE x SET " + set + "; INSERT INTO \"" + t +
                "\" SELECT * FROM x; DROP TABLE x");
  }
  // Writes the working database to out.xml with `writer`; `what` names the
  // case when the write fails.
  std::filesystem::path writeWith(const std::string& writer, std::string_view what) {
    const std::filesystem::path out = dir_ / "out.xml";
    ErrorModule::ResetERROR();
    job::BeginJob();
    bool ok = false;
    if (writer == "20") ok = xaf2::WriteXAF2(database(), out);
    if (writer == "31" || writer == "32") ok = xaf3::WriteXAF3(database(), out, writer);
    if (writer == "40") ok = xaf4::WriteXAF4(database(), out, writer);
    EXPECT_TRUE(ok) << what << "\n" << ErrorModule::ReportText();
    return out;
  }
  static std::filesystem::path schema(const std::string& writer) {
    if (writer == "20") return TestData("xaf20/clair2-auditfile.xsd");
    if (writer == "31") return TestData("xaf31/AuditfileFinancieelVersie3.1.xsd");
    if (writer == "32") return TestData("xaf32/XmlAuditfileFinancieel3.2.xsd");
    return TestData("xaf40/XmlAuditfileFinancieel4.0.xsd");
  }
};

}  // namespace sorvex::test
