/*
 * Holds a fixed list of tables for each of four main kinds and finds table names in them without
 * regard to case. Apart from that, it gathers the filter settings from the global module state
 * into one FilterDefinition, a copy that later changes to that state do not reach.
 */
#include "filters/filter_definition.h"

#include "core/module_state.h"
#include "core/text.h"

namespace sorvex::filters {

namespace {

// Display name first, table name second; in this list they can differ, as in "Subadm. details" for
// Subadmregel.
const std::vector<FilterTable> kFinancial = {
    {"Mutaties", "Transactieregels"}, {"Relaties", "Relaties"},       {"Adressen", "Adressen"},
    {"Bankrekeningen", "Bankrekeningen"}, {"Subadm. details", "Subadmregel"}, {"BTW details", "BTWdetails"},
    {"Grootboek", "Grootboek"},       {"Logboek", "Logboek"},
};
const std::vector<FilterTable> kPayroll = {
    {"InhoudingsplichtigeHeffing", "InhoudingsplichtigeHeffing"},
    {"werknemer", "werknemer"},
    {"adressen", "adressen"},
    {"auto", "auto"},
    {"legitimatiebewijs", "legitimatiebewijs"},
    {"VariabelDetailElement", "VariabelDetailElement"},
    {"inkomstenverhoudingVast", "inkomstenverhoudingVast"},
    {"wknrLooncomponent", "wknrLooncomponent"},
};
const std::vector<FilterTable> kPointOfSale = {
    {"Kassatransactieregels", "Kassatransactieregels"}, {"Kassaregisters", "Kassaregisters"},
    {"Locaties", "Locaties"},   {"Medewerkers", "Medewerkers"}, {"Relaties", "Relaties"},
    {"Adressen", "Adressen"},   {"Artikelen", "Artikelen"},     {"BTWdetails", "BTWdetails"},
    {"Grootboek", "Grootboek"}, {"Events", "Events"},
};
const std::vector<FilterTable> kTrips = {
    {"Ritten", "Ritten"},
    {"Bestuurders", "Bestuurders"},
    {"Voertuigen", "Voertuigen"},
    {"Voertuigsystemen", "Voertuigsystemen"},
    {"VoertuigEnSysteem", "VoertuigEnSysteem"},
    {"Ritdetailpunten", "Ritdetailpunten"},
    {"Pois", "Pois"},
};

}  // namespace

// The list is copied, but its views point at string literals and stay valid after the copy is
// gone.
std::vector<FilterTable> FilterTables(std::string_view mainType) {
  if (EqualsNoCase(mainType, "FIN")) return kFinancial;
  if (EqualsNoCase(mainType, "SAL")) return kPayroll;
  if (EqualsNoCase(mainType, "POS")) return kPointOfSale;
  if (EqualsNoCase(mainType, "RIT")) return kTrips;
  return {};
}

std::optional<std::string> FilterTableFor(std::string_view mainType, std::string_view name) {
  // The first match wins and the list's own spelling is returned: "mutaties" under "fin" gives
  // "Transactieregels".
  for (const FilterTable& t : FilterTables(mainType))
    if (EqualsNoCase(t.table, name) || EqualsNoCase(t.display, name)) return std::string(t.table);
  return std::nullopt;
}

FilterDefinition FilterDefinition::FromModuleState() {
  namespace F = DECLenFUNCTIES;
  FilterDefinition d;
  d.table = Filter::sTabel;
  d.mainType = DeclaratiesADF::sADFmainType.get();
  d.pivot = F::filterDRAAIaan;
  d.fields = F::filterveldenAAN;
  d.accIDdetails = F::filterBaccIDdetails;
  d.amt2saldo = F::filterBamt2saldo;
  // The fields set the number of conditions. With three fields and two values the third condition
  // keeps an empty value; operators or values beyond the last field are ignored.
  for (std::size_t i = 0; i < F::filterVELD.size(); ++i) {
    FilterCondition c;
    c.field = F::filterVELD[i];
    if (i < F::filterOPERATOR.size()) c.op = F::filterOPERATOR[i];
    if (i < F::filterWAARDE.size()) c.value = F::filterWAARDE[i];
    d.conditions.push_back(std::move(c));
  }
  // Copied whether or not `pivot` is set, so a reader has to look at that flag first.
  d.rowField = F::filterDRAAIrowField;
  d.colField = F::filterDRAAIcolField;
  d.valueField = F::filterDRAAIvalueField;
  d.operation = F::filterDRAAIbewerkingField;
  return d;
}

}  // namespace sorvex::filters
