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
  // The balance of the transaction being read, as its lines are stored.
  void addToBalance();
  void noteUnbalanced();
  void takeDifference();

  const PhaseMaps& maps_;
  // VAT details of the line being read: stored with the line, once its
  // amount and side are known.
  std::vector<Record> lineVat_;
  enum class AmountFrom { None, Debit, Credit };
  AmountFrom amountFrom_ = AmountFrom::None;
  // A credit amount of the open line beside a debit amount that is not
  // zero: the line is their difference.
  std::string creditBeside_;

  // Most lines that show it write their credits with a minus in the credit
  // column, beside a debit column.
  bool creditsNegative_ = false;
  // What the open line shows of that: a debit column written, and the text
  // of its first credit.
  bool lineDebitWritten_ = false, lineCreditWritten_ = false;
  std::string lineCredit_;
  void noteContradictingLine();
  bool signRuleNamed_ = false;
  // Debit less credit of the open transaction.
  xmlimport::TransactionBalance balance_;

  Tag sXMLtag = Tag::None;
  bool skipRelations_ = false;

  std::string rootName_;
  bool rootRead_ = false;
  bool headerRead_ = false;
};

std::unique_ptr<xmlimport::XmlAuditReader> MakeXaf2Reader(FileState& file);

}  // namespace sorvex::xaf2
