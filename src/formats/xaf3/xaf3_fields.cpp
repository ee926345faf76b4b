// The fields of XAF 3, section by section: the lists XAF 4.0 shares and
// those of XAF 3 alone (change logs, basics, subledgers, leads).
#include "formats/xaf3/xaf3_reader.h"
#include "formats/xaf3/xaf_reader_fields.h"

namespace sorvex::xaf3 {

using namespace xmlimport;
using namespace xmlimport::columns;

namespace {

// The element stands in company, yet its column is in the header row. If that column is still
// empty when company ends, endContainer fills it from sCompanyID.
constexpr Field kCompanyIdent[] = {{"companyIdent", Rec::Header, Algemeen::companyIdent, Norm::CompanyIdent, Carry::Company}};

constexpr Field kMoreRelation[] = {
    {"relationshipID", Rec::Relation, R::relationshipID},
    {"custSupGrpID", Rec::Relation, R::custSupGrpID},
    {"custCreditLimit", Rec::Relation, R::custCreditLimit, Norm::Amount},
    {"supplierLimit", Rec::Relation, R::supplierLimit, Norm::Amount},
};

// Serves phase 7 for a relation's change log and phase 9 for a ledger account's. These fields do
// not tell the two apart: the reader sets ID and LOGsoort ("REL" or "GRB") when changeInfo starts.
constexpr Field kChange[] = {
    {"userID", Rec::Log, Logboek::userID},
    {"changeDateTime", Rec::Log, Logboek::changeDateTime, Norm::Date},
    {"changeDescription", Rec::Log, Logboek::changeDescription},
};

// The owner is not among the fields: startInRelation copies the carried relation id into the row
// when bankAccount starts, so that id has to be read before this element.
constexpr Field kBankAccount[] = {
    {"bankAccNr", Rec::Bank, Bankrekeningen::bankAccNr},
    {"bankIdCd", Rec::Bank, Bankrekeningen::bankIdCd},
};

// Phase 8 covers ledgerAccount, basic, vatCode and period alike, so each entry names its own
// record. A basicID fills the Basic record whatever item is open; which record is stored depends
// on the element that ends, for instance basic stores Rec::Basic.
constexpr Field kMoreMasterItem[] = {
    {"leadCode", Rec::Ledger, G::leadCode},
    {"leadDescription", Rec::Ledger, G::leadDescription},
    {"leadReference", Rec::Ledger, G::leadReference},
    {"leadCrossRef", Rec::Ledger, G::leadCrossRef},
    {"basicType", Rec::Basic, Basics::basicType, Norm::Trim},
    {"basicID", Rec::Basic, Basics::basicID, Norm::Id},
    {"basicDesc", Rec::Basic, Basics::basicDesc},
    {"startTimePeriod", Rec::Period, Perioden::startTimePeriod},
    {"endTimePeriod", Rec::Period, Perioden::endTimePeriod},
};

// Names no record or column, because phase 12 lies between journals and has no row for the count.
// The value serves the lines total only.
constexpr Field kLinesCount[] = {{.element = "linesCount", .norm = Norm::Ignore, .effect = Effect::LinesTotal}};

constexpr Field kMoreJournal[] = {{"bankAccNr", Rec::Journal, Dagboek::bankAccNr}};

// The phase keeps equal names apart: amnt directly in a transaction is looked up in phase 14 and
// lands here, while amnt in a trLine is looked up in phase 15. In the same way userID goes to the
// log only inside changeInfo.
constexpr Field kMoreTransaction[] = {
    {"amnt", Rec::Transaction, T::amnt, Norm::Amount},
    {"amntTp", Rec::Transaction, T::amntTp, Norm::SideCode},
    {"sourceID", Rec::Transaction, T::sourceID, Norm::Text, Carry::Source},
    {"userID", Rec::Transaction, T::userID, Norm::Text, Carry::User},
};

constexpr Field kMoreLine[] = {
    {"recRef", Rec::Line, L::recRef},
    {"matchKeyID", Rec::Line, L::matchKeyID},
    {"orderRef", Rec::Line, L::orderRef},
    {.element = "costID", .record = Rec::Line, .column = L::costID, .norm = Norm::Ref},
    {.element = "prodID", .record = Rec::Line, .column = L::prodID, .norm = Norm::Ref},
    {.element = "projID", .record = Rec::Line, .column = L::projID, .norm = Norm::Ref},
    {"artGrpID", Rec::Line, L::artGrpID},
    {"qntityID", Rec::Line, L::qntityID},
    {"qntity", Rec::Line, L::qntity, Norm::Amount},
    {"bankIdCd", Rec::Line, L::bankIdCd},
};

// sbType is carried because startInSubledger copies it into every sbLine as that line starts, and
// startInSubledgerLine puts it in the VAT row. It therefore has to precede the lines; a line
// before it gets an empty type, since the carried value is cleared at each subledger.
constexpr Field kSubledger[] = {
    {"sbType", Rec::Subledger, Subadministratie::sbType, Norm::SubledgerCode, Carry::SubledgerType},
    {"sbDesc", Rec::Subledger, Subadministratie::sbDesc},
    // The subledger's lines are counted against its own number, not the
    // transactions' lines.
    {.element = "linesCount",
     .record = Rec::Subledger,
     .column = Subadministratie::linesCount,
     .effect = Effect::LinesTotal},
    {"totalDebit", Rec::Subledger, Subadministratie::totalDebit, Norm::Amount},
    {"totalCredit", Rec::Subledger, Subadministratie::totalCredit, Norm::Amount},
};

// Currency and VAT of a subledger line, as they stand in the line itself.
constexpr Field kSubledgerLineAmounts[] = {
    {"curCode", Rec::SubledgerLine, S::curCode},
    {"curAmnt", Rec::SubledgerLine, S::curAmnt, Norm::Amount},
    {.element = "vatID", .record = Rec::SubledgerLine, .column = S::vatID, .norm = Norm::Ref},
    {"vatPerc", Rec::SubledgerLine, S::vatPerc, Norm::Amount},
    {"vatAmnt", Rec::SubledgerLine, S::vatAmnt, Norm::Amount},
    {"vatAmntTp", Rec::SubledgerLine, S::vatAmntTp, Norm::SideCode},
};

// nr is carried for the VAT row, which takes it when vat starts; a vat that comes before nr gets
// an empty number. Opening-balance lines share this list, and there endContainer fills an empty
// trNr with "*".
constexpr Field kSubledgerLine[] = {
    {"nr", Rec::SubledgerLine, S::nr, Norm::Text, Carry::LineNr},
    {.element = "jrnID", .record = Rec::SubledgerLine, .column = S::jrnID, .norm = Norm::Ref},
    {.element = "trNr", .record = Rec::SubledgerLine, .column = S::trNr, .norm = Norm::Ref},
    {"trLineNr", Rec::SubledgerLine, S::trLineNr},
    {.element = "custSupID",
     .record = Rec::SubledgerLine,
     .column = S::custSupID,
     .norm = Norm::RefIfAny},
    {"desc", Rec::SubledgerLine, S::desc},
    {"amnt", Rec::SubledgerLine, S::amnt, Norm::Amount},
    {"amntTp", Rec::SubledgerLine, S::amntTp, Norm::SideCode},
    {"docRef", Rec::SubledgerLine, S::docRef},
    {"recRef", Rec::SubledgerLine, S::recRef},
    {"matchKeyID", Rec::SubledgerLine, S::matchKeyID},
    {"invRef", Rec::SubledgerLine, S::invRef},
    {"invPurSalTp", Rec::SubledgerLine, S::invPurSalTp, Norm::PurSalCode},
    {"invTp", Rec::SubledgerLine, S::invTp, Norm::Trim},
    {"invDt", Rec::SubledgerLine, S::invDt, Norm::Date},
    {"invDueDt", Rec::SubledgerLine, S::invDueDt, Norm::Date},
    {"mutTp", Rec::SubledgerLine, S::mutTp, Norm::MutationCode},
    {.element = "costID", .record = Rec::SubledgerLine, .column = S::costID, .norm = Norm::Ref},
    {.element = "prodID", .record = Rec::SubledgerLine, .column = S::prodID, .norm = Norm::Ref},
    {.element = "projID", .record = Rec::SubledgerLine, .column = S::projID, .norm = Norm::Ref},
    {"artGrpID", Rec::SubledgerLine, S::artGrpID},
    {"qntityID", Rec::SubledgerLine, S::qntityID},
    {"qntity", Rec::SubledgerLine, S::qntity, Norm::Amount},
};

// Inside a subledger line's vat the amount and its side belong to the VAT
// row alone; the code and rate to both.
constexpr Field kSubledgerLineDetail[] = {
    {"curCode", Rec::SubledgerLine, S::curCode},
    {"curAmnt", Rec::SubledgerLine, S::curAmnt, Norm::Amount},
    {.element = "vatID",
     .record = Rec::SubledgerLine,
     .column = S::vatID,
     .norm = Norm::Ref,
     .alsoRecord = Rec::LineVat,
     .alsoColumn = V::vatID},
    {.element = "vatPerc",
     .record = Rec::SubledgerLine,
     .column = S::vatPerc,
     .norm = Norm::Amount,
     .alsoRecord = Rec::LineVat,
     .alsoColumn = V::vatPerc},
    {"vatAmnt", Rec::LineVat, V::vatAmnt, Norm::Amount},
    {"vatAmntTp", Rec::LineVat, V::vatAmntTp, Norm::SideCode},
};

// Every opening-balance subledger line is booked in "*BB*": its own jrnID
// is passed over.
constexpr Field kOpeningSubledgerLine[] = {
    {"sbType", Rec::SubledgerLine, S::sbType, Norm::SubledgerCode, Carry::SubledgerType},
    {.element = "jrnID", .norm = Norm::Ignore},
    {"obLineNr", Rec::SubledgerLine, S::trLineNr},
};

// Uses the same LookupTag as StartElement, so the tag the reader holds at the end of an element
// finds the entry made here from the element's name.
auto lookup = [](std::string_view name) { return LookupTag(name); };

// The maps, built once, by phase of the element tree.
struct Maps {
  FieldMap header{{xaf::kHeaderFields}, lookup};
  FieldMap company{{xaf::kCompanyFields, kCompanyIdent}, lookup};
  FieldMap companyAddress{{kAddressParts, xaf::kCompanyCountryField}, lookup};
  FieldMap relation{{xaf::kRelationFields, kContactParts, kMoreRelation}, lookup};
  // One map for the three kinds of container in phase 7: address, bank account and change log. The
  // record named in each field sends the text to the right row, so an element name added here must
  // mean the same in all three.
  FieldMap relationPart{
      {kAddressParts, xaf::kRelationCountryField, kBankAccount, kChange}, lookup};
  FieldMap masterItem{{xaf::kMasterItemFields, kMoreMasterItem}, lookup};
  FieldMap change{{kChange}, lookup};
  FieldMap openingBalance{{xaf::kOpeningBalanceFields}, lookup};
  FieldMap openingLine{{xaf::kOpeningLineFields}, lookup};
  FieldMap linesCount{{kLinesCount}, lookup};
  FieldMap journal{{xaf::kJournalFields, kMoreJournal}, lookup};
  FieldMap transaction{{xaf::kTransactionFields, kMoreTransaction}, lookup};
  FieldMap line{{xaf::kLineFields, kMoreLine}, lookup};
  FieldMap lineDetail{{xaf::kLineDetailFields}, lookup};
  FieldMap subledger{{kSubledger}, lookup};
  FieldMap subledgerLine{{kSubledgerLineAmounts, kSubledgerLine}, lookup};
  FieldMap subledgerLineDetail{{kSubledgerLineDetail}, lookup};
  // jrnID is in two of these lists, stored by kSubledgerLine and ignored by kOpeningSubledgerLine.
  // The ignoring entry has to win, so keep that list last. No phase exists for obSubledger itself,
  // which is why its sbType is read as a field of the line and carried to the lines after it.
  FieldMap openingSubledgerLine{{kSubledgerLineAmounts, kSubledgerLine, kOpeningSubledgerLine}, lookup};

  // Indexed by iXMLfase, so position is meaning: trLine sets phase 15 and entry 15, counted from
  // 0, is &line. Phases 0, 1 and 5 have nullptr, and EndElement then drops the text. A new phase
  // needs its entry at exactly its own number. The pointers refer to members of this same object,
  // so a copied Maps would still point into the original.
  XMLxaf3::PhaseMaps byPhase{nullptr,          nullptr,     &header,      &company,        &companyAddress,
                             nullptr,          &relation,   &relationPart, &masterItem,    &change,
                             &openingBalance,  &openingLine, &linesCount,  &journal,       &transaction,
                             &line,            &lineDetail, &subledger,   &subledgerLine, &subledgerLineDetail,
                             &openingSubledgerLine};
};

}  // namespace

const XMLxaf3::PhaseMaps& XMLxaf3::phaseMaps() {
  // A function-local static is built on the first call, once even with several threads, and lives
  // until the program ends. Readers take their phase maps from it in the constructor, so the
  // pointers stay valid for as long as a reader exists.
  static const Maps maps;
  return maps.byPhase;
}

}  // namespace sorvex::xaf3
