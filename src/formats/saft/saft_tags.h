#pragma once
// Element names of SAF-T files (OECD and national variants) that the reader
// acts on. Names are matched without their first namespace prefix and
// without regard to case.
#include <cstdint>
#include <string_view>

namespace sorvex::saft {

enum class Tag : std::uint8_t {
  None,
  Unknown,
  // structure
  AuditFile, Header, Address, CompanyAddress, MasterFiles, Account, GeneralLedger, Customer, Supplier,
  TaxCodeDetails, BillingAddress, BankAccount, GeneralLedgerEntries, Journal, Transaction, subledger, Line,
  Lines, DebitLine, CreditLine,
  currency, DebitAmount, CreditAmount, TaxInformation, Analysis,
  // header
  AuditFileVersion, AuditFileCountry, CompanyID, TaxRegistrationNumber, CompanyName, Name, SoftwareCompanyName, FiscalYear,
  PeriodStartYear, PeriodStart, PeriodEnd, PeriodEndYear, StartDate, SelectionStartDate, EndDate, SelectionEndDate, CurrencyCode,
  DefaultCurrencyCode, DateCreated, AuditFileDateCreated, ProductID, SoftwareID, ProductVersion,
  SoftwareVersion,
  // addresses and bank accounts
  AddressDetail, StreetName, Number, NumberExtension, Property, Region, City, PostalCode, Country,
  AddressType, IBANNumber, BankAccountNumber, BIC,
  // accounts, relations, tax codes
  AccountID, StandardAccountID, AccountDescription, AccountType, LeadCode, LeadDescription,
  OpeningDebitBalance, OpeningCreditBalance, ClosingDebitBalance, ClosingCreditBalance, GroupingCategory,
  GroupingCode, TaxonomyReference, SupplierID, CustomerID, Contact,
  FirstName, LastName, Telephone, Fax, Email, Website, RegistrationNumber, SupplierTaxID, CustomerTaxID,
  TaxCode, Description,
  // entries
  NumberOfEntries, JournalID, Type, TransactionID, Period, TransactionDate, SourceID, RecordID,
  SourceDocumentID, ValueDate, Amount, ReferenceNumber, CurrencyAmount, TaxType, TaxPercentage,
};

Tag LookupTag(std::string_view reducedName);

// The element name without its first namespace prefix: "ns:AuditFile"
// gives "AuditFile", "a:b:Line" gives "b:Line".
std::string_view ReduceName(std::string_view name);

}  // namespace sorvex::saft
