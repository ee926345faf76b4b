// Transaction and line numbers the schema cannot hold (too long): written as
// a number of the writer's own, the stored one named in the report; and a
// line's currency code the schema does not know.
#include "formats/xaf_write/xaf_transaction_lines.h"

namespace sorvex::xafwrite {

std::string TransactionLines::TransactionNumber(const std::string& key) {
  if (ctx_.valueFit.Fits(transactionNr_, key)) return key;
  std::string made = numbers_.Next(OwnNumbers::Form::TooLong);
  ctx_.fits.Note("nr van de transactie past niet in het schema (te lang): vervangen door een volgnummer",
                 "transacties", key + " (" + made + ")");
  return made;
}

std::string TransactionLines::LineNumber() {
  const std::string_view nr = Text(lines_, c_.nr);
  if (nr.empty()) return std::to_string(NextLineNumber());
  if (ctx_.valueFit.Fits(lineNr_, nr)) return std::string(nr);
  ctx_.fits.Note("nr van de regel past niet in het schema (te lang): vervangen door het volgnummer in de transactie",
                 "regels", nr);
  return std::to_string(NextLineNumber());
}

bool TransactionLines::CurrencyFits(std::string_view curCode) {
  if (ctx_.valueFit.Fits(curCode_, curCode)) return true;
  ctx_.fits.Note("curCode van de regel is geen valutacode van het schema: valuta en valutabedrag niet geschreven",
                 "regels", curCode);
  return false;
}

}  // namespace sorvex::xafwrite
