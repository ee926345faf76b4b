#pragma once
// What a SAF-T file states of its accounts beside the lines: their opening
// and closing balances, and the chart their codes follow. The opening
// balance is stored as the file's opening entry; the closing balance checks
// the lines: an account whose opening balance and lines do not come to the
// closing balance the file states is named with both figures.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/db.h"
#include "formats/xml/import_notes.h"

namespace sorvex::saft {

// The balances of the accounts of every file of a run, by company, year and
// account, with the sums of the lines stored on them (exact, in
// millionths). A split set's later parts state the same balances again: the
// first statement is kept and every part's lines count.
class SaftAccountBalances {
 public:
  explicit SaftAccountBalances(db::Connection&) {}

  struct Account {
    bool stated = false;    // a file listed the account (with its balances)
    std::string where;      // the file and line of its master record
    __int128 opening = 0;   // debit less credit
    bool closingStated = false;
    __int128 closing = 0;   // debit less credit, as the file states it
    __int128 lines = 0;     // debit less credit of its stored lines
  };

  Account& account(std::string_view company, std::string_view year, std::string_view accID);

  // Names every account whose opening balance and lines differ from its
  // stated closing balance.
  void name(xmlimport::ImportNotes& notes) const;

  bool registered = false;  // the check runs once, after the last file

 private:
  std::map<std::string, Account, std::less<>> accounts_;
};

inline constexpr std::string_view kClosingBalanceDiffers =
    "Rekeningen waarvan het beginsaldo plus de ingelezen regels niet gelijk is aan het eindsaldo dat het bestand "
    "vermeldt (ClosingDebitBalance of ClosingCreditBalance); de regels zijn opgeslagen zoals het bestand ze geeft.";

inline constexpr std::string_view kAccountWithoutKind =
    "Rekeningen waarvan het bestand niet zegt of ze op de balans of in de winst-en-verliesrekening staan (geen "
    "AccountType, standaardrekening of rekeningklasse die het zegt): opgeslagen zonder soort (accTp).";

// A signed amount in millionths as the report writes it: "debet 12.50",
// "credit 3.00", "0.00".
std::string SidedAmount(__int128 millionths);

// The charts whose codes tell an account's kind.
enum class Chart : std::uint8_t {
  Norwegian,   // NS 4102 standard accounts and the tax return's posts
  Portuguese,  // SNC classes of the account code
  Romanian,    // the general chart's classes
  Other,
};

// The chart of a file's namespace.
Chart ChartOfNamespace(std::string_view ns);

// The ledger kind ("B" or "P") that a code of the chart gives, or "" when
// it tells none (a class of memorandum or cost accounts, a code that is no
// number).
std::string_view KindOfChartCode(Chart chart, std::string_view code);

}  // namespace sorvex::saft
