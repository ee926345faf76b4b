// The fields of XAF 2.0, section by section. Every text is trimmed; the
// values a transaction hands to its lines are taken as read.
#include "formats/xaf2/xaf2_reader.h"

namespace sorvex::xaf2 {

using namespace xmlimport;
using namespace xmlimport::columns;

namespace {

// companyID fills two records at once, the header's and the company's address. StartElement has
// already prepared that address under the relation id "****", so the fields here only add to it.
constexpr Field kHeader[] = {
    {.element = "companyID",
     .record = Rec::Header,
     .column = H::companyIdent,
     .norm = Norm::CompanyIdent,
     .carry = Carry::Company,
     .alsoRecord = Rec::Address,
     .alsoColumn = A::companyIdent},
    {"taxRegistrationNr", Rec::Header, H::taxRegIdent},
    {"companyName", Rec::Header, H::companyName},
    {"fiscalYear", Rec::Header, H::fiscalYear, Norm::Trim, Carry::Year},
    {"startDate", Rec::Header, H::startDate, Norm::Date},
    {"endDate", Rec::Header, H::endDate, Norm::Date},
    {"currencyCode", Rec::Header, H::curCode},
    {"dateCreated", Rec::Header, H::dateCreated, Norm::Date},
    {.element = "productID", .record = Rec::Header, .column = H::softwareDesc, .effect = Effect::Software},
    {.element = "productVersion",
     .record = Rec::Header,
     .column = H::softwareVersion,
     .effect = Effect::SoftwareVersion},
    // The company's own address stands in the header.
    {"companyAddress", Rec::Address, A::streetname},
    {"companyCity", Rec::Address, A::city},
    {"companyPostalCode", Rec::Address, A::postalCode},
};

constexpr Field kLedger[] = {
    {"accountID", Rec::Ledger, Grootboek::accID, Norm::Id},
    {"accountDesc", Rec::Ledger, Grootboek::accDesc},
    {"accountType", Rec::Ledger, Grootboek::accTp, Norm::LedgerKind},
    {"leadCode", Rec::Ledger, Grootboek::leadCode},
    {"leadDescription", Rec::Ledger, Grootboek::leadDescription},
};

// custSupID is also carried, because an address copies the carried id when it opens. The id is
// cleared at each new relation, so it has to be read before streetAddress or postalAddress.
constexpr Field kRelation[] = {
    {.element = "custSupID", .record = Rec::Relation, .column = R::custSupID, .norm = Norm::Id, .carry = Carry::RelationId},
    {"type", Rec::Relation, R::custSupTp, Norm::RelationKind},
    {"taxRegistrationNr", Rec::Relation, R::taxRegIdent},
    {"companyName", Rec::Relation, R::custSupName},
};

// The street may come as "address"; the country is taken as its code.
constexpr Field kAddress[] = {
    {"address", Rec::Address, A::streetname},
    {"country", Rec::Address, A::country, Norm::Country},
};

constexpr Field kTransactions[] = {{.element = "numberEntries", .norm = Norm::Ignore, .effect = Effect::LinesTotal}};

// The two hooks settle the journal type together, and their order counts. A type read first stays,
// except that a description naming an opening balance turns M into O; once a description has given
// O, a later type is ignored. If neither gives a type, endJournal derives one from the stored
// description.
constexpr Field kJournal[] = {
    {"journalID", Rec::Journal, Dagboek::jrnID, Norm::JournalId, Carry::JournalId},
    {.element = "description",
     .record = Rec::Journal,
     .column = Dagboek::desc,
     .norm = Norm::JournalName,
     .effect = Effect::Hook,
     .hook = XMLxaf2::kJournalTypeFromDesc},
    {.element = "type", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLxaf2::kJournalType},
};

// transactionID lacks carryAsRead, so lines get the normalised number rather than the text as
// read. sourceID has to come before the lines, since each line copies the carried source into its
// userID when it opens.
constexpr Field kTransaction[] = {
    {.element = "transactionID", .record = Rec::Transaction, .column = T::nr, .norm = Norm::Id, .carry = Carry::TransactionNr},
    {.element = "description", .record = Rec::Transaction, .column = T::desc, .carry = Carry::Description, .carryAsRead = true},
    {.element = "period",
     .record = Rec::Transaction,
     .column = T::periodNumber,
     .norm = Norm::Period,
     .carry = Carry::Period,
     .carryAsRead = true},
    {.element = "transactionDate",
     .record = Rec::Transaction,
     .column = T::trDt,
     .norm = Norm::Date,
     .carry = Carry::Date,
     .carryAsRead = true},
    {.element = "sourceID", .record = Rec::Transaction, .column = T::sourceID, .carry = Carry::Source, .carryAsRead = true},
};

// creditAmount names no column because its hook shares amnt with the debit: it takes amnt over
// only while that is unset or zero, and otherwise keeps the credit for endLine. Debit 0 with
// credit 50 becomes 50 on side C; debit 100 with credit 30 becomes 70 on side D. This counts on
// debitAmount being read first. Likewise vatCode has to precede vatAmount, whose hook copies the
// line's code into a VAT row.
constexpr Field kLine[] = {
    {"recordID", Rec::Line, L::nr},
    {.element = "accountID", .record = Rec::Line, .column = L::accID, .norm = Norm::Ref},
    {"documentID", Rec::Line, L::docRef},
    {"description", Rec::Line, L::desc},
    {.element = "custSupID", .record = Rec::Line, .column = L::custSupID, .norm = Norm::RefIfAny},
    {.element = "effectiveDate", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLxaf2::kEffectiveDate},
    {.element = "debitAmount",
     .record = Rec::Line,
     .column = L::amnt,
     .norm = Norm::Amount,
     .effect = Effect::Hook,
     .hook = XMLxaf2::kDebitAmount},
    {.element = "creditAmount", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLxaf2::kCreditAmount},
    {"costDesc", Rec::Line, L::costID},
    {"productDesc", Rec::Line, L::prodID},
    {"projectDesc", Rec::Line, L::projID},
    {"currencyCode", Rec::Line, L::curCode},
    {"currencyDebitAmount", Rec::Line, L::curAmnt, Norm::Amount},
    {.element = "currencyCreditAmount",
     .norm = Norm::Ignore,
     .effect = Effect::Hook,
     .hook = XMLxaf2::kCurrencyCreditAmount},
    {.element = "vatCode", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLxaf2::kVatCode},
    {"vatPercentage", Rec::Line, L::vatPerc, Norm::Rate},
    {.element = "vatAmount", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLxaf2::kVatAmount},
};

auto lookup = [](std::string_view name) { return LookupTag(name); };

// The maps, built once, by phase of the element tree.
struct Maps {
  FieldMap header{{kHeader}, lookup};
  FieldMap ledger{{kLedger}, lookup};
  FieldMap relation{{kContactParts, kRelation}, lookup};
  FieldMap address{{kAddressParts, kAddress}, lookup};
  FieldMap transactions{{kTransactions}, lookup};
  FieldMap journal{{kJournal}, lookup};
  FieldMap transaction{{kTransaction}, lookup};
  FieldMap line{{kLine}, lookup};

  // The index is iXMLfase, so the order here must follow the phase numbers in StartElement: 2 is
  // the header, 11 the line. Phases 0, 1, 3 and 5 only open other elements; EndElement applies no
  // field where the pointer is null.
  XMLxaf2::PhaseMaps byPhase{nullptr,   nullptr,  &header,       nullptr,  &ledger,       nullptr,
                             &relation, &address, &transactions, &journal, &transaction, &line};
};

}  // namespace

const XMLxaf2::PhaseMaps& XMLxaf2::phaseMaps() {
  // Built at the first call and kept until the program ends, so the pointers in byPhase stay valid
  // for every reader.
  static const Maps maps;
  return maps.byPhase;
}

}  // namespace sorvex::xaf2
