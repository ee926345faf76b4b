/*
 * Checks the tables behind the column menus of a manual import: which menu groups an import kind
 * offers, which role name a menu caption yields, and which roles a kind needs before it can be
 * read. Each test walks a list of cases and compares whole values. The cases show that letter case
 * does not matter, and that an unknown kind gives no menu groups but still falls back to the
 * caption "Mutaties".
 */
#include "manualimport/column_roles.h"

#include <gtest/gtest.h>

namespace {

using namespace sorvex::manualimport;

TEST(ColumnRoles, MenusPerKind) {
  struct Case {
    const char* kind;
    std::vector<std::pair<std::string, std::size_t>> groups;
  } cases[] = {
      {"MUT", {{"Datum", 3}, {"Grootboek", 4}, {"Dagboek", 3}, {"Transactiedetails", 12}, {"Relaties", 12}, {"Bedragen", 3}, {"Overige", 10}}},
      {"grb", {{"Grootboek", 4}}},
      {"REL", {{"Relaties", 19}}},
      {"KOB", {{"Kolommenbalans", 9}}},
      {"", {}},
      {"XYZ", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::size_t>> got;
    // The size counts whatever stands in the group, separators included, so adding a separator to
    // a menu changes these numbers too.
    for (const RoleGroup& g : RoleMenu(c.kind)) got.emplace_back(std::string(g.caption), g.items.size());
    EXPECT_EQ(got, c.groups) << c.kind;
  }
  // The "-" items take an index like the others: the 12 of Transactiedetails include those at 2
  // and 8, so code that picks an item by position must count them.
  const auto details = RoleMenu("MUT")[3].items;
  EXPECT_EQ(details[2].caption, "-");
  EXPECT_EQ(details[8].caption, "-");
  EXPECT_EQ(RoleMenu("MUT")[4].items[7].caption, "-");
}

TEST(ColumnRoles, CaptionsGiveRoleNames) {
  // A name in brackets is found in any letter case and returned in the table's own spelling;
  // captions without brackets, such as "Rekening ID", have a fixed role. A separator, a group
  // caption or "Leeg" gives no role.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Boekdatum (trDt)", "trDt"},
      {"boekdatum (TRDT)", "trDt"},
      {"Relatie land (taxRegistrationCountry)", "taxRegistrationCountry"},
      {"BTW-landcode (taxRegistrationCountry)", "taxRegistrationCountry"},
      {"Rekening ID", "accID"},
      {"Mappingnummer", "CUSTOMmap1"},
      {"Saldo vorig boekjaar", "AmtPrevious"},
      {"Bedrag af (amntMinus)", "amntMinus"},
      {"-", std::nullopt},
      {"Datum", std::nullopt},
      {"Leeg", std::nullopt},
  };
  for (const auto& [caption, role] : cases) EXPECT_EQ(RoleOfCaption(caption), role) << caption;
}

TEST(ColumnRoles, NeededRolesPerKind) {
  using Roles = std::vector<std::string>;
  struct Case {
    const char* kind;
    // One entry per column of the file, "" for a column without a role. MUT needs an account, a
    // date and an amount, and amntMinus alone counts as an amount; a role given twice is accepted.
    Roles roles;
    bool ok;
  } cases[] = {
      {"MUT", {"", "accID", "amnt"}, false},
      {"MUT", {"", "accID", "trDt", "amnt"}, true},
      {"MUT", {"accID", "trDt", "", "amntPlus", "amntMinus"}, true},
      {"MUT", {"", "accID", "trDt", "trDt", "amntMinus"}, true},
      {"GRB", {"", "accDesc"}, false},
      {"GRB", {"accID"}, true},
      {"REL", {"", "custSupName"}, false},
      {"REL", {"", "custSupID", "custSupID"}, true},
      {"KOB", {"", "AmtCurrent"}, false},
      {"KOB", {"", "accID"}, true},
      {"", {}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(bCheckVerplichteKolommen(c.kind, c.roles), c.ok) << c.kind;
  EXPECT_EQ(MissingRolesMessage("MUT"),
            "De volgende kolommen moeten minimaal aanwezig zijn: Transactiedatum, Grootboeknummer en Bedrag");
  EXPECT_EQ(MissingRolesMessage("REL"), "De volgende kolommen moeten minimaal aanwezig zijn: Relatienummer");
  EXPECT_EQ(KindCaption("kob"), "Kolommenbalans en mapping inlezen");
  EXPECT_EQ(KindCaption("?"), "Mutaties");
}

}  // namespace
