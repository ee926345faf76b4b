/*
 * Checks which entries the right-click menu offers for a table cell. ContextMenuEntries decides
 * from the headings, the column types, the column under the pointer, the clicked column, the row
 * tags and the kind of file. The expected menus are put together from a few fixed lists, and the
 * submenu for adding columns is compared apart from the main menu. Order counts in these
 * comparisons, dividers included.
 */
#include "viewer/context_menu.h"

#include <gtest/gtest.h>

using namespace sorvex::viewer;
using V = std::vector<std::string>;

namespace {

V Texts(const std::vector<MenuEntry>& entries) {
  V out;
  for (const auto& e : entries) out.push_back(e.text);
  return out;
}

// The pointer leads into the given list, so it can be used as long as that list lives. Null means
// that the menu has no such entry.
const std::vector<MenuEntry>* Submenu(const std::vector<MenuEntry>& entries) {
  for (const auto& e : entries)
    if (e.text == "Kolommen toevoegen") return &e.submenu;
  return nullptr;
}

const V kBase{"Alle regels naar klembord", "Regel naar klembord", "Cel naar klembord", "-", "QuickFilter", "Zoek",
              "Som kolommen", "Draaitabel"};
const V kTagged{"Dagboeknaam toevoegen", "Grootboeknaam toevoegen", "Mapping toevoegen", "costID toevoegen",
                "prodID toevoegen", "projID toevoegen", "custSupID toevoegen", "custSupName toevoegen",
                "custSupTp toevoegen", "-", "RiskScore toevoegen", "RiskScore zoektermen toevoegen", "-"};
const V kCountry{"Countryname toevoegen aan dataset", "CPI-index 2023 toevoegen aan dataset",
                 "CPI-index 2024 toevoegen aan dataset", "CPI-index 2025 toevoegen aan dataset"};

V Join(std::initializer_list<V> parts) {
  V out;
  for (const V& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(ContextMenu, EntriesByColumnsKindAndTags) {
  // The two numbers behind the types are the column under the pointer and the clicked column. A
  // pointer before the first column or past the last type gives no menu at all, and a match column
  // gives its one entry instead of the usual ones. Row tags, a Country column and a custSupID
  // column each bring their own part of the submenu, but payroll tables get none of it. An amount
  // column offers the transaction chart here beside a date column.
  const struct {
    const char* name;
    MenuInput in;
    V menu;
    std::optional<V> submenu;
  } cases[] = {
      {"beside the columns", {{"a"}, {1}, -1, 0, false, "FIN"}, {}, {}},
      {"past the types", {{"a", "b"}, {1}, 1, 0, false, "FIN"}, {}, {}},
      {"match column", {{"accID", "Match"}, {4, 7}, 1, 0, true, "FIN"}, {"Verwijder matches"}, {}},
      {"match in other capitals", {{"x", "MATCH"}, {2, 7}, 1, 0, false, "POS"}, {"Verwijder matches"}, {}},
      {"plain text column", {{"x", "y"}, {1, 2}, 0, 0, false, "FIN"}, Join({kBase, {"-", "Kolom verwijderen"}}), {}},
      {"tags without country", {{"x"}, {1}, 0, 0, true, "FIN"}, Join({kBase, {"-", "Kolom verwijderen", "Kolommen toevoegen"}}), kTagged},
      {"country only", {{"x", "Country"}, {1, 4}, 0, 0, false, "FIN"}, Join({kBase, {"-", "Kolom verwijderen", "Kolommen toevoegen"}}), kCountry},
      {"custSupID only", {{"custSupID"}, {4}, 0, 0, false, "fin"}, Join({kBase, {"-", "Kolom verwijderen", "Kolommen toevoegen"}}), V{"Country toevoegen aan dataset"}},
      {"payroll never edits columns", {{"custSupID", "Country"}, {4, 4}, 0, 0, true, "SAL"}, kBase, {}},
      {"amount column, dated", {{"effDate", "Credit"}, {3, 2}, 1, 0, false, "POS"},
       Join({kBase, {"-", "Benford Law analyse", "Toon grafisch verloop transacties", "-", "Top 10", "Getalbereik", "Strepen"}}), {}},
      {"date without amounts", {{"trDt", "n"}, {3, 5}, 0, 1, false, "RIT"}, kBase, {}},
      {"whole numbers by pointer", {{"trDt", "n"}, {3, 5}, 1, 0, false, "RIT"}, Join({kBase, {"-", "Top 10", "Getalbereik", "Strepen"}}), {}},
      {"texts and trips", {{"desc", "tripID"}, {1, 4}, 0, 0, false, "RIT"},
       Join({kBase, {"-", "Belastingnummer details", "Bereken route begin naar einde"}}), {}},
      {"account first, clicked 0", {{"ACCID", "x"}, {4, 1}, 1, 0, false, "FIN"},
       Join({kBase, {"Toon grafisch verloop grootboek (accID)", "-", "Kolom verwijderen", "Toon grootboekdetails"}}), {}},
      {"account first, clicked 1", {{"accID", "x"}, {4, 1}, 0, 1, false, "POS"},
       Join({kBase, {"Toon grafisch verloop grootboek (accID)"}}), {}},
      {"account second", {{"x", "accID"}, {1, 4}, 1, 0, false, "POS"}, kBase, {}},
  };
  for (const auto& c : cases) {
    const auto entries = ContextMenuEntries(c.in);
    EXPECT_EQ(Texts(entries), c.menu) << c.name;
    const auto* sub = Submenu(entries);
    // A missing submenu and an empty one differ here: without the entry the value is absent, not
    // an empty list.
    EXPECT_EQ(sub ? std::optional<V>(Texts(*sub)) : std::nullopt, c.submenu) << c.name;
  }
}

TEST(ContextMenu, TaggedWithCountryAndCustomer) {
  // With tags and both columns present the three parts follow each other: the tagged entries, then
  // adding the country, then the entries that need a country.
  const auto entries = ContextMenuEntries({{"custSupID", "Country"}, {4, 4}, 0, 0, true, "FIN"});
  EXPECT_EQ(Texts(*Submenu(entries)), Join({kTagged, {"Country toevoegen aan dataset"}, kCountry}));
}

}  // namespace
