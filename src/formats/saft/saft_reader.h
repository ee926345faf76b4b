#pragma once
// Reader of SAF-T files (class XMLsaft), OECD and national variants, with or
// without namespace prefixes: a phase number follows the element tree; the
// fields of each section are a table (saft_fields.cpp) that the financial
// field core applies, with hooks for what SAF-T does its own way.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <map>
#include <vector>

#include "formats/saft/saft_balances.h"
#include "formats/saft/saft_tags.h"
#include "formats/xml/financial_fields.h"
#include "formats/xml/transaction_balance.h"

namespace sorvex::saft {

using xmlimport::FileState;
using xmlimport::Record;

class XMLsaft : public xmlimport::FinancialReader {
 public:
  XMLsaft(FileState& file, xmlimport::FinancialInserters& rows);

  void StartElement(std::string_view name, const char** attributes) override;
  void EndElement(std::string_view name) override;
  bool collectsText() const override { return bData && sXMLtag != Tag::None && sXMLtag != Tag::Unknown; }
  std::string MissingParts() const override;
  std::string_view SegmentElement() const override { return "Transaction"; }

  // The field maps of the sections.
  struct Maps {
    xmlimport::FieldMap header, headerAddress, account, relation, relationAddress, bank, entries, journal,
        transaction, line, tax, taxCode;
  };
  // What SAF-T does its own way.
  enum Hook : std::uint8_t {
    kVersion = 1,      // the file's type from its version
    kCompanyId,        // the header gave a CompanyID
    kPeriodStart,      // a selection by periods instead of dates
    kPeriodEnd,
    kPeriodEndYear,
    kAddressType,      // "StreetAddress" or another kind
    kStandardAccount,  // the national account that tells an account's kind
    kRelationId,       // a relation's id after its kind ("C" or "S")
    kFirstName,        // a contact's name in two parts
    kLastName,
    kDebitAmount,      // the side from the column the amount stands in
    kCreditAmount,
    kLineSupplier,     // a line's relation, after its kind
    kLineCustomer,
    kOpeningDebit,     // an account's balances
    kOpeningCredit,
    kClosingDebit,
    kClosingCredit,
    kGroupingCategory,  // the list an account is mapped in, and its code there
    kGroupingCode,
    kTransactionSupplier,  // a transaction's relation, for its lines
    kTransactionCustomer,
    kRelationOpeningDebit,  // the side of a relation's balance
    kRelationOpeningCredit,
    kRelationClosingDebit,
    kRelationClosingCredit,
  };

 private:
  static const Maps& maps();
  const xmlimport::FieldMap* fieldsOfPhase() const;
  void fieldHook(std::uint8_t hook, std::string_view value, std::string_view asRead) override;

  void recordTag(Tag t) { pend(sXMLtag, t); }
  void close(Tag t);
  void endRelation();
  void selectionDates();
  void endLine();
  // An element of the ledger entries or a journal that is no transaction.
  void outsideTransaction(Tag t, std::string_view name);
  void endAccount();
  // The accounts' opening balances as the file's opening entry.
  void storeOpeningBalance();
  // An account balance field as read ("" when it holds no number).
  std::string balanceAmount(std::string_view field, std::string_view text);

  const Maps& maps_;
  enum class Open { None, Account, Relation };
  Open master_ = Open::None;  // what phase 5 is reading
  bool partIsBank_ = false;   // phase 6 reads a bank account (else an address)
  bool taxOpen_ = false;      // phase 16 reads tax information (else a currency block)
  // Addresses and bank accounts of the relation read before its id: stored
  // under the id once the relation ends.
  std::vector<Record> heldAddresses_, heldBanks_;
  // Tax details of the line being read: stored with the line, once its side
  // is known.
  std::vector<Record> lineTax_;
  // The amount and side of the line's first DebitAmount or CreditAmount when
  // a second one follows: the line books their difference.
  std::string besideAmount_, besideSide_;
  void takeDifference();
  // The DebitAmount or CreditAmount open in the line (None outside them):
  // only an Amount inside one is the line's amount.
  Tag amountBlock_ = Tag::None;
  // The element that opened the line (Line, DebitLine or CreditLine).
  Tag lineTag_ = Tag::None;
  bool inLines_ = false;  // inside a list of lines (of a transaction, or outside one)
  // A DebitAmount or CreditAmount met in the open line.
  bool lineHasAmountElement_ = false;
  // Debit less credit of the open transaction.
  xmlimport::TransactionBalance balance_;

  Tag sXMLtag = Tag::None;
  std::string firstName_, lastName_;  // of the relation's contact
  std::string standardAccount_;       // StandardAccountID of the account being read
  // The account being read: its balances (debit, credit) and mapping.
  std::string opening_[2], closing_[2];
  bool closingStated_ = false;
  std::string groupingCategory_, groupingCode_;
  Chart chart_ = Chart::Other;
  std::string taxonomyReference_;  // of the Portuguese chart of accounts
  // The opening balances of the file's accounts, stored when the master
  // files end: account, amount, side.
  struct OpeningLine {
    std::string account, amount, side;
  };
  std::vector<OpeningLine> openingLines_;
  // The run's balances of the accounts, and debit less credit of this
  // file's lines per account (added to them when the file ends, whatever
  // the order of its sections).
  SaftAccountBalances& balances_;
  std::map<std::string, __int128, std::less<>> lineSums_;
  // The CustomerID or SupplierID of the open transaction, as a line's
  // relation ("C1001"): its lines take it unless they name their own.
  std::string transactionRelation_;
  // The selection by periods of the header: start month and year, end month
  // and year.
  std::string periodStart_, periodEnd_, periodEndYear_;

  std::string rootName_;
  bool rootRead_ = false;
  bool headerRead_ = false;
  bool companyIdRead_ = false;  // the header gave a CompanyID
  // The company's addresses in the header, stored when the header ends.
  std::vector<Record> heldHeaderAddresses_;
};

std::unique_ptr<xmlimport::XmlAuditReader> MakeSaftReader(FileState& file);

}  // namespace sorvex::saft
