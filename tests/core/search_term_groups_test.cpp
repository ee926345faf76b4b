/*
 * Checks how SyncZoekgroepen brings the two built-in groups of search terms in the settings
 * database up to date. The version stored with a group decides what happens: an outdated group has
 * its terms replaced, a current one only gets back what is missing. The user's on/off switch
 * survives in both cases. The tests prepare and inspect the tables with SQL of their own and
 * compare them with the program's built-in lists.
 */
#include "core/search_term_groups.h"

#include <gtest/gtest.h>

#include <map>

#include "core/db.h"
#include "core/settings_store.h"
#include "support/notifier_scope.h"
#include "support/query_rows.h"
#include "support/settings_fixture.h"

namespace {

using sorvex::test::Rows;
const auto rows = sorvex::test::SettingsRows;

void SettingsExec(const std::string& sql) { DECLenFUNCTIES::OpenSettingsDatabase().exec(sql); }

// Terms come back in the order they were inserted, so comparing with a built-in list also checks
// the order. The group name is pasted into the SQL, so it must not contain a quote.
std::vector<std::string> terms(const std::string& group) {
  std::vector<std::string> out;
  for (auto& r : rows("SELECT Zoekterm FROM Zoektermen WHERE Zoekgroep = '" + group + "' ORDER BY rowid"))
    out.push_back(r[0]);
  return out;
}

// Index 0 is compared with StandaardNL and index 1 with StandaardEN throughout, so the order of
// the built-in groups matters here.
std::vector<std::string> builtIn(size_t i) {
  std::vector<std::string> out;
  for (auto t : DECLenFUNCTIES::BuiltInSearchGroups()[i].terms) out.emplace_back(t);
  return out;
}

using Quiet = sorvex::test::NotifierRecorder;

}  // namespace

TEST(SearchTermGroups, FreshDatabaseGetsBothGroupsAndASecondRunChangesNothing) {
  sorvex::test::SettingsFixture settings;
  Quiet q;
  DECLenFUNCTIES::SyncZoekgroepen();
  EXPECT_EQ(rows("SELECT * FROM Zoekgroep ORDER BY rowid"),
            (Rows{{"StandaardNL", "aan", "1"}, {"StandaardEN", "aan", "1"}}));
  EXPECT_EQ(terms("StandaardNL"), builtIn(0));
  EXPECT_EQ(terms("StandaardEN"), builtIn(1));
  EXPECT_EQ(builtIn(0).size(), 29u);
  EXPECT_EQ(builtIn(1).size(), 27u);
  // Both terms occur in both groups, so a term has to be unique within its group and not over the
  // whole table.
  EXPECT_EQ(rows("SELECT Zoekgroep, count(*) FROM Zoektermen WHERE Zoekterm IN ('bonus','entertainment') "
                 "GROUP BY Zoekgroep, Zoekterm ORDER BY 1"),
            (Rows{{"StandaardEN", "1"}, {"StandaardEN", "1"}, {"StandaardNL", "1"}, {"StandaardNL", "1"}}));

  // The rowids are compared as well, so a second run that added or moved a row would show.
  const auto before = rows("SELECT rowid, * FROM Zoektermen");
  DECLenFUNCTIES::SyncZoekgroepen();
  EXPECT_EQ(rows("SELECT rowid, * FROM Zoektermen"), before);
  EXPECT_EQ(rows("SELECT count(*) FROM Zoekgroep"), (Rows{{"2"}}));
  EXPECT_TRUE(q.messages().empty());
}

TEST(SearchTermGroups, OldVersionIsRenewedButKeepsItsSwitch) {
  sorvex::test::SettingsFixture settings;
  Quiet q;
  // Version '0' and an absent version both count as outdated. Own terms in such a group are lost
  // with the renewal, while the switch 'uit' has to stay.
  SettingsExec("INSERT INTO Zoekgroep VALUES ('StandaardNL','uit','0'), ('StandaardEN','aan',NULL);"
       "INSERT INTO Zoektermen VALUES ('eigen term','StandaardNL'), ('fraude','StandaardNL'),"
       "                              ('eigen','StandaardEN');");
  DECLenFUNCTIES::SyncZoekgroepen();
  EXPECT_EQ(rows("SELECT * FROM Zoekgroep ORDER BY rowid"),
            (Rows{{"StandaardNL", "uit", "1"}, {"StandaardEN", "aan", "1"}}));
  EXPECT_EQ(terms("StandaardNL"), builtIn(0));
  EXPECT_EQ(terms("StandaardEN"), builtIn(1));
}

TEST(SearchTermGroups, CurrentGroupGetsMissingTermsBackAndKeepsOwnOnes) {
  sorvex::test::SettingsFixture settings;
  Quiet q;
  DECLenFUNCTIES::SyncZoekgroepen();
  SettingsExec("DELETE FROM Zoektermen WHERE Zoekterm = 'rolex';"
       "INSERT INTO Zoektermen VALUES ('eigen term','StandaardNL'), ('Fraude','StandaardNL');"
       "UPDATE Zoekgroep SET GroepAanUit = 'uit' WHERE Zoektgroep = 'StandaardEN';"
       "INSERT INTO Zoekgroep VALUES ('standaardnl','aan','7');"
       "INSERT INTO Zoektermen VALUES ('mijn woord','standaardnl');");
  DECLenFUNCTIES::SyncZoekgroepen();
  auto nl = terms("StandaardNL");
  // Of the 29 built-in terms one was deleted and two own ones were added, which makes 30; the sync
  // puts "rolex" back and makes it 31. It comes last because it is inserted anew.
  EXPECT_EQ(nl.size(), 31u);
  EXPECT_EQ(nl.back(), "rolex");
  EXPECT_NE(std::find(nl.begin(), nl.end(), "eigen term"), nl.end());
  EXPECT_NE(std::find(nl.begin(), nl.end(), "Fraude"), nl.end());
  // The user's group that differs only in case is not touched.
  EXPECT_EQ(rows("SELECT * FROM Zoekgroep WHERE Zoektgroep = 'standaardnl'"), (Rows{{"standaardnl", "aan", "7"}}));
  EXPECT_EQ(terms("standaardnl"), std::vector<std::string>{"mijn woord"});
  EXPECT_EQ(rows("SELECT GroepAanUit FROM Zoekgroep WHERE Zoektgroep = 'StandaardEN'"), (Rows{{"uit"}}));
}

TEST(SearchTermGroups, FailuresAreShown) {
  {
    sorvex::test::SettingsFixture settings(false);
    Quiet q;
    DECLenFUNCTIES::SyncZoekgroepen();
    EXPECT_EQ(q.messages(), std::vector<std::string>{"Kan geen verbinding maken met de database."});
  }
  sorvex::test::SettingsFixture settings;
  // The table of groups is still there, so each group gets as far as its terms. The failure of the
  // first must not keep the second from being tried, hence two messages.
  SettingsExec("DROP TABLE Zoektermen");
  Quiet q;
  DECLenFUNCTIES::SyncZoekgroepen();
  EXPECT_EQ(q.messages(), (std::vector<std::string>{
                                 "Fout bij verwerken van groep StandaardNL: no such table: Zoektermen",
                                 "Fout bij verwerken van groep StandaardEN: no such table: Zoektermen"}));
  // What was written before the failure stays.
  EXPECT_EQ(rows("SELECT count(*) FROM Zoekgroep"), (Rows{{"2"}}));
}
