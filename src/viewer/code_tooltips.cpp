/*
 * Turns the heading and text of a list cell into a tooltip, by rules that depend on the data kind:
 * FIN headings are matched by substring, SAL headings by whole name, case ignored in both. Fixed
 * codes are answered from a table here, the rest through a CodeLookups object whose built-in
 * methods forward to the ISO, RGS, weekday and payroll functions. That object sits behind a mutex
 * and is handed out as a shared pointer; CodeTooltip gets it as a parameter and does not take the
 * lock.
 */
#include "viewer/code_tooltips.h"

#include <array>
#include <mutex>

#include "core/iso_lists.h"
#include "core/text.h"
#include "viewer/code_explanations.h"
#include "viewer/weekdays.h"

namespace sorvex::viewer {

std::string CodeLookups::CountryName(std::string_view code) { return ISOloader::sISOcountryNAME(code); }
std::string CodeLookups::CurrencyName(std::string_view code) { return ISOloader::sISOcurNAME(code); }
// The loader also answers in text when it finds no description or cannot read its database, so the
// tooltip then shows that message.
std::string CodeLookups::RgsDescription(std::string_view code) { return DeclaratiesADF::sRGSomschrijvingLoader(code); }
std::string CodeLookups::WeekdayName(std::string_view text) { return DeclaratiesADF::sDagVanDeWeekFromIso(text); }
std::string CodeLookups::PayrollInfo(std::string_view tag, std::string_view code) {
  return DeclaratiesADF::sXASinfo(tag, code);
}

namespace {

std::mutex gLookupsMu;
std::shared_ptr<CodeLookups> gLookups = std::make_shared<CodeLookups>();

struct CodeText {
  std::string_view field;
  std::string_view code;
  std::string_view text;
};

// Financial code tables, in the order they are tried.
constexpr std::array<CodeText, 20> kCodes = {{
    {"accTp", "B", "Balansrekening"},
    {"accTp", "P", "Resultaatrekening"},
    {"jrnTp", "M", "Memoriaal"},
    {"jrnTp", "P", "Inkoopboek"},
    {"jrnTp", "B", "Bankboek"},
    {"jrnTp", "C", "Kasboek"},
    {"jrnTp", "S", "Verkoopboek"},
    {"jrnTp", "Z", "Ongedefineerd"},
    {"custSupTp", "C", "Debiteur"},
    {"custSupTp", "S", "Crediteur"},
    {"custSupTp", "B", "Debiteur en crediteur"},
    {"sbType", "CU", "Debiteuren"},
    {"sbType", "SU", "Crediteuren"},
    {"sbType", "CS", "Debiteuren en crediteuren"},
    {"sbType", "ZZ", "Overige subadministratie"},
    {"invPurSalTp", "P", "Inkoop"},
    {"invPurSalTp", "S", "Verkoop"},
    {"mutTp", "I", "Factuur"},
    {"mutTp", "P", "Betaling"},
    {"mutTp", "Z", "Overige"},
}};

constexpr std::array<std::string_view, 6> kCodeFields = {"accTp", "jrnTp", "custSupTp", "sbType",
                                                         "invPurSalTp", "mutTp"};

constexpr std::array<std::string_view, 9> kPayrollHeads = {
    "WzBlCd", "BrutoNetto", "LncmpTypeCd", "Gesl", "SrtLegbCd", "CdRdnEindArbov", "SrtInkCd", "GebrAuto",
    "CdRdnGnBijt"};

}  // namespace

// Gives the caller its own share of the object, which stays usable after SetCodeLookups has put
// another in place.
std::shared_ptr<CodeLookups> ActiveCodeLookups() {
  std::lock_guard lock(gLookupsMu);
  return gLookups;
}

void SetCodeLookups(std::shared_ptr<CodeLookups> lookups) {
  std::lock_guard lock(gLookupsMu);
  gLookups = lookups ? std::move(lookups) : std::make_shared<CodeLookups>();
}

std::optional<std::string> CodeTooltip(const TooltipCell& cell, CodeLookups& lookups) {
  std::optional<std::string> tip;
  const std::string_view head = cell.heading;
  if (EqualsNoCase(cell.mainKind, "FIN")) {
    // Every test runs; a later one overwrites what an earlier one set.
    if (ContainsNoCase(head, "country")) tip = lookups.CountryName(cell.text);
    if (ContainsNoCase(head, "curCode")) tip = lookups.CurrencyName(cell.text);
    if (ContainsNoCase(head, "RGScode")) tip = lookups.RgsDescription(cell.text);
    if (ContainsNoCase(head, "trDt")) tip = lookups.WeekdayName(cell.text);
    // A heading may contain more than one field name; the last one in kCodeFields with a matching
    // code wins. Under jrnTp the text "b" gives "Bankboek", while a code missing from the table,
    // such as "X", leaves the tip as it was.
    for (auto field : kCodeFields) {
      if (!ContainsNoCase(head, field)) continue;
      for (const auto& c : kCodes) {
        if (c.field == field && EqualsNoCase(cell.text, c.code)) {
          tip = std::string(c.text);
          break;
        }
      }
    }
    return tip;
  }
  if (EqualsNoCase(cell.mainKind, "SAL")) {
    std::string_view payrollHead;
    // Keeps the table's spelling rather than the heading's, so a heading "gesl" is looked up as
    // "Gesl".
    for (auto h : kPayrollHeads)
      if (EqualsNoCase(head, h)) payrollHead = h;
    if (!payrollHead.empty()) {
      tip = lookups.PayrollInfo(payrollHead, cell.text);
    } else if (EqualsNoCase(head, "nat")) {
      tip = lookups.PayrollInfo("nat", cell.text);
    } else if (EqualsNoCase(head, "CAOCd")) {
      tip = lookups.PayrollInfo("CAOCd", cell.text);
    }
    // Runs after the heading rules and replaces their answer. Columns count from 0, so this starts
    // at the ninth one; the tag is the row's text in column 6, not the heading.
    if (EqualsNoCase(cell.title, "Loondetails per werknemer en periode") && cell.column > 7 &&
        cell.column < cell.columnCount)
      tip = lookups.PayrollInfo(cell.column6Text, cell.text);
    return tip;
  }
  return tip;
}

}  // namespace sorvex::viewer
