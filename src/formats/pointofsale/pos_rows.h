/*
 * Turns lists of column names into record types by macro expansion: one list per table, and a list
 * of tables that runs SVX_RECORD_TABLE over them, so that a table becomes a namespace whose column
 * names serve the reader as indexes into a Record. The reader expands the same list of tables
 * again for its row numbers and table specs, which keeps the three in step. Every table has
 * companyIdent and fiscalYear, which tie its rows to one company and year. A column added here
 * stays unset until a field table or a hook of the reader fills it.
 */
#pragma once
// Columns of the point-of-sale tables that the XAA reader fills; number
// columns are read as amounts, not stored as written.
#include "core/db.h"
#include "formats/xml/record_table.h"

namespace sorvex::pointofsale {

using xmlimport::Record;
using xmlimport::RecordTable;

// X(column, holds a number)
#define SVX_POS_Algemeen(X)                                                                         \
  X(fiscalYear, 0) X(startDate, 0) X(endDate, 0) X(curCode, 0) X(dateCreated, 0) X(softwareDesc, 0) \
  X(softwareVersion, 0) X(compID, 0) X(ADFtype, 0) X(companyIdent, 0) X(companyName, 0)             \
  X(taxRegistrationCountry, 0) X(taxRegIdent, 0) X(sourceFileName, 0)
// Holds the addresses of the company and of its relations alike: custSupID tells them apart, as
// the reader writes "****" there for the company and the relation's own id for the others.
#define SVX_POS_Adressen(X)                                                                                 \
  X(custSupID, 0) X(ADRESsoort, 0) X(ADRESstatus, 0) X(streetname, 0) X(number, 0) X(numberExtension, 0)    \
  X(property, 0) X(city, 0) X(postalCode, 0) X(region, 0) X(country, 0) X(companyIdent, 0) X(fiscalYear, 0)
#define SVX_POS_Relaties(X)                                                                              \
  X(custSupID, 0) X(CUSTstatus, 0) X(custSupName, 0) X(contact, 0) X(telephone, 0) X(fax, 0) X(eMail, 0) \
  X(website, 0) X(commerceNr, 0) X(taxRegistrationCountry, 0) X(taxRegIdent, 0) X(custSupTp, 0)          \
  X(relationshipID, 0) X(custSupGrpID, 0) X(custCreditLimit, 1) X(supplierLimit, 1) X(companyIdent, 0)   \
  X(fiscalYear, 0)
#define SVX_POS_Medewerkers(X)                                                                 \
  X(empID, 0) X(dateOfEntry, 0) X(timeOfEntry, 0) X(firstName, 0) X(surname, 0) X(roleType, 0) \
  X(companyIdent, 0) X(fiscalYear, 0)
#define SVX_POS_Artikelen(X) \
  X(artID, 0) X(dateOfEntry, 0) X(artGroupID, 0) X(artDesc, 0) X(companyIdent, 0) X(fiscalYear, 0)
#define SVX_POS_Grootboek(X)                                                                                  \
  X(accID, 0) X(accDesc, 0) X(accTp, 0) X(taxoRef, 0) X(entryPointRef, 0) X(conceptRef, 0) X(companyIdent, 0) \
  X(fiscalYear, 0)
#define SVX_POS_Basics(X) \
  X(basicType, 0) X(basicID, 0) X(basicDesc, 0) X(predefinedBasicID, 0) X(companyIdent, 0) X(fiscalYear, 0)
#define SVX_POS_BTWcodes(X)                                                                                   \
  X(vatID, 0) X(vatDesc, 0) X(vatToPayAccID, 0) X(vatToClaimAccID, 0) X(dateOfEntry, 0) X(standardVatCode, 0) \
  X(companyIdent, 0) X(fiscalYear, 0)
#define SVX_POS_Perioden(X)                                                                           \
  X(periodNumber, 0) X(periodDesc, 0) X(startDatePeriod, 0) X(startTimePeriod, 0) X(endDatePeriod, 0) \
  X(endTimePeriod, 0) X(companyIdent, 0) X(fiscalYear, 0)
#define SVX_POS_Locaties(X)                                                                                 \
  X(name, 0) X(streetname, 0) X(number, 0) X(numberExtension, 0) X(property, 0) X(city, 0) X(postalCode, 0) \
  X(region, 0) X(country, 0) X(companyIdent, 0) X(fiscalYear, 0)
// The two totals are kept as written here, while the amounts of the transactions and their lines
// are number columns.
#define SVX_POS_Kassaregisters(X)                                                             \
  X(registerID, 0) X(regDesc, 0) X(locationName, 0) X(totTransAmntIn, 0) X(totTransAmntEx, 0) \
  X(companyIdent, 0) X(fiscalYear, 0)
#define SVX_POS_Events(X)                                                                                     \
  X(eventID, 0) X(locationName, 0) X(registerID, 0) X(eventType, 0) X(transID, 0) X(empID, 0) X(eventDate, 0) \
  X(eventTime, 0) X(eventText, 0) X(companyIdent, 0) X(fiscalYear, 0)
#define SVX_POS_Kassatransacties(X)                                                                          \
  X(nr, 0) X(transID, 0) X(transType, 0) X(transAmntIn, 1) X(transAmntEx, 1) X(totVatAmnt, 1)                \
  X(totDscAmnt, 1) X(totRaiseAmnt, 1) X(totPaidAmnt, 1) X(amntTp, 0) X(jrnID, 0) X(empID, 0) X(custSupID, 0) \
  X(periodNumber, 0) X(transDate, 0) X(transTime, 0) X(bookDate, 0) X(bookTime, 0) X(invoiceID, 0)           \
  X(refID, 0) X(desc, 0) X(locationName, 0) X(registerID, 0) X(companyIdent, 0) X(fiscalYear, 0)
// A line repeats columns of its transaction so that it can be read without a join. Trnr is the
// transaction's nr, while nr is the line's own number; the two must not be swapped when rows are
// matched.
#define SVX_POS_Kassatransactieregels(X)                                                                     \
  X(Trnr, 0) X(transID, 0) X(transType, 0) X(nr, 0) X(lineID, 0) X(lineType, 0) X(artGroupID, 0) X(artID, 0) \
  X(qnt, 1) X(lineAmntIn, 1) X(lineAmntEx, 1) X(totLineDscAmnt, 1) X(totLineRaiseAmnt, 1) X(amntTp, 0)       \
  X(ppu, 1) X(costPrice, 1) X(costID, 0) X(costObjID, 0) X(projID, 0) X(empID, 0) X(lineAmntInAccID, 0)      \
  X(stockAccID, 0) X(costPriceAccID, 0) X(cashTransLineDescr, 0) X(lineDate, 0) X(lineTime, 0) X(jrnID, 0)   \
  X(RGSRefExt, 0) X(periodNumber, 0) X(transDate, 0) X(transTime, 0) X(bookDate, 0) X(bookTime, 0)           \
  X(invoiceID, 0) X(refID, 0) X(desc, 0) X(custSupID, 0) X(vatID, 0) X(vatPerc, 0) X(vatAmnt, 1)             \
  X(vatAmntTp, 0) X(vatBasAmnt, 0) X(curCode, 0) X(curAmnt, 1) X(locationName, 0) X(registerID, 0)           \
  X(companyIdent, 0) X(fiscalYear, 0)
// The columns vatID to vatBasAmnt must stay together and in this order: the reader finds the
// matching column of the line by the distance from vatID.
#define SVX_POS_BTWdetails(X)                                                                         \
  X(Trnr, 0) X(jrnID, 0) X(nr, 0) X(Soort, 0) X(vatID, 0) X(vatPerc, 0) X(vatAmnt, 1) X(vatAmntTp, 0) \
  X(vatBasAmnt, 0) X(companyIdent, 0) X(fiscalYear, 0)
// Not filled from an element's fields: the reader writes one fixed row here when a company has an
// opening balance.
#define SVX_POS_Dagboek(X) \
  X(jrnID, 0) X(desc, 0) X(jrnTp, 0) X(offsetAccID, 0) X(bankAccNr, 0) X(companyIdent, 0) X(fiscalYear, 0)

// The tables of the set, each with its list of columns SVX_POS_<namespace>.
#define SVX_POS_TABLES(T)                                                                            \
  T(Algemeen) T(Adressen) T(Relaties) T(Medewerkers) T(Artikelen) T(Grootboek) T(Basics) T(BTWcodes) \
  T(Perioden) T(Locaties) T(Kassaregisters) T(Events) T(Kassatransacties) T(Kassatransactieregels)   \
  T(BTWdetails) T(Dagboek)
// Pastes the table's name behind SVX_POS_, so a name in SVX_POS_TABLES without a column list of
// exactly that name does not compile.
#define SVX_POS_TABLE(ns) SVX_RECORD_TABLE(ns, ns, SVX_POS_##ns)
SVX_POS_TABLES(SVX_POS_TABLE)

}  // namespace sorvex::pointofsale
