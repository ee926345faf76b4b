// The fields of SAF-T, section by section: OECD names and the national
// variants' names for the same columns.
#include "formats/saft/saft_reader.h"

namespace sorvex::saft {

using namespace xmlimport;
using namespace xmlimport::columns;

namespace {

// CompanyID and RegistrationNumber share a hook that marks the identifier as read; if neither
// comes, close() generates one when the header ends. The period hooks only hold their text for
// selectionDates(), which uses it where no start or end date was given: fiscal year 2024 with
// PeriodStart 1 and PeriodEnd 2 becomes 2024-01-01 to 2024-02-29. PeriodStartYear has to fill
// fiscalYear, because the start year is taken from that column, and the end year too when
// PeriodEndYear is missing.
constexpr Field kHeader[] = {
    {.element = "AuditFileVersion", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kVersion},
    {.element = "CompanyID",
     .record = Rec::Header,
     .column = H::companyIdent,
     .norm = Norm::CompanyIdent,
     .carry = Carry::Company,
     .effect = Effect::Hook,
     .hook = XMLsaft::kCompanyId},
    // Norway's files (and OECD's) name the company by its registration
    // number, where Portugal's give a CompanyID: either is its identifier.
    {.element = "RegistrationNumber",
     .record = Rec::Header,
     .column = H::companyIdent,
     .norm = Norm::CompanyIdent,
     .carry = Carry::Company,
     .effect = Effect::Hook,
     .hook = XMLsaft::kCompanyId},
    // The country whose tax rules the file follows (Norway's files say NO).
    {"AuditFileCountry", Rec::Header, H::taxRegistrationCountry},
    {"TaxRegistrationNumber", Rec::Header, H::taxRegIdent},
    {"CompanyName", Rec::Header, H::companyName},
    {"Name", Rec::Header, H::companyName},
    {"SoftwareCompanyName", Rec::Header, H::companyName},
    {"FiscalYear", Rec::Header, H::fiscalYear, Norm::Text, Carry::Year},
    {"PeriodStartYear", Rec::Header, H::fiscalYear, Norm::Text, Carry::Year},
    {.element = "PeriodStart", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kPeriodStart},
    {.element = "PeriodEnd", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kPeriodEnd},
    {.element = "PeriodEndYear", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kPeriodEndYear},
    {"StartDate", Rec::Header, H::startDate, Norm::Date},
    {"SelectionStartDate", Rec::Header, H::startDate, Norm::Date},
    {"EndDate", Rec::Header, H::endDate, Norm::Date},
    {"SelectionEndDate", Rec::Header, H::endDate, Norm::Date},
    {"CurrencyCode", Rec::Header, H::curCode},
    {"DefaultCurrencyCode", Rec::Header, H::curCode},
    {"DateCreated", Rec::Header, H::dateCreated, Norm::Date},
    {"AuditFileDateCreated", Rec::Header, H::dateCreated, Norm::Date},
    {"ProductID", Rec::Header, H::softwareDesc},
    {"SoftwareID", Rec::Header, H::softwareDesc},
    {"ProductVersion", Rec::Header, H::softwareVersion},
    {"SoftwareVersion", Rec::Header, H::softwareVersion},
};

// The header's address names fewer parts than a relation's.
constexpr Field kHeaderAddress[] = {
    {"StreetName", Rec::Address, A::streetname}, {"Number", Rec::Address, A::number},
    {"Region", Rec::Address, A::region},         {"City", Rec::Address, A::city},
    {"PostalCode", Rec::Address, A::postalCode},
};
// Both take the street from AddressDetail as well, and the country as written.
constexpr Field kAddress[] = {
    {"AddressDetail", Rec::Address, A::streetname},
    {"Country", Rec::Address, A::country},
};

// The text "StreetAddress" gives kind "S" and other text "P"; an address still without a kind when
// it ends becomes "S" in close().
constexpr Field kRelationAddress[] = {
    {.element = "AddressType", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kAddressType},
};

// Bank accounts share phase 6 with the relation's addresses; partIsBank_ selects this table. A
// bank account that comes before the relation's id is held until endRelation().
constexpr Field kBankAccount[] = {
    {"IBANNumber", Rec::Bank, Bankrekeningen::bankAccNr},
    {"BankAccountNumber", Rec::Bank, Bankrekeningen::bankAccNr},
    {"BIC", Rec::Bank, Bankrekeningen::bankIdCd},
};

// The hooks hold their text until endAccount(), since the elements can only be judged together. An
// AccountType that names no kind is replaced by one from the standard account, the grouping code
// or the account's own code, depending on the chart. Opening debit 100.00 and credit 30.00 count
// as 70.00 in the closing check, yet are stored as two opening lines, one per side. A closing
// element also marks the balance as stated; without that mark the account is not checked.
constexpr Field kAccount[] = {
    {"AccountID", Rec::Ledger, Grootboek::accID, Norm::Id},
    {"AccountDescription", Rec::Ledger, Grootboek::accDesc},
    {"AccountType", Rec::Ledger, Grootboek::accTp, Norm::LedgerKind},
    {.element = "StandardAccountID", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kStandardAccount},
    {"LeadCode", Rec::Ledger, Grootboek::leadCode},
    {"LeadDescription", Rec::Ledger, Grootboek::leadDescription},
    {.element = "OpeningDebitBalance", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kOpeningDebit},
    {.element = "OpeningCreditBalance", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kOpeningCredit},
    {.element = "ClosingDebitBalance", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kClosingDebit},
    {.element = "ClosingCreditBalance", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kClosingCredit},
    {.element = "GroupingCategory", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kGroupingCategory},
    {.element = "GroupingCode", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kGroupingCode},
};

// Both id elements use one hook, which puts "C" or "S" before the id according to the element that
// opened the record, so a customer and a supplier with the same number stay apart. First and last
// name are joined when the relation ends, and only if no contact was read. For the balances the
// table stores the amount and the hook its side.
constexpr Field kRelation[] = {
    {.element = "SupplierID", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kRelationId},
    {.element = "CustomerID", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kRelationId},
    {"CompanyName", Rec::Relation, R::custSupName},
    {"Name", Rec::Relation, R::custSupName},
    {.element = "FirstName", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kFirstName},
    {.element = "LastName", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kLastName},
    {"RegistrationNumber", Rec::Relation, R::commerceNr},
    {"TaxRegistrationNumber", Rec::Relation, R::taxRegIdent},
    {"SupplierTaxID", Rec::Relation, R::taxRegIdent},
    {"CustomerTaxID", Rec::Relation, R::taxRegIdent},
    // The relation's balances (Norway's files give them), as XAF 4.0 keeps them.
    {.element = "OpeningDebitBalance", .record = Rec::Relation, .column = R::opBalDesc, .norm = Norm::Amount,
     .effect = Effect::Hook, .hook = XMLsaft::kRelationOpeningDebit},
    {.element = "OpeningCreditBalance", .record = Rec::Relation, .column = R::opBalDesc, .norm = Norm::Amount,
     .effect = Effect::Hook, .hook = XMLsaft::kRelationOpeningCredit},
    {.element = "ClosingDebitBalance", .record = Rec::Relation, .column = R::clBalDesc, .norm = Norm::Amount,
     .effect = Effect::Hook, .hook = XMLsaft::kRelationClosingDebit},
    {.element = "ClosingCreditBalance", .record = Rec::Relation, .column = R::clBalDesc, .norm = Norm::Amount,
     .effect = Effect::Hook, .hook = XMLsaft::kRelationClosingCredit},
};

// The total counts transactions, not lines: close() counts a row as each Transaction ends.
constexpr Field kEntries[] = {{.element = "NumberOfEntries", .norm = Norm::Ignore, .effect = Effect::LinesTotal}};

constexpr Field kJournal[] = {
    {"JournalID", Rec::Journal, Dagboek::jrnID, Norm::Id, Carry::JournalId},
    {"Description", Rec::Journal, Dagboek::desc},
    {"Type", Rec::Journal, Dagboek::jrnTp, Norm::JournalKind},
};

// StartElement() also consults this table: an element directly inside a transaction that has no
// entry here is passed to notALine(), so adding or removing an entry changes what is reported. The
// relation hooks store nothing on the transaction; they hold an id that each later line starts
// with, until the line names its own.
constexpr Field kTransaction[] = {
    {"TransactionID", Rec::Transaction, T::nr, Norm::Id, Carry::TransactionNr},
    {"Description", Rec::Transaction, T::desc, Norm::Text, Carry::Description},
    {"Period", Rec::Transaction, T::periodNumber, Norm::Text, Carry::Period},
    // The lines carry the date as the transaction read it.
    {"TransactionDate", Rec::Transaction, T::trDt, Norm::Date, Carry::Date},
    {"SourceID", Rec::Transaction, T::sourceID, Norm::Text, Carry::Source},
    // The Portuguese file names the relation on the transaction.
    {.element = "SupplierID", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kTransactionSupplier},
    {.element = "CustomerID", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kTransactionCustomer},
};

// DebitAmount and CreditAmount share one column, so a zero credit must not replace a debit. With
// debit 100.00 followed by credit 0.00, StartElement() sets the 100.00 aside, the credit hook
// stores nothing, and takeDifference() puts 100.00 back as "D". The Amount entry serves an Amount
// nested in either element; the outer element's hook then does not run, so the side comes from
// StartElement(). An Amount outside both is caught in EndElement() and noted instead of stored.
constexpr Field kLine[] = {
    {"RecordID", Rec::Line, L::nr, Norm::Text, Carry::LineNr},
    {.element = "AccountID", .record = Rec::Line, .column = L::accID, .norm = Norm::Ref},
    {"SourceDocumentID", Rec::Line, L::docRef},
    {"ValueDate", Rec::Line, L::effDate, Norm::Date},
    {"Description", Rec::Line, L::desc},
    {.element = "DebitAmount",
     .record = Rec::Line,
     .column = L::amnt,
     .norm = Norm::Amount,
     .effect = Effect::Hook,
     .hook = XMLsaft::kDebitAmount},
    {.element = "CreditAmount", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kCreditAmount},
    {"Amount", Rec::Line, L::amnt, Norm::Amount},
    {"ReferenceNumber", Rec::Line, L::recRef},
    {"CurrencyCode", Rec::Line, L::curCode},
    {"CurrencyAmount", Rec::Line, L::curAmnt, Norm::Amount},
    {.element = "SupplierID", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kLineSupplier},
    {.element = "CustomerID", .norm = Norm::Ignore, .effect = Effect::Hook, .hook = XMLsaft::kLineCustomer},
};

// Applies only while taxOpen_ is set: a currency block uses the same phase, and its amounts must
// not become VAT. Each TaxInformation is held as its own row until endLine(), because the side of
// the VAT depends on the sign of the line's amount. The line itself keeps the values of the last
// one.
constexpr Field kTax[] = {
    {"TaxType", Rec::LineVat, V::Soort},
    {.element = "TaxCode", .record = Rec::LineVat, .column = V::vatID, .norm = Norm::Ref},
    {"TaxPercentage", Rec::LineVat, V::vatPerc, Norm::Amount},
    {.element = "Amount", .record = Rec::LineVat, .column = V::vatAmnt, .norm = Norm::Amount, .report = "TaxAmount"},
};

constexpr Field kTaxCode[] = {
    {"TaxCode", Rec::VatCode, BTWcodes::vatID, Norm::Id},
    {"Description", Rec::VatCode, BTWcodes::vatDesc},
};

// The reader passes element names through ReduceName() before the lookup, but these names go in as
// written, so an entry must use the reduced spelling.
auto lookup = [](std::string_view name) { return LookupTag(name); };

}  // namespace

const XMLsaft::Maps& XMLsaft::maps() {
  // The order must match the members of Maps; all have the same type, so two swapped entries would
  // still compile. Separate maps are needed because one name means different columns: Description
  // belongs to a journal, transaction, line or tax code, and fieldsOfPhase() chooses by phase.
  // AddressType is left out of the header's map because StartElement() already sets that address
  // to "S".
  static const Maps maps{
      FieldMap{{kHeader}, lookup},      FieldMap{{kHeaderAddress, kAddress}, lookup},
      FieldMap{{kAccount}, lookup},     FieldMap{{kContactParts, kRelation}, lookup},
      FieldMap{{kAddressParts, kAddress, kRelationAddress}, lookup}, FieldMap{{kBankAccount}, lookup},
      FieldMap{{kEntries}, lookup},     FieldMap{{kJournal}, lookup},
      FieldMap{{kTransaction}, lookup}, FieldMap{{kLine}, lookup},
      FieldMap{{kTax}, lookup},         FieldMap{{kTaxCode}, lookup},
  };
  return maps;
}

}  // namespace sorvex::saft
