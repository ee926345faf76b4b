/*
 * Turns an XML element name as it stands in the file into a Tag in two steps: ReduceName cuts off
 * a namespace prefix, and LookupTag finds what is left in a fixed table. The order matters,
 * because the table lists names without prefixes: "n1:Header" has to become "Header" before it can
 * match. Neither step keeps state between calls apart from the table, which is built once and then
 * only read.
 */
#include "formats/saft/saft_tags.h"

#include "formats/xml/name_table.h"

namespace sorvex::saft {

// The result is a view into the caller's characters, not a copy, so it is valid only as long as
// they are. Only the first colon counts: "a:b:c" gives "b:c", and a name that ends in its first
// colon gives an empty view.
std::string_view ReduceName(std::string_view name) {
  const auto colon = name.find(':');
  const auto space = name.find(' ');
  if (colon == std::string_view::npos) return name;
  // A colon after the first space belongs to text behind the name, not to a prefix. In "Header
  // xmlns:x" the space is at 6 and the colon at 12, so the whole text is returned; cutting at the
  // colon would leave "x".
  if (space != std::string_view::npos && colon > space) return name;
  // Text behind a space stays: "n1:Header a" gives "Header a".
  return name.substr(colon + 1);
}

Tag LookupTag(std::string_view reducedName) {
// One word serves as both the element's spelling and its enumerator, so the two can't drift apart.
// An element spelled unlike its enumerator needs a pair written out, as TransactionLine has.
#define SVX_SAFT_NAME(n) {#n, Tag::n},
  // Static, so the list is built on the first call and not for every element; the language makes
  // that first construction happen once even with several threads.
  static const xmlimport::NameTable<Tag> table(
      {
          SVX_SAFT_NAME(AuditFile)
          SVX_SAFT_NAME(Header)
          SVX_SAFT_NAME(Address)
          SVX_SAFT_NAME(CompanyAddress)
          SVX_SAFT_NAME(MasterFiles)
          SVX_SAFT_NAME(Account)
          SVX_SAFT_NAME(GeneralLedger)
          SVX_SAFT_NAME(Customer)
          SVX_SAFT_NAME(Supplier)
          SVX_SAFT_NAME(TaxCodeDetails)
          SVX_SAFT_NAME(BillingAddress)
          SVX_SAFT_NAME(BankAccount)
          SVX_SAFT_NAME(GeneralLedgerEntries)
          SVX_SAFT_NAME(Journal)
          SVX_SAFT_NAME(Transaction)
          SVX_SAFT_NAME(subledger)
          SVX_SAFT_NAME(Line)
          // The Romanian file (and SAF-T 2.0 after it) names the line so.
          {"TransactionLine", Tag::Line},
          // The Portuguese file lists its lines under Lines, one element per
          // side.
          SVX_SAFT_NAME(Lines)
          SVX_SAFT_NAME(DebitLine)
          SVX_SAFT_NAME(CreditLine)
          SVX_SAFT_NAME(currency)
          SVX_SAFT_NAME(DebitAmount)
          SVX_SAFT_NAME(CreditAmount)
          SVX_SAFT_NAME(TaxInformation)
          SVX_SAFT_NAME(Analysis)
          SVX_SAFT_NAME(AuditFileVersion)
          SVX_SAFT_NAME(AuditFileCountry)
          SVX_SAFT_NAME(CompanyID)
          SVX_SAFT_NAME(TaxRegistrationNumber)
          SVX_SAFT_NAME(CompanyName)
          SVX_SAFT_NAME(Name)
          SVX_SAFT_NAME(SoftwareCompanyName)
          SVX_SAFT_NAME(FiscalYear)
          SVX_SAFT_NAME(PeriodStartYear)
          SVX_SAFT_NAME(PeriodStart)
          SVX_SAFT_NAME(PeriodEnd)
          SVX_SAFT_NAME(PeriodEndYear)
          SVX_SAFT_NAME(StartDate)
          SVX_SAFT_NAME(SelectionStartDate)
          SVX_SAFT_NAME(EndDate)
          SVX_SAFT_NAME(SelectionEndDate)
          SVX_SAFT_NAME(CurrencyCode)
          SVX_SAFT_NAME(DefaultCurrencyCode)
          SVX_SAFT_NAME(DateCreated)
          SVX_SAFT_NAME(AuditFileDateCreated)
          SVX_SAFT_NAME(ProductID)
          SVX_SAFT_NAME(SoftwareID)
          SVX_SAFT_NAME(ProductVersion)
          SVX_SAFT_NAME(SoftwareVersion)
          SVX_SAFT_NAME(AddressDetail)
          SVX_SAFT_NAME(StreetName)
          SVX_SAFT_NAME(Number)
          SVX_SAFT_NAME(NumberExtension)
          SVX_SAFT_NAME(Property)
          SVX_SAFT_NAME(Region)
          SVX_SAFT_NAME(City)
          SVX_SAFT_NAME(PostalCode)
          SVX_SAFT_NAME(Country)
          SVX_SAFT_NAME(AddressType)
          SVX_SAFT_NAME(IBANNumber)
          SVX_SAFT_NAME(BankAccountNumber)
          SVX_SAFT_NAME(BIC)
          SVX_SAFT_NAME(AccountID)
          SVX_SAFT_NAME(StandardAccountID)
          SVX_SAFT_NAME(AccountDescription)
          SVX_SAFT_NAME(AccountType)
          SVX_SAFT_NAME(LeadCode)
          SVX_SAFT_NAME(LeadDescription)
          SVX_SAFT_NAME(OpeningDebitBalance)
          SVX_SAFT_NAME(OpeningCreditBalance)
          SVX_SAFT_NAME(ClosingDebitBalance)
          SVX_SAFT_NAME(ClosingCreditBalance)
          SVX_SAFT_NAME(GroupingCategory)
          SVX_SAFT_NAME(GroupingCode)
          SVX_SAFT_NAME(TaxonomyReference)
          SVX_SAFT_NAME(SupplierID)
          SVX_SAFT_NAME(CustomerID)
          SVX_SAFT_NAME(Contact)
          SVX_SAFT_NAME(FirstName)
          SVX_SAFT_NAME(LastName)
          SVX_SAFT_NAME(Telephone)
          SVX_SAFT_NAME(Fax)
          SVX_SAFT_NAME(Email)
          SVX_SAFT_NAME(Website)
          SVX_SAFT_NAME(RegistrationNumber)
          SVX_SAFT_NAME(SupplierTaxID)
          SVX_SAFT_NAME(CustomerTaxID)
          SVX_SAFT_NAME(TaxCode)
          SVX_SAFT_NAME(Description)
          SVX_SAFT_NAME(NumberOfEntries)
          SVX_SAFT_NAME(JournalID)
          SVX_SAFT_NAME(Type)
          SVX_SAFT_NAME(TransactionID)
          SVX_SAFT_NAME(Period)
          SVX_SAFT_NAME(TransactionDate)
          SVX_SAFT_NAME(SourceID)
          SVX_SAFT_NAME(RecordID)
          SVX_SAFT_NAME(SourceDocumentID)
          SVX_SAFT_NAME(ValueDate)
          SVX_SAFT_NAME(Amount)
          SVX_SAFT_NAME(ReferenceNumber)
          SVX_SAFT_NAME(CurrencyAmount)
          SVX_SAFT_NAME(TaxType)
          SVX_SAFT_NAME(TaxPercentage)
      },
      Tag::Unknown);
#undef SVX_SAFT_NAME
  // Line and TransactionLine both give Tag::Line, so a caller that must tell them apart needs the
  // name itself.
  return table.find(reducedName);
}

}  // namespace sorvex::saft
