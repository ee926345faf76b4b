/*
 * Describes each financial table once, as a list macro, and generates from it the enum that
 * indexes a Record and the array of names that goes to the table's inserter. Readers fill a Record
 * through the enum, and the inserter of the same table in FinancialInserters takes it from there.
 * Both sides rely on position alone, so enum and names must come from the same list.
 */
#pragma once
// Columns of the financial tables that the XML readers fill, one enum per
// table whose values index a Record, and the matching name lists.
#include <array>
#include <string_view>

#include "core/db.h"
#include "formats/xml/row_inserter.h"

namespace sorvex::database {
// A declaration is enough here, as the header only passes the class by reference; the source file
// includes the full one.
class LineReferences;
}

namespace sorvex::xmlimport {

// The two item macros turn one list entry into an enumerator and into its text: X(trDt) gives trDt
// in the enum and "trDt" at the same position in the names.
#define SVX_ENUM_ITEM(name) name,
#define SVX_NAME_ITEM(name) #name,
// The enum is unscoped, so a column converts to the int that a Record takes, and the namespace
// keeps names that recur, such as companyIdent, apart per table. kCount follows the last column
// and so equals their number, which also sizes kColumns. No column can be called kCount, kTable or
// kColumns.
#define SVX_TABLE(ns, table, LIST)                                                     \
  namespace ns {                                                                       \
  enum Column : int { LIST(SVX_ENUM_ITEM) kCount };                                    \
  inline constexpr std::string_view kTable = #table;                                   \
  inline constexpr std::array<std::string_view, kCount> kColumns = {LIST(SVX_NAME_ITEM)}; \
  }

// An entry's place in its list is its index, and its spelling is the column name handed to the
// inserter. Moving an entry is harmless to code that uses the enum; renaming one changes the name
// the database is asked for.
#define SVX_ALGEMEEN(X)                                                                        \
  X(fiscalYear) X(startDate) X(endDate) X(curCode) X(dateCreated) X(softwareDesc) X(softwareVersion) \
  X(RGSVersion) X(ADFtype) X(companyIdent) X(Commercenr) X(companyName) X(taxRegistrationCountry)    \
  X(taxRegIdent) X(sourceFileName)
#define SVX_ADRESSEN(X)                                                                       \
  X(custSupID) X(ADRESsoort) X(ADRESstatus) X(streetname) X(number) X(numberExtension) X(property) \
  X(city) X(postalCode) X(region) X(country) X(companyIdent) X(fiscalYear)
#define SVX_RELATIES(X)                                                                            \
  X(custSupID) X(CUSTstatus) X(custSupName) X(contact) X(telephone) X(fax) X(eMail) X(website)         \
  X(commerceNr) X(taxRegistrationCountry) X(taxRegIdent) X(relationshipID) X(custSupTp) X(opBalDesc)  \
  X(opBalTp) X(clBalDesc) X(clBalTp) X(custSupGrpID) X(custCreditLimit) X(supplierLimit) X(companyIdent) \
  X(fiscalYear)
#define SVX_BANKREKENINGEN(X) \
  X(custSupID) X(BANKstatus) X(bankAccNr) X(bankIdCd) X(companyIdent) X(fiscalYear)
#define SVX_LOGBOEK(X) \
  X(ID) X(LOGsoort) X(userID) X(changeDateTime) X(changeDescription) X(companyIdent) X(fiscalYear)
#define SVX_GROOTBOEK(X)                                                                   \
  X(accID) X(accDesc) X(accTp) X(leadCode) X(leadDescription) X(leadReference) X(leadCrossRef) \
  X(CUSTOMmap1) X(companyIdent) X(fiscalYear)
// Here basicType is 0, basicID 1, basicDesc 2, companyIdent 3 and fiscalYear 4, which makes kCount
// 5.
#define SVX_BASICS(X) X(basicType) X(basicID) X(basicDesc) X(companyIdent) X(fiscalYear)
#define SVX_BTWCODES(X) X(vatID) X(vatDesc) X(vatToPayAccID) X(vatToClaimAccID) X(companyIdent) X(fiscalYear)
#define SVX_PERIODEN(X)                                                                         \
  X(periodNumber) X(periodDesc) X(startDatePeriod) X(startTimePeriod) X(endDatePeriod) X(endTimePeriod) \
  X(companyIdent) X(fiscalYear)
#define SVX_SUBADMINISTRATIE(X) \
  X(sbType) X(sbSoort) X(sbDesc) X(linesCount) X(totalDebit) X(totalCredit) X(companyIdent) X(fiscalYear)
#define SVX_SUBADMREGEL(X)                                                                         \
  X(sbType) X(nr) X(jrnID) X(trNr) X(trLineNr) X(desc) X(amnt) X(amntTp) X(docRef) X(recRef) X(matchKeyID) \
  X(custSupID) X(invRef) X(invPurSalTp) X(invTp) X(invDt) X(invDueDt) X(mutTp) X(costID) X(prodID)       \
  X(projID) X(artGrpID) X(qntityID) X(qntity) X(curCode) X(curAmnt) X(vatID) X(vatPerc) X(vatAmnt)       \
  X(vatAmntTp) X(companyIdent) X(fiscalYear)
#define SVX_DAGBOEK(X) X(jrnID) X(desc) X(jrnTp) X(offsetAccID) X(bankAccNr) X(companyIdent) X(fiscalYear)
#define SVX_TRANSACTIES(X)                                                                       \
  X(nr) X(jrnID) X(desc) X(periodNumber) X(trDt) X(amnt) X(amntTp) X(sourceID) X(userID) X(companyIdent) \
  X(fiscalYear)
// The longest list, with 41 columns and indexes 0 to 40. FieldMap keeps an index in a signed 8-bit
// integer with -1 for no column, so a list can't grow past index 127.
#define SVX_TRANSACTIEREGELS(X)                                                                     \
  X(Trnr) X(jrnID) X(periodNumber) X(trDt) X(Trdesc) X(sourceID) X(userID) X(nr) X(accID) X(docRef)      \
  X(effDate) X(Settdate) X(desc) X(amnt) X(amntTp) X(amntOriginalSign) X(recRef) X(matchKeyID)           \
  X(custSupID) X(invRef) X(orderRef) X(receivingDocRef) X(shipDocRef) X(costID) X(prodID) X(projID)      \
  X(artGrpID) X(workCostArrRef) X(qntityID) X(qntity) X(bankAccNr) X(bankIdCd) X(offsetBankAccNr)        \
  X(curCode) X(curAmnt) X(vatID) X(vatPerc) X(vatAmnt) X(vatAmntTp) X(companyIdent) X(fiscalYear)
// The same name has another index in each table: vatID is 4 here and 35 in Transactieregels. A
// value copied between the two records therefore needs both indexes.
#define SVX_BTWDETAILS(X)                                                                       \
  X(Trnr) X(jrnID) X(nr) X(Soort) X(vatID) X(vatPerc) X(vatAmnt) X(vatAmntTp) X(companyIdent) \
  X(fiscalYear)

// The list macro is passed by name and expands only inside SVX_TABLE, once per item macro, so the
// item macros must still be defined here.
SVX_TABLE(Algemeen, Algemeen, SVX_ALGEMEEN)
SVX_TABLE(Adressen, Adressen, SVX_ADRESSEN)
SVX_TABLE(Relaties, Relaties, SVX_RELATIES)
SVX_TABLE(Bankrekeningen, Bankrekeningen, SVX_BANKREKENINGEN)
SVX_TABLE(Logboek, Logboek, SVX_LOGBOEK)
SVX_TABLE(Grootboek, Grootboek, SVX_GROOTBOEK)
SVX_TABLE(Basics, Basics, SVX_BASICS)
SVX_TABLE(BTWcodes, BTWcodes, SVX_BTWCODES)
SVX_TABLE(Perioden, Perioden, SVX_PERIODEN)
SVX_TABLE(Subadministratie, Subadministratie, SVX_SUBADMINISTRATIE)
SVX_TABLE(Subadmregel, Subadmregel, SVX_SUBADMREGEL)
SVX_TABLE(Dagboek, Dagboek, SVX_DAGBOEK)
SVX_TABLE(Transacties, Transacties, SVX_TRANSACTIES)
SVX_TABLE(Transactieregels, Transactieregels, SVX_TRANSACTIEREGELS)
SVX_TABLE(BTWdetails, BTWdetails, SVX_BTWDETAILS)

#undef SVX_TABLE
#undef SVX_NAME_ITEM
#undef SVX_ENUM_ITEM

// Prepared inserts of the financial tables, made once per import run; rows
// the tables ignore with other values than the stored ones go to `notes`.
struct FinancialInserters {
  explicit FinancialInserters(db::Connection& conn, ImportNotes* notes = nullptr);
  // Every transaction line stored from now on adds its references to `lines`.
  void gatherLineReferences(database::LineReferences& lines);
  // Every transaction stored from now on adds its number to `numbers`.
  void gatherTransactionNumbers(TransactionNumbers& numbers);
  // Members are built in this order, which the constructor's initialiser list follows. A new table
  // needs its list, its SVX_TABLE line, a member here and an initialiser there.
  RowInserter algemeen, adressen, relaties, bankrekeningen, logboek, grootboek, basics, btwcodes,
      perioden, subadministratie, subadmregel, dagboek, transacties, transactieregels, btwdetails;
};

// The VAT record takes the line's value of a column, or none.
inline void CopyColumn(const Record& from, int fromCol, Record& to, int toCol) {
  // Unsetting matters when the target still holds an earlier value: with vatPerc 21 left from one
  // line and none on the next, skipping the copy would store 21 again. A column set to an empty
  // text counts as set and is copied.
  if (from.isSet(fromCol))
    to.set(toCol, from.get(fromCol));
  else
    to.unset(toCol);
}

}  // namespace sorvex::xmlimport
