// Transaction and line numbers the schema cannot hold (too long): written as
// a number of the writer's own, the stored one named in the report; and a
// line's currency code the schema does not know.
#include "formats/xaf_write/xaf_transaction_lines.h"

namespace sorvex::xafwrite {

std::string TransactionLines::TransactionNumber(const std::string& key) {
  if (const std::string_view journal = Text(lines_, c_.jrnID); journal != writtenJournal_) {
    writtenJournal_.assign(journal);
    writtenNumbers_.clear();
  }
  std::string number = key;
  if (!ctx_.valueFit.Fits(transactionNr_, key)) {
    number = numbers_.Next(OwnNumbers::Form::TooLong);
    ctx_.fits.Note("nr van de transactie past niet in het schema (te lang): vervangen door een volgnummer",
                   "transacties", key + " (" + number + ")");
  }
  // "A1" and "A1 " are two transactions here but one once a reader drops
  // the blanks: the later one gets a number of the writer's own.
  if (!writtenNumbers_.insert(ReadBackFromXml(number)).second) {
    std::string made = numbers_.Next(OwnNumbers::Form::TooLong);
    ctx_.fits.Note("transactienummer zou bij het teruglezen (zonder spaties ervoor of erna en zonder tekens die XML "
                   "niet toestaat) met een ander van het dagboek samenvallen: vervangen door een volgnummer",
                   "transacties", std::string(Text(lines_, c_.jrnID)) + "/" + key + " (" + made + ")");
    writtenNumbers_.insert(made);
    number = std::move(made);
  }
  return number;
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
