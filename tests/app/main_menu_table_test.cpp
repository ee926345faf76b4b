/*
 * These tests check the menu bar table and the enabling rules that go with it. They read the rows
 * through MainMenuItems(), KindOf, HasIndex and FindMenuItem, and compare them with a text outline
 * in a fixture file, with fixed counts and with single lookups. The walks that follow parents go
 * through the table once, front to back, and look a parent up among the rows already seen, so they
 * depend on parents standing before their children. The last test asks EnablingFor which items a
 * kind of administration switches on and off.
 */
#include "app/main_menu_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/text.h"

namespace {

using namespace sorvex::app;

// The menu bar as an outline: one line per item, indented by depth, with
// its index, its caption (or "---" for a separator) and its access key.
std::string Outline() {
  // Filled during the walk: a child finds its parent's depth here. A parent that has not been seen
  // yet makes at() throw, which fails the test.
  std::map<std::string_view, int> depth;
  std::ostringstream out;
  for (const auto& item : MainMenuItems()) {
    // A top menu has no parent and gets 0; its children get 1 and are indented by two spaces,
    // their children 2 and four spaces.
    const int d = item.parent.empty() ? 0 : depth.at(item.parent) + 1;
    // Separators have no children, and two of them share a name, so they are kept out of the map.
    if (KindOf(item) != MenuItemKind::Separator) depth[item.name] = d;
    out << std::string(2 * d, ' ') << item.name;
    if (HasIndex(item)) out << '#' << item.index;
    if (item.caption == "-")
      out << " ---";
    else
      out << " \"" << item.caption << '"';
    const auto amp = item.caption.find('&');
    // The access key is the character right after the ampersand, so a caption like "&Help" gives
    // [Alt+H].
    if (amp != std::string_view::npos) out << " [Alt+" << item.caption[amp + 1] << ']';
    out << '\n';
  }
  return out.str();
}

std::string Expected() {
  // Binary mode keeps the line ends as they are in the file, because Outline() writes bare
  // newlines. If the file cannot be opened the result is an empty string, and the comparison
  // fails.
  std::ifstream in(std::string(SORVEX_TEST_FIXTURES) + "/main_menu_dump.txt", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The whole text is compared, so a changed order, caption, index or depth shows up here. A
// deliberate change of the table needs the same change in the fixture.
TEST(MainMenuTable, OutlineHoldsEveryMenuItemSeparatorAndAccessKey) { EXPECT_EQ(Outline(), Expected()); }

TEST(MainMenuTable, CountsPerMenuAndKind) {
  // Each item takes over the top menu of its parent, so an item at any depth finds its menu in one
  // lookup.
  std::map<std::string_view, std::string_view> topOf;
  std::map<std::string_view, int> perMenu;
  std::map<MenuItemKind, int> kinds, analyseKinds;
  int analyseTopLevel = 0;
  std::vector<std::string_view> order;
  for (const auto& item : MainMenuItems()) {
    const std::string_view top = item.parent.empty() ? item.name : topOf.at(item.parent);
    if (KindOf(item) != MenuItemKind::Separator) topOf[item.name] = top;
    if (item.parent.empty()) order.push_back(item.name);
    ++perMenu[top];
    ++kinds[KindOf(item)];
    // This counts the whole tree under MIAnalyse, itself included; the next line counts only its
    // direct children.
    if (top == "MIAnalyse") ++analyseKinds[KindOf(item)];
    if (item.parent == "MIAnalyse") ++analyseTopLevel;
  }
  EXPECT_EQ(MainMenuItems().size(), 149u);
  EXPECT_EQ(order, (std::vector<std::string_view>{"FileMenu", "MIAnalyse", "MIAutomatiseren", "MENUberwerkingen",
                                                  "SetupMenu", "InfoMemu"}));
  // A top menu counts as one of its own items. The six numbers add up to the size of the table: 11
  // + 89 + 2 + 26 + 19 + 2 = 149.
  EXPECT_EQ(perMenu, (std::map<std::string_view, int>{{"FileMenu", 11}, {"MIAnalyse", 89}, {"MIAutomatiseren", 2},
                                                      {"MENUberwerkingen", 26}, {"SetupMenu", 19}, {"InfoMemu", 2}}));
  // The kinds divide the same rows another way: 6 + 19 + 15 + 109 = 149.
  EXPECT_EQ(kinds[MenuItemKind::TopMenu], 6);
  EXPECT_EQ(kinds[MenuItemKind::Submenu], 19);
  EXPECT_EQ(kinds[MenuItemKind::Separator], 15);
  EXPECT_EQ(kinds[MenuItemKind::Leaf], 109);
  EXPECT_EQ(analyseTopLevel, 15);
  // With MIAnalyse itself these give its 89 rows: 1 + 11 + 9 + 68.
  EXPECT_EQ(analyseKinds[MenuItemKind::Submenu], 11);
  EXPECT_EQ(analyseKinds[MenuItemKind::Separator], 9);
  EXPECT_EQ(analyseKinds[MenuItemKind::Leaf], 68);
}

TEST(MainMenuTable, NamesIndexesAndLookup) {
  std::set<std::string_view> names;
  // Lowercased leaf names; if two leaves differed only in case the set would end up smaller than
  // the number of leaves.
  std::set<std::string> folded;
  std::map<std::string_view, std::int64_t> indexedLeaves;
  for (const auto& item : MainMenuItems()) {
    names.insert(item.name);
    if (KindOf(item) == MenuItemKind::Leaf) {
      folded.insert(sorvex::ToLowerUtf8(item.name));
      if (HasIndex(item)) indexedLeaves[item.name] = item.index;
    }
  }
  EXPECT_EQ(names.size(), 148u);  // MIstreep names two separators
  EXPECT_EQ(folded.size(), 109u);  // leaf names differ also without case
  EXPECT_EQ(indexedLeaves, (std::map<std::string_view, std::int64_t>{
                               {"MexportDatabase", 0}, {"MimportDatabase", 0}, {"MIexportVisionplanner", 1},
                               {"MIverloopGRBgrafisch", 0}, {"MIdayofweek", 0}, {"MIzoektermen", 0},
                               {"MixaaArtikelen", 0}, {"MixaaPerUur", 1}, {"MENUrelatiecodeTransactie", 0},
                               {"MIcentenNAAReuro", 0}, {"MIzoektermenSetup", 1}}));

  // The second argument picks between rows of the same name by their index; here it tells the two
  // separators apart.
  const MenuItemRow* fileSep = FindMenuItem("MIstreep", 1);
  const MenuItemRow* setupSep = FindMenuItem("MIstreep", 0);
  // The pointers are followed below, so the test has to stop here when one is null.
  ASSERT_TRUE(fileSep && setupSep);
  EXPECT_EQ(fileSep->parent, "FileMenu");
  EXPECT_EQ(setupSep->parent, "SetupMenu");
  // An index that no row of that name carries finds nothing, even though the name exists.
  EXPECT_EQ(FindMenuItem("MIstreep", 2), nullptr);
  EXPECT_EQ(FindMenuItem("MixaaPerUur", 0), nullptr);
  // Without an index the name alone is enough, also for a row that has one. This row is a top
  // menu, which is why it is missing from the leaves above.
  EXPECT_EQ(FindMenuItem("MENUberwerkingen")->index, 1);
  EXPECT_EQ(KindOf(*FindMenuItem("MENUberwerkingen")), MenuItemKind::TopMenu);
  EXPECT_EQ(FindMenuItem("menuberwerkingen"), nullptr);  // names are matched exactly
  EXPECT_EQ(FindMenuItem("InfoM")->caption, "Info");
  EXPECT_EQ(FindMenuItem("InfoM")->parent, "InfoMemu");
}

TEST(MainMenuTable, OnlyTwoMenusHaveAnAccessKeyAndParentsComeFirst) {
  std::set<std::string_view> seen;
  std::vector<std::string_view> withKey;
  for (const auto& item : MainMenuItems()) {
    if (item.caption.find('&') != std::string_view::npos) withKey.push_back(item.name);
    if (!item.parent.empty()) EXPECT_TRUE(seen.count(item.parent)) << item.name;
    // Added after the check, so an item cannot pass as its own parent.
    seen.insert(item.name);
  }
  EXPECT_EQ(withKey, (std::vector<std::string_view>{"FileMenu", "SetupMenu"}));
}

// The groups each kind leaves usable; every other switched item is off,
// except the one the financial kind leaves alone.
TEST(MainMenuTable, EnablingByKind) {
  const std::set<std::string_view> all = {
      "MIoverigeExport", "MIverkennend",     "MIkwaliteit",   "MIkobaOptions",   "MISubadministraties",
      "MIbasisDETAILS",  "MIrgsanalyse",     "MIFraude",      "MIxasLoonbasis",  "MIxaaKassaBasis",
      "MIxarBasis",      "MIriskclaasication", "MIAutomatiseren", "MIautoExport", "MEMUrgsADD",
      "MIGRBsoortEDIT",  "MIJRNomschEDIT",   "MEMUsubMERGE",  "MENUsubCONV",     "MENUsubVerrijken",
      "MIxasBewerkingen"};
  const std::set<std::string_view> fin = {
      "MIoverigeExport", "MIverkennend",   "MIkwaliteit",     "MIkobaOptions", "MISubadministraties",
      "MIbasisDETAILS",  "MIrgsanalyse",   "MIFraude",        "MIriskclaasication", "MIAutomatiseren",
      "MIautoExport",    "MIGRBsoortEDIT", "MIJRNomschEDIT",  "MEMUsubMERGE",  "MENUsubCONV",
      "MENUsubVerrijken"};
  struct Case {
    std::string kind;
    std::set<std::string_view> on;
    bool setsAll;  // false: MEMUrgsADD is left alone
  };
  const Case cases[] = {
      {"FIN", fin, false},
      {"fin", fin, false},
      {"Fin", fin, false},
      {"SAL", {"MIxasLoonbasis", "MIxasBewerkingen"}, true},
      {"sal", {"MIxasLoonbasis", "MIxasBewerkingen"}, true},
      {"POS", {"MIxaaKassaBasis"}, true},
      {"RIT", {"MIxarBasis"}, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> order;
    std::set<std::string_view> on, off;
    for (const auto& s : EnablingFor(c.kind)) {
      order.push_back(s.item);
      (s.enabled ? on : off).insert(s.item);
      EXPECT_TRUE(all.count(s.item)) << s.item;
    }
    EXPECT_EQ(on, c.on) << c.kind;
    EXPECT_EQ(order.size(), c.setsAll ? 21u : 20u) << c.kind;
    // An item set twice would be counted twice in order but once in a set. For FIN the sum is 16
    // on and 4 off, the 20 rows expected; MEMUrgsADD makes 21 for the other kinds.
    EXPECT_EQ(on.size() + off.size(), order.size()) << c.kind;
    EXPECT_EQ(off.count("MEMUrgsADD") + on.count("MEMUrgsADD"), c.setsAll ? 1u : 0u) << c.kind;
    // Rows are set in the order of the table: the first is "Overige Exports".
    EXPECT_EQ(order.front(), "MIoverigeExport");
    EXPECT_EQ(order.back(), "MIxasBewerkingen");
  }
  // Case is ignored, but nothing else: a leading space or an extra letter makes the kind unknown,
  // and an unknown kind switches nothing.
  for (const char* other : {"", "XYZ", " FIN", "FINX"}) EXPECT_TRUE(EnablingFor(other).empty()) << other;
  // Every switched item exists in the bar.
  for (auto name : all) EXPECT_NE(FindMenuItem(name), nullptr) << name;
}

}  // namespace
