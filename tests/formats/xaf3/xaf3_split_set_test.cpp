// Several files in one import: parts of one administration, separate
// administrations, and the company identifiers given to files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/builtin_formats.h"
#include "formats/xml/import_fixture.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;

// A part of an administration with every section the first-file rule and the
// pass-over rules act on.
std::string Part(const std::string& company, const std::string& year, const std::string& accID,
                 const std::string& custSupID) {
  // The journal id is built from the company, so two parts of company C1 share the journal "MC1",
  // while account, relation and bank account follow the caller's values. Part("C1", "2023",
  // "1000", "100") gives account 1000, relation 100 and bank account "NL100". Those differing
  // values are how the tests tell which part a stored row came from.
  return Xaf32("<streetAddress><city>Delft</city></streetAddress>"
               "<customersSuppliers><customerSupplier><custSupID>" + custSupID + "</custSupID>"
               "<streetAddress><city>Gouda</city></streetAddress>"
               "<bankAccount><bankAccNr>NL" + custSupID + "</bankAccNr></bankAccount>"
               "<changeInfo><userID>u</userID></changeInfo></customerSupplier></customersSuppliers>"
               "<generalLedger><ledgerAccount><accID>" + accID + "</accID><accDesc>Rekening " + accID +
                   "</accDesc></ledgerAccount><basics><basic><basicID>B</basicID></basic></basics></generalLedger>"
               "<vatCodes><vatCode><vatID>V</vatID></vatCode></vatCodes>"
               "<periods><period><periodNumber>1</periodNumber></period></periods>"
               "<openingBalance><obLine><accID>" + accID + "</accID><amnt>1</amnt><amntTp>D</amntTp></obLine>"
               "<obSubledgers><obSubledger><sbType>CU</sbType><obSbLine><nr>1</nr></obSbLine></obSubledger>"
               "</obSubledgers></openingBalance>" +
                   Journal("M" + company, "<transaction><nr>1</nr><trLine><accID>" + accID +
                                              "</accID></trLine></transaction>"),
               company, year);
}

class Xaf3SplitSetTest : public XmlImportTest {
 protected:
  // Both files carry company C1 and year 2023, which makes the second one a later part of the
  // first one's administration. The options are globals that the import reads, so they have to be
  // set before importFiles runs.
  void importParts(bool checkRelations) {
    DeclaratiesADF::bOPTIONmultiple = true;
    DeclaratiesADF::bCheckRelaties = checkRelations;
    importFiles({write("jaar_1.xaf", Part("C1", "2023", "1000", "100")),
                 write("jaar_2.xaf", Part("C1", "2023", "2000", "200"))});
  }
};

TEST_F(Xaf3SplitSetTest, LaterPartsAddOnlyTheirOwnAccountsRelationsAndJournals) {
  importParts(true);
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  EXPECT_EQ(count("Algemeen"), 1);
  // The company's own address is filed under "****". Both parts hold Delft, yet it is stored once:
  // the second part's copy is passed over, while the address of its new relation 200 is added.
  EXPECT_THAT(rows("SELECT custSupID, city FROM Adressen ORDER BY rowid"),
              ElementsAre("****|Delft", "100|Gouda", "200|Gouda"));
  // One basic, one VAT code and one period, those of the first part. If the second part's were
  // added as well, the sum would be 6.
  EXPECT_EQ(count("Basics") + count("BTWcodes") + count("Perioden"), 3);
  EXPECT_THAT(rows("SELECT accID FROM Grootboek ORDER BY rowid"), ElementsAre("1000", "2000"));
  EXPECT_THAT(rows("SELECT custSupID FROM Relaties ORDER BY rowid"), ElementsAre("100", "200"));
  EXPECT_EQ(count("Bankrekeningen"), 2);
  EXPECT_EQ(count("Logboek"), 2);
  // Only the first part's opening balance.
  EXPECT_THAT(rows("SELECT accID FROM Transactieregels WHERE jrnID = '*BB*'"), ElementsAre("1000"));
  EXPECT_EQ(one("SELECT count(*) FROM Subadmregel WHERE jrnID = '*BB*'"), "1");
  EXPECT_EQ(one("SELECT count(*) FROM Transacties WHERE jrnID = '*BB*'"), "1");
  // Both parts hold a journal MC1. It gets a single row, and the two lines, one from either part,
  // are filed under it.
  EXPECT_THAT(rows("SELECT jrnID FROM Dagboek ORDER BY rowid"), ElementsAre("*BB*", "MC1"));
  EXPECT_EQ(one("SELECT count(*) FROM Transactieregels WHERE jrnID = 'MC1'"), "2");
}

TEST_F(Xaf3SplitSetTest, WithoutCheckRelationsLaterPartsPassOverTheirRelations) {
  // With the check off, relation 200 is passed over together with what hangs below it: its
  // address, its bank account NL200 and its change record. That is why the counts here are 1 where
  // the test above has 2.
  importParts(false);
  EXPECT_THAT(rows("SELECT custSupID FROM Relaties"), ElementsAre("100"));
  EXPECT_THAT(rows("SELECT custSupID FROM Adressen ORDER BY rowid"), ElementsAre("****", "100"));
  EXPECT_EQ(count("Bankrekeningen"), 1);
  EXPECT_EQ(count("Logboek"), 1);
}

TEST_F(Xaf3SplitSetTest, JournalsOfEveryCompanyAndYearKeepTheirNames) {
  DeclaratiesADF::bOPTIONmultiple = true;
  const auto body = [](const std::string& desc) {
    return "<openingBalance><obLine><accID>1</accID></obLine></openingBalance>"
           "<transactions><journal><jrnID>V</jrnID><desc>" + desc +
           "</desc><transaction><nr>1</nr><trLine><nr>1</nr></trLine></transaction></journal></transactions>";
  };
  // The company is the same but the year differs, so the second file is not a later part. Its
  // opening balance journal and its journal V get rows of their own, told apart by fiscalYear.
  importFiles({write("a.xaf", Xaf32(body("Verkoop 2023"), "C1", "2023")),
               write("b.xaf", Xaf32(body("Verkoop 2024"), "C1", "2024"))});
  EXPECT_THAT(rows("SELECT jrnID, desc, fiscalYear FROM Dagboek ORDER BY rowid"),
              ElementsAre("*BB*|*Beginbalans*|2023", "V|Verkoop 2023|2023", "*BB*|*Beginbalans*|2024",
                          "V|Verkoop 2024|2024"));
}

TEST_F(Xaf3SplitSetTest, GeneratedCompanyIdentifiers) {
  // The last column is compared only when the files are separate administrations, because parts of
  // one administration leave a single Algemeen row.
  const struct {
    const char* name;
    bool multiple, parts, unique;
    const char* first;
    const char* second;
  } cases[] = {
      {"unique ids", true, true, true, "0001", "0002"},
      {"empty id in one administration", true, true, false, "ONB", "ONB"},
      {"empty id, separate administrations", true, false, false, "SVX001", "SVX002"},
  };
  for (const auto& c : cases) {
    // GoogleTest calls SetUp once per test, not once per case, so the loop repeats it before the
    // options of the next case are set.
    SetUp();
    newDatabase();
    DeclaratiesADF::bOPTIONmultiple = c.multiple;
    DeclaratiesADF::bMultipleOpgedeeld = c.parts;
    DeclaratiesADF::bUniekeCompanyID = c.unique;
    // One file has a blank as its company id, the other an empty string. The last case expects a
    // generated id for both, so a blank counts as no id.
    const auto a = write("a.xaf", Xaf32("", " ", "2023"));
    const auto b = write("b.xaf", Xaf32("", "", "2024"));
    if (c.parts) {
      importFiles({a, b});
    } else {
      // Separate administrations: the job reads each file in a pass of its
      // own and numbers the passes.
      importFiles({a});
      DeclaratiesADF::iADFfileCurrent = 2;
      xmlimport::XmlImportRequest req;
      req.fDatabase = database();
      req.fAuditfileIN = {b};
      req.sADFtype = "30";
      // The reader is looked up by the type code, so sADFtype has to be filled in first.
      req.reader = formats::XmlReaderFor(req.sADFtype);
      xmlimport::ReadXAF3bf(req);
    }
    const auto ids = rows("SELECT companyIdent FROM Algemeen ORDER BY rowid");
    if (c.parts) {
      EXPECT_THAT(ids, ElementsAre(c.first)) << c.name;  // the second part writes no Algemeen row
    } else {
      EXPECT_THAT(ids, ElementsAre(c.first, c.second)) << c.name;
    }
  }
}

TEST_F(Xaf3SplitSetTest, UniqueIdentifiersReachEveryRowOfTheFile) {
  DeclaratiesADF::bOPTIONmultiple = true;
  DeclaratiesADF::bUniekeCompanyID = true;
  importFiles({write("a.xaf", Part("X", "2023", "1", "1")), write("b.xaf", Part("X", "2023", "2", "2"))});
  // Both files name company X, so only the generated ids can keep their rows apart. The DISTINCT
  // query then shows that no transaction line still carries X.
  EXPECT_THAT(rows("SELECT accID, companyIdent FROM Grootboek ORDER BY rowid"), ElementsAre("1|0001", "2|0002"));
  EXPECT_THAT(rows("SELECT DISTINCT companyIdent FROM Transactieregels ORDER BY 1"), ElementsAre("0001", "0002"));
}

}  // namespace
}  // namespace sorvex::test
