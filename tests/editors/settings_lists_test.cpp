/*
 * Tests the edits of search groups, search terms and account mappings in the settings database.
 * SetUp seeds standard and own groups; a test calls an edit, checks whether it reports a change
 * and with which message, and then compares whole tables in rowid order. That order also tells a
 * row updated in place from one deleted and inserted again. Edits of search groups and terms must
 * in addition drop cached results when they change something, and leave the cache alone when they
 * do not.
 */
#include "editors/settings_lists.h"

#include <gtest/gtest.h>

#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "database/table_sets.h"
#include "support/query_rows.h"
#include "support/settings_fixture.h"

namespace {

using namespace sorvex;
using namespace sorvex::editors;
using sorvex::test::Rows;
const auto rows = sorvex::test::SettingsRows;

constexpr const char* kGroups = "SELECT Zoektgroep, GroepAanUit, versie FROM Zoekgroep ORDER BY rowid";
constexpr const char* kTerms = "SELECT Zoekterm, Zoekgroep FROM Zoektermen ORDER BY rowid";
constexpr const char* kMappingGroups = "SELECT Mappinggroep, Standaard, versie FROM Mappinggroep ORDER BY rowid";
constexpr const char* kMappings = "SELECT Mappingnr, BP, Omschrijving, Niveau, Mappinggroep FROM Mappings ORDER BY rowid";

class SettingsLists : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = DECLenFUNCTIES::fappDATA;
    // From here on the global path leads to the fixture's folder. It has to be set before the
    // settings database is opened on the next line.
    DECLenFUNCTIES::fappDATA = settings_.folder();
    auto c = DECLenFUNCTIES::OpenSettingsDatabase();
    // The on-switch is stored as "aan", "AAN" and empty text, so reading it has to ignore letter
    // case and take empty as off.
    c.exec("INSERT INTO Zoekgroep VALUES ('StandaardNL', 'aan', '1'), ('Eigen', 'AAN', '1'), ('anders', '', '1')");
    // The term gift is in two groups, which shows whether a change to one group's terms touches
    // the other's.
    c.exec("INSERT INTO Zoektermen VALUES ('kas', 'StandaardNL'), ('gift', 'Eigen'), ('Bonus', 'Eigen'), "
           "('gift', 'anders')");
    c.exec("INSERT INTO Mappinggroep VALUES ('CasewareWP', '', '1.00'), ('Mijn', 'false', '1')");
    c.exec("INSERT INTO Mappings VALUES ('1', 'B', 'Activa', '1', 'CasewareWP'), ('9', 'B', 'Extra', NULL, "
           "'CasewareWP'), ('4.1', 'R', 'Omzet', '2', 'Mijn')");
    // A cached result that every change must drop.
    database::CreateTableSet(settings_.folder() / "data.sqlite", database::TableSetKind::Financial);
  }
  void TearDown() override { DECLenFUNCTIES::fappDATA = old_; }
  // Stores a cached result under ZOEKT for an edit to drop. The ASSERT leaves only this helper
  // when it fails; the calling test goes on.
  void Cache() {
    Dataset d;
    d.AddHead("x", 1);
    ASSERT_TRUE(DatasetCACHE::SaveDatasetToCacheAsJSON(&d, "ZOEKT", "", "", ""));
  }

  test::SettingsFixture settings_;
  std::filesystem::path old_;
};

TEST_F(SettingsLists, SearchGroupsAndTermsAreListedInByteOrder) {
  std::string message;
  const auto groups = SearchGroups(message);
  ASSERT_TRUE(groups);
  std::vector<std::pair<std::string, bool>> got;
  for (const auto& g : *groups) got.emplace_back(g.name, g.on);
  // Byte order puts capitals before small letters, so anders comes last although it would be first
  // in a dictionary.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{{"Eigen", true}, {"StandaardNL", true}, {"anders", false}}));
  EXPECT_EQ(SearchTerms("Eigen", message), (std::vector<std::string>{"Bonus", "gift"}));
}

TEST_F(SettingsLists, SearchTermChanges) {
  struct Case {
    const char* name;
    std::function<EditOutcome()> change;
    EditOutcome expected;
    Rows groups, terms;
  };
  // Taken before the first case runs, as the expected rows of each edit that is refused.
  const Rows groups0 = rows(kGroups), terms0 = rows(kTerms);
  // Adding and renaming compare names differently. A new group eigen may stand next to Eigen, but
  // a rename ignores letter case and outer spaces, so " Eigen\t" counts as taken. Standard names
  // are protected in any letter case: even standaarden is refused, though no such group is stored.
  // Renaming Eigen to EIGEN does nothing and gives no message.
  const std::vector<Case> cases = {
      {"switch off", [] { return SwitchSearchGroup("Eigen", false); }, {true, ""},
       {{"StandaardNL", "aan", "1"}, {"Eigen", "uit", "1"}, {"anders", "", "1"}}, terms0},
      {"add a group", [] { return AddSearchGroup("eigen"); }, {true, ""},
       {{"StandaardNL", "aan", "1"}, {"Eigen", "AAN", "1"}, {"anders", "", "1"}, {"eigen", "aan", "1"}}, terms0},
      {"add an existing group", [] { return AddSearchGroup("Eigen"); }, {false, "Deze groep bestaat al."}, groups0,
       terms0},
      {"delete a standard group", [] { return DeleteSearchGroup("standaardnl"); },
       {false, "Deze groep mag niet worden verwijderd."}, groups0, terms0},
      {"delete a group with its terms", [] { return DeleteSearchGroup("Eigen"); }, {true, ""},
       {{"StandaardNL", "aan", "1"}, {"anders", "", "1"}}, {{"kas", "StandaardNL"}, {"gift", "anders"}}},
      {"rename a group with its terms", [] { return RenameSearchGroup("Eigen", "Nieuw"); }, {true, ""},
       {{"StandaardNL", "aan", "1"}, {"Nieuw", "AAN", "1"}, {"anders", "", "1"}},
       {{"kas", "StandaardNL"}, {"gift", "Nieuw"}, {"Bonus", "Nieuw"}, {"gift", "anders"}}},
      {"rename to another case only", [] { return RenameSearchGroup("Eigen", "EIGEN"); }, {false, ""}, groups0,
       terms0},
      {"rename a standard group", [] { return RenameSearchGroup("StandaardNL", "x"); },
       {false, "Standaardgroepen mogen niet worden aangepast."}, groups0, terms0},
      // Onto a name in use: the terms of two groups would merge for good.
      {"rename onto another group", [] { return RenameSearchGroup("anders", "Eigen"); },
       {false, "Deze groep bestaat al."}, groups0, terms0},
      {"rename onto the standard group", [] { return RenameSearchGroup("Eigen", "StandaardNL"); },
       {false, "Deze groep bestaat al."}, groups0, terms0},
      {"rename onto a standard name in other case", [] { return RenameSearchGroup("Eigen", "standaarden"); },
       {false, "Deze groep bestaat al."}, groups0, terms0},
      {"rename onto another group's name in other case", [] { return RenameSearchGroup("anders", "eigen"); },
       {false, "Deze groep bestaat al."}, groups0, terms0},
      {"rename onto another group's name with spaces", [] { return RenameSearchGroup("anders", " Eigen\t"); },
       {false, "Deze groep bestaat al."}, groups0, terms0},
      {"rename onto another group's name in other case and spaces", [] { return RenameSearchGroup("anders", "EIGEN  "); },
       {false, "Deze groep bestaat al."}, groups0, terms0},
      {"rename stores the name trimmed", [] { return RenameSearchGroup("anders", "  Ander "); }, {true, ""},
       {{"StandaardNL", "aan", "1"}, {"Eigen", "AAN", "1"}, {"Ander", "", "1"}},
       {{"kas", "StandaardNL"}, {"gift", "Eigen"}, {"Bonus", "Eigen"}, {"gift", "Ander"}}},
      {"add a term, trimmed", [] { return AddSearchTerm("Eigen", "  contant "); }, {true, ""}, groups0,
       {{"kas", "StandaardNL"}, {"gift", "Eigen"}, {"Bonus", "Eigen"}, {"gift", "anders"}, {"contant", "Eigen"}}},
      {"add an existing term", [] { return AddSearchTerm("Eigen", "gift"); },
       {false, "Deze zoekterm bestaat al in de groep."}, groups0, terms0},
      {"add a term to a standard group", [] { return AddSearchTerm("StandaardNL", "x"); },
       {false, "Standaardgroepen kunnen niet worden aangepast."}, groups0, terms0},
      {"delete a term", [] { return DeleteSearchTerm("Eigen", "gift"); }, {true, ""}, groups0,
       {{"kas", "StandaardNL"}, {"Bonus", "Eigen"}, {"gift", "anders"}}},
      {"rename a term onto another", [] { return RenameSearchTerm("Eigen", "gift", "Bonus"); },
       {false, "Deze zoekterm bestaat al in deze groep."}, groups0, terms0},
      {"rename a term", [] { return RenameSearchTerm("Eigen", "gift", "schenking"); }, {true, ""}, groups0,
       {{"kas", "StandaardNL"}, {"schenking", "Eigen"}, {"Bonus", "Eigen"}, {"gift", "anders"}}},
      {"rename a term of a standard group", [] { return RenameSearchTerm("StandaardNL", "kas", "x"); },
       {false, "Zoektermen in standaardgroepen mogen niet worden aangepast."}, groups0, terms0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Every case starts from the rows of SetUp.
    auto c = DECLenFUNCTIES::OpenSettingsDatabase();
    // Emptying both tables first keeps the cases independent, so one can be added or moved without
    // changing the expected rows of the others.
    c.exec("DELETE FROM Zoekgroep; DELETE FROM Zoektermen;");
    c.exec("INSERT INTO Zoekgroep VALUES ('StandaardNL', 'aan', '1'), ('Eigen', 'AAN', '1'), ('anders', '', '1')");
    c.exec("INSERT INTO Zoektermen VALUES ('kas', 'StandaardNL'), ('gift', 'Eigen'), ('Bonus', 'Eigen'), "
           "('gift', 'anders')");
    // A successful edit drops the cache, so it has to be stored again for each case.
    Cache();
    const EditOutcome out = k.change();
    EXPECT_EQ(out.changed, k.expected.changed);
    EXPECT_EQ(out.message, k.expected.message);
    EXPECT_EQ(rows(kGroups), k.groups);
    EXPECT_EQ(rows(kTerms), k.terms);
    // The cache must be gone exactly when the edit reports a change; a refused edit leaves it in
    // place.
    EXPECT_EQ(DatasetCACHE::DatasetCacheJSONExists("ZOEKT"), !out.changed);
  }
}

TEST_F(SettingsLists, ARenameThatFailsHalfWayChangesNothing) {
  {
    auto c = DECLenFUNCTIES::OpenSettingsDatabase();
    // Renaming a group also renames the group in its terms. The trigger makes that second update
    // fail, so the new group name must not remain on its own.
    c.exec("CREATE TRIGGER nee BEFORE UPDATE ON Zoektermen BEGIN SELECT RAISE(ABORT, 'geweigerd'); END");
    // Removing a mapping group also deletes its mappings. Here the deletion of the group row
    // fails, and the mappings must still be there afterwards.
    c.exec("CREATE TRIGGER neem BEFORE DELETE ON Mappinggroep BEGIN SELECT RAISE(ABORT, 'geweigerd'); END");
  }
  const Rows groups = rows(kGroups), mappings = rows(kMappings);
  // The connection that made the triggers is closed by now, so it cannot hold a lock on the
  // database during the edit.
  const EditOutcome out = RenameSearchGroup("Eigen", "Nieuw");
  EXPECT_FALSE(out.changed);
  // The message starts with a fixed text for the user, followed by the text of the database error.
  EXPECT_EQ(out.message.rfind("Fout bij aanpassen van groep: ", 0), 0u);
  EXPECT_NE(out.message.find("geweigerd"), std::string::npos);
  EXPECT_EQ(rows(kGroups), groups);
  const EditOutcome removed = RemoveMappingGroup("Mijn");
  EXPECT_EQ(removed.message.rfind("Fout bij verwijderen van mappingsgroep: ", 0), 0u);
  EXPECT_EQ(rows(kMappings), mappings);
}

TEST_F(SettingsLists, MappingChanges) {
  EXPECT_EQ(AddMappingGroup("Mijn").message, "Deze mappinggroep bestaat al.");
  // Existing mapping groups are compared exactly, so mijn may stand next to Mijn. The standard
  // group, in contrast, is protected in any letter case, as the next check shows.
  EXPECT_TRUE(AddMappingGroup("mijn").changed);
  EXPECT_EQ(RemoveMappingGroup("casewarewp").message, "Deze mappinggroep mag niet worden verwijderd.");

  EXPECT_TRUE(AddMapping("Mijn", "4.1.2", "R", "Huur").changed);
  EXPECT_EQ(AddMapping("Mijn", "4.1", "B", "Dubbel").message, "Deze mappingnr bestaat al.");
  // The bar is refused in the number as well as in the description, one case for each.
  for (const auto& [nr, desc] : std::vector<std::pair<std::string, std::string>>{{"5|B", "x"}, {"5", "a|b"}})
    EXPECT_EQ(AddMapping("Mijn", nr, "B", desc).message, "Het teken | is niet toegestaan in mappingnr of omschrijving.");
  // An empty number and description are accepted, and the mapping gets level 1.
  EXPECT_TRUE(AddMapping("Mijn", "", "B", "").changed);
  // The standard group itself cannot be removed, but a single mapping in it can.
  EXPECT_TRUE(RemoveMapping("CasewareWP", "9").changed);
  // Removes only the group written exactly so; Mijn and its mappings stay.
  EXPECT_TRUE(RemoveMappingGroup("mijn").changed);
  EXPECT_EQ(rows(kMappingGroups), (Rows{{"CasewareWP", "", "1.00"}, {"Mijn", "false", "1"}}));
  // The level is the number of parts between the dots: 4.1.2 has three parts and gets 3.
  EXPECT_EQ(rows(kMappings), (Rows{{"1", "B", "Activa", "1", "CasewareWP"},
                                   {"4.1", "R", "Omzet", "2", "Mijn"},
                                   {"4.1.2", "R", "Huur", "3", "Mijn"},
                                   {"", "B", "", "1", "Mijn"}}));
  std::string message;
  const auto listed = Mappings("Mijn", message);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 3u);
  // The list is sorted by number: the empty one first, then 4.1 and 4.1.2. In order of insertion
  // the empty number would stand here.
  EXPECT_EQ((*listed)[2].number, "4.1.2");
  EXPECT_EQ(MappingGroups(message), (std::vector<std::string>{"CasewareWP", "Mijn"}));
}

TEST_F(SettingsLists, ReloadingTheStandardGroupReadsTheFileFirst) {
  const Rows before = rows(kMappings);
  // A missing file and a folder in place of a file both fail on reading. The standard group must
  // survive that, so its rows may not be deleted before the file has been read.
  for (const auto& file : {settings_.folder() / "geen.csv", settings_.folder()}) {
    const EditOutcome out = ReloadStandardMappingGroup(file);
    EXPECT_FALSE(out.changed);
    EXPECT_FALSE(out.message.empty());
    EXPECT_EQ(rows(kMappings), before);
    EXPECT_EQ(rows(kMappingGroups), (Rows{{"CasewareWP", "", "1.00"}, {"Mijn", "false", "1"}}));
  }
  EXPECT_EQ(ReloadStandardMappingGroup(settings_.folder() / "geen.csv").message,
            "mappingCW.csv niet gevonden in Resources-folder.");

  const auto file = settings_.folder() / "mappingCW.csv";
  // The first line is a heading and is skipped. The fields are number, description and B or R,
  // while the table has the letter before the description.
  test::WriteFile(file, "kop\r\n1;Vaste activa;B\r\n2.1;Voorraad;B\r\n");
  EXPECT_TRUE(ReloadStandardMappingGroup(file).changed);
  // The standard group now comes last because its row was deleted and inserted anew; Mijn kept its
  // place.
  EXPECT_EQ(rows(kMappingGroups), (Rows{{"Mijn", "false", "1"}, {"CasewareWP", "", "1.00"}}));
  // The reload replaces the group as a whole: mapping 9, which is not in the file, is gone, and
  // the level is worked out from the number, so 2.1 gets 2.
  EXPECT_EQ(rows(kMappings), (Rows{{"4.1", "R", "Omzet", "2", "Mijn"},
                                   {"1", "B", "Vaste activa", "1", "CasewareWP"},
                                   {"2.1", "B", "Voorraad", "2", "CasewareWP"}}));
}

TEST(SettingsListsUnavailable, EveryChangeSaysItCannotConnect) {
  // With false the fixture gives no settings database that can be opened.
  test::SettingsFixture settings(false);
  // The calls run while the list is being built, before the first check. The names in them do not
  // exist, yet the failed connection has to be reported and not the missing group or term.
  for (const auto& out : {AddSearchGroup("x"), DeleteSearchGroup("x"), RenameSearchGroup("x", "y"),
                          AddSearchTerm("x", "y"), DeleteSearchTerm("x", "y"), RenameSearchTerm("x", "y", "z"),
                          SwitchSearchGroup("x", true), AddMappingGroup("x"), RemoveMappingGroup("x"),
                          AddMapping("x", "1", "B", "y"), RemoveMapping("x", "1")}) {
    EXPECT_FALSE(out.changed);
    EXPECT_EQ(out.message, "Kan geen verbinding maken met de database.");
  }
  std::string message;
  // A list that cannot be read comes back without a value, which sets it apart from an empty list;
  // the reason is in message.
  EXPECT_FALSE(SearchGroups(message));
  EXPECT_EQ(message, "Kan geen verbinding maken met de database.");
}

}  // namespace
