#include "database/zero_balance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db.h"
#include "database/table_sets.h"
#include "support/db_dump.h"
#include "support/temp_dir.h"

using namespace sorvex;
using database::TaskControl;
using database::TaskEnd;

namespace {

// Accounts per company and year: the ledger row exists for all of them.
// Lines are "journal:amount:type", a NULL amount written as "-".
struct Account {
  const char* accID;
  const char* company;
  const char* year;
  std::vector<const char*> lines;
  bool keptAll;          // ledger row kept with "Alles"
  bool keptOpening;      // ledger row kept with "Alleen beginbalans"
  int linesAfterAll;     // lines left with "Alles"
  int linesAfterOpening; // lines left with "Alleen beginbalans"
};

const std::vector<Account> kAccounts = {
    // Debit 100 and credit 100 sum to 200: stays.
    {"1000", "A", "2023", {"70:100:D", "70:100:C"}, true, true, 2, 2},
    // All zero: goes with its lines; with opening balance only, its other lines stay and so does the row.
    {"2000", "A", "2023", {"*BB*:0:D", "70:0:D", "80:0:C"}, false, true, 0, 2},
    // The same number in another company and year with amounts stays.
    {"2000", "B", "2023", {"70:5:D"}, true, true, 1, 1},
    {"2000", "A", "2024", {"*BB*:7:D"}, true, true, 1, 1},
    // Only opening-balance lines of zero: goes in both modes.
    {"3000", "A", "2023", {"*BB*:0:D", "*BB*:0:C"}, false, false, 0, 0},
    // Quotes in the keys.
    {"4'00", "O'Neil", "2023'", {"*BB*:0:D"}, false, false, 0, 0},
    // Amounts all NULL: no sum, stays.
    {"5000", "A", "2023", {"70:-:D"}, true, true, 1, 1},
    // A row in the ledger without lines goes in both modes.
    {"6000", "A", "2023", {}, false, false, 0, 0},
    // Amounts that add up to zero only in decimals, not in binary.
    {"7000", "A", "2023", {"70:0.1:D", "70:0.2:D", "70:-0.3:D"}, false, true, 0, 3},
};

std::filesystem::path MakeZeroBalanceDatabase(const test::TempDir& dir) {
  const auto file = dir / "data.sqlite";
  database::CreateTableSet(file, database::TableSetKind::Financial);
  db::Connection c(file);
  db::Transaction tx(c);
  for (const auto& a : kAccounts) {
    c.execute("INSERT INTO Grootboek (accID, companyIdent, fiscalYear) VALUES (?, ?, ?)", a.accID, a.company, a.year);
    for (std::string l : a.lines) {
      const auto p1 = l.find(':'), p2 = l.rfind(':');
      const auto amount = l.substr(p1 + 1, p2 - p1 - 1);
      auto st = c.prepare("INSERT INTO Transactieregels (accID, companyIdent, fiscalYear, jrnID, amnt, amntTp) "
                          "VALUES (?, ?, ?, ?, ?, ?)");
      st.bindAll(a.accID, a.company, a.year, l.substr(0, p1));
      if (amount == "-") st.bind(5, db::null);
      else st.bind(5, std::stod(amount));
      st.bind(6, l.substr(p2 + 1));
      st.run();
    }
  }
  tx.commit();
  return file;
}

}  // namespace

TEST(ZeroBalanceTest, AccountsWithZeroBalanceGoInBothModes) {
  for (bool openingOnly : {false, true}) {
    SCOPED_TRACE(openingOnly ? "Alleen beginbalans" : "Alles");
    test::TempDir dir;
    const auto file = MakeZeroBalanceDatabase(dir);
    TaskControl control;
    const auto outcome = database::DeleteZeroBalanceAccounts(file, openingOnly, control);
    ASSERT_EQ(outcome.end, TaskEnd::Completed) << outcome.error;
    // The count is of the accounts that went, not of those whose opening lines went.
    EXPECT_EQ(outcome.count, openingOnly ? 3 : 5);
    db::Connection c(file);
    for (const auto& a : kAccounts) {
      SCOPED_TRACE(std::string(a.accID) + " " + a.company + " " + a.year);
      EXPECT_EQ(c.queryInt("SELECT count(*) FROM Grootboek WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?",
                           a.accID, a.company, a.year),
                (openingOnly ? a.keptOpening : a.keptAll) ? 1 : 0);
      EXPECT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?",
                           a.accID, a.company, a.year),
                openingOnly ? a.linesAfterOpening : a.linesAfterAll);
    }
    // No line is left without its ledger row.
    EXPECT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels t WHERE NOT EXISTS (SELECT 1 FROM Grootboek g "
                         "WHERE g.accID = t.accID AND g.companyIdent = t.companyIdent AND g.fiscalYear = t.fiscalYear)"),
              0);
  }
}

TEST(ZeroBalanceTest, NothingQualifiesNothingChanges) {
  test::TempDir dir;
  const auto file = MakeZeroBalanceDatabase(dir);
  {
    db::Connection c(file);
    c.exec("UPDATE Transactieregels SET amnt = 1");
    c.exec("INSERT INTO Transactieregels (accID, companyIdent, fiscalYear, amnt, amntTp) VALUES "
           "('6000', 'A', '2023', 1, 'D')");
  }
  const auto before = test::Dump(file);
  TaskControl control;
  const auto outcome = database::DeleteZeroBalanceAccounts(file, false, control);
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.count, 0);
  EXPECT_EQ(test::Dump(file), before);
}

TEST(ZeroBalanceTest, FailureIsReportedAndChangesNothing) {
  const char* setups[] = {
      // The ledger delete fails after the lines were deleted.
      "CREATE TRIGGER refuse BEFORE DELETE ON Grootboek BEGIN SELECT RAISE(ABORT, 'refused'); END",
      "DROP TABLE Grootboek",
  };
  for (const char* setup : setups) {
    SCOPED_TRACE(setup);
    test::TempDir dir;
    const auto file = MakeZeroBalanceDatabase(dir);
    {
      db::Connection c(file);
      c.exec(setup);
    }
    const auto before = test::Dump(file);
    TaskControl control;
    const auto outcome = database::DeleteZeroBalanceAccounts(file, false, control);
    EXPECT_EQ(outcome.end, TaskEnd::Failed);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(test::Dump(file), before);
  }
  test::TempDir none;
  TaskControl control;
  EXPECT_EQ(database::DeleteZeroBalanceAccounts(none / "data.sqlite", true, control).end, TaskEnd::NotOpened);
}
