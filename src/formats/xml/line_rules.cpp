#include "formats/xml/line_rules.h"

#include <cstdio>

#include "core/module_state.h"
#include "core/normalisers.h"
#include "core/text.h"
#include "database/migration.h"

namespace sorvex::xmlimport {

std::string CompanyIdentRule(std::string_view text, const ImportOptions& options) {
  std::string ident(TrimView(text));
  if (options.bUniekeCompanyID) {
    const auto n = DeclaratiesADF::iUniekeCompID.fetch_add(1);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(n));
    return buf;
  }
  return database::RowCompanyCode(ident);
}

std::string LedgerKind(std::string_view text) {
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
  const bool negative = IsNegativeAmount(amount);
  DropMinus(amount);
  if (negative) line.set(amntTpCol, SideOf(line.get(amntTpCol), true));
  return negative;
}

bool MinusTurnsSide(Record& line, int amntCol, int amntTpCol) {
  const std::string_view amount = line.get(amntCol);
  if (amount.empty() || amount.front() != '-') return false;
  line.set(amntTpCol, EqualsNoCase(line.get(amntTpCol), "C") ? "D" : "C");
  line.slot(amntCol).erase(0, 1);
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
  if (finalSide.empty()) {
    vat.unset(vatAmntTpCol);
    return;
  }
  vat.set(vatAmntTpCol, SideOf(finalSide, vatNegative != lineWasNegative));
}

}  // namespace sorvex::xmlimport
