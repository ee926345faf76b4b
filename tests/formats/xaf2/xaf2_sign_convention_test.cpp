// The sign convention of an XAF 2.0 credit column is decided by the lines of
// the whole file that show it, whatever the case of its element names: a
// single line of the other kind, or a credit line without its zero debit,
// never turns it, and a line that contradicts it is named with its place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>

#include "formats/xml/import_fixture.h"

namespace sorvex::test {
namespace {

enum class Variant { Plain, OneContradicting, CreditWithoutZeroDebit };

struct Intended {
  std::string file;
  std::vector<std::string> lines;  // nr|accID|amnt|amntTp as the file means them
  int contradictingLine = 0;       // the text line of the contradicting line, 0 when none
};

// Five transactions of a debit on 1000 and a credit on 8000, the credits
// written with a minus beside a zero debit (`negative`) or without one.
Intended SignFile(bool negative, bool upperCamel, Variant variant) {
  Intended out;
  std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile><header><auditfileVersion>CLAIR2.00.00"
      "</auditfileVersion><companyID>C1</companyID><companyName>Test BV</companyName><fiscalYear>2023"
      "</fiscalYear><startDate>2023-01-01</startDate><endDate>2023-12-31</endDate><currencyCode>EUR</currencyCode>"
      "</header><generalLedger><ledgerAccount><accountID>1000</accountID><accountDesc>Bank</accountDesc>"
      "<accountType>B</accountType></ledgerAccount><ledgerAccount><accountID>8000</accountID><accountDesc>Omzet"
      "</accountDesc><accountType>P</accountType></ledgerAccount></generalLedger>"
      "<transactions><numberEntries>5</numberEntries><journal><journalID>M1</journalID><description>Memoriaal"
      "</description>\n";
  int textLine = 3;
  for (int k = 1; k <= 5; ++k) {
    const std::string amount = std::to_string(k * 10) + ".25";
    const std::string d = std::to_string(2 * k - 1), c = std::to_string(2 * k);
    body += "<transaction><transactionID>" + std::to_string(k) + "</transactionID>\n";
    ++textLine;
    body += "<line><recordID>" + d + "</recordID><accountID>1000</accountID><debitAmount>" + amount +
            "</debitAmount><creditAmount>0.00</creditAmount></line>\n";
    ++textLine;
    std::string credit = negative ? "-" + amount : amount;
    std::string zeroDebit = "<debitAmount>0.00</debitAmount>";
    std::string side = "C";
    if (variant == Variant::OneContradicting && k == 3) {
      credit = negative ? amount : "-" + amount;
      out.contradictingLine = textLine;
      // Read by the file's rule: the column in a file of negative credits,
      // a minus that turns the side in an ordinary one.
      side = negative ? "C" : "D";
    }
    if (variant == Variant::CreditWithoutZeroDebit && k == 4) zeroDebit.clear();
    body += "<line><recordID>" + c + "</recordID><accountID>8000</accountID>" + zeroDebit + "<creditAmount>" +
            credit + "</creditAmount></line>\n";
    ++textLine;
    body += "</transaction>\n";
    ++textLine;
    out.lines.push_back(d + "|1000|" + std::to_string(k * 10) + ".25|D");
    out.lines.push_back(c + "|8000|" + std::to_string(k * 10) + ".25|" + side);
  }
  body += "</journal></transactions></auditfile>\n";
  if (upperCamel) {
    for (std::size_t i = 0; i + 1 < body.size(); ++i) {
      if (body[i] != '<') continue;
      const std::size_t at = body[i + 1] == '/' ? i + 2 : i + 1;
      if (at < body.size() && std::islower(static_cast<unsigned char>(body[at])))
        body[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(body[at])));
    }
  }
  out.file = body;
  return out;
}

class Xaf2SignConventionTest : public XmlImportTest {
 protected:
  xmlimport::XmlImportResult read(const std::string& xml) { return importAs("20", {write("audit.xml", xml)}); }
};

TEST_F(Xaf2SignConventionTest, TheLinesOfTheWholeFileDecideAndAContradictingLineIsNamed) {
  for (const bool negative : {true, false}) {
    for (const bool upper : {false, true}) {
      for (const Variant variant : {Variant::Plain, Variant::OneContradicting, Variant::CreditWithoutZeroDebit}) {
        SCOPED_TRACE(std::string(negative ? "negative credits" : "ordinary credits") +
                     (upper ? ", UpperCamel" : ", lowerCamel") + ", variant " +
                     std::to_string(static_cast<int>(variant)));
        const Intended f = SignFile(negative, upper, variant);
        newDatabase();
        ErrorModule::ResetERROR();
        ASSERT_EQ(read(f.file).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
        EXPECT_EQ(rows("SELECT nr, accID, amnt, amntTp FROM Transactieregels ORDER BY rowid"), f.lines);
        const auto report = reportRows();
        const std::string text = ErrorModule::ReportText();
        std::vector<std::string> contradicting;
        for (const auto& r : report)
          if (r.find("gelezen volgens de regel van het bestand") != std::string::npos) contradicting.push_back(r);
        if (f.contradictingLine != 0) {
          ASSERT_EQ(contradicting.size(), 1u) << text;
          const std::string place = "  Bestand audit.xml, regel " + std::to_string(f.contradictingLine) +
                                    ", creditAmount: \"" + (negative ? "30.25" : "-30.25") + "\" (";
          EXPECT_EQ(contradicting[0].rfind(place, 0), 0u) << contradicting[0];
        } else {
          EXPECT_THAT(contradicting, ::testing::IsEmpty()) << text;
        }
        // Only the ordinary file's contradicting line leaves its transaction
        // out of balance: named as such.
        const bool unbalanced = !negative && variant == Variant::OneContradicting;
        EXPECT_EQ(text.find("niet in evenwicht") != std::string::npos, unbalanced) << text;
        if (unbalanced)
          EXPECT_THAT(report, ::testing::Contains(
                                  "  Bestand audit.xml, regel " + std::to_string(f.contradictingLine + 1) +
                                  ": dagboek M1, boeking 3: 60.50; regels: 5 1000 D 30.25; 6 8000 D 30.25"))
              << text;
        EXPECT_EQ(text.find("creditbedragen met een minteken") != std::string::npos, negative) << text;
      }
    }
  }
}

// The contradicting line stays in sight when the file has more notes of other
// forms (day-first dates) than the report lists under one heading.
TEST_F(Xaf2SignConventionTest, AContradictingLineIsNotHiddenByNotesOnDates) {
  Intended f = SignFile(true, false, Variant::OneContradicting);
  std::string dated;
  for (int k = 1; k <= 12; ++k)
    dated += "<transaction><transactionID>" + std::to_string(100 + k) + "</transactionID><transactionDate>0" +
             std::to_string(1 + k % 9) + "-01-2023</transactionDate><line><recordID>" + std::to_string(100 + k) +
             "</recordID><accountID>1000</accountID><debitAmount>0.00</debitAmount><creditAmount>0.00"
             "</creditAmount></line></transaction>";
  // Before the contradicting line, on the text line of the first transaction.
  f.file.insert(f.file.find("<transaction>"), dated);
  ASSERT_EQ(read(f.file).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  int named = 0;
  for (const auto& r : reportRows())
    if (r.rfind("  Bestand audit.xml, regel " + std::to_string(f.contradictingLine) + ", creditAmount: \"30.25\" (", 0) ==
        0)
      ++named;
  EXPECT_EQ(named, 1) << ErrorModule::ReportText();
}

// Every mix of lines that show each convention, and of lines that show
// neither (a credit with a minus and no debit column): the larger number
// decides, a tie keeps the ordinary rule, and each line of the smaller
// number is named.
TEST_F(Xaf2SignConventionTest, TheLargerNumberOfLinesDecides) {
  for (int negatives = 0; negatives <= 4; ++negatives) {
    for (int ordinaries = 0; ordinaries <= 4; ++ordinaries) {
      for (const int lone : {0, 3}) {
        SCOPED_TRACE(std::to_string(negatives) + " negative, " + std::to_string(ordinaries) + " ordinary, " +
                     std::to_string(lone) + " without a debit column");
        const bool negativeRule = negatives > ordinaries;
        std::string lines;
        std::vector<std::string> sides;
        int nr = 0;
        const auto add = [&](const std::string& amounts, const char* side) {
          lines += "<line><recordID>" + std::to_string(++nr) + "</recordID><accountID>8000</accountID>" + amounts +
                   "</line>\n";
          sides.push_back(std::to_string(nr) + "|" + side);
        };
        for (int i = 0; i < negatives; ++i)
          add("<debitAmount>0.00</debitAmount><creditAmount>-1.00</creditAmount>", negativeRule ? "C" : "D");
        for (int i = 0; i < ordinaries; ++i) add("<debitAmount>0.00</debitAmount><creditAmount>1.00</creditAmount>", "C");
        for (int i = 0; i < lone; ++i) add("<creditAmount>-1.00</creditAmount>", negativeRule ? "C" : "D");
        const std::string file =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile><header><companyID>C1</companyID>"
            "<fiscalYear>2023</fiscalYear></header><transactions><journal><journalID>M1</journalID>"
            "<transaction><transactionID>1</transactionID>\n" + lines + "</transaction></journal></transactions>"
            "</auditfile>\n";
        newDatabase();
        ErrorModule::ResetERROR();
        ASSERT_EQ(read(file).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
        EXPECT_EQ(rows("SELECT nr, amntTp FROM Transactieregels ORDER BY rowid"), sides);
        int named = 0;
        for (const auto& r : reportRows())
          if (r.find("gelezen volgens de regel van het bestand") != std::string::npos) ++named;
        EXPECT_EQ(named, negativeRule ? ordinaries : negatives) << ErrorModule::ReportText();
      }
    }
  }
}

// Lines read before the file's majority shows are stored as its rule reads
// them: a negative debit with its VAT row, a line with both columns and the
// balance of their transactions, whichever rule the first lines pointed to.
TEST_F(Xaf2SignConventionTest, LinesBeforeTheMajorityShowsFollowTheFileRule) {
  struct EarlyLinesCase {
    const char* name;
    std::vector<std::string> transactions;  // the lines of each, as written
    std::vector<std::string> stored;        // Trnr|nr|amnt|amntTp|vatAmntTp of every line
    std::vector<std::string> vat;           // nr|vatAmnt|vatAmntTp of the VAT rows
    std::vector<std::string> named;         // rows the report holds
    bool negativeRule;
  };
  const auto line = [](const std::string& nr, const std::string& account, const std::string& debit,
                       const std::string& credit, const std::string& extra = "") {
    return "<line><recordID>" + nr + "</recordID><accountID>" + account + "</accountID><debitAmount>" + debit +
           "</debitAmount><creditAmount>" + credit + "</creditAmount>" + extra + "</line>\n";
  };
  const std::string vat = "<vat><vatCode>H</vatCode><vatPercentage>21</vatPercentage><vatAmount>1.05</vatAmount></vat>";
  const EarlyLinesCase cases[] = {
      {"a negative debit before the negative credits",
       {line("1", "1000", "-5.00", "0.00", vat) + line("2", "8000", "0.00", "-5.00"),
        line("3", "1000", "7.00", "0.00") + line("4", "8000", "0.00", "-7.00")},
       {"1|1|5.00|D|C", "1|2|5.00|C|~", "2|3|7.00|D|~", "2|4|7.00|C|~"},
       {"1|1.05|C"},
       {},
       true},
      {"negative credits beside a debit before the ordinary ones",
       {line("1", "1000", "3.00", "0.00") + line("2", "8000", "0.00", "-3.00"),
        line("3", "1000", "10.00", "-4.00", vat) + line("4", "8000", "0.00", "6.00"),
        line("5", "1000", "1.00", "0.00") + line("6", "8000", "0.00", "1.00"),
        line("7", "1000", "2.00", "0.00") + line("8", "8000", "0.00", "2.00"),
        line("9", "1000", "3.00", "0.00") + line("10", "8000", "0.00", "3.00")},
       {"1|1|3.00|D|~", "1|2|3.00|D|~", "2|3|14.00|D|D", "2|4|6.00|C|~", "3|5|1.00|D|~", "3|6|1.00|C|~",
        "4|7|2.00|D|~", "4|8|2.00|C|~", "5|9|3.00|D|~", "5|10|3.00|C|~"},
       {"3|1.05|D"},
       {"  Bestand audit.xml, regel 8, debitAmount en creditAmount: \"debet 10.00, credit -4.00\" (beide kolommen "
        "met een bedrag): het verschil opgeslagen, debet 14.00",
        "  Bestand audit.xml, regel 6: dagboek M1, boeking 1: 6.00; regels: 1 1000 D 3.00; 2 8000 D 3.00",
        "  Bestand audit.xml, regel 10: dagboek M1, boeking 2: 8.00; regels: 3 1000 D 14.00; 4 8000 C 6.00"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body;
    for (std::size_t t = 0; t < c.transactions.size(); ++t)
      body += "<transaction><transactionID>" + std::to_string(t + 1) + "</transactionID>\n" + c.transactions[t] +
              "</transaction>\n";
    const std::string file =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile><header><companyID>C1</companyID>"
        "<fiscalYear>2023</fiscalYear></header><transactions><journal><journalID>M1</journalID>\n" +
        body + "</journal></transactions></auditfile>\n";
    newDatabase();
    ErrorModule::ResetERROR();
    ASSERT_EQ(read(file).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    EXPECT_EQ(rows("SELECT Trnr || '|' || nr || '|' || printf('%.2f', amnt) || '|' || amntTp || '|' || "
                   "ifnull(vatAmntTp, '~') FROM Transactieregels ORDER BY rowid"),
              c.stored);
    EXPECT_EQ(rows("SELECT nr || '|' || printf('%.2f', vatAmnt) || '|' || vatAmntTp FROM BTWdetails ORDER BY rowid"),
              c.vat);
    const std::string text = ErrorModule::ReportText();
    for (const std::string& r : c.named) EXPECT_THAT(reportRows(), ::testing::Contains(r)) << text;
    EXPECT_EQ(text.find("niet in evenwicht") != std::string::npos, !c.negativeRule) << text;
    EXPECT_EQ(text.find("creditbedragen met een minteken)") != std::string::npos, c.negativeRule) << text;
  }
}

}  // namespace
}  // namespace sorvex::test
