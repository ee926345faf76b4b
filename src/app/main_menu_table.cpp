/*
 * Holds the menu bar as flat rows that name their parent, and works out from those names what a
 * row is. LeafItemNames uses that to list the items that can be given a command. A second table
 * switches items per data kind, and EnablingFor reads one column of it. Item names tie the tables
 * to each other and to the command lookups, so a rename has to be made in all of them. The tables
 * are constant, so the spans, pointers and names handed out stay valid for the whole run.
 */
#include "app/main_menu_table.h"

#include "core/text.h"

namespace sorvex::app {

namespace {

// Names and captions are kept exactly as the program has always spelt them.
constexpr MenuItemRow kItems[] = {
    {"FileMenu", "&Bestand", "", kNoIndex},
    {"MexportDatabase", "Export database", "FileMenu", 0},
    {"MimportDatabase", "Import database", "FileMenu", 0},
    {"UntitledSeparator", "-", "FileMenu", kNoIndex},
    {"MIoverigeExport", "Overige Exports", "FileMenu", kNoIndex},
    {"MIfecFlat", "FEC Audit File (flat file)", "MIoverigeExport", kNoIndex},
    {"MIexportGDPDU", "GDPDU (Duitsland)", "MIoverigeExport", kNoIndex},
    {"MIexportVisionplanner", "Visionplanner sjabloon", "MIoverigeExport", 1},
    {"MImanualImport", "Manuele import", "FileMenu", kNoIndex},
    {"MIstreep", "-", "FileMenu", 1},
    {"MIexit", "Einde", "FileMenu", kNoIndex},
    {"MIAnalyse", "Analyse", "", kNoIndex},
    {"MIadfINFO", "Auditfile Info", "MIAnalyse", kNoIndex},
    {"MIsmartFilter", "Smart Filter", "MIAnalyse", kNoIndex},
    {"MIkobaOptions", "Externe kolommenbalans", "MIAnalyse", kNoIndex},
    {"MIkobaExternEDITOR", "Externe kolommenbalans import/edit", "MIkobaOptions", kNoIndex},
    {"MIkobaoptionstripe", "-", "MIkobaOptions", kNoIndex},
    {"MIfinADFverglKOBAmetMUT", "Kolommenbalans BJ versus mutaties", "MIkobaOptions", kNoIndex},
    {"MIfinADFvergAANSbeginbalans", "Kolommenbalans VJ met beginbalans", "MIkobaOptions", kNoIndex},
    {"MIfinADFverglMapping", "Mapping", "MIkobaOptions", kNoIndex},
    {"MImappingPerEntiteit", "Mapping per entiteit", "MIkobaOptions", kNoIndex},
    {"MImappingDGB", "Mapping vs dagboek", "MIkobaOptions", kNoIndex},
    {"MIriskclaasication", "Risicoclassificatie", "MIAnalyse", kNoIndex},
    {"MIRISKcalculation", "Risicoclassificatie berekenen", "MIriskclaasication", kNoIndex},
    {"MIstreeprisk", "-", "MIriskclaasication", kNoIndex},
    {"MIRISKsummary", "Samenvatting riskscore", "MIriskclaasication", kNoIndex},
    {"MIRISKflagsSUM", "Samenvatting per flag", "MIriskclaasication", kNoIndex},
    {"MIdash", "-", "MIAnalyse", kNoIndex},
    {"MIverkennend", "Basis verkenning", "MIAnalyse", kNoIndex},
    {"MIgrootboek", "Proefsaldibalans", "MIverkennend", kNoIndex},
    {"MIperiodeBalans", "Periodebalans", "MIverkennend", kNoIndex},
    {"MIuitgebreidebalans", "Uitgebreide proefbalans", "MIverkennend", kNoIndex},
    {"MImeerjarenbalans", "Meerjarenbalans", "MIverkennend", kNoIndex},
    {"MImeerentiteitenBalans", "Multiple entiteiten balans", "MIverkennend", kNoIndex},
    {"MIdagboek", "Dagboeken", "MIverkennend", kNoIndex},
    {"MIgrbvsdagb", "Grootboek vs dagboek", "MIverkennend", kNoIndex},
    {"MIrelaties", "Relaties (saldo)", "MIverkennend", kNoIndex},
    {"MIrelatiesdetails", "Relatiedetails (adres, bank etc)", "MIverkennend", kNoIndex},
    {"MIgrbkaart", "Grootboekkaart", "MIverkennend", kNoIndex},
    {"MIverloopGRBgrafisch", "Grafisch verloop grootboeknr.", "MIverkennend", 0},
    {"MIkwaliteit", "Kwaliteit", "MIAnalyse", kNoIndex},
    {"MIboekingenNOTzero", "Boekingen niet in evenwicht", "MIkwaliteit", kNoIndex},
    {"MIboekingenDOUBLE", "Dubbele boekingen", "MIkwaliteit", kNoIndex},
    {"MIstatistiek", "Statistiek", "MIkwaliteit", kNoIndex},
    {"MISubadministraties", "Subadministratie", "MIAnalyse", kNoIndex},
    {"MIsubADMoverzicht", "Overzicht subadministraties", "MISubadministraties", kNoIndex},
    {"MIsubadmisep01", "-", "MISubadministraties", kNoIndex},
    {"MIsubADMdebsaldo", "Subadministratie saldo", "MISubadministraties", kNoIndex},
    {"MIsubADMdetails", "Subadministratie details", "MISubadministraties", kNoIndex},
    {"MIbasisDETAILS", "Basis details (XAF 3.x)", "MIAnalyse", kNoIndex},
    {"MIperioden", "Perioden", "MIbasisDETAILS", kNoIndex},
    {"MIBTWcodes", "BTWcodes", "MIbasisDETAILS", kNoIndex},
    {"MIprojecten", "Projecten", "MIbasisDETAILS", kNoIndex},
    {"MIproducts", "Producten", "MIbasisDETAILS", kNoIndex},
    {"MIcostIDs", "Kostendragers", "MIbasisDETAILS", kNoIndex},
    {"MIsourceID", "Bronnen", "MIbasisDETAILS", kNoIndex},
    {"MIusers", "Gebruikers", "MIbasisDETAILS", kNoIndex},
    {"MIrgsanalyse", "RGS analyses (XAF 3.x + RGS)", "MIAnalyse", kNoIndex},
    {"MIrgsBALRES", "RGS Balans en resultatenrekening", "MIrgsanalyse", kNoIndex},
    {"MIratioRGS", "Ratioanalyse per periode", "MIrgsanalyse", kNoIndex},
    {"MIkasverloop", "Verloop kas per periode", "MIrgsanalyse", kNoIndex},
    {"MIverloopBank", "Verloop bank per periode", "MIrgsanalyse", kNoIndex},
    {"MIFraude", "Fraude tools", "MIAnalyse", kNoIndex},
    {"MIbenford", "Benford Law basis", "MIFraude", kNoIndex},
    {"MIbenforddagb", "Benford Law uitgebreid", "MIFraude", kNoIndex},
    {"MIdayofweek", "Transacties per weekdag", "MIFraude", 0},
    {"MIfeestdagen", "Transacties op feestdagen", "MIFraude", kNoIndex},
    {"MIdoubleBankAcc", "Dubbele bankrekeningnummers", "MIFraude", kNoIndex},
    {"MIrondebedragen", "Ronde bedragen", "MIFraude", kNoIndex},
    {"MIzoektermen", "Zoektermen (samenvatting)", "MIFraude", 0},
    {"MIzoektermenDETAILS", "Zoektermen (details)", "MIFraude", kNoIndex},
    {"Midash2", "-", "MIAnalyse", kNoIndex},
    {"MIxasLoonbasis", "XAS (Salaris) basisanalyses", "MIAnalyse", kNoIndex},
    {"MIxasInhoudingsplichtige", "Inhoudingsplichtige details", "MIxasLoonbasis", kNoIndex},
    {"MIxasWerknemersDetails", "Werknemers details", "MIxasLoonbasis", kNoIndex},
    {"MIxasAUTOoverzicht", "Auto's overzicht", "MIxasLoonbasis", kNoIndex},
    {"MIXASseperator10", "-", "MIxasLoonbasis", kNoIndex},
    {"MIxasLoonstaat", "Loonstaat", "MIxasLoonbasis", kNoIndex},
    {"MIXASlooncomponenten", "Looncomponenten", "MIxasLoonbasis", kNoIndex},
    {"MIxasLoondetails", "Loondetails per wknr en prd", "MIxasLoonbasis", kNoIndex},
    {"MIxasPremiedruk", "Premiedruk", "MIxasLoonbasis", kNoIndex},
    {"MIxasSVdagen", "SV dagen", "MIxasLoonbasis", kNoIndex},
    {"MIXASseperator1", "-", "MIxasLoonbasis", kNoIndex},
    {"MIxasNettoLoonperPeriode", "Nettoloon per periode", "MIxasLoonbasis", kNoIndex},
    // The word of the window it opens, so the menu and the window agree.
    {"MIxasNettoLoonPerMedewerker", "Nettoloon per werknemer", "MIxasLoonbasis", kNoIndex},
    {"MIxasNettoLoonDetails", "Nettoloon details", "MIxasLoonbasis", kNoIndex},
    {"MIxaaKassaBasis", "XAA (POS) basisanalyses", "MIAnalyse", kNoIndex},
    {"MixaaTranRegels", "Transactieregels", "MIxaaKassaBasis", kNoIndex},
    {"MixaaSeperator1", "-", "MIxaaKassaBasis", kNoIndex},
    {"MixaaMedewerkers", "POS medewerkers", "MIxaaKassaBasis", kNoIndex},
    {"MixaaLocaties", "Locaties", "MIxaaKassaBasis", kNoIndex},
    {"MixaaKassaregisters", "Kassaregisters", "MIxaaKassaBasis", kNoIndex},
    {"MixaaArtikelen", "Artikelen", "MIxaaKassaBasis", 0},
    {"MixaaRelaties", "Relaties", "MIxaaKassaBasis", kNoIndex},
    {"MixaaSeperator2", "-", "MIxaaKassaBasis", kNoIndex},
    {"MixaaPerUur", "Transacties per uur", "MIxaaKassaBasis", 1},
    {"MIxarBasis", "XAR (ritten) basisanalyse", "MIAnalyse", kNoIndex},
    {"MIxarBestuurders", "Bestuurders overzicht", "MIxarBasis", kNoIndex},
    {"MIxarVoertuigenOverzicht", "Voertuigen overzicht", "MIxarBasis", kNoIndex},
    {"MIxarRittenOverzicht", "Ritten overzicht", "MIxarBasis", kNoIndex},
    {"MIAutomatiseren", "Automatiseren", "", kNoIndex},
    {"MIautoExport", "Auto export", "MIAutomatiseren", kNoIndex},
    {"MENUberwerkingen", "Bewerk", "", 1},
    {"MEMUrgsADD", "RGS codes bewerken", "MENUberwerkingen", kNoIndex},
    {"MIGRBsoortEDIT", "Aanpassen AccID", "MENUberwerkingen", kNoIndex},
    {"MIJRNomschEDIT", "Aanpassen jrnID", "MENUberwerkingen", kNoIndex},
    {"UntitledSeparator0", "-", "MENUberwerkingen", kNoIndex},
    {"MENUsubVerrijken", "Aanpassen", "MENUberwerkingen", kNoIndex},
    {"MENUrelatiecodeTransactie", "Relatiecodes aan alle regels toevoegen transactie (XAF2/3)", "MENUsubVerrijken", 0},
    {"MENUbtwVerrijk", "BTW-codes aan alle regels toevoegen transactie (XAF2/3)", "MENUsubVerrijken", kNoIndex},
    {"MIperiodeNRupdate", "Aanpassen periode nummers", "MENUsubVerrijken", kNoIndex},
    {"MIvoorloopnullen", "Voorloopnullen accID verwijderen", "MENUsubVerrijken", kNoIndex},
    {"MItranIDfill", "Trnr vullen met docRef", "MENUsubVerrijken", kNoIndex},
    {"MItranWisseldatums", "trDt en effDate omwisselen", "MENUsubVerrijken", kNoIndex},
    {"MIcountryFillrelaties", "taxRegistrationCountry vullen op basis adressen", "MENUsubVerrijken", kNoIndex},
    {"MIcounties2ISO2", "Landnamen naar ISO2 codes", "MENUsubVerrijken", kNoIndex},
    {"MIverwijderNulAccID", "Verwijderen accID zonder transacties", "MENUsubVerrijken", kNoIndex},
    {"MIxafANONIEM", "Anonimiseren", "MENUsubVerrijken", kNoIndex},
    {"MIline", "-", "MENUsubVerrijken", kNoIndex},
    {"MIEpicor", "Reparatie Epicor auditfile", "MENUsubVerrijken", kNoIndex},
    {"MITwinfieldJaareinde", "Twinfield jaareinde verwijderen (per. 56)", "MENUsubVerrijken", kNoIndex},
    {"MENUsubCONV", "Conversies", "MENUberwerkingen", kNoIndex},
    {"MIcentenNAAReuro", "Bedragen delen door 100 (ADF)", "MENUsubCONV", 0},
    {"MIUSAtoEURdatumADF", "USA naar NL datum notatie (ADF)", "MENUsubCONV", kNoIndex},
    {"MEMUsubMERGE", "Samenvoegen", "MENUberwerkingen", kNoIndex},
    {"MIadfMERGE", "Samenvoegen auditfiles", "MEMUsubMERGE", kNoIndex},
    {"MIxasBewerkingen", "XAS Bewerkingen", "MENUberwerkingen", kNoIndex},
    {"MIxasREMOVEbsn", "BSN nummers verwijderen", "MIxasBewerkingen", kNoIndex},
    {"SetupMenu", "&Instellingen", "", kNoIndex},
    {"MIchecks", "Import opties", "SetupMenu", kNoIndex},
    {"MIcheckRelaties", "Alleen de relatietabel inlezen uit de eerste XAF (opgedeelde bestanden)", "MIchecks", kNoIndex},
    {"MIopeninbalanceADF", "Alleen opening balance uit eerste XAF lezen (opgedeelde bestanden)", "MIchecks", kNoIndex},
    {"MuniekeCompanyID", "Unieke CompanyID per auditfile (meerdere entiteiten)", "MIchecks", kNoIndex},
    {"MperiodeNummer", "Voorloopnul periodenummers", "MIchecks", kNoIndex},
    {"MIbijMultipleSortFiles", "Sorteren bestanden bij multiple", "MIchecks", kNoIndex},
    {"MIbewerkinst", "Database opties", "SetupMenu", kNoIndex},
    {"MIDBcomprimeren", "DB altijd comprimeren", "MIbewerkinst", kNoIndex},
    {"MIcasheverwijderen", "Cache verwijderen", "SetupMenu", kNoIndex},
    {"MIstreep", "-", "SetupMenu", 0},
    {"MXlsxODS", "Excel of ODS", "SetupMenu", kNoIndex},
    {"MIxlsx", "XLSX (excel)", "MXlsxODS", kNoIndex},
    {"MIods", "ODS (open document)", "MXlsxODS", kNoIndex},
    {"MIsetExcelSplit", "Instellen split Excelbestand", "SetupMenu", kNoIndex},
    {"MICSVbestandSplitsen", "CSV bestand ook splitsen", "SetupMenu", kNoIndex},
    {"MIsttreep2", "-", "SetupMenu", kNoIndex},
    {"MIzoektermenSetup", "Zoektermen bewerken", "SetupMenu", 1},
    {"MImappingEDIT", "Eigen mappings bewerken", "SetupMenu", kNoIndex},
    {"InfoMemu", "Info", "", kNoIndex},
    {"InfoM", "Info", "InfoMemu", kNoIndex},
};

using enum Switch;

// One row per switched item, one column per kind in the order of kKinds. A submenu's row stands
// for what is beneath it: MIFraude has a row, its leaf MIbenford has none. Items without a row,
// such as MIsmartFilter, get no state from any kind. MEMUrgsADD is NotSet for FIN, so FIN says
// nothing about it, while the other three kinds switch it off.
constexpr KindSwitchRow kKindSwitches[] = {
    {"MIoverigeExport", {On, Off, Off, Off}},
    {"MIverkennend", {On, Off, Off, Off}},
    {"MIkwaliteit", {On, Off, Off, Off}},
    {"MIkobaOptions", {On, Off, Off, Off}},
    {"MISubadministraties", {On, Off, Off, Off}},
    {"MIbasisDETAILS", {On, Off, Off, Off}},
    {"MIrgsanalyse", {On, Off, Off, Off}},
    {"MIFraude", {On, Off, Off, Off}},
    {"MIxasLoonbasis", {Off, On, Off, Off}},
    {"MIxaaKassaBasis", {Off, Off, On, Off}},
    {"MIxarBasis", {Off, Off, Off, On}},
    {"MIriskclaasication", {On, Off, Off, Off}},
    {"MIAutomatiseren", {On, Off, Off, Off}},
    {"MIautoExport", {On, Off, Off, Off}},
    {"MEMUrgsADD", {NotSet, Off, Off, Off}},
    {"MIGRBsoortEDIT", {On, Off, Off, Off}},
    {"MIJRNomschEDIT", {On, Off, Off, Off}},
    {"MEMUsubMERGE", {On, Off, Off, Off}},
    {"MENUsubCONV", {On, Off, Off, Off}},
    {"MENUsubVerrijken", {On, Off, Off, Off}},
    {"MIxasBewerkingen", {Off, On, Off, Off}},
};

// The position here is the column in KindSwitchRow::state, so SAL at 1 reads state[1]. The two
// must grow together: a fifth name without a wider state array would index past its end. Once the
// array is wider, each row needs a fifth value as well, because a value left out becomes zero,
// which is On in Switch.
constexpr std::string_view kKinds[] = {"FIN", "SAL", "POS", "RIT"};

}  // namespace

// Each parent stands before its children in this order, so a caller can build the bar in one pass.
// A new row has to go below its parent to keep that true.
std::span<const MenuItemRow> MainMenuItems() { return kItems; }

// The kind follows from the table alone, so putting a row beneath a leaf turns that leaf into a
// submenu. It then drops out of LeafItemNames and no longer gets a handler of its own.
MenuItemKind KindOf(const MenuItemRow& item) {
  // Tested first, so a menu of the bar is TopMenu whether or not it has entries.
  if (item.parent.empty()) return MenuItemKind::TopMenu;
  // Separators are known by their caption, as their names follow no rule: MIdash, MIline and
  // MIstreep all carry "-". Without this test they would fall through to Leaf and be offered for a
  // command.
  if (item.caption == "-") return MenuItemKind::Separator;
  // Looks for a row that names this one as its parent. MIkobaOptions has MIkobaExternEDITOR
  // beneath it and is a Submenu; MIsmartFilter has nothing and ends as Leaf. The name must not be
  // empty, or the menus of the bar, whose parent is "", would count as its children.
  for (const auto& other : kItems)
    if (other.parent == item.name) return MenuItemKind::Submenu;
  return MenuItemKind::Leaf;
}

// Gives the first match in table order, which matters because a name can occur twice: MIstreep
// stands in FileMenu with index 1 and in SetupMenu with index 0. The name alone finds the FileMenu
// row; the name with index 0 finds the other.
const MenuItemRow* FindMenuItem(std::string_view name, std::optional<std::int64_t> index) {
  // An absent index skips the test, while kNoIndex is compared like any other value and matches
  // rows without an index. MIbenford with index 0 finds nothing, because its row holds -1.
  for (const auto& item : kItems)
    if (item.name == name && (!index || item.index == *index)) return &item;
  return nullptr;
}

// The names are listed here because a row of kItems has no field for a check mark. A new setting
// that shows its state needs an entry in both places. The comparison is exact, including case.
bool CarriesCheckMark(std::string_view name) {
  static constexpr std::string_view marked[] = {
      "MIcheckRelaties", "MIopeninbalanceADF", "MuniekeCompanyID", "MperiodeNummer",      "MIbijMultipleSortFiles",
      "MIDBcomprimeren", "MIxlsx",             "MIods",            "MICSVbestandSplitsen"};
  for (auto m : marked)
    if (m == name) return true;
  return false;
}

// KindOf scans the table again for a row, up to 149 times 149 comparisons in all, so keep the
// result rather than calling this in a loop. Submenus and separators must stay out:
// AddMenuHandlers binds every name returned, and one it does not know gets the not-available
// message.
std::vector<std::string_view> LeafItemNames() {
  std::vector<std::string_view> out;
  for (const auto& item : kItems)
    if (KindOf(item) == MenuItemKind::Leaf) out.push_back(item.name);
  return out;
}

// The whole table with its NotSet entries; EnablingFor gives one column without them.
std::span<const KindSwitchRow> KindSwitchedItems() { return kKindSwitches; }

// Finds the column of the kind and turns it into a list of states. "sal" matches at k = 1 and
// gives 21 states: on for MIxasLoonbasis and MIxasBewerkingen, off for the other 19. "FIN" gives
// 20, as one row is NotSet there.
std::vector<ItemState> EnablingFor(std::string_view kind) {
  std::vector<ItemState> out;
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    if (!EqualsNoCase(kind, kKinds[k])) continue;
    // NotSet rows are left out rather than reported as off, so a caller applying the list leaves
    // such an item as it was. Rows that are Off are reported, which undoes an earlier kind: after
    // SAL, the POS column turns MIxasLoonbasis off again.
    for (const auto& row : kKindSwitches)
      if (row.state[k] != NotSet) out.push_back({row.item, row.state[k] == On});
    // The names in kKinds differ, so no later column can match.
    break;
  }
  return out;
}

}  // namespace sorvex::app
