#pragma once
// Element names of XAF 3.1 and 3.2 that the reader acts on. Names are
// matched without regard to case and without a namespace prefix.
#include <cstdint>
#include <string_view>

namespace sorvex::xaf3 {

#define SVX_XAF3_TAGS(X)                                                                                   \
  /* structure */                                                                                         \
  X(auditfile) X(header) X(company) X(streetAddress) X(postalAddress) X(customersSuppliers)               \
  X(customerSupplier) X(bankAccount) X(changeInfo) X(generalLedger) X(ledgerAccount) X(basics) X(basic)   \
  X(vatCodes) X(vatCode) X(periods) X(period) X(openingBalance) X(obLine) X(obSubledgers) X(obSbLine)     \
  X(transactions) X(journal) X(subledgers) X(subledger) X(transaction) X(trLine) X(currency) X(vat)      \
  X(sbLine)                                                                                               \
  /* header and company */                                                                                \
  X(fiscalYear) X(startDate) X(endDate) X(curCode) X(dateCreated) X(softwareDesc) X(softwareVersion)     \
  X(companyIdent) X(companyName) X(taxRegistrationCountry) X(taxRegIdent)                                 \
  /* addresses */                                                                                         \
  X(streetname) X(number) X(numberExtension) X(property) X(city) X(postalCode) X(region) X(country)      \
  /* relations, bank accounts, change log */                                                              \
  X(custSupID) X(custSupName) X(contact) X(telephone) X(fax) X(eMail) X(website) X(commerceNr)            \
  X(relationshipID) X(custSupTp) X(custSupGrpID) X(custCreditLimit) X(supplierLimit) X(bankAccNr)         \
  X(bankIdCd) X(userID) X(changeDateTime) X(changeDescription)                                            \
  /* ledger, basics, VAT codes, periods */                                                                \
  X(accID) X(accDesc) X(accDesct) X(accTp) X(leadCode) X(leadDescription) X(leadReference)                \
  X(leadCrossRef) X(basicType) X(basicID) X(basicDesc) X(vatID) X(vatDesc) X(vatToPayAccID)               \
  X(vatToClaimAccID) X(periodNumber) X(periodDesc) X(startDatePeriod) X(startTimePeriod) X(endDatePeriod) \
  X(endTimePeriod)                                                                                        \
  /* opening balance, journals, transactions, lines */                                                    \
  X(linesCount) X(opBalDate) X(opBalDesc) X(nr) X(amnt) X(amntTp) X(jrnID) X(desc) X(jrnTp)              \
  X(offsetAccID) X(trDt) X(sourceID) X(docRef) X(effDate) X(recRef) X(matchKeyID) X(invRef) X(orderRef)   \
  X(receivingDocRef) X(shipDocRef) X(costID) X(prodID) X(projID) X(artGrpID) X(workCostArrRef)          \
  X(qntityID) X(qntity) X(curAmnt) X(curAmntREAL) X(vatPerc) X(vatAmnt) X(vatAmntTp)                       \
  /* subledgers */                                                                                        \
  X(sbType) X(sbDesc) X(totalDebit) X(totalCredit) X(trNr) X(trLineNr) X(obLineNr) X(invPurSalTp)         \
  X(invTp) X(invDt) X(invDueDt) X(mutTp)

#define SVX_TAG_ITEM(name) name,
enum class Tag : std::uint8_t {
  None,     // no field is being collected
  Unknown,  // an element the reader does not know
  SVX_XAF3_TAGS(SVX_TAG_ITEM)
};
#undef SVX_TAG_ITEM

// The tag of an element name as written (any case, any prefix).
Tag LookupTag(std::string_view name);

}  // namespace sorvex::xaf3
