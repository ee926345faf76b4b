/*
 * Builds the right-click menu as plain data, in the order the entries are to appear. Outside a
 * Match column it starts with a fixed group and adds others according to the headings, the type of
 * the pointed column, the data kind and the row tags. The answer depends on the input alone.
 */
#include "viewer/context_menu.h"

#include "core/text.h"

namespace sorvex::viewer {

namespace {

bool Present(const std::vector<std::string>& headings, const char* name) {
  for (const std::string& h : headings)
    if (EqualsNoCase(h, name)) return true;
  return false;
}

}  // namespace

std::vector<MenuEntry> ContextMenuEntries(const MenuInput& in) {
  std::vector<MenuEntry> menu;
  const std::int64_t p = in.pointerColumn;
  // No column under the pointer, or one beyond the type list, gives an empty menu. After this test
  // in.types[at] can be read without another check.
  if (p < 0 || p >= static_cast<std::int64_t>(in.types.size())) return menu;
  const auto& h = in.headings;
  const std::size_t at = static_cast<std::size_t>(p);
  // The test above covers types only, so the index is checked against the headings too. A Match
  // column gets this single entry in place of the whole menu.
  if (at < h.size() && EqualsNoCase(h[at], "Match")) return {{"Verwijder matches", {}}};

  auto add = [](std::vector<MenuEntry>& to, const char* text) { to.push_back({text, {}}); };
  // A date and an amount column anywhere in the list are enough; the type test below looks at the
  // pointed column alone.
  const bool dated = (Present(h, "trDt") || Present(h, "effDate")) &&
                     (Present(h, "Saldo") || Present(h, "Debet") || Present(h, "Credit"));
  const bool numeric = in.types[at] == 2 || in.types[at] == 5;
  const bool textual = Present(h, "Trdesc") || Present(h, "desc");
  const bool fin = EqualsNoCase(in.mainType, "FIN");
  const bool tagged = fin && in.rowTags;
  const bool accountFirst = !h.empty() && EqualsNoCase(h.front(), "accID");

  for (const char* t : {"Alle regels naar klembord", "Regel naar klembord", "Cel naar klembord", "-", "QuickFilter",
                        "Zoek", "Som kolommen", "Draaitabel"})
    add(menu, t);
  if (accountFirst) add(menu, "Toon grafisch verloop grootboek (accID)");
  if (dated)
    for (const char* t : {"-", "Benford Law analyse", "Toon grafisch verloop transacties"}) add(menu, t);
  if (numeric)
    for (const char* t : {"-", "Top 10", "Getalbereik", "Strepen"}) add(menu, t);
  if (textual)
    for (const char* t : {"-", "Belastingnummer details"}) add(menu, t);
  if (Present(h, "tripID")) add(menu, "Bereken route begin naar einde");
  if (fin) {
    add(menu, "-");
    add(menu, "Kolom verwijderen");
    MenuEntry columns{"Kolommen toevoegen", {}};
    if (tagged)
      for (const char* t : {"Dagboeknaam toevoegen", "Grootboeknaam toevoegen", "Mapping toevoegen", "costID toevoegen",
                            "prodID toevoegen", "projID toevoegen", "custSupID toevoegen", "custSupName toevoegen",
                            "custSupTp toevoegen", "-", "RiskScore toevoegen", "RiskScore zoektermen toevoegen", "-"})
        add(columns.submenu, t);
    if (Present(h, "custSupID")) add(columns.submenu, "Country toevoegen aan dataset");
    if (Present(h, "Country"))
      for (const char* t : {"Countryname toevoegen aan dataset", "CPI-index 2023 toevoegen aan dataset",
                            "CPI-index 2024 toevoegen aan dataset", "CPI-index 2025 toevoegen aan dataset"})
        add(columns.submenu, t);
    // Without row tags, custSupID or Country nothing was added, and an empty submenu is left out.
    if (!columns.submenu.empty()) menu.push_back(std::move(columns));
  }
  // Goes by the last clicked column, not the one under the pointer.
  if (accountFirst && in.clickedColumn == 0) add(menu, "Toon grootboekdetails");
  return menu;
}

}  // namespace sorvex::viewer
