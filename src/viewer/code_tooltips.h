#pragma once
// Tooltips that explain a coded value in the result list: account, journal,
// relation, subledger, invoice and mutation types from fixed tables, country
// and currency names, RGS descriptions, weekdays of dates and payroll codes
// from lookups.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorvex::viewer {

// The explanation sources the tooltips use: the ISO lists for country and
// currency names, the reference databases for RGS descriptions and payroll
// codes, the calendar for weekdays. Tests install their own with
// SetCodeLookups.
class CodeLookups {
 public:
  virtual ~CodeLookups() = default;
  virtual std::string CountryName(std::string_view code);
  virtual std::string CurrencyName(std::string_view code);
  virtual std::string RgsDescription(std::string_view code);
  // Dutch weekday name of a yyyy-mm-dd date.
  virtual std::string WeekdayName(std::string_view text);
  virtual std::string PayrollInfo(std::string_view tag, std::string_view code);
};

std::shared_ptr<CodeLookups> ActiveCodeLookups();
// Installs other lookups; an empty pointer puts the built-in ones back.
void SetCodeLookups(std::shared_ptr<CodeLookups> lookups);

// One cell of the list, as the tooltip rules see it.
struct TooltipCell {
  std::string_view mainKind;
  std::string_view title;    // the viewer's report name
  std::string_view heading;  // of the cell's column
  std::int64_t column = 0;   // from 0
  std::int64_t columnCount = 0;
  std::string_view text;         // the cell's text
  std::string_view column6Text;  // text of column 6 of the same row, "" when there is none
};

// The tooltip the rules set for the cell, or nothing when no rule sets one
// (the cell then keeps whatever tooltip it had).
std::optional<std::string> CodeTooltip(const TooltipCell& cell, CodeLookups& lookups);

}  // namespace sorvex::viewer
