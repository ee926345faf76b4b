#pragma once
// Element names of XAF 2.0 that the reader acts on, matched by their full
// name (a prefix is not removed) without regard to case.
#include <cstdint>
#include <string_view>

namespace sorvex::xaf2 {

enum class Tag : std::uint8_t {
  None,
  Unknown,
  // structure
  auditfile, header, generalLedger, ledgerAccount, customersSuppliers, customerSupplier, streetAddress,
  postalAddress, transactions, journal, transaction, line,
  // header
  companyID, taxRegistrationNr, companyName, fiscalYear, startDate, endDate, currencyCode, dateCreated,
  productID, productVersion, companyAddress, companyCity, companyPostalCode,
  // ledger
  accountID, accountDesc, accountType, leadCode, leadDescription,
  // relations and addresses
  custSupID, type, contact, telephone, fax, email, website, streetname, address, number, numberExtension,
  property, city, postalCode, region, country,
  // journals, transactions, lines
  numberEntries, journalID, description, transactionID, period, transactionDate, sourceID, recordID,
  documentID, effectiveDate, debitAmount, creditAmount, costDesc, productDesc, projectDesc,
  currencyDebitAmount, currencyCreditAmount, vatCode, vatPercentage, vatAmount,
};

Tag LookupTag(std::string_view name);

}  // namespace sorvex::xaf2
