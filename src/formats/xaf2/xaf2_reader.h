#pragma once
// Reader of XAF 2.0 files (class XMLxaf2): a phase number follows the
// element tree; the fields of each phase are a table (xaf2_fields.cpp)
// that the financial field core applies, with a few hooks of XAF 2.0's own
// (debit and credit columns, VAT codes named on the lines).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xaf2/xaf2_tags.h"
#include "formats/xml/financial_fields.h"
#include "formats/xml/transaction_balance.h"

namespace sorvex::xaf2 {

using xmlimport::FileState;
using xmlimport::Record;

class XMLxaf2 : public xmlimport::FinancialReader {
 public:
  XMLxaf2(FileState& file, xmlimport::FinancialInserters& rows);

  void StartElement(std::string_view name, const char** attributes) override;
  void EndElement(std::string_view name) override;
  bool collectsText() const override { return bData && sXMLtag != Tag::None && sXMLtag != Tag::Unknown; }
  std::string MissingParts() const override;
  std::string_view SegmentElement() const override { return "transaction"; }
  // Stores the lines under the rule the whole file decides, and names what
  // that rule names.
  void RowsStored() override;

  // The field map of each phase (none where a phase has no fields).
  using PhaseMaps = std::array<const xmlimport::FieldMap*, 12>;
  // What XAF 2.0 does its own way.
  enum Hook : std::uint8_t {
    kJournalType = 1,        // a type only where none was derived
    kJournalTypeFromDesc,    // a description naming an opening balance
    kEffectiveDate,          // a date only when it has ten characters
    kDebitAmount,            // the amount and its side from the debit column
    kCreditAmount,           // ... or from the credit column
    kCurrencyCreditAmount,   // a currency credit beside a zero debit
    kVatCode,                // a VAT code named on a line
    kVatAmount,              // a VAT row of the line
  };

 private:
  static const PhaseMaps& phaseMaps();
  void fieldHook(std::uint8_t hook, std::string_view value, std::string_view asRead) override;

  void recordTag(Tag t) { pend(sXMLtag, t); }
  void close(Tag t);
  void endJournal();
  void endLine();
  void noteUnbalanced();

  const PhaseMaps& maps_;
  // VAT details of the line being read: stored with the line, once its
  // amount and side are known.
  std::vector<Record> lineVat_;
  enum class AmountFrom { None, Debit, Credit };
  AmountFrom amountFrom_ = AmountFrom::None;
  // A credit amount of the open line beside a debit amount that is not
  // zero: the line is their difference.
  std::string creditBeside_;

  // One sign rule for the whole file: the ordinary one, or that of negative
  // credits beside a debit column, by the votes of all its lines (a tie
  // keeps the ordinary rule). The votes are known only at the file's end:
  // each line is stored under the rule its lines so far favour, and where
  // the other rule would store it otherwise, that is kept for RowsStored().
  enum SignRule : std::uint8_t { kOrdinary = 0, kNegative = 1 };
  SignRule leadingRule() const { return votes_[kNegative] > votes_[kOrdinary] ? kNegative : kOrdinary; }
  // A line (its VAT rows first) stored under one rule that the other rule
  // stores with another side or amount.
  struct SignFix {
    std::uint32_t vatRows = 0;  // VAT rows whose side turns
    bool line = false;          // the line was stored
    bool turnsVat = false;      // the side turns, and with it the line's VAT side
    char otherSide = 0;         // the line's side under the other rule ('D', 'C'; 0: none)
    std::int32_t otherAmount = -1;  // into otherAmounts, -1: the amount stays
  };
  struct RuleState {
    // What this rule names, given to the run's notes when it wins.
    xmlimport::TransactionBalance balance;  // of the open transaction
    xmlimport::ReportListing unbalanced, contradicting, otherForms;
    bool ruleNamed = false;
    // The lines stored under this rule that the other stores otherwise; the
    // store appends the rowids of each, its VAT rows first.
    std::vector<SignFix> fixes;
    std::vector<std::string> otherAmounts;
    std::vector<std::int64_t> rowids;
  };
  std::array<RuleState, 2> rules_;
  // The open transaction's lines read alike under both rules so far: only
  // the ordinary rule's balance is kept.
  bool balancesAlike_ = true;
  std::array<std::int64_t, 2> votes_{};
  // What the open line shows of that: a debit column written, and the text
  // of its first credit.
  bool lineDebitWritten_ = false, lineCreditWritten_ = false;
  std::string lineCredit_;
  void countVote();
  void putRight(const RuleState& stored);

  Tag sXMLtag = Tag::None;
  bool skipRelations_ = false;

  std::string rootName_;
  bool rootRead_ = false;
  bool headerRead_ = false;
};

std::unique_ptr<xmlimport::XmlAuditReader> MakeXaf2Reader(FileState& file);

}  // namespace sorvex::xaf2
