/*
 * Turns the sign of one line's credit amount into a vote that the reader counts over the whole
 * file.
 */
#include "formats/xaf2/xaf2_credit_signs.h"

#include "core/amount_text.h"
#include "formats/xml/line_rules.h"

namespace sorvex::xaf2 {

CreditSignVote VoteOfLine(bool debitWritten, std::string_view creditText) {
  const AmountReading a = ReadGroupedAmount(creditText);
  // A repaired amount still votes; a reading of another kind is no evidence.
  if (a.kind != AmountReading::Kind::Number && a.kind != AmountReading::Kind::Repaired) return CreditSignVote::None;
  if (xmlimport::IsZeroAmount(a.text)) return CreditSignVote::None;
  if (!xmlimport::IsNegativeAmount(a.text)) return CreditSignVote::Ordinary;
  return debitWritten ? CreditSignVote::Negative : CreditSignVote::None;
}

}  // namespace sorvex::xaf2
