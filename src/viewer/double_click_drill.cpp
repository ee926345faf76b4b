/*
 * Turns a double-click on a result cell into calls of the openers. DrillDown checks the click,
 * gathers what the rules need in a Click, and passes it to the function for the loaded main kind.
 * The rules there are separate tests, not alternatives, so more than one can fire. Details of the
 * row travel through module state such as sDrillPlace, sDrillCompany and sSHARE, which has to be
 * filled before the opener that reads it is called. The DrillActions methods merely forward, and
 * being virtual they can be replaced.
 */
#include "viewer/double_click_drill.h"

#include <array>
#include <cmath>
#include <optional>

#include "core/module_state.h"
#include "core/number_text.h"
#include "core/text.h"
#include "viewer/drill_openers.h"
#include "viewer/drill_windows.h"
#include "viewer/web_openers.h"

namespace sorvex::viewer {

// Drops the leading type letter of a per-cell typed value. The empty test matters because
// substr(1) on an empty view throws.
std::string DrillValue(std::int64_t type, std::string_view stored) {
  if (type == kTypePerCell && !stored.empty()) return std::string(stored.substr(1));
  return std::string(stored);
}

// ---- default actions: the module's openers ----

void DrillActions::ShowLedger(const std::string& a, const std::string& m, const std::string& p) {
  DeclaratiesADF::ShowLedger(a, m, p);
}
void DrillActions::ShowRelation(const std::string& v) { DeclaratiesADF::ShowRelation(v); }
void DrillActions::ShowTransaction(const std::string& v) { DeclaratiesADF::ShowTransaction(v); }
void DrillActions::ShowDocRef(const std::string& v) { DeclaratiesADF::ShowDocRef(v); }
void DrillActions::ShowGetalfreqentie(std::int64_t d, bool l) { DeclaratiesADF::ShowGetalfreqentie(d, l); }
void DrillActions::ShowAMNT(const std::string& v) { DeclaratiesADF::ShowAMNT(v); }
void DrillActions::ShowRELATIONmutation(const std::string& v) { DeclaratiesADF::ShowRELATIONmutation(v); }
void DrillActions::ShowRELATIONsubadmin(const std::string& v) { DeclaratiesADF::ShowRELATIONsubadmin(v); }
void DrillActions::Showweekdaytransactions(const std::string& d, const std::string& c) {
  DeclaratiesADF::Showweekdaytransactions(d, c);
}
void DrillActions::ShowJournal(const std::string& v) { DeclaratiesADF::ShowJournal(v); }
void DrillActions::ShowURLnow(const std::string& v) { DeclaratiesADF::ShowURLnow(v); }
void DrillActions::ShowBankAccNr(const std::string& v) { DeclaratiesADF::ShowBankAccNr(v); }
void DrillActions::ShowXASdetails(const std::string& v, const std::string& m, const std::string& e) {
  DeclaratiesADF::ShowXASdetails(v, m, e);
}
void DrillActions::ShowRGStransactions(const std::string& v) { DeclaratiesADF::ShowRGStransactions(v); }
void DrillActions::ShowKentekenDetails(const std::string& v) { DeclaratiesADF::ShowKentekenDetails(v); }
void DrillActions::ShowZoekterm(const std::string& v) { DeclaratiesADF::ShowZoekterm(v); }
void DrillActions::ShowXAAdetails(const std::string& v, const std::string& c) {
  DeclaratiesADF::ShowXAAdetails(v, c);
}
void DrillActions::ShowFeestdagTransactions(const std::string& d, const std::string& c, const std::string& h) {
  DeclaratiesADF::ShowFeestdagTransactions(d, c, h);
}
void DrillActions::ShowMAPPING(const std::string& v, std::int64_t level) {
  DeclaratiesADF::ShowMAPPING(v, level);
}
void DrillActions::ShowGENTransactionDTL(const std::string& k, const std::string& v) {
  DeclaratiesADF::ShowGENTransactionDTL(k, v);
}
void DrillActions::ShowVatCheck() { Windows()->ShowVatCheck(); }

// ---- the rules ----

namespace {

// The first `n` characters of UTF-8 text.
std::string FirstChars(std::string_view s, std::size_t n) {
  // Bytes of the form 10xxxxxx continue a character and are not counted. The loop stops at the
  // first byte of character n + 1, so no character is cut: for "één" and n = 1 it returns the two
  // bytes of "é". Shorter text comes back whole.
  std::size_t i = 0;
  for (std::size_t seen = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (seen++ == n) break;
  }
  return std::string(s.substr(0, i));
}

// The strings are copies, but `in` refers to the caller's DoubleClick, so a Click must not outlive
// the DrillDown call that builds it.
struct Click {
  const DoubleClick& in;
  std::string head;
  std::string firstHead;
  std::string value;  // of the clicked cell
  std::string first;  // of the row's first cell
  std::int64_t count;

  bool Head(std::string_view name) const { return EqualsNoCase(head, name); }
  bool Title(std::string_view name) const { return EqualsNoCase(in.title, name); }
  bool TitleHas(std::string_view part) const { return ContainsNoCase(in.title, part); }
  // Neither one of the first three columns nor the last.
  bool InnerColumn() const { return in.column > 2 && in.column < count - 1; }
};

// The row's cell in a column of that name; none when the list lacks it.
std::optional<std::string> RowCell(const Click& k, std::string_view name) {
  // The first matching heading wins. An empty optional means the column is absent, which differs
  // from a cell that is present but empty.
  for (std::size_t i = 0; i < k.in.heads.size(); ++i)
    if (EqualsNoCase(k.in.heads[i], name)) return k.in.cell(static_cast<std::int64_t>(i));
  return std::nullopt;
}

// An account number or an entry number is the company's own: a row that
// names its company, year, period (the extended trial balance) or journal
// opens the lines of those only.
void KeepFinancialRow(const Click& k) {
  // Building a new place and assigning it whole keeps details of an earlier click from slipping
  // into this one.
  DeclaratiesADF::DrillPlace place;
  place.company = RowCell(k, "companyIdent");
  place.year = RowCell(k, "fiscalYear");
  if (k.Head("accID")) place.period = RowCell(k, "Period");
  if (k.Head("Trnr")) place.journal = RowCell(k, "jrnID");
  DeclaratiesADF::sDrillPlace = place;
}

// Most rules require a non-empty clicked value. Where a rule also fills module state, it does so
// before its action, because the opener runs its analysis within that call.
void Financial(const Click& k, DrillActions& a) {
  const bool has = !k.value.empty();
  if (k.Head("accID") && has) {
    KeepFinancialRow(k);
    a.ShowLedger(k.value, "", "");
  }
  if (k.Head("jrnID") && has) a.ShowJournal(k.value);
  if (k.Head("website") && has) a.ShowURLnow(k.value);
  if (k.Head("taxRegIdent") && has) {
    DeclaratiesADF::sSHARE = k.value;
    a.ShowVatCheck();
  }
  // One number can lead to several register pages, and each is opened; an empty list opens
  // nothing.
  if (k.Head("commerceNr")) {
    for (const auto& page : RegisterPages(k.value, ServiceAddress(kRegisterPageNLSetting, kDefaultRegisterPageNL),
                                          ServiceAddress(kRegisterPageBESetting, kDefaultRegisterPageBE)))
      a.ShowURLnow(page);
  }
  if (k.Head("bankAccNr") && has) a.ShowBankAccNr(k.value);
  if (k.Head("custSupID") && has) a.ShowRelation(k.value);
  if (k.Head("Zoekterm") && has) a.ShowZoekterm(k.value);
  if (k.Head("Trnr") && has) {
    KeepFinancialRow(k);
    a.ShowTransaction(k.value);
  }
  if (k.Head("docRef") && has) a.ShowDocRef(k.value);
  if (k.Head("Getal") && has) {
    // The number is cut to a whole digit, so a stored "7.0" gives 7.
    const auto digit = static_cast<std::int64_t>(std::trunc(ReadNumber(k.value)));
    // With a source present, the count is made over that list, so DsInput must point to it before
    // the call with true.
    if (k.in.hasSource) {
      DeclaratiesADF::DsInput = k.in.source;
      a.ShowGetalfreqentie(digit, true);
    } else {
      a.ShowGetalfreqentie(digit, false);
    }
  }
  if (k.Head("amnt") && has) a.ShowAMNT(k.value);
  if (k.Head("Mapping") && has) a.ShowMAPPING(k.value, k.in.mappingLevel);
  if (k.Head("RGScode") && has) a.ShowRGStransactions(k.value);
  // The clicked cell holds a balance, so the relation number comes from the row's first cell.
  // "Subadministratie" is exactly 16 characters, which makes this a test on how the title begins.
  // The subledger choice is the one kept when this viewer opened.
  if (k.Head("Saldo") && has && EqualsNoCase(k.firstHead, "custSupID") && !k.first.empty()) {
    if (EqualsNoCase(FirstChars(k.in.title, 16), "Subadministratie")) {
      DeclaratiesADF::sSHARE = k.in.keptValue;
      a.ShowRELATIONsubadmin(k.first);
    } else {
      a.ShowRELATIONmutation(k.first);
    }
  }
  const bool dateColumn = k.Head("trDt") || k.Head("effDate");
  // Only the first character of the weekday cell is passed on: a cell starting with "3" selects
  // weekday 3. The heading tells which date column to compare.
  if (dateColumn && EqualsNoCase(k.firstHead, "Weekdag")) a.Showweekdaytransactions(FirstChars(k.first, 1), k.head);
  if (dateColumn && EqualsNoCase(k.firstHead, "Feestdag")) {
    // A row of one administration (holidays of several countries): its lines.
    DeclaratiesADF::DrillPlace place;
    place.company = RowCell(k, "companyIdent");
    place.year = RowCell(k, "fiscalYear");
    DeclaratiesADF::sDrillPlace = place;
    // In a holiday list the second cell supplies the date and the first the holiday's name, which
    // the opener uses in its title.
    a.ShowFeestdagTransactions(k.in.cell(1), k.head, k.first);
  }
  // The text after the "P" is the period: heading "P03" passes "03". A bare "P" passes an empty
  // text, which ShowLedger takes as the lines without a period.
  if (k.TitleHas("Periodebalans") && StartsWithNoCase(k.head, "P") && !k.first.empty())
    a.ShowLedger(k.first, "P", k.head.substr(1));
  // With 8 columns, positions 3 to 6 qualify here. The heading itself is the journal number, or in
  // the next rule the fiscal year.
  if (k.TitleHas("Grootboek versus Dagboek") && k.InnerColumn() && !k.first.empty()) a.ShowLedger(k.first, "D", k.head);
  if (k.TitleHas("Meerjarenbalans") && k.InnerColumn() && !k.first.empty()) a.ShowLedger(k.first, "M", k.head);
  if (k.Title("Samenvatting risicoscore") && k.Head("RiskScore") && has) a.ShowGENTransactionDTL("RISKSC", k.value);
  if (k.Title("Samenvatting per flag") && k.Head("flag") && has) a.ShowGENTransactionDTL("RISKFL", k.value);
}

// Payroll and point-of-sale rows say whose they are in their company and
// year columns; what a click opens is that administration's only.
void KeepRowAdministration(const Click& k) {
  // A list without these columns leaves both texts empty, which replaces the values of an earlier
  // click. The row place is cleared too, so a caller that needs one has to set it afterwards.
  std::string company, year;
  for (std::size_t i = 0; i < k.in.heads.size(); ++i) {
    if (EqualsNoCase(k.in.heads[i], "companyIdent")) company = k.in.cell(static_cast<std::int64_t>(i));
    if (EqualsNoCase(k.in.heads[i], "fiscalYear")) year = k.in.cell(static_cast<std::int64_t>(i));
  }
  DeclaratiesADF::sDrillCompany = company;
  DeclaratiesADF::sDrillYear = year;
  DeclaratiesADF::sDrillPlace = DeclaratiesADF::DrillPlace{};
}

// A till is known by its code within its location, a transaction by its
// number within its till and day: a click on either carries those too, so
// two shops that both call their till K1 are not mixed.
void KeepRowPlace(const Click& k) {
  DeclaratiesADF::DrillPlace place;
  if (k.Head("registerID") || k.Head("Trnr")) place.location = RowCell(k, "locationName");
  if (k.Head("Trnr")) {
    place.till = RowCell(k, "registerID");
    const auto transDate = RowCell(k, "transDate");
    // The day comes from transDate; when that column is missing or its cell is empty, lineDate is
    // used instead.
    place.day = transDate && !transDate->empty() ? transDate : RowCell(k, "lineDate");
  }
  DeclaratiesADF::sDrillPlace = place;
}

// These columns say whose row it is and are no pay-ledger columns, so the "Loonstaat" rule leaves
// them out.
bool AdministrationColumn(const Click& k) { return k.Head("companyIdent") || k.Head("fiscalYear"); }

// The second argument of ShowXASdetails selects the analysis and decides what the value means. For
// "Loonstaat" the value is the first two characters of the heading, so "14 abc" would pass "14",
// and the row's first cell goes along as the employee.
void Payroll(const Click& k, DrillActions& a) {
  const bool has = !k.value.empty();
  const bool first = !k.first.empty();
  KeepRowAdministration(k);
  // The test is on the first cell, the value passed the clicked one.
  if (k.Head("Persnr") && first) a.ShowXASdetails(k.value, "WKNRD", "");
  if (k.Head("Saldo") && has && EqualsNoCase(k.firstHead, "IdLncmp") && first) a.ShowXASdetails(k.first, "LC", "");
  // Both net pay reports use the same heading, so the title tells whether the first cell is an
  // employee ("NW") or a period ("NP").
  if (k.Head("Nettoloon") && has && k.Title("Nettoloon per werknemer") && first) a.ShowXASdetails(k.first, "NW", "");
  if (k.Head("Nettoloon") && has && k.Title("Nettoloon per periode") && first) a.ShowXASdetails(k.first, "NP", "");
  // Unlike the financial column rules, the last column drills down too.
  if (k.Title("Loonstaat") && k.in.column > 2 && k.in.column < k.count && !AdministrationColumn(k) && first)
    a.ShowXASdetails(FirstChars(k.head, 2), "W", k.first);
}

void PointOfSale(const Click& k, DrillActions& a) {
  // An empty cell returns before any module state is changed.
  if (k.value.empty()) return;
  KeepRowAdministration(k);
  // This must follow KeepRowAdministration, which clears sDrillPlace; in the reverse order the
  // till and location would be lost.
  KeepRowPlace(k);
  if (k.Head("Trnr")) a.ShowTransaction(k.value);
  // The heading is passed along because ShowXAAdetails picks the analysis input by it. A column
  // added here also needs an entry in that function's table.
  for (const char* column : {"uur", "empID", "registerID", "artID", "artGroupID"})
    if (k.Head(column)) a.ShowXAAdetails(k.value, k.head);
}

void Trips(const Click& k, DrillActions& a) {
  if (k.Head("vehicleRegistrationNr") && !k.value.empty()) a.ShowKentekenDetails(k.value);
}

}  // namespace

void DrillDown(const DoubleClick& click, DrillActions& actions) {
  const auto count = static_cast<std::int64_t>(click.heads.size());
  // A list without headings ends here as well, since any column is then at or past the count of 0.
  // That guarantees front() below an element, and the test of cell avoids calling an empty
  // function.
  if (click.column < 0 || click.column >= count || !click.cell) return;
  const Click k{click, click.heads[static_cast<std::size_t>(click.column)], click.heads.front(),
                click.cell(click.column), click.cell(0), count};
  if (EqualsNoCase(click.mainKind, "FIN")) {
    Financial(k, actions);
  } else if (EqualsNoCase(click.mainKind, "SAL")) {
    Payroll(k, actions);
  } else if (EqualsNoCase(click.mainKind, "POS")) {
    PointOfSale(k, actions);
  } else if (EqualsNoCase(click.mainKind, "RIT")) {
    Trips(k, actions);
  }
}

}  // namespace sorvex::viewer
