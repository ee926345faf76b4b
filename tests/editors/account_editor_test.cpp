/*
 * Runs the ledger account functions against a database that JournalFixture builds anew for each
 * test, and for each case of the renumbering table. After a write the tests read the tables back
 * and ask the fixture whether the cache was kept: it must be gone after a successful write and
 * still there after a renumbering that was declined, needless or failed. SQLite triggers that
 * abort with a known text provoke the failures, and that text must turn up in the reported
 * message. RecordingNotifier plays the user: it collects messages and questions and gives a preset
 * answer.
 */
#include "editors/account_editor.h"

#include <gtest/gtest.h>

#include "editors/journal_fixture.h"

namespace {

using namespace sorvex;
using namespace sorvex::editors;
using test::Rows;

TEST(AccountEditor, ListsSplitByTypeAndFilter) {
  test::JournalFixture fx;
  const auto choices = LoadAccountChoices(fx.data());
  EXPECT_EQ(choices.companies, (std::vector<std::string>{"A1", "B'2"}));
  EXPECT_EQ(choices.years, (std::vector<std::string>{"2023", "2024"}));

  const auto all = LoadLedgerAccounts(fx.data(), "A1", "2023", false);
  // Type codes match in either case, so "b" counts as balance and "p" as result. Anything else, an
  // unknown "X" or an empty type, lands in the balance list. The order is that of the table, not
  // of the number: 8000 comes before 4000.
  EXPECT_EQ(all.balance, (std::vector<LedgerAccountRow>{{"1000", "Kas", "B"},
                                                        {"1100", "Bank 'x'", "b"},
                                                        {"9999", "Vreemd", "X"},
                                                        {"9998", "", ""}}));
  EXPECT_EQ(all.result, (std::vector<LedgerAccountRow>{{"8000", "Omzet", "P"}, {"4000", "Huur", "p"}}));
  // With true as last argument only accounts whose type is neither B nor P remain, so that result
  // must be empty.
  const auto untyped = LoadLedgerAccounts(fx.data(), "A1", "2023", true);
  EXPECT_EQ(untyped.balance, (std::vector<LedgerAccountRow>{{"9999", "Vreemd", "X"}, {"9998", "", ""}}));
  EXPECT_TRUE(untyped.result.empty());
  // Company and year both occur in the menus, but not together; such a choice gives an empty list.
  EXPECT_TRUE(LoadLedgerAccounts(fx.data(), "B'2", "2024", false).balance.empty());
}

TEST(AccountEditor, TypesAreWrittenInOneTransactionOrNotAtAll) {
  test::JournalFixture fx;
  // Accounts in the first list become B, those in the second P: 8000 goes from P to B and 1000
  // from B to P. No value returned means success.
  EXPECT_EQ(WriteAccountTypes(fx.data(), "A1", "2023", {"9999", "9998", "8000"}, {"1000"}), std::nullopt);
  db::Connection c(fx.data());
  // 1000 keeps its B in 2024 and under B'2, because the keys include company and year. 1100 is in
  // neither list and keeps its lower-case b.
  EXPECT_EQ(test::QueryRows(c, "SELECT accID, accTp, companyIdent, fiscalYear FROM Grootboek ORDER BY rowid"),
            (Rows{{"1000", "P", "A1", "2023"},
                  {"1100", "b", "A1", "2023"},
                  {"8000", "B", "A1", "2023"},
                  {"4000", "p", "A1", "2023"},
                  {"9999", "B", "A1", "2023"},
                  {"1000", "B", "A1", "2024"},
                  {"1000", "B", "B'2", "2023"},
                  {"9998", "B", "A1", "2023"}}));
  EXPECT_FALSE(fx.CacheKept());

  // Taken after the first write, so 1000 stands at P here and a partial second write would show as
  // B.
  const Rows before = fx.Table("Grootboek");
  // The WHEN clause lets 1000 through and refuses only 8000, so the write fails with one account
  // acceptable and one not.
  c.exec("CREATE TRIGGER refuse BEFORE UPDATE OF accTp ON Grootboek WHEN NEW.accID = '8000' "
         "BEGIN SELECT RAISE(ABORT, 'geweigerd'); END");
  const auto failure = WriteAccountTypes(fx.data(), "A1", "2023", {"1000", "8000"}, {});
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("geweigerd"), std::string::npos);
  EXPECT_EQ(fx.Table("Grootboek"), before);  // 1000 was not left half-written
}

TEST(AccountEditor, RenumberMovesTheLedgerJournalsAndLinesOfOneCompanyAndYear) {
  test::JournalFixture fx;
  RecordingNotifier user;
  const Rows gb = fx.Table("Grootboek"), jr = fx.Table("Dagboek"), lines = fx.Table("Transactieregels");
  EXPECT_EQ(RenumberAccount(fx.data(), "1000", "1001", "A1", "2023", user), RenumberOutcome::Renumbered);
  EXPECT_EQ(user.messages, std::vector<std::string>{"Het accID is succesvol bijgewerkt."});
  db::Connection c(fx.data());
  // Selects on the description, which renumbering leaves alone, so the row is found under its old
  // or its new number.
  EXPECT_EQ(test::QueryRows(c, "SELECT accID, companyIdent, fiscalYear FROM Grootboek WHERE accDesc LIKE 'Kas%' "
                               "ORDER BY rowid"),
            (Rows{{"1001", "A1", "2023"}, {"1000", "A1", "2024"}, {"1000", "B'2", "2023"}}));
  // A journal refers to its account through offsetAccID, which has to follow the new number in the
  // same company and year only.
  EXPECT_EQ(test::QueryRows(c, "SELECT offsetAccID, companyIdent, fiscalYear FROM Dagboek WHERE jrnID = 'KAS' "
                               "ORDER BY rowid"),
            (Rows{{"1001", "A1", "2023"}, {"1000", "A1", "2024"}, {"1000", "B'2", "2023"}}));
  EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM Transactieregels WHERE accID = '1001'"), 2);
  EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM Transactieregels WHERE accID = '1000'"), 2);  // 2024 and B'2
  EXPECT_FALSE(fx.CacheKept());
}

TEST(AccountEditor, RenumberOntoAnExistingNumberOrAFailingStatementChangesNothing) {
  struct Case {
    const char* newID;
    const char* trigger;  // "" for none
    RenumberOutcome outcome;
    const char* message;
  };
  // The three cases are a taken number that the user declines, the same number again, and a
  // statement that fails. In the last, the trigger is on the lines, so changes to the ledger or
  // journals in the same call must not survive either.
  const Case cases[] = {
      {"1100", "", RenumberOutcome::Exists, "Bijwerken geannuleerd door gebruiker."},
      {"1000", "", RenumberOutcome::Unchanged, ""},
      {"1001", "CREATE TRIGGER refuse BEFORE UPDATE ON Transactieregels BEGIN SELECT RAISE(ABORT, 'vol'); END",
       RenumberOutcome::Failed, "Er is een fout opgetreden bij het bijwerken: vol"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.newID);
    test::JournalFixture fx;
    if (*k.trigger) {
      db::Connection c(fx.data());
      c.exec(k.trigger);
    }
    const Rows gb = fx.Table("Grootboek"), jr = fx.Table("Dagboek"), lines = fx.Table("Transactieregels");
    RecordingNotifier user;
    user.answer = false;  // "No" to the question whether an existing number may be taken
    EXPECT_EQ(RenumberAccount(fx.data(), "1000", k.newID, "A1", "2023", user), k.outcome);
    // An empty text stands for no message at all, not for one empty message.
    EXPECT_EQ(user.messages, *k.message ? std::vector<std::string>{k.message} : std::vector<std::string>{});
    // Renumbering 1000 to 1000 also meets an existing number, yet must not raise the question.
    EXPECT_EQ(user.questions, k.outcome == RenumberOutcome::Exists
                                  ? std::vector<std::string>{"Het rekeningnummer bestaat al. Wilt u het accID echt "
                                                             "aanpassen?"}
                                  : std::vector<std::string>{});
    EXPECT_EQ(fx.Table("Grootboek"), gb);
    EXPECT_EQ(fx.Table("Dagboek"), jr);
    EXPECT_EQ(fx.Table("Transactieregels"), lines);
    EXPECT_TRUE(fx.CacheKept());
  }
}

// "Yes" to the question goes on; the ledger keeps one row per number, so the
// change fails as a whole, says so and changes nothing.
TEST(AccountEditor, RenumberOntoAnExistingNumberAfterYesChangesNothingWhenRefused) {
  test::JournalFixture fx;
  const Rows gb = fx.Table("Grootboek"), lines = fx.Table("Transactieregels");
  RecordingNotifier user;  // answers yes
  EXPECT_EQ(RenumberAccount(fx.data(), "1000", "1100", "A1", "2023", user), RenumberOutcome::Failed);
  EXPECT_EQ(user.questions, std::vector<std::string>{"Het rekeningnummer bestaat al. Wilt u het accID echt aanpassen?"});
  ASSERT_EQ(user.messages.size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this checks the prefix and
  // leaves SQLite's own wording open.
  EXPECT_EQ(user.messages[0].rfind("Er is een fout opgetreden bij het bijwerken: ", 0), 0u) << user.messages[0];
  EXPECT_EQ(fx.Table("Grootboek"), gb);
  EXPECT_EQ(fx.Table("Transactieregels"), lines);
  EXPECT_TRUE(fx.CacheKept());
}

TEST(AccountEditor, RenameStoresTheTextExactly) {
  test::JournalFixture fx;
  // Both kinds of quotes must reach the table unchanged, which fails if the name is pasted into
  // the SQL text.
  EXPECT_EQ(UpdateAccountName(fx.data(), "1100", "A1", "2023", "Bank 'nieuw' \"ING\""), std::nullopt);
  db::Connection c(fx.data());
  EXPECT_EQ(c.queryText("SELECT accDesc FROM Grootboek WHERE accID = '1100'"), "Bank 'nieuw' \"ING\"");
  EXPECT_EQ(c.queryText("SELECT accDesc FROM Grootboek WHERE accID = '1000' AND fiscalYear = '2024'"), "Kas");
  EXPECT_FALSE(fx.CacheKept());
}

}  // namespace
