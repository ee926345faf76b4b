/*
 * Tests the journal functions: filling the menus, listing, renaming, naming types, wording the
 * delete question and deleting journals with their transactions and lines. Tests that touch data
 * take a fresh JournalFixture or an empty temporary directory. Deletion is checked against
 * snapshots taken beforehand, so that a row too many or too few removed in any of the three tables
 * shows up. The confirmation is a callback that receives the explanation text, which lets the
 * tests see whether the question was asked and answer it.
 */
#include "editors/journal_editor.h"

#include <gtest/gtest.h>

#include "editors/journal_fixture.h"

namespace {

using namespace sorvex;
using namespace sorvex::editors;
using test::Rows;

TEST(JournalEditor, ChoicesAreEveryCompanyAndEveryYearInTextOrder) {
  test::JournalFixture fx;
  const JournalChoices choices = LoadJournalChoices(fx.data());
  EXPECT_TRUE(choices.opened);
  EXPECT_EQ(choices.companies, (std::vector<std::string>{"A1", "B'2"}));
  EXPECT_EQ(choices.years, (std::vector<std::string>{"2023", "2024"}));

  // No database: not opened, and nothing is created.
  test::TempDir empty;
  // SQLite by default creates a missing file on opening, hence the check afterwards that none has
  // appeared.
  EXPECT_FALSE(LoadJournalChoices(empty / "data.sqlite").opened);
  EXPECT_FALSE(std::filesystem::exists(empty / "data.sqlite"));
  // Working data without journals (payroll and the like): empty menus.
  { db::Connection c(empty / "data.sqlite"); c.exec("CREATE TABLE Loonheffing (x TEXT)"); }
  const JournalChoices none = LoadJournalChoices(empty / "data.sqlite");
  // The opened flag is what tells a database without journals from a missing one, as both give
  // empty menus.
  EXPECT_TRUE(none.opened);
  EXPECT_TRUE(none.companies.empty());
  EXPECT_TRUE(none.years.empty());
}

TEST(JournalEditor, ListHoldsTheJournalsOfOneCompanyAndYear) {
  test::JournalFixture fx;
  // Rows hold the ID, description and type, in table order rather than sorted: KAS comes before
  // BNK. A journal without description or type is still listed.
  EXPECT_EQ(LoadJournals(fx.data(), "A1", "2023"),
            (std::vector<JournalRow>{{"KAS", "Kas 'oud'", "C"}, {"BNK", "Bank", "B"}, {"MEM", "", ""}}));
  EXPECT_EQ(LoadJournals(fx.data(), "B'2", "2023"), (std::vector<JournalRow>{{"KAS", "Kas B", "C"}}));
  EXPECT_TRUE(LoadJournals(fx.data(), "B'2", "2024").empty());
  // A missing file gives an empty list, not an error.
  EXPECT_TRUE(LoadJournals(fx.data().parent_path() / "nope.sqlite", "A1", "2023").empty());
}

TEST(JournalEditor, RenameChangesOneJournalOfOneCompanyAndYearAndDropsTheCache) {
  test::JournalFixture fx;
  Rows expected = fx.Table("Dagboek");
  EXPECT_EQ(UpdateJournalName(fx.data(), "KAS", "A1", "2024", "Kas 'nieuw' \"x\""), std::nullopt);
  // Row 1 is KAS of A1 in 2024. KAS also exists in 2023 and under B'2, so an update that left out
  // a key would change other rows and break the comparison of the whole table.
  expected[1][1] = "Kas 'nieuw' \"x\"";  // desc is the second column
  EXPECT_EQ(fx.Table("Dagboek"), expected);
  EXPECT_FALSE(fx.CacheKept());

  // A refused update says why.
  {
    db::Connection c(fx.data());
    c.exec("CREATE TRIGGER refuse BEFORE UPDATE ON Dagboek BEGIN SELECT RAISE(ABORT, 'geweigerd'); END");
  }
  const auto failure = UpdateJournalName(fx.data(), "KAS", "A1", "2024", "Anders");
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("geweigerd"), std::string::npos);
  // The table still holds the name from the first, successful rename.
  EXPECT_EQ(fx.Table("Dagboek"), expected);
}

TEST(JournalEditor, TypeNames) {
  // The whole cell must be one known letter: "MM" gives an empty name although "M" has one. An
  // unknown letter such as "z" gives "Ongedefineerd", while O, G and an empty cell give no name.
  const std::pair<const char*, const char*> cases[] = {
      {"M", "Memoriaal"}, {"m", "Memoriaal"},   {"P", "Inkoopboek"}, {"B", "Bankboek"}, {"C", "Kasboek"},
      {"S", "Verkoopboek"}, {"z", "Ongedefineerd"}, {"O", ""},        {"G", ""},         {"", ""}, {"MM", ""}};
  for (const auto& [cell, name] : cases) EXPECT_EQ(JournalTypeName(cell), name) << cell;
}

TEST(JournalEditor, ExplanationListsTheCountsOnTenLines) {
  // The counts are in the order journals, transactions, lines, and are printed without thousands
  // separators. Lines end in CR LF.
  EXPECT_EQ(DeleteJournalExplanation("KAS", "2023", "B'2", {1, 20, 1234567}),
            "Weet u zeker dat u dit dagboek en de gerelateerde transacties wilt verwijderen?\r\n\r\n"
            "jrnID: KAS\r\nfiscalYear: 2023\r\ncompanyIdent: B'2\r\n\r\nTe verwijderen records:\r\n"
            "- Dagboek: 1\r\n- Transacties: 20\r\n- Transactieregels: 1234567");
}

TEST(JournalEditor, OneQuestionForSeveralJournals) {
  EXPECT_EQ(DeleteJournalsExplanation({"KAS", "BNK"}, "2023", "A1", {2, 3, 6}),
            "Weet u zeker dat u deze 2 dagboeken en de gerelateerde transacties wilt verwijderen?\r\n\r\n"
            "jrnID: KAS, BNK\r\nfiscalYear: 2023\r\ncompanyIdent: A1\r\n\r\nTe verwijderen records:\r\n"
            "- Dagboek: 2\r\n- Transacties: 3\r\n- Transactieregels: 6");
}

// Rows of a table, without those of the journal of the company and year.
Rows Without(const Rows& rows, int jrnCol, int companyCol, int yearCol, const std::string& jrn,
             const std::string& company, const std::string& year) {
  Rows out;
  // A row drops out only when all three keys match, so KAS of another year or company stays. The
  // order is kept, which makes the later comparison strict about order too.
  for (const auto& r : rows)
    if (!(r[jrnCol] == jrn && r[companyCol] == company && r[yearCol] == year)) out.push_back(r);
  return out;
}

TEST(JournalEditor, DeletionRemovesExactlyTheJournalsRowsAfterConfirmation) {
  struct Case {
    const char *jrn, *year, *company;
    bool confirm;
    // Written as journals/transactions/lines, so "1/2/4" means 1 journal, 2 transactions and 4
    // lines.
    const char* explanationCounts;  // "" when no question is to be asked
    bool deleted;
    const char* message;
  };
  // MEM has a journal row but no transactions, and ORPH has a line but no journal row; either is
  // enough to ask and delete. Only when all counts are zero is there no question, just the
  // message. "KAS " with a trailing space finds nothing, as IDs are not trimmed. A refusal by the
  // user gives no message.
  const Case cases[] = {
      {"KAS", "2023", "A1", true, "1/2/4", true, "Het dagboek en de gerelateerde transacties zijn verwijderd."},
      {"KAS", "2023", "B'2", true, "1/1/1", true, "Het dagboek en de gerelateerde transacties zijn verwijderd."},
      {"MEM", "2023", "A1", true, "1/0/0", true, "Het dagboek en de gerelateerde transacties zijn verwijderd."},
      {"ORPH", "2023", "A1", true, "0/0/1", true, "Het dagboek en de gerelateerde transacties zijn verwijderd."},
      {"KAS", "2023", "A1", false, "1/2/4", false, ""},
      {"XXX", "2023", "A1", true, "", false, "Er zijn geen records gevonden voor dit dagboek."},
      {"KAS ", "2023", "A1", true, "", false, "Er zijn geen records gevonden voor dit dagboek."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.jrn) + "/" + k.company);
    test::JournalFixture fx;
    const Rows dagboek = fx.Table("Dagboek"), transacties = fx.Table("Transacties"),
               regels = fx.Table("Transactieregels");
    RecordingNotifier user;
    std::vector<std::string> asked;
    const bool deleted = DeleteJournalWithTransactions(fx.data(), k.jrn, k.year, k.company, user,
                                                       [&](const std::string& explanation) {
                                                         asked.push_back(explanation);
                                                         return k.confirm;
                                                       });
    EXPECT_EQ(deleted, k.deleted);
    if (*k.explanationCounts) {
      ASSERT_EQ(asked.size(), 1u);
      // Splits the counts at the slashes: from "1/2/4" d becomes "1", the erase leaves "2/4", and
      // t and r become "2" and "4".
      std::string counts = k.explanationCounts;
      const std::string d = counts.substr(0, counts.find('/'));
      counts.erase(0, counts.find('/') + 1);
      const std::string t = counts.substr(0, counts.find('/'));
      const std::string r = counts.substr(counts.find('/') + 1);
      EXPECT_EQ(asked[0], DeleteJournalExplanation(k.jrn, k.year, k.company,
                                                   {std::stoll(d), std::stoll(t), std::stoll(r)}));
    } else {
      EXPECT_TRUE(asked.empty());
    }
    EXPECT_EQ(user.messages, *k.message ? std::vector<std::string>{k.message} : std::vector<std::string>{});
    if (k.deleted) {
      // Dagboek: jrnID 0, companyIdent/fiscalYear as created by the table set.
      db::Connection c(fx.data());
      // Finds a column's position by name, so the same comparison works for three tables with
      // their own column layouts.
      const auto cols = [&](const char* table, const char* col) {
        const auto all = c.columns(table);
        for (size_t i = 0; i < all.size(); ++i)
          if (all[i].name == col) return static_cast<int>(i);
        return -1;
      };
      // The pairs hold pointers, which avoids copying the snapshots into the list.
      for (const auto& [table, before] : {std::pair{"Dagboek", &dagboek}, std::pair{"Transacties", &transacties},
                                          std::pair{"Transactieregels", &regels}}) {
        // Tables without a matching row must come back whole, such as Dagboek for ORPH and
        // Transacties for MEM.
        EXPECT_EQ(fx.Table(table), Without(*before, cols(table, "jrnID"), cols(table, "companyIdent"),
                                           cols(table, "fiscalYear"), k.jrn, k.company, k.year))
            << table;
      }
      EXPECT_FALSE(fx.CacheKept());
    } else {
      EXPECT_EQ(fx.Table("Dagboek"), dagboek);
      EXPECT_EQ(fx.Table("Transacties"), transacties);
      EXPECT_EQ(fx.Table("Transactieregels"), regels);
      EXPECT_TRUE(fx.CacheKept());
    }
  }
}

TEST(JournalEditor, AFailingDeleteRestoresEveryRowAndSaysWhy) {
  test::JournalFixture fx;
  {
    db::Connection c(fx.data());
    // The trigger fires per deleted row, so the test needs a journal with transactions; KAS of A1
    // in 2023 has two.
    c.exec("CREATE TRIGGER refuse BEFORE DELETE ON Transacties BEGIN SELECT RAISE(ABORT, 'schijf vol'); END");
  }
  const Rows regels = fx.Table("Transactieregels"), dagboek = fx.Table("Dagboek");
  RecordingNotifier user;
  EXPECT_FALSE(DeleteJournalWithTransactions(fx.data(), "KAS", "2023", "A1", user, [](auto&) { return true; }));
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_EQ(user.messages[0].rfind("Fout bij verwijderen: ", 0), 0u) << user.messages[0];
  EXPECT_NE(user.messages[0].find("schijf vol"), std::string::npos);
  EXPECT_EQ(fx.Table("Transactieregels"), regels);
  EXPECT_EQ(fx.Table("Dagboek"), dagboek);
  EXPECT_TRUE(fx.CacheKept());
}

TEST(JournalEditor, DeletionWithoutDatabaseOrJournalTablesSaysSo) {
  test::TempDir dir;
  RecordingNotifier user;
  bool asked = false;
  // The assignment both records the call and answers yes, so a refusal by the user cannot be the
  // reason for the false results below.
  const auto confirm = [&](auto&) { return asked = true; };
  EXPECT_FALSE(DeleteJournalWithTransactions(dir / "data.sqlite", "KAS", "2023", "A1", user, confirm));
  EXPECT_EQ(user.messages, std::vector<std::string>{"Database-object kon niet worden aangemaakt."});
  EXPECT_FALSE(std::filesystem::exists(dir / "data.sqlite"));

  { db::Connection c(dir / "data.sqlite"); c.exec("CREATE TABLE Loonheffing (x TEXT)"); }
  // Empties the list so that the size check below counts only the second call's messages.
  user.messages.clear();
  // The file opens now, but the journal tables are absent. The call must end with the failure text
  // before it comes to the question.
  EXPECT_FALSE(DeleteJournalWithTransactions(dir / "data.sqlite", "KAS", "2023", "A1", user, confirm));
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_EQ(user.messages[0].rfind("Fout bij verwijderen: ", 0), 0u);
  EXPECT_FALSE(asked);
}

}  // namespace
