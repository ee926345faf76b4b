/*
 * Matches a menu text against one table of entries and carries out what the entry's kind stands
 * for on the shown result. RunColumnEntry does the work at once and opens the outcome;
 * ColumnEntryWork hands back the slow database work as a function for the caller to run and show.
 * Results opened from here reach the new viewer through module-wide variables, set before
 * ShowResultViewer is called; the country and CPI entries leave the opening to their own
 * functions.
 */
#include "viewer/column_entries.h"

#include "core/module_state.h"
#include "core/number_text.h"
#include "core/relation_country.h"
#include "core/text.h"
#include "viewer/country_columns.h"
#include "viewer/drill_windows.h"
#include "viewer/opener_pattern.h"
#include "viewer/result_enrichment.h"
#include "viewer/viewer_opening.h"

namespace sorvex::viewer {

namespace {

enum class Kind { Remove, Lookup, Field, Risk, Country, CountryName, Cpi, Benford };

// Which members count depends on the kind: lookup is read for Lookup only, field for Field, Risk
// and Cpi, and head for Field and Risk.
struct Entry {
  std::string_view text;
  Kind kind;
  LookupColumn lookup = LookupColumn::JournalName;
  std::string_view field = {};  // the line or risk column; the year of a CPI entry
  std::string_view head = {};   // empty: the field's own name
};

// Members are given in order, so the {} before a field name only fills the lookup position. An
// entry is found by its whole text, so the text here must equal the menu's apart from case.
constexpr Entry kEntries[] = {
    {"Kolom verwijderen", Kind::Remove},
    {"Dagboeknaam toevoegen", Kind::Lookup, LookupColumn::JournalName},
    {"Grootboeknaam toevoegen", Kind::Lookup, LookupColumn::AccountName},
    {"Mapping toevoegen", Kind::Lookup, LookupColumn::CustomMapping},
    {"costID toevoegen", Kind::Field, {}, "costID"},
    {"prodID toevoegen", Kind::Field, {}, "prodID"},
    {"projID toevoegen", Kind::Field, {}, "projID"},
    {"RiskScore toevoegen", Kind::Risk, {}, "RiskScore"},
    {"RiskScore zoektermen toevoegen", Kind::Risk, {}, "Words", "Zoektermen"},
    {"Country toevoegen aan dataset", Kind::Country},
    {"Countryname toevoegen aan dataset", Kind::CountryName},
    {"CPI-index 2023 toevoegen aan dataset", Kind::Cpi, {}, "2023"},
    {"CPI-index 2024 toevoegen aan dataset", Kind::Cpi, {}, "2024"},
    {"CPI-index 2025 toevoegen aan dataset", Kind::Cpi, {}, "2025"},
    {"Benford Law analyse", Kind::Benford},
};

// A new viewer under the shown one's own name; nothing for no table (a
// failed lookup that has been told).
void ShowUnderSameName(std::shared_ptr<Dataset> table, const std::string& title) {
  if (!table) return;
  // ShowResultViewer takes no arguments: table, instruction and title must all be in these
  // variables before it runs.
  DeclaratiesADF::Dshare = std::move(table);
  DeclaratiesADF::sInstruct = "1";
  DeclaratiesADF::sWindowName = title;
  Windows()->ShowResultViewer();
}

void Benford(const ShownResult& shown) {
  // The analysis is not passed a table, so the amounts must be in DsInput before it starts.
  DeclaratiesADF::DsInput = std::make_shared<Dataset>(BenfordInput(*shown.table));
  const Dataset result = NewAnalyse()->DSbenfordLaw(false, true);
  // No columns: the working database did not open, which has been told.
  if (result.colcount == 0) return;
  DeclaratiesADF::Dshare = std::make_shared<Dataset>(result);
  // "2": the new viewer keeps the amounts as its source, for its drill-down.
  DeclaratiesADF::sInstruct = "2";
  DeclaratiesADF::sWindowName = "Benfords Law - op basis (" + PlainTitle(shown.title) + ")";
  Windows()->ShowResultViewer();
}

}  // namespace

bool RunColumnEntry(std::string_view entry, const ShownResult& shown, std::int64_t column) {
  const Entry* found = nullptr;
  // The loop does not stop at a match, but the texts all differ, so at most one entry is found.
  for (const Entry& e : kEntries)
    if (EqualsNoCase(entry, e.text)) found = &e;
  if (!found) return false;
  // The entry is known, so the answer is true even without a table to work on; false is kept for
  // texts that are not in kEntries.
  if (!shown.table) return true;
  const std::int64_t number = column + 1;  // the enrichment functions count columns from 1
  const std::filesystem::path workingDb = DECLenFUNCTIES::fappDATA / "data.sqlite";
  const Entry& e = *found;
  switch (e.kind) {
    case Kind::Remove:
      ShowUnderSameName(RemoveColumn(shown.table, number, shown.rowTags), shown.title);
      break;
    case Kind::Lookup:
      ShowUnderSameName(AddLookupColumn(shown.table, e.lookup, number, workingDb), shown.title);
      break;
    case Kind::Field:
      ShowUnderSameName(AddTransactionField(shown.table, number, e.field, e.head, workingDb), shown.title);
      break;
    case Kind::Risk:
      ShowUnderSameName(AddRiskColumns(shown.table, number, e.field, e.head, workingDb), shown.title);
      break;
    case Kind::Country:
      // A failed check has told the user and answers false: the column is
      // added without the question.
      if (DECLenFUNCTIES::IsTaxRegistrationCountryEmpty()) Windows()->OfferCountryUpdate();
      ADDcountry(*shown.table, number, shown.title);
      break;
    case Kind::CountryName:
      ADDcountryname(*shown.table, number, shown.title);
      break;
    case Kind::Cpi:
      ADDcpiindex(*shown.table, std::string(e.field), number, shown.title);
      break;
    case Kind::Benford:
      Benford(shown);
      break;
  }
  return true;
}

std::function<std::shared_ptr<Dataset>()> ColumnEntryWork(std::string_view entry, const ShownResult& shown,
                                                          std::int64_t column) {
  const Entry* found = nullptr;
  for (const Entry& e : kEntries)
    if (EqualsNoCase(entry, e.text)) found = &e;
  if (!found || !shown.table) return {};
  const std::int64_t number = column + 1;
  const std::filesystem::path workingDb = DECLenFUNCTIES::fappDATA / "data.sqlite";
  // The returned functions hold copies of the entry and the path and a share of the table, so they
  // can run after shown is gone. The text views inside the entry point at literals, which last as
  // long as the program.
  const Entry e = *found;
  const std::shared_ptr<Dataset> table = shown.table;
  switch (e.kind) {
    case Kind::Lookup:
      return [=] { return AddLookupColumn(table, e.lookup, number, workingDb); };
    case Kind::Field:
      return [=] { return AddTransactionField(table, number, e.field, e.head, workingDb); };
    case Kind::Risk:
      return [=] { return AddRiskColumns(table, number, e.field, e.head, workingDb); };
    // Removal, the country and CPI columns and the Benford test get an empty function, which
    // leaves them to RunColumnEntry.
    default:
      return {};
  }
}

Dataset BenfordInput(const Dataset& shown) {
  Dataset input;
  input.AddHead("Data", kTypeAmount);
  // SearchCol positions count from 0 and are negative when the column is absent, while Cell counts
  // from 1; hence the + 1 in the reads below.
  const std::int64_t saldo = shown.SearchCol("Saldo");
  const std::int64_t debit = shown.SearchCol("Debet");
  const std::int64_t credit = shown.SearchCol("Credit");
  if (saldo < 0 && debit < 0 && credit < 0) return input;
  // A missing debit or credit column counts as 0, so nothing outside the
  // result is read.
  const auto number = [&shown](std::int64_t r, std::int64_t col) {
    return col < 0 ? 0.0 : ReadNumber(shown.Cell(r, col + 1));
  };
  for (std::int64_t r = 1; r <= shown.rowcount; ++r) {
    // Saldo goes before debit and credit when all are there. Without it, a debit of 100 and a
    // credit of 30.5 give 69.5, written with two decimals.
    if (saldo >= 0)
      input.AddRow({std::string(shown.Cell(r, saldo + 1))});
    else
      input.AddRow({FormatNumber(number(r, debit) - number(r, credit), 2, '.', '\0')});
  }
  return input;
}

}  // namespace sorvex::viewer
