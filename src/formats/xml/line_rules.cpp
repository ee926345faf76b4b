/*
 * Brings header and line texts into the form the rows hold: a company ident, a ledger kind, and
 * amounts without sign next to a "D" or "C" side. The amount rules change a row in place and
 * depend on order: SideFromSign fills a missing side before a minus turns it, and MoveSignToSide
 * returns the sign that SetVatSide needs along with the line's final side. AmountDifference stands
 * apart and computes on whole numbers, without floating point rounding.
 */
#include "formats/xml/line_rules.h"

#include <cstdio>

#include "core/module_state.h"
#include "core/normalisers.h"
#include "core/text.h"
#include "database/migration.h"

namespace sorvex::xmlimport {

std::string CompanyIdentRule(std::string_view text, const ImportOptions& options) {
  std::string ident(TrimView(text));
  if (options.bUniekeCompanyID) return database::UniqueCompanyCode();
  return database::RowCompanyCode(ident);
}

std::string LedgerKind(std::string_view text) {
  // The normaliser goes first; the English words are compared with the original text, not with its
  // result. An unknown text need not come back as a kind that IsLedgerKind accepts.
  std::string kind = DeclaratiesADF::sGrootboeksoort(text);
  if (IsLedgerKind(kind)) return kind;
  const std::string_view t = TrimView(text);
  for (std::string_view b : {"assets", "asset", "liabilities", "liability", "equity", "balance", "balance sheet"})
    if (EqualsNoCase(t, b)) return "B";
  for (std::string_view p : {"expenses", "expense", "income", "revenue", "revenues", "costs", "profit and loss"})
    if (EqualsNoCase(t, p)) return "P";
  return kind;
}

bool IsLedgerKind(std::string_view kind) { return kind == "B" || kind == "P" || kind == "M"; }

bool IsNegativeAmount(std::string_view amount) {
  amount = TrimView(amount);
  if (amount.empty() || amount.front() != '-') return false;
  for (char c : amount.substr(1))
    if (c >= '1' && c <= '9') return true;
  return false;
}

bool IsZeroAmount(std::string_view amount) {
  amount = TrimView(amount);
  for (char c : amount)
    if (c >= '1' && c <= '9') return false;
  return true;
}

bool DropMinus(std::string& amount) {
  const auto at = amount.find_first_not_of(" \t\r\n");
  if (at == std::string::npos || amount[at] != '-') return false;
  amount.erase(at, 1);
  return true;
}

std::string_view SideOf(std::string_view side, bool negative) {
  if (!negative) return side;
  return EqualsNoCase(side, "C") ? std::string_view("D") : std::string_view("C");
}

bool MoveSignToSide(Record& line, int amntCol, int amntTpCol) {
  if (!line.isSet(amntCol)) return false;
  std::string& amount = line.slot(amntCol);
  // The sign is read before DropMinus removes it. "-0.00" loses its minus too but counts as not
  // negative, so its side stays.
  const bool negative = IsNegativeAmount(amount);
  DropMinus(amount);
  if (negative) line.set(amntTpCol, SideOf(line.get(amntTpCol), true));
  return negative;
}

bool MinusTurnsSide(Record& line, int amntCol, int amntTpCol) {
  const std::string_view amount = line.get(amntCol);
  // Unlike MoveSignToSide this looks at the very first character, so a minus after white space is
  // not seen.
  if (amount.empty() || amount.front() != '-') return false;
  line.set(amntTpCol, EqualsNoCase(line.get(amntTpCol), "C") ? "D" : "C");
  line.slot(amntCol).erase(0, 1);
  return true;
}

bool SideFromSign(Record& line, int amntCol, int amntTpCol) {
  if (!TrimView(line.get(amntTpCol)).empty() || TrimView(line.get(amntCol)).empty()) return false;
  line.set(amntTpCol, "D");
  return true;
}

void SetVatSide(Record& vat, int vatAmntCol, int vatAmntTpCol, bool lineWasNegative, std::string_view finalSide) {
  bool vatNegative = lineWasNegative;  // a zero VAT amount stands on the line's side
  if (vat.isSet(vatAmntCol)) {
    std::string& amount = vat.slot(vatAmntCol);
    if (IsNegativeAmount(amount))
      vatNegative = true;
    else if (!IsZeroAmount(amount))
      vatNegative = false;
    DropMinus(amount);
  }
  // Without a line side the VAT gets none either; SideOf could turn a blank side into "C".
  if (finalSide.empty()) {
    vat.unset(vatAmntTpCol);
    return;
  }
  // A line of -100.00 on "D" ends on "C": VAT of -21.00 has the same sign and gets "C", VAT of
  // 21.00 differs and gets "D".
  vat.set(vatAmntTpCol, SideOf(finalSide, vatNegative != lineWasNegative));
}

namespace {

// A stored amount text as a whole number of units of its last decimal.
struct Scaled {
  __int128 units = 0;
  int scale = 0;
};

Scaled ReadScaled(std::string_view t) {
  t = TrimView(t);
  Scaled s;
  bool negative = false, point = false;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  for (; i < t.size(); ++i) {
    if (t[i] == '.' && !point) {
      point = true;
      continue;
    }
    // Reading stops at the first other character, a second point included, and after 18 decimals;
    // the rest is cut off, not rounded.
    if (t[i] < '0' || t[i] > '9' || s.scale >= 18) break;
    s.units = s.units * 10 + (t[i] - '0');
    if (point) ++s.scale;
  }
  if (negative) s.units = -s.units;
  return s;
}

}  // namespace

std::string AmountDifference(std::string_view debit, std::string_view credit) {
  Scaled d = ReadScaled(debit), c = ReadScaled(credit);
  // Both go to the larger scale, so at most one of these loops does work: 5.00 less -3.005 becomes
  // 5000 + 3005 = 8005 at scale 3.
  for (; d.scale < c.scale; ++d.scale) d.units *= 10;
  for (; c.scale < d.scale; ++c.scale) c.units *= 10;
  __int128 n = d.units - c.units;
  const bool negative = n < 0;
  if (negative) n = -n;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  if (d.scale > 0) {
    // Zeros in front keep a digit before the point: 5 units at scale 2 become "005", then "0.05".
    if (digits.size() <= static_cast<std::size_t>(d.scale))
      digits.insert(0, static_cast<std::size_t>(d.scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(d.scale), 1, '.');
  }
  return (negative ? "-" : "") + digits;
}

}  // namespace sorvex::xmlimport
