/*
 * Holds tables that say, for each XML element, which record and column receive its text, how the
 * text is normalised and what else happens to the value. There is no logic here: a reader combines
 * these lists with its own and does the work. An entry can also carry its value on for later rows,
 * trigger an effect, or store it in a second record. The arrays are private, and the spans at the
 * end make them available.
 */
#include "formats/xaf3/xaf_reader_fields.h"

namespace sorvex::xaf {

using namespace xmlimport;
using namespace xmlimport::columns;

namespace {

// The short form fills element, record, column, norm and carry in that order. Entries that skip
// one of these name their members instead, as softwareDesc does to set an effect without a norm or
// carry. Of the two dates only startDate is carried on.
constexpr Field kHeader[] = {
    {"fiscalYear", Rec::Header, H::fiscalYear, Norm::Trim, Carry::Year},
    {"startDate", Rec::Header, H::startDate, Norm::Date, Carry::StartDate},
    {"endDate", Rec::Header, H::endDate, Norm::Date},
    {"curCode", Rec::Header, H::curCode},
    {"dateCreated", Rec::Header, H::dateCreated, Norm::Date},
    {.element = "softwareDesc", .record = Rec::Header, .column = H::softwareDesc, .effect = Effect::Software},
    {.element = "softwareVersion",
     .record = Rec::Header,
     .column = H::softwareVersion,
     .effect = Effect::SoftwareVersion},
};

// These go to the same header record as the fields above, although they are listed apart.
constexpr Field kCompany[] = {
    {"companyName", Rec::Header, H::companyName},
    {"taxRegistrationCountry", Rec::Header, H::taxRegistrationCountry},
    {"taxRegIdent", Rec::Header, H::taxRegIdent},
};

// Differs from the list below only in Norm::Country; element, record and column are the same.
// Merging the two would apply one treatment to both kinds of address.
constexpr Field kRelationCountry[] = {{"country", Rec::Address, A::country, Norm::Country}};
constexpr Field kCompanyCountry[] = {{"country", Rec::Address, A::country}};

// custSupID is both stored and carried as RelationId; the other fields are only stored.
constexpr Field kRelation[] = {
    {"custSupID", Rec::Relation, R::custSupID, Norm::Id, Carry::RelationId},
    {"custSupName", Rec::Relation, R::custSupName},
    {"commerceNr", Rec::Relation, R::commerceNr},
    {"taxRegistrationCountry", Rec::Relation, R::taxRegistrationCountry},
    {"taxRegIdent", Rec::Relation, R::taxRegIdent},
    {"custSupTp", Rec::Relation, R::custSupTp, Norm::RelationCode},
};

// Three kinds of record share this list, which works because no element name occurs for two of
// them. accDesc and accDesct are two spellings for one column. An item's own accID or vatID is
// treated as Norm::Id, while the accounts a VAT code points to are treated as Norm::Ref.
constexpr Field kMasterItem[] = {
    {"accID", Rec::Ledger, Grootboek::accID, Norm::Id, Carry::AccountId},
    {"accDesc", Rec::Ledger, Grootboek::accDesc},
    {"accDesct", Rec::Ledger, Grootboek::accDesc},
    {"accTp", Rec::Ledger, Grootboek::accTp, Norm::AccountCode},
    {"vatID", Rec::VatCode, BTWcodes::vatID, Norm::Id},
    {"vatDesc", Rec::VatCode, BTWcodes::vatDesc},
    {.element = "vatToPayAccID", .record = Rec::VatCode, .column = BTWcodes::vatToPayAccID, .norm = Norm::Ref},
    {.element = "vatToClaimAccID", .record = Rec::VatCode, .column = BTWcodes::vatToClaimAccID, .norm = Norm::Ref},
    {"periodNumber", Rec::Period, Perioden::periodNumber, Norm::Period},
    {"periodDesc", Rec::Period, Perioden::periodDesc},
    {"startDatePeriod", Rec::Period, Perioden::startDatePeriod, Norm::Date},
    {"endDatePeriod", Rec::Period, Perioden::endDatePeriod, Norm::Date},
};

// None of these entries names a record or a column. The date and the description are carried on,
// and linesCount only has its effect on the total.
constexpr Field kOpeningBalance[] = {
    {.element = "linesCount", .norm = Norm::Ignore, .effect = Effect::LinesTotal},
    {.element = "opBalDate", .norm = Norm::Date, .carry = Carry::Date},
    {.element = "opBalDesc", .norm = Norm::Ignore, .carry = Carry::Description},
};

// Unlike in kLine, nr is stored here without being carried. The same element name can thus behave
// differently per section, which is why the lists are kept apart.
constexpr Field kOpeningLine[] = {
    {"nr", Rec::Line, L::nr},
    {.element = "accID", .record = Rec::Line, .column = L::accID, .norm = Norm::Ref},
    {"amnt", Rec::Line, L::amnt, Norm::Amount},  // a minus sign stays
    {"amntTp", Rec::Line, L::amntTp, Norm::SideCode},
};

// jrnID is stored in the journal's row and also carried. The offset account refers to a ledger
// account and so gets Norm::Ref, not the norm of an id.
constexpr Field kJournal[] = {
    {"jrnID", Rec::Journal, Dagboek::jrnID, Norm::JournalId, Carry::JournalId},
    {"desc", Rec::Journal, Dagboek::desc, Norm::JournalName},
    {"jrnTp", Rec::Journal, Dagboek::jrnTp, Norm::JournalCode},
    {.element = "offsetAccID", .record = Rec::Journal, .column = Dagboek::offsetAccID, .norm = Norm::Ref},
};

// Each of the four fields is both stored in the transaction's own row and carried on.
constexpr Field kTransaction[] = {
    {"nr", Rec::Transaction, Transacties::nr, Norm::Id, Carry::TransactionNr},
    {"desc", Rec::Transaction, Transacties::desc, Norm::Text, Carry::Description},
    {"periodNumber", Rec::Transaction, Transacties::periodNumber, Norm::Period, Carry::Period},
    {"trDt", Rec::Transaction, Transacties::trDt, Norm::Date, Carry::Date},
};

// "nr" and "desc" also occur in kTransaction, with another record and other carries, so the two
// lists cannot be joined into one map. custSupID has Norm::RefIfAny where accID has Norm::Ref.
constexpr Field kLine[] = {
    {"nr", Rec::Line, L::nr, Norm::Text, Carry::LineNr},
    {.element = "accID", .record = Rec::Line, .column = L::accID, .norm = Norm::Ref},
    {"docRef", Rec::Line, L::docRef},
    {"effDate", Rec::Line, L::effDate, Norm::Date},
    {"desc", Rec::Line, L::desc},
    {"amnt", Rec::Line, L::amnt, Norm::Amount},
    {"amntTp", Rec::Line, L::amntTp, Norm::SideCode},
    {.element = "custSupID", .record = Rec::Line, .column = L::custSupID, .norm = Norm::RefIfAny},
    {"invRef", Rec::Line, L::invRef},
    {"receivingDocRef", Rec::Line, L::receivingDocRef},
    {"shipDocRef", Rec::Line, L::shipDocRef},
    {"workCostArrRef", Rec::Line, L::workCostArrRef},
    {"bankAccNr", Rec::Line, L::bankAccNr},
};

// The VAT entries name a second target: a vatPerc of 21 goes to the line and to the LineVat
// record. The currency entries have one target, and curAmnt and curAmntREAL both fill the same
// column, so the later of the two would count if a line had both.
constexpr Field kLineDetail[] = {
    {"curCode", Rec::Line, L::curCode},
    {"curAmnt", Rec::Line, L::curAmnt, Norm::Amount},
    {"curAmntREAL", Rec::Line, L::curAmnt, Norm::Amount},
    {.element = "vatID",
     .record = Rec::Line,
     .column = L::vatID,
     .norm = Norm::Ref,
     .alsoRecord = Rec::LineVat,
     .alsoColumn = V::vatID},
    {.element = "vatPerc",
     .record = Rec::Line,
     .column = L::vatPerc,
     .norm = Norm::Amount,
     .alsoRecord = Rec::LineVat,
     .alsoColumn = V::vatPerc},
    {.element = "vatAmnt",
     .record = Rec::Line,
     .column = L::vatAmnt,
     .norm = Norm::Amount,
     .alsoRecord = Rec::LineVat,
     .alsoColumn = V::vatAmnt},
    {.element = "vatAmntTp",
     .record = Rec::Line,
     .column = L::vatAmntTp,
     .norm = Norm::SideCode,
     .alsoRecord = Rec::LineVat,
     .alsoColumn = V::vatAmntTp},
};

}  // namespace

// The spans do not own anything; they point at the arrays above, which exist for the whole run of
// the program. Both are constants known at compile time, so other files can use the spans while
// their own globals are initialised.
const Fields kHeaderFields = kHeader;
const Fields kCompanyFields = kCompany;
const Fields kRelationCountryField = kRelationCountry;
const Fields kCompanyCountryField = kCompanyCountry;
const Fields kRelationFields = kRelation;
const Fields kMasterItemFields = kMasterItem;
const Fields kOpeningBalanceFields = kOpeningBalance;
const Fields kOpeningLineFields = kOpeningLine;
const Fields kJournalFields = kJournal;
const Fields kTransactionFields = kTransaction;
const Fields kLineFields = kLine;
const Fields kLineDetailFields = kLineDetail;

}  // namespace sorvex::xaf
