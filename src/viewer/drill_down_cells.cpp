/*
 * Tells from the main kind, the report title and the headings whether a column can be drilled
 * into. It sees no cell values, so a marked column can still hold an empty cell on which a
 * double-click does nothing. The rules are kept apart from those of DrillDown, so a column added
 * there is marked only if it is added here too.
 */
#include "viewer/drill_down_cells.h"

#include <initializer_list>

#include "core/text.h"

namespace sorvex::viewer {

namespace {

bool OneOf(std::string_view s, std::initializer_list<std::string_view> names) {
  for (auto n : names)
    if (EqualsNoCase(s, n)) return true;
  return false;
}

}  // namespace

bool IsDrillDownColumn(std::string_view kind, std::string_view title,
                       const std::vector<std::string>& headings, std::int64_t col) {
  const auto n = static_cast<std::int64_t>(headings.size());
  if (col < 0 || col >= n) return false;
  const std::string_view head = headings[static_cast<std::size_t>(col)];
  // The range check above also rules out an empty list, so the first heading exists here.
  const std::string_view first = headings[0];

  if (EqualsNoCase(kind, "FIN")) {
    if (OneOf(head, {"accID", "custSupID", "Trnr", "docRef", "Getal", "amnt", "jrnID", "website",
                     "bankAccNr", "commerceNr", "taxRegIdent", "RGScode", "Zoekterm", "Mapping"}))
      return true;
    if (EqualsNoCase(head, "Saldo") && EqualsNoCase(first, "custSupID")) return true;
    if (OneOf(head, {"trDt", "effDate"}) && OneOf(first, {"Weekdag", "Feestdag"})) return true;
    if (ContainsNoCase(title, "Periodebalans") && StartsWithNoCase(head, "P")) return true;
    // With 8 headings this marks positions 3 to 6.
    if ((ContainsNoCase(title, "Grootboek versus Dagboek") || ContainsNoCase(title, "Meerjarenbalans")) &&
        col > 2 && col < n - 1)
      return true;
    if (EqualsNoCase(title, "Samenvatting risicoscore") && EqualsNoCase(head, "RiskScore")) return true;
    if (EqualsNoCase(title, "Samenvatting per flag") && EqualsNoCase(head, "flag")) return true;
    return false;
  }
  if (EqualsNoCase(kind, "SAL")) {
    if (EqualsNoCase(head, "Persnr")) return true;
    if (EqualsNoCase(head, "Saldo") && EqualsNoCase(first, "IdLncmp")) return true;
    // The first heading decides here; the title is not consulted.
    if (EqualsNoCase(head, "Nettoloon") && OneOf(first, {"Persnr", "Prdnr"})) return true;
    // Here the last column counts as well: with 8 headings, positions 3 to 7.
    if (EqualsNoCase(title, "Loonstaat") && col > 2 && col < n) return true;
    return false;
  }
  if (EqualsNoCase(kind, "POS"))
    return OneOf(head, {"custSupID", "Trnr", "uur", "artID", "artGroupID", "empID", "registerID"});
  if (EqualsNoCase(kind, "RIT")) return EqualsNoCase(head, "vehicleRegistrationNr");
  return false;
}

}  // namespace sorvex::viewer
