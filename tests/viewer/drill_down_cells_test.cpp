/*
 * Checks which columns IsDrillDownColumn marks as clickable for a given main kind, title and set
 * of heads. Each case is tried on all its columns, so a column marked by mistake fails just as a
 * missing one does.
 */
#include "viewer/drill_down_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using sorvex::viewer::IsDrillDownColumn;
using Heads = std::vector<std::string>;

TEST(DrillDownCells, RulesPerKind) {
  // marked holds the columns, counted from 0, that must answer true; the others must answer false.
  struct Case { std::string kind; std::string title; Heads heads; std::vector<int> marked; };
  const Heads ledger = {"jrnID", "accID", "accDesc", "amnt", "Saldo", "Trdesc"};
  const Heads eight = {"accID", "accDesc", "x", "d1", "d2", "d3", "d4", "Totaal"};
  // The title can decide: Saldo is marked under "Relaties" but not under "x". With four columns
  // "Meerjarenbalans" marks none, since the first three and the last are left out. "Loonstaat"
  // does include its last column, but only when that is the whole title.
  const std::vector<Case> cases = {
      {"FIN", "Grootboekkaart", ledger, {0, 1, 3}},
      {"fin", "x", {"ACCID", "Omschrijving"}, {0}},
      {"FIN", "Relaties", {"custSupID", "Saldo"}, {0, 1}},
      {"FIN", "x", {"accID", "Saldo"}, {0}},
      {"FIN", "x", {"Weekdag", "trDt", "effDate"}, {1, 2}},
      {"FIN", "x", {"Feestdag", "Datum", "effDate"}, {2}},
      {"FIN", "x", {"Getal", "trDt"}, {0}},
      {"FIN", "Periodebalans 2023", {"accID", "Omschrijving", "P1", "p2", "Totaal"}, {0, 2, 3}},
      {"FIN", "Grootboek versus Dagboek en meer", eight, {0, 3, 4, 5, 6}},
      {"FIN", "Meerjarenbalans", {"a", "b", "c", "d"}, {}},
      {"FIN", "Samenvatting risicoscore", {"RiskScore", "flag"}, {0}},
      {"FIN", "Samenvatting risicoscore 2", {"RiskScore", "flag"}, {}},
      {"FIN", "Samenvatting per flag", {"RiskScore", "flag"}, {1}},
      {"SAL", "x", {"Persnr", "Nettoloon"}, {0, 1}},
      {"SAL", "x", {"IdLncmp", "Saldo"}, {1}},
      {"SAL", "x", {"Prdnr", "Nettoloon"}, {1}},
      {"SAL", "x", {"accID", "Saldo"}, {}},
      {"SAL", "Loonstaat", {"a", "b", "c", "d", "e"}, {3, 4}},
      {"SAL", "Loonstaat 2023", {"a", "b", "c", "d", "e"}, {}},
      {"POS", "Periodebalans", {"custSupID", "Trnr", "uur", "artID", "artGroupID", "empID", "registerID", "P1", "accID"},
       {0, 1, 2, 3, 4, 5, 6}},
      {"RIT", "x", {"vehicleRegistrationNr", "accID"}, {0}},
      {"", "x", {"accID"}, {}},
  };
  for (const auto& k : cases) {
    for (int c = 0; c < static_cast<int>(k.heads.size()); ++c) {
      const bool want = std::find(k.marked.begin(), k.marked.end(), c) != k.marked.end();
      EXPECT_EQ(IsDrillDownColumn(k.kind, k.title, k.heads, c), want)
          << k.kind << " '" << k.title << "' column " << c << " " << k.heads[c];
    }
  }
  // An index equal to the number of heads has no head to look up, so the answer must be false,
  // also for a list without heads.
  EXPECT_FALSE(IsDrillDownColumn("FIN", "x", {"accID"}, 1));
  EXPECT_FALSE(IsDrillDownColumn("FIN", "x", {}, 0));
}
