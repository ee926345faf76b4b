// The fields of XAF 4.0, section by section: the lists XAF 3 shares and
// those XAF 4.0 names its own way.
#include "formats/xaf3/xaf_reader_fields.h"
#include "formats/xaf4/xaf4_reader.h"

namespace sorvex::xaf4 {

using namespace xmlimport;
using namespace xmlimport::columns;

namespace {

// Joined to the shared header list in Maps, so only what XAF 4.0 adds is listed here.
constexpr Field kMoreHeader[] = {{"RGSVersion", Rec::Header, Algemeen::RGSVersion}};

// The company's identifier is its chamber of commerce number.
constexpr Field kCommerceNr[] = {{.element = "commerceNr",
                                  .record = Rec::Header,
                                  .column = Algemeen::Commercenr,
                                  .effect = Effect::Hook,
                                  .hook = XMLxaf4::kCompanyIdentHook}};

// Each balance comes as two elements, an amount and its side, normalised separately: the amount as
// Amount, the side as SideCode.
constexpr Field kMoreRelation[] = {
    {"opBalDesc", Rec::Relation, R::opBalDesc, Norm::Amount},
    {"opBalTp", Rec::Relation, R::opBalTp, Norm::SideCode},
    {"clBalDesc", Rec::Relation, R::clBalDesc, Norm::Amount},
    {"clBalTp", Rec::Relation, R::clBalTp, Norm::SideCode},
};

constexpr Field kMoreMasterItem[] = {{"RGScode", Rec::Ledger, Grootboek::leadReference}};

// The entry names no record or column; all it does comes from its LinesTotal effect.
constexpr Field kLinesCount[] = {{.element = "linesCount", .norm = Norm::Ignore, .effect = Effect::LinesTotal}};

constexpr Field kMoreTransaction[] = {
    {"Source", Rec::Transaction, Transacties::sourceID, Norm::Text, Carry::Source},
    {"User", Rec::Transaction, Transacties::userID, Norm::Text, Carry::User},
};

// The cost, product and project entries hold references and take the Ref norm, unlike the date
// above them.
constexpr Field kMoreLine[] = {
    {"settDate", Rec::Line, L::Settdate, Norm::Date},
    {.element = "cost", .record = Rec::Line, .column = L::costID, .norm = Norm::Ref},
    {.element = "product", .record = Rec::Line, .column = L::prodID, .norm = Norm::Ref},
    {.element = "project", .record = Rec::Line, .column = L::projID, .norm = Norm::Ref},
    {"offsetBankAccNr", Rec::Line, L::offsetBankAccNr},
};

// StartElement finds its tags with the same LookupTag, so the tag of a closing field matches the
// key it has in these maps.
auto lookup = [](std::string_view name) { return LookupTag(name); };

// The maps, built once, by phase of the element tree.
struct Maps {
  FieldMap header{{xaf::kHeaderFields, kMoreHeader}, lookup};
  // These fields fill the header record, which is why EndElement calls ensureHeader before it
  // applies one of them.
  FieldMap company{{xaf::kCompanyFields, kCommerceNr}, lookup};
  // Company and relation addresses share their parts and differ only in the country entry, hence
  // two maps.
  FieldMap companyAddress{{kAddressParts, xaf::kCompanyCountryField}, lookup};
  FieldMap relation{{xaf::kRelationFields, kContactParts, kMoreRelation}, lookup};
  FieldMap relationAddress{{kAddressParts, xaf::kRelationCountryField}, lookup};
  FieldMap masterItem{{xaf::kMasterItemFields, kMoreMasterItem}, lookup};
  FieldMap openingBalance{{xaf::kOpeningBalanceFields}, lookup};
  FieldMap openingLine{{xaf::kOpeningLineFields}, lookup};
  FieldMap linesCount{{kLinesCount}, lookup};
  FieldMap journal{{xaf::kJournalFields}, lookup};
  FieldMap transaction{{xaf::kTransactionFields, kMoreTransaction}, lookup};
  FieldMap line{{xaf::kLineFields, kMoreLine}, lookup};
  // One map serves both currency and vat, since both elements put the reader in kLineDetail.
  FieldMap lineDetail{{xaf::kLineDetailFields}, lookup};

  // The braces set every slot to null. Phases without fields, such as kMasterList, stay null, and
  // EndElement tests for that before applying a field.
  XMLxaf4::PhaseMaps byPhase{};
  // The pointers refer to members of this same object, so a copied or moved Maps would still point
  // into the old one. A new phase with fields needs its line here, or its fields are dropped.
  Maps() {
    byPhase[kHeader] = &header;
    byPhase[kCompany] = &company;
    byPhase[kCompanyAddress] = &companyAddress;
    byPhase[kRelation] = &relation;
    byPhase[kRelationAddress] = &relationAddress;
    byPhase[kMasterItem] = &masterItem;
    byPhase[kOpeningBalance] = &openingBalance;
    byPhase[kObLine] = &openingLine;
    byPhase[kTransactions] = &linesCount;
    byPhase[kJournal] = &journal;
    byPhase[kTransaction] = &transaction;
    byPhase[kLine] = &line;
    byPhase[kLineDetail] = &lineDetail;
  }
};

}  // namespace

// The static local is built on the first call, safely across threads, and lives until the program
// ends, so each reader can keep the reference in maps_.
const XMLxaf4::PhaseMaps& XMLxaf4::phaseMaps() {
  static const Maps maps;
  return maps.byPhase;
}

}  // namespace sorvex::xaf4
