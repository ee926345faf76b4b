/*
 * Adds up the lines of one transaction in integer millionths, so no rounding can make a balanced
 * transaction look unbalanced. start() opens a transaction, add() takes each stored line, and
 * close() passes an entry to the notes if named() holds. The wording of the first lines is built
 * during add(), because the lines themselves are not kept.
 */
#include "formats/xml/transaction_balance.h"

#include "core/number_text.h"
#include "core/text.h"

namespace sorvex::xmlimport {

__int128 TransactionBalance::Millionths(std::string_view t) { return DecimalUnits(TrimView(t), 6); }

std::string TransactionBalance::MillionthsText(__int128 v) {
  const bool negative = v < 0;
  if (negative) v = -v;
  const auto whole = static_cast<unsigned long long>(v / 1000000);
  const auto rest = static_cast<unsigned long long>(v % 1000000);
  std::string decimals = std::to_string(rest);
  // Puts back the zeros that to_string drops: for 50000 the rest "50000" becomes "050000", which
  // the loop below shortens to "05", giving "0.05". Likewise -12345000 gives "-12.345".
  decimals.insert(0, 6 - decimals.size(), '0');
  // Two decimals at least, more only where the amounts had them.
  while (decimals.size() > 2 && decimals.back() == '0') decimals.pop_back();
  return (negative ? "-" : "") + std::to_string(whole) + "." + decimals;
}

// Clears the skipped mark as well; left set, it would keep the next transaction out of the report.
void TransactionBalance::start() {
  balance_ = 0;
  lines_ = 0;
  text_.clear();
  skipped_ = false;
}

void TransactionBalance::add(std::string_view amount, std::string_view side, std::string_view nr,
                             std::string_view account) {
  const __int128 a = amount.empty() ? 0 : Millionths(amount);
  // Only the exact side "C" is subtracted; any other side, an empty one included, counts as debit.
  balance_ += side == "C" ? -a : a;
  // The first lines are kept in words for the report.
  if (++lines_ <= kLinesNamed) {
    if (!text_.empty()) text_ += "; ";
    text_.append(nr).append(1, ' ').append(account).append(1, ' ').append(side).append(1, ' ');
    text_ += amount.empty() ? std::string_view("(geen bedrag)") : amount;
  }
}

void TransactionBalance::close(ImportNotes& notes, std::string_view where, std::string_view journal,
                               std::string_view transaction) {
  if (named()) notes.unbalanced(entry(where, journal, transaction));
}

std::string TransactionBalance::entry(std::string_view where, std::string_view journal,
                                      std::string_view transaction) const {
  std::string entry = std::string(where) + ": dagboek " + std::string(journal) + ", boeking " +
                      std::string(transaction) + ": " + MillionthsText(balance_) + "; regels: " + text_;
  if (lines_ > kLinesNamed) entry += "; ... en nog " + std::to_string(lines_ - kLinesNamed) + " regels";
  return entry;
}

}  // namespace sorvex::xmlimport
