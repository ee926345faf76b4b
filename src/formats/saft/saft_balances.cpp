/*
 * Compares what each account should come to with what its file states, and turns account codes
 * into ledger kinds. The reader fills the entries through account() as it goes; name() may run
 * only after the last file, because a split set's lines are still incomplete before that. The two
 * chart functions keep no state: the namespace gives the chart, and the chart and a code's leading
 * digits give the kind.
 */
#include "formats/saft/saft_balances.h"

#include "formats/xml/transaction_balance.h"

namespace sorvex::saft {

using xmlimport::TransactionBalance;

// The first use of a key creates a zeroed entry. References stay valid as accounts are added,
// since std::map does not move its nodes.
SaftAccountBalances::Account& SaftAccountBalances::account(std::string_view company, std::string_view year,
                                                           std::string_view accID) {
  std::string key;
  key.reserve(company.size() + year.size() + accID.size() + 2);
  // The separator keeps company "1" with year "22" apart from company "12" with year "2".
  key.append(company).append(1, '\x1f').append(year).append(1, '\x1f').append(accID);
  return accounts_.try_emplace(std::move(key)).first->second;
}

std::string SidedAmount(__int128 v) {
  if (v == 0) return "0.00";
  return (v > 0 ? "debet " : "credit ") + TransactionBalance::MillionthsText(v > 0 ? v : -v);
}

void SaftAccountBalances::name(xmlimport::ImportNotes& notes) const {
  for (const auto& [key, a] : accounts_) {
    // An entry made only by booked lines, without a master record, has no closing balance to
    // compare with.
    if (!a.stated || !a.closingStated) continue;
    const __int128 reached = a.opening + a.lines;
    if (reached == a.closing) continue;
    const std::string_view accID = std::string_view(key).substr(key.rfind('\x1f') + 1);
    notes.named(kClosingBalanceDiffers,
                a.where + ", rekening " + std::string(accID) + ": beginsaldo " + SidedAmount(a.opening) +
                    " plus regels " + SidedAmount(a.lines) + " geeft " + SidedAmount(reached) +
                    "; het bestand vermeldt als eindsaldo " + SidedAmount(a.closing) + " (verschil " +
                    SidedAmount(a.closing - reached) + ")");
  }
}

Chart ChartOfNamespace(std::string_view ns) {
  if (ns.find(":PT_") != std::string_view::npos) return Chart::Portuguese;
  if (ns.rfind("mfp:anaf:dgti:d406", 0) == 0) return Chart::Romanian;
  if (ns.ends_with(":NO")) return Chart::Norwegian;
  return Chart::Other;
}

// In the Norwegian chart 1920 gives "B", 3000 gives "P" and 9000 nothing; an empty code or one
// that starts with a letter gives nothing in any chart.
std::string_view KindOfChartCode(Chart chart, std::string_view code) {
  if (code.empty() || code.front() < '0' || code.front() > '9') return {};
  const char c = code.front();
  switch (chart) {
    case Chart::Portuguese:
      // Classes 1-5 the balance sheet, 6 costs and 7 income; of class 8 the
      // period's result (81) closes the income statement, the dividends paid
      // ahead (89) are equity. Class 9 is cost accounting.
      if (c >= '1' && c <= '5') return "B";
      if (c == '6' || c == '7') return "P";
      if (code.starts_with("81")) return "P";
      if (code.starts_with("89")) return "B";
      return {};
    case Chart::Romanian:
      // Classes 1-5 the balance sheet, 6 costs and 7 income; 8 holds
      // memorandum accounts and 9 cost accounting.
      if (c >= '1' && c <= '5') return "B";
      if (c == '6' || c == '7') return "P";
      return {};
    case Chart::Norwegian:
    case Chart::Other:
      // NS 4102: 1 assets, 2 equity and liabilities, 3-8 the income
      // statement.
      if (c == '1' || c == '2') return "B";
      if (c >= '3' && c <= '8') return "P";
      return {};
  }
  return {};
}

}  // namespace sorvex::saft
