/*
 * Holds the roles a column can be given in a manual import, and answers questions about them. A
 * kind code ("MUT", "GRB", "REL" or "KOB", in either case) selects the role menu, the caption and
 * the roles that must be present. RoleOfCaption walks the same menus backwards, from the caption
 * to the role code. The column check and its message both draw on one row of kNeeds. A new kind
 * therefore needs an entry in RoleMenu, in the list inside RoleOfCaption, in KindCaption and in
 * kNeeds.
 */
#include "manualimport/column_roles.h"

#include <algorithm>

#include "core/text.h"

namespace sorvex::manualimport {

namespace {

// The empty role marks an entry that is no choice; RoleOfCaption skips it, so the caption "-"
// never yields a role.
constexpr RoleItem kSeparator{"-", ""};

// In this and the following tables the caption is also a lookup key: RoleOfCaption finds the role
// by the full text. Change a caption and the old text no longer leads to its role.
constexpr RoleItem kDatum[] = {
    {"Boekdatum (trDt)", "trDt"}, {"Effectieve Datum (effDate)", "effDate"}, {"Settledatum (Settdate)", "Settdate"}};
// Used by both the "MUT" and the "GRB" menu, so a change here shows in both.
constexpr RoleItem kGrootboek[] = {{"Rekening ID (accID)", "accID"},
                                   {"Rekening Omschrijving (accDesc)", "accDesc"},
                                   {"Rekening Soort (accTp)", "accTp"},
                                   {"Rekening RGScode (leadCode)", "leadCode"}};
constexpr RoleItem kDagboek[] = {{"Journaal ID (jrnID)", "jrnID"},
                                 {"Journaal Omschrijving (jrnDesc)", "jrnDesc"},
                                 {"Journaal Soort (jrnTp)", "jrnTp"}};
constexpr RoleItem kTransactiedetails[] = {{"Transactie Omschrijving (Trdesc)", "Trdesc"},
                                           {"Regelomschrijving (desc)", "desc"},
                                           kSeparator,
                                           {"Transactienr (Trnr)", "Trnr"},
                                           {"Regelnr (nr)", "nr"},
                                           {"Periode Nr (periodNumber)", "periodNumber"},
                                           {"Bron ID (sourceID)", "sourceID"},
                                           {"Gebruiker ID (userID)", "userID"},
                                           kSeparator,
                                           {"DocRef (docRef)", "docRef"},
                                           {"RecordRef (recRef)", "recRef"},
                                           {"Match Key (matchKeyID)", "matchKeyID"}};
// The relation columns of journal lines; the "REL" menu has its own longer table. Captions that
// occur in both tables must keep the same role, because the lookup by caption stops at the first
// one it meets.
constexpr RoleItem kRelatiesMut[] = {{"Relatie ID (custSupID)", "custSupID"},
                                     {"Relatie naam (custSupName)", "custSupName"},
                                     {"Relatie land (taxRegistrationCountry)", "taxRegistrationCountry"},
                                     {"Factuur Ref (invRef)", "invRef"},
                                     {"Order Ref (orderRef)", "orderRef"},
                                     {"Ontvangst Doc (receivingDocRef)", "receivingDocRef"},
                                     {"Verzend Doc (shipDocRef)", "shipDocRef"},
                                     kSeparator,
                                     {"Customer ID (custID)", "custID"},
                                     {"Customer naam (custName)", "custName"},
                                     {"Supplier ID (suplID)", "suplID"},
                                     {"Supplier naam (suplName)", "suplName"}};
// One of these three is enough for the column check of "MUT".
constexpr RoleItem kBedragen[] = {
    {"Bedrag (amnt)", "amnt"}, {"Bedrag bij (amntPlus)", "amntPlus"}, {"Bedrag af (amntMinus)", "amntMinus"}};
constexpr RoleItem kOverige[] = {{"Valutacode (curCode)", "curCode"},
                                 {"BTW Percentage (vatPerc)", "vatPerc"},
                                 {"BTW Type (vatAmntTp)", "vatAmntTp"},
                                 {"Kostenplaats (costID)", "costID"},
                                 {"Project ID (projID)", "projID"},
                                 {"Product ID (prodID)", "prodID"},
                                 {"Product qntityID (qntityID)", "qntityID"},
                                 {"Product qntity (qntity)", "qntity"},
                                 {"Bank Rekening (bankAccNr)", "bankAccNr"},
                                 {"Offset Rekening (offsetBankAccNr)", "offsetBankAccNr"}};
// The country role has another caption here than in the journal table; both captions lead to
// taxRegistrationCountry. Only custSupID is required for this kind.
constexpr RoleItem kRelatiesRel[] = {{"Relatie ID (custSupID)", "custSupID"},
                                     {"Relatie naam (custSupName)", "custSupName"},
                                     {"Contactpersoon (contact)", "contact"},
                                     {"Telefoon (telephone)", "telephone"},
                                     {"Fax (fax)", "fax"},
                                     {"E-mail (eMail)", "eMail"},
                                     {"Website (website)", "website"},
                                     {"KvK-nummer (commerceNr)", "commerceNr"},
                                     {"BTW-landcode (taxRegistrationCountry)", "taxRegistrationCountry"},
                                     {"BTW-nummer (taxRegIdent)", "taxRegIdent"},
                                     {"Relatiecode (relationshipID)", "relationshipID"},
                                     {"Type klant/leverancier (custSupTp)", "custSupTp"},
                                     {"Openingsbalans omschrijving (opBalDesc)", "opBalDesc"},
                                     {"Openingsbalans type (opBalTp)", "opBalTp"},
                                     {"Sluitingsbalans omschrijving (clBalDesc)", "clBalDesc"},
                                     {"Sluitingsbalans type (clBalTp)", "clBalTp"},
                                     {"Relatiegroep ID (custSupGrpID)", "custSupGrpID"},
                                     {"Kredietlimiet klant (custCreditLimit)", "custCreditLimit"},
                                     {"Leverancierslimiet (supplierLimit)", "supplierLimit"}};
// These captions carry no role code in brackets, which keeps them apart from the ledger captions:
// "Rekening ID" and "Rekening ID (accID)" are two keys for the one role accID.
constexpr RoleItem kKolommenbalans[] = {{"Rekening ID", "accID"},
                                        {"Rekening Omschrijving", "accDesc"},
                                        {"Mappingnummer", "CUSTOMmap1"},
                                        {"Saldo boekjaar", "AmtCurrent"},
                                        {"Saldo vorig boekjaar", "AmtPrevious"},
                                        {"Saldo boekjaar debet", "AmtCurrentDebit"},
                                        {"Saldo boekjaar credit", "AmtCurrentCredit"},
                                        {"Saldo vorig boekjaar debet", "AmtPreviousDebit"},
                                        {"Saldo vorig boekjaar credit", "AmtPreviousCredit"}};

// The order here is the order of the groups in the menu.
const RoleGroup kMutGroups[] = {{"Datum", kDatum},           {"Grootboek", kGrootboek},
                                {"Dagboek", kDagboek},       {"Transactiedetails", kTransactiedetails},
                                {"Relaties", kRelatiesMut},  {"Bedragen", kBedragen},
                                {"Overige", kOverige}};

// What a kind needs at the least. Every inner list must be met, and one role out of an inner list
// meets it.
struct Needs {
  std::string_view kind;
  std::vector<std::vector<std::string_view>> roles;  // each: one of these
  // Written by hand and not derived from the roles, so a change to one must be carried over to the
  // other.
  std::string_view text;
};

// A journal line needs an amount: one column "amnt", or the plus and minus
// columns that give it.
const Needs kNeeds[] = {
    {"MUT", {{"accID"}, {"trDt"}, {"amnt", "amntPlus", "amntMinus"}}, "Transactiedatum, Grootboeknummer en Bedrag"},
    {"GRB", {{"accID"}}, "Grootboeknummer"},
    {"REL", {{"custSupID"}}, "Relatienummer"},
    // Without accounts a trial balance would replace the stored one by nothing.
    {"KOB", {{"accID"}}, "Rekening ID"},
};

// Null for an unknown kind, which both callers must handle. Otherwise it points into the static
// table and stays valid.
const Needs* NeedsOf(std::string_view kind) {
  for (const Needs& n : kNeeds)
    if (EqualsNoCase(n.kind, kind)) return &n;
  return nullptr;
}

}  // namespace

// An unknown kind gives an empty menu.
std::vector<RoleGroup> RoleMenu(std::string_view kind) {
  if (EqualsNoCase(kind, "MUT")) return {std::begin(kMutGroups), std::end(kMutGroups)};
  if (EqualsNoCase(kind, "GRB")) return {{"Grootboek", kGrootboek}};
  if (EqualsNoCase(kind, "REL")) return {{"Relaties", kRelatiesRel}};
  if (EqualsNoCase(kind, "KOB")) return {{"Kolommenbalans", kKolommenbalans}};
  return {};
}

// Tries the kinds in a fixed order and returns the first match. The whole caption must match,
// apart from case: "boekdatum (trdt)" gives "trDt". The role comes back in the spelling of the
// table, which matters because bCheckVerplichteKolommen compares roles exactly.
std::optional<std::string> RoleOfCaption(std::string_view caption) {
  for (std::string_view kind : {"MUT", "GRB", "REL", "KOB"})
    for (const RoleGroup& g : RoleMenu(kind))
      for (const RoleItem& item : g.items)
        if (!item.role.empty() && EqualsNoCase(item.caption, caption)) return std::string(item.role);
  return std::nullopt;
}

// An unknown kind gets the general caption at the end instead of an empty one.
std::string_view KindCaption(std::string_view kind) {
  if (EqualsNoCase(kind, "MUT")) return "Grootboekmutaties import";
  if (EqualsNoCase(kind, "GRB")) return "Grootboekrekeningschema import";
  if (EqualsNoCase(kind, "REL")) return "Relatiegegevens import";
  if (EqualsNoCase(kind, "KOB")) return "Kolommenbalans en mapping inlezen";
  return "Mutaties";
}

// For "MUT", the roles accID, trDt and amntMinus pass, while accID and amnt fail for lack of trDt.
// Order, duplicates and additional roles make no difference. A kind without a row in kNeeds has no
// requirements and passes.
bool bCheckVerplichteKolommen(std::string_view kind, const std::vector<std::string>& roles) {
  const Needs* needs = NeedsOf(kind);
  if (!needs) return true;
  for (const auto& oneOf : needs->roles) {
    const bool present = std::any_of(oneOf.begin(), oneOf.end(), [&](std::string_view r) {
      // Case counts here, unlike in the comparison of kinds: "accid" does not satisfy "accID".
      return std::find(roles.begin(), roles.end(), r) != roles.end();
    });
    if (!present) return false;
  }
  return true;
}

// Names the full minimum for the kind, not just the columns that are absent: for "REL" the text
// ends in "Relatienummer". With an unknown kind nothing follows the colon.
std::string MissingRolesMessage(std::string_view kind) {
  const Needs* needs = NeedsOf(kind);
  return "De volgende kolommen moeten minimaal aanwezig zijn: " + std::string(needs ? needs->text : "");
}

}  // namespace sorvex::manualimport
