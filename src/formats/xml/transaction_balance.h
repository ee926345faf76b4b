#pragma once
// The balance of a transaction as its lines are stored, exact in millionths:
// a transaction whose lines do not come to zero (debit less credit) is named
// in the import report with its first lines. One rule for every reader that
// stores transactions.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/xml/import_notes.h"

namespace sorvex::xmlimport {

class TransactionBalance {
 public:
  // A new transaction.
  void start();
  // A stored line: its amount text (empty when it has none), side, number
  // and account.
  void add(std::string_view amount, std::string_view side, std::string_view nr, std::string_view account);
  // Lines of the transaction were passed over on purpose: it is not judged.
  void skipped() { skipped_ = true; }
  bool balanced() const { return balance_ == 0; }
  // Names the transaction when it does not balance: "<where>: dagboek J,
  // boeking T: <difference>; regels: ...".
  void close(ImportNotes& notes, std::string_view where, std::string_view journal, std::string_view transaction);
  // The same in parts: whether close() names it, and the entry it names.
  bool named() const { return balance_ != 0 && !skipped_; }
  std::string entry(std::string_view where, std::string_view journal, std::string_view transaction) const;

  // A stored amount text ("-12.345") in millionths; further decimals are cut.
  static __int128 Millionths(std::string_view amount);
  static std::string MillionthsText(__int128 v);

 private:
  static constexpr std::int64_t kLinesNamed = 12;
  __int128 balance_ = 0;
  std::int64_t lines_ = 0;
  std::string text_;
  bool skipped_ = false;
};

}  // namespace sorvex::xmlimport
