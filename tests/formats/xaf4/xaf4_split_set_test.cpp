// XAF 4.0 files read as parts of one administration, and the public sample.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "database/format_recognition.h"
#include "database/ravavide.h"
#include "formats/xaf4/xaf4_fixture.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;

// A part of an administration with every section the first-file rule and the
// pass-over rules act on. Its relation has a commerceNr of its own.
std::string Xaf4Part(const std::string& commercenr, const std::string& year, const std::string& accID,
                 const std::string& custSupID) {
  // Both parts share account 1000, VAT code V, period 1, journal M and transaction number 1; only
  // the account `accID` and the relation `custSupID` differ per part. A row that appears twice
  // after the import therefore comes from a section that should have been taken once, and the
  // opening balance line shows by its account which part it came from.
  return Xaf40("<streetAddress><city>Delft</city></streetAddress>"
               "<customersSuppliers><customerSupplier><custSupID>" + custSupID + "</custSupID>"
               "<commerceNr>R" + custSupID + "</commerceNr>"
               "<streetAddress><city>Gouda</city></streetAddress></customerSupplier></customersSuppliers>"
               "<generalLedger><ledgerAccount><accID>1000</accID><accDesc>Kas</accDesc></ledgerAccount>"
               "<ledgerAccount><accID>" + accID + "</accID><accDesc>Rekening " + accID + "</accDesc>"
               "</ledgerAccount></generalLedger>"
               "<vatCodes><vatCode><vatID>V</vatID></vatCode></vatCodes>"
               "<periods><period><periodNumber>1</periodNumber></period></periods>"
               "<openingBalance><obLine><accID>" + accID + "</accID><amnt>1</amnt><amntTp>D</amntTp></obLine>"
               "</openingBalance>" +
                   Journal4("M", "<transaction><nr>1</nr><trLine><accID>" + accID + "</accID><custSupID>" +
                                     custSupID + "</custSupID></trLine></transaction>"),
               commercenr, year);
}

class Xaf4SplitSetTest : public Xaf4ImportTest {
 protected:
  // Imports two parts of company C1, year 2024, in one call: the first brings account 2000 and
  // relation 100, the second account 3000 and relation 200. Both options are global state, so they
  // are set before the import starts. `checkRelations` decides whether the second part's relation
  // is read or passed over.
  void importParts(bool checkRelations) {
    DeclaratiesADF::bOPTIONmultiple = true;
    DeclaratiesADF::bCheckRelaties = checkRelations;
    importFiles4({write("jaar_1.xaf", Xaf4Part("C1", "2024", "2000", "100")),
                  write("jaar_2.xaf", Xaf4Part("C1", "2024", "3000", "200"))});
  }
};

TEST_F(Xaf4SplitSetTest, LaterPartsAddOnlyTheirOwnAccountsRelationsAndEntries) {
  importParts(true);
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  EXPECT_EQ(DeclaratiesADF::iADFfileCount.load(), 2);
  EXPECT_EQ(count("Algemeen"), 1);
  // Each part carries one VAT code and one period, so taking them from both parts would give 4
  // here.
  EXPECT_EQ(count("BTWcodes") + count("Perioden"), 2);
  // The company's own address has the number "****". Delft stands in both parts and is kept once,
  // while each relation brings its own Gouda.
  EXPECT_THAT(rows("SELECT custSupID, city FROM Adressen ORDER BY rowid"),
              ElementsAre("****|Delft", "100|Gouda", "200|Gouda"));
  // Account 1000 is in both parts and is stored once; the second part adds only 3000.
  EXPECT_THAT(rows("SELECT accID FROM Grootboek ORDER BY rowid"), ElementsAre("1000", "2000", "3000"));
  EXPECT_THAT(rows("SELECT custSupID, commerceNr FROM Relaties ORDER BY rowid"), ElementsAre("100|R100", "200|R200"));
  // Only the first part's opening balance; one "*BB*" and one "M" journal.
  EXPECT_THAT(rows("SELECT accID FROM Transactieregels WHERE jrnID = '*BB*'"), ElementsAre("2000"));
  EXPECT_EQ(one("SELECT count(*) FROM Transacties WHERE jrnID = '*BB*'"), "1");
  EXPECT_THAT(rows("SELECT jrnID FROM Dagboek ORDER BY rowid"), ElementsAre("*BB*", "M"));
  // Both parts have a transaction 1 in journal M, and the second one's line is not taken for a
  // duplicate of the first.
  EXPECT_THAT(rows("SELECT accID, companyIdent FROM Transactieregels WHERE jrnID = 'M' ORDER BY rowid"),
              ElementsAre("2000|C1", "3000|C1"));
}

TEST_F(Xaf4SplitSetTest, WithoutCheckRelationsLaterPartsPassOverTheirRelations) {
  importParts(false);
  // Relation 200 is only the placeholder of the line that names it.
  EXPECT_THAT(rows("SELECT custSupID, commerceNr, ifnull(custSupName, '') LIKE '%MISSING%' FROM Relaties ORDER BY rowid"),
              ElementsAre("100|R100|0", "200|~|1"));
  // The passed-over relation takes its address along, so its placeholder has none; 100 and the
  // company keep theirs.
  EXPECT_THAT(rows("SELECT custSupID FROM Adressen ORDER BY rowid"), ElementsAre("****", "100"));
  // The passed-over relation's commerceNr is not taken for the company's.
  EXPECT_THAT(rows("SELECT DISTINCT companyIdent FROM Grootboek"), ElementsAre("C1"));
  EXPECT_THAT(rows("SELECT DISTINCT companyIdent FROM Transactieregels"), ElementsAre("C1"));
  // Passing over a relation does not drop the entries that name it: one line from each part.
  EXPECT_EQ(one("SELECT count(*) FROM Transactieregels WHERE jrnID = 'M'"), "2");
}

TEST_F(Xaf4SplitSetTest, JournalsOfEveryCompanyAndYearKeepTheirNames) {
  // The two files are of one company but of different years, so the second is not a later part of
  // the first. Its journal V and its opening balance must be stored again with their own year,
  // although the journal ids are the same.
  DeclaratiesADF::bOPTIONmultiple = true;
  const auto body = [](const std::string& desc) {
    return "<openingBalance><obLine><accID>1</accID></obLine></openingBalance>"
           "<transactions><journal><jrnID>V</jrnID><desc>" + desc +
           "</desc><transaction><nr>1</nr><trLine><nr>1</nr></trLine></transaction></journal></transactions>";
  };
  // Two journals per file, the one of the opening balance and V, give four rows, each with the
  // year of its own file.
  importFiles4({write("a.xaf", Xaf40(body("Verkoop 2023"), "C1", "2023")),
                write("b.xaf", Xaf40(body("Verkoop 2024"), "C1", "2024"))});
  EXPECT_THAT(rows("SELECT jrnID, desc, fiscalYear FROM Dagboek ORDER BY rowid"),
              ElementsAre("*BB*|*Beginbalans*|2023", "V|Verkoop 2023|2023", "*BB*|*Beginbalans*|2024",
                          "V|Verkoop 2024|2024"));
}

// The public XAF 4.0 example imports whole: every line, and the file's own
// debit and credit totals.
TEST_F(Xaf4ImportTest, PublicExampleImportsWithItsTotals) {
  const auto file = TestData("xaf40/pyxaf_example_2024.xaf");
  SORVEX_NEED_TEST_DATA(file);
  const std::string text = ReadFile(file);
  const auto occurrences = [&](const std::string& tag) {
    // The character after the name must be a space or ">", so a longer tag name that begins the
    // same way is not counted. A closing tag has a slash after "<" and does not match either.
    const std::regex re("<" + tag + "[ >]");
    return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
  };
  // These counts come from the text of the file itself, so the 36 and 3 rows expected in the
  // database further down are tied to the source and not only to the reader.
  ASSERT_EQ(occurrences("trLine"), 36);
  ASSERT_EQ(occurrences("obLine"), 3);
  // A reading job recognises the file and finds its reader.
  EXPECT_EQ(database::RecogniseFile(file).code, "40");
  EXPECT_TRUE(RAVavide::CanRead("40"));

  const auto r = importFiles4({file});
  EXPECT_EQ(r.outcome, xmlimport::XmlImportOutcome::Finished);
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  // Opening balance lines are stored in the same table under journal "*BB*", so each count and
  // each total below has to select or exclude that journal.
  EXPECT_EQ(one("SELECT count(*) FROM Transactieregels WHERE jrnID <> '*BB*'"), "36");
  EXPECT_EQ(one("SELECT count(*) FROM Transactieregels WHERE jrnID = '*BB*'"), "3");
  // Debit and credit are added up separately and must be equal. `printf` rounds the floating-point
  // sums to two decimals, which makes a comparison as text possible.
  EXPECT_EQ(one("SELECT printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'D')), "
                "printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'C')) FROM Transactieregels WHERE jrnID <> '*BB*'"),
            "38260.42|38260.42");
  EXPECT_EQ(one("SELECT printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'D')), "
                "printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'C')) FROM Transactieregels WHERE jrnID = '*BB*'"),
            "12500.50|12500.50");
  EXPECT_EQ(one("SELECT ADFtype, RGSVersion, companyIdent, companyName FROM Algemeen"),
            "40|3.8|12345678|Voorbeeld & Zonen B.V.");
  EXPECT_EQ(one("SELECT count(*) FROM Grootboek WHERE leadReference IS NOT NULL"), "11");
  EXPECT_EQ(one("SELECT custSupName FROM Relaties WHERE custSupID = 'D001'"), "Klant Één");
  EXPECT_EQ(count("Transacties"), 13);  // 12 and the opening balance
  EXPECT_EQ(count("BTWdetails"), 12);
}

}  // namespace
}  // namespace sorvex::test
