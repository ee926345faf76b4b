#pragma once
// Element names of XAF 4.0 that the reader acts on, and its namespace.
// Names are matched without regard to case; "Commercenr" of the company and
// "commerceNr" of a relation are one name, told apart by where they stand.
#include <cstdint>
#include <string_view>

namespace sorvex::xaf4 {

inline constexpr std::string_view kNamespace =
    "http://www.odb.belastingdienst.nl/Belastingdienst/BCPP/1.1/structures/XmlauditfileXAF_4.0";

// True for the XAF 4.0 namespace: one that holds the mark by which a file is
// recognised as XAF 4.0 (any case), so that every file recognised as one is
// also read as one.
bool IsXaf4Namespace(std::string_view uri);

#define SVX_XAF4_TAGS(X)                                                                                  \
  /* structure */                                                                                        \
  X(auditfile) X(header) X(company) X(streetAddress) X(customersSuppliers) X(customerSupplier)           \
  X(generalLedger) X(ledgerAccount) X(vatCodes) X(vatCode) X(periods) X(period) X(openingBalance)        \
  X(obLine) X(transactions) X(journal) X(transaction) X(trLine) X(currency) X(vat)                       \
  /* header and company */                                                                               \
  X(fiscalYear) X(startDate) X(endDate) X(curCode) X(dateCreated) X(softwareDesc) X(softwareVersion)    \
  X(RGSVersion) X(commerceNr) X(companyName) X(taxRegistrationCountry) X(taxRegIdent)                    \
  /* addresses */                                                                                        \
  X(streetname) X(number) X(numberExtension) X(city) X(postalCode) X(country)                            \
  /* relations */                                                                                        \
  X(custSupID) X(custSupName) X(eMail) X(custSupTp) X(opBalDesc) X(opBalTp) X(clBalDesc) X(clBalTp)      \
  /* ledger, VAT codes, periods */                                                                       \
  X(accID) X(accDesc) X(accDesct) X(accTp) X(RGScode) X(vatID) X(vatDesc) X(vatToPayAccID)               \
  X(vatToClaimAccID) X(periodNumber) X(periodDesc) X(startDatePeriod) X(endDatePeriod)                   \
  /* opening balance, journals, transactions, lines */                                                   \
  X(linesCount) X(opBalDate) X(nr) X(amnt) X(amntTp) X(jrnID) X(desc) X(jrnTp) X(offsetAccID) X(trDt)     \
  X(Source) X(User) X(docRef) X(effDate) X(settDate) X(invRef) X(receivingDocRef) X(shipDocRef) X(cost) \
  X(product) X(project) X(workCostArrRef) X(bankAccNr) X(offsetBankAccNr) X(curAmnt) X(curAmntREAL)      \
  X(vatPerc) X(vatAmnt) X(vatAmntTp)

#define SVX_TAG_ITEM(name) name,
enum class Tag : std::uint8_t {
  None,     // no field is being collected
  Unknown,  // an element the reader does not know, or one of another namespace
  SVX_XAF4_TAGS(SVX_TAG_ITEM)
};
#undef SVX_TAG_ITEM

// The tag of a local name (any case).
Tag LookupTag(std::string_view localName);

}  // namespace sorvex::xaf4
