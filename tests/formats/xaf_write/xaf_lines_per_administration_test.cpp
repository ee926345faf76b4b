// A write split per administration puts each administration's lines in its
// own file, all of them and no other's, with its own header totals, also
// where the administrations share journal codes and transaction numbers and
// the lines and their totals are read on a connection of their own.
#include <gtest/gtest.h>

#include <string>

#include "core/db.h"
#include "formats/xaf_write/xaf_write_fixture.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// More lines per journal than the reading keeps ahead in a few batches.
std::string ManyTransactions(int count) {
  std::string out = "<transactions><linesCount>" + std::to_string(2 * count) + "</linesCount><totalDebit>" +
                    std::to_string(10 * count) + ".00</totalDebit><totalCredit>" + std::to_string(10 * count) +
                    ".00</totalCredit><journal><jrnID>M</jrnID><desc>Memoriaal</desc><jrnTp>M</jrnTp>";
  for (int i = 1; i <= count; ++i) out += TenEuroTransaction(std::to_string(i), "2023-01-05");
  return out + "</journal></transactions>";
}

class LinesPerAdministration : public XafWriteTest {};

TEST_F(LinesPerAdministration, EachFileHoldsAllItsOwnLinesAndNoneOfAnothers) {
  constexpr int kTransactions = 700;
  const std::string body = "<generalLedger>" + kKasAndOmzet + "</generalLedger>" + kJanuary2023 +
                           ManyTransactions(kTransactions);
  for (const std::string writer : {"20", "31", "32", "40"}) {
    SCOPED_TRACE(writer);
    newDatabase();
    ASSERT_EQ(import(Xaf32(body, "A", "2023")).outcome, xmlimport::XmlImportOutcome::Finished);
    addSecondAdministration("companyIdent = 'B'");
    {
      db::Connection c(database(), db::OpenMode::ReadWrite);
      // Each line names its administration in its description; B's amounts
      // are twice A's, so totals of the wrong lines show.
      c.exec("UPDATE Transactieregels SET desc = companyIdent || '-regel-' || rowid");
      c.exec("UPDATE Transactieregels SET amnt = 2 * amnt WHERE companyIdent = 'B'");
      ASSERT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels WHERE companyIdent = 'A'"), 2 * kTransactions);
      ASSERT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels WHERE companyIdent = 'B'"), 2 * kTransactions);
    }
    writeWith(writer, "two administrations");
    for (const char* own : {"A", "B"}) {
      SCOPED_TRACE(own);
      const std::string text = ReadFile(dir_ / ("out_" + std::string(own) + "_2023.xml"));
      const std::string other = std::string(own) == "A" ? "B" : "A";
      std::size_t lines = 0;
      for (auto at = text.find(">" + std::string(own) + "-regel-"); at != std::string::npos;
           at = text.find(">" + std::string(own) + "-regel-", at + 1))
        ++lines;
      EXPECT_EQ(lines, static_cast<std::size_t>(2 * kTransactions));
      EXPECT_EQ(text.find(">" + other + "-regel-"), std::string::npos);
      const std::string count = writer == "20" ? "numberEntries" : "linesCount";
      const std::string total = std::string(own) == "A" ? "7000.00" : "14000.00";
      EXPECT_NE(text.find("<" + count + ">1400</" + count + ">"), std::string::npos);
      EXPECT_NE(text.find("<totalDebit>" + total + "</totalDebit>"), std::string::npos);
      EXPECT_NE(text.find("<totalCredit>" + total + "</totalCredit>"), std::string::npos);
    }
    fs::remove(dir_ / "out_A_2023.xml");
    fs::remove(dir_ / "out_B_2023.xml");
  }
}

}  // namespace
}  // namespace sorvex::test
