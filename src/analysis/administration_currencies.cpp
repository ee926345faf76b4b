/*
 * Finds which administrations (company and year) the main filter keeps, looks up the currency in
 * their headers, and singles out codes whose lines fall under more than one currency.
 * Administrations are matched to headers in SQL, first cheaply over the whole database and then
 * per code, so the lines are grouped by code only when a mix is possible. The resulting codes
 * drive the blanking of amounts in a finished dataset, and the currencies fill the Dutch texts
 * that explain the gaps.
 */
#include "analysis/administration_currencies.h"

#include <algorithm>

#include "analysis/analysis_indexes.h"
#include "analysis/analysis_runner.h"
#include "analysis/numbered_analyses.h"

namespace sorvex::analysis {

namespace {

// The currency each administration's header names, one row to an
// administration (a header read twice names it once).
constexpr const char* kHeaderCurrencies =
    "(SELECT companyIdent, fiscalYear, MAX(upper(trim(curCode))) AS cur FROM Algemeen "
    "WHERE trim(IFNULL(curCode, '')) <> '' GROUP BY companyIdent, fiscalYear)";

// Either table goes by the name Transactieregels, so a filter written for that name fits both.
std::string LinesSource(db::Connection& c) {
  return LineSumsCurrent(c) ? std::string(kLineSumsTable) + " AS Transactieregels" : std::string("Transactieregels");
}

// Checked before the header subquery is put into a statement, which could not be prepared without
// this table and column.
bool HasCurrencies(db::Connection& c) { return c.tableExists("Algemeen") && c.columnExists("Algemeen", "curCode"); }

}  // namespace

// The header is joined with IS rather than =, so an administration whose company or year is NULL
// still finds its header. The LEFT JOIN keeps administrations without a named currency, with "" in
// its place.
std::vector<CoveredAdministration> AdministrationsUnderFilter(db::Connection& c, bool byYear) {
  const std::string currency = HasCurrencies(c) ? "IFNULL(h.cur, '')" : "''";
  const std::string join = HasCurrencies(c) ? std::string(" LEFT JOIN ") + kHeaderCurrencies +
                                                   " h ON h.companyIdent IS t.companyIdent AND h.fiscalYear IS t.fiscalYear"
                                             : std::string();
  // The stored list of administrations holds one row each; the filter
  // names only companies and years.
  const std::string source =
      LineAdministrationsCurrent(c)
          ? "(SELECT companyIdent, fiscalYear FROM svx_line_administrations AS Transactieregels WHERE lines > 0" +
                MainFilter("Transactieregels", FilterForm::And) + ")"
          : "(SELECT DISTINCT companyIdent, fiscalYear FROM " + LinesSource(c) +
                MainFilter("Transactieregels", FilterForm::Where) + ")";
  auto st = c.prepare("SELECT t.companyIdent, t.fiscalYear, " + currency + " FROM " + source + " t" + join +
                      (byYear ? " ORDER BY t.fiscalYear, t.companyIdent" : " ORDER BY t.companyIdent, t.fiscalYear"));
  std::vector<CoveredAdministration> out;
  while (st.step()) out.push_back({st.getOptText(0), st.getOptText(1), st.getText(2)});
  return out;
}

// The set both sorts and removes duplicates: EUR, "", NOK, EUR becomes EUR, NOK.
std::vector<std::string> CurrenciesOf(const std::vector<CoveredAdministration>& administrations) {
  std::set<std::string> seen;
  for (const auto& a : administrations)
    if (!a.currency.empty()) seen.insert(a.currency);
  return {seen.begin(), seen.end()};
}

std::string CurrencyList(const std::vector<std::string>& currencies) {
  std::string out;
  for (const auto& c : currencies) out += (out.empty() ? "" : ", ") + c;
  return out;
}

// Works from cheap to costly: the headers, then the administrations under the filter, then the
// codes themselves. Each early return gives empty codes and currencies.
MixedCodes CodesAcrossCurrencies(db::Connection& c, std::string_view key) {
  MixedCodes out;
  if (!HasCurrencies(c)) return out;
  // Fewer than two currencies in all the headers: none can mix, and the
  // lines need not be read to know it.
  if (c.queryInt("SELECT COUNT(*) FROM (SELECT DISTINCT cur FROM " + std::string(kHeaderCurrencies) + " LIMIT 2)") < 2)
    return out;
  // The headers may name two currencies while the filter keeps administrations of just one.
  if (CurrenciesOf(AdministrationsUnderFilter(c)).size() < 2) return out;
  std::string table = LinesSource(c);
  // The line sums are not grouped by relation and hold no custSupID column, so relations are read
  // from the lines.
  if (key == "custSupID") table = "Transactieregels";
  const std::string column = db::quoteIdent(key);
  // NULL and empty journal codes become one code, ""; for the other keys a NULL code is dropped by
  // the WHERE below.
  const std::string code = key == "jrnID" ? "IFNULL(" + column + ", '')" : column;
  // DISTINCT leaves one row per code and administration before the join. The INNER JOIN drops
  // administrations without a currency, so a code under EUR and an unnamed currency counts one and
  // is not mixed; under EUR, EUR and NOK it counts two and is.
  auto st = c.prepare("SELECT t.code, group_concat(DISTINCT h.cur) FROM (SELECT DISTINCT " + code +
                      " AS code, companyIdent, fiscalYear FROM " + table +
                      MainFilter("Transactieregels", FilterForm::Where) + ") t INNER JOIN " + kHeaderCurrencies +
                      " h ON h.companyIdent IS t.companyIdent AND h.fiscalYear IS t.fiscalYear "
                      "WHERE t.code IS NOT NULL GROUP BY t.code HAVING COUNT(DISTINCT h.cur) > 1");
  std::set<std::string> currencies;
  while (st.step()) {
    out.codes.insert(st.getText(0));
    std::string list = st.getText(1);
    // Splits the comma-separated list. For "EUR,NOK" (size 7) it takes 0 to 3, then 4 to 7, and
    // stops at start 8; min turns a failed find into the end of the text.
    for (size_t start = 0; start <= list.size();) {
      const size_t comma = std::min(list.find(',', start), list.size());
      if (comma > start) currencies.insert(list.substr(start, comma - start));
      start = comma + 1;
    }
  }
  out.currencies.assign(currencies.begin(), currencies.end());
  return out;
}

// Builds a new table and leaves `ds` as it is. Rows and columns count from 1, and a row is judged
// by its first cell alone.
Dataset WithoutMixedAmounts(const Dataset& ds, const std::set<std::string>& codes, std::string_view onlyHead,
                            std::string_view reason) {
  Dataset out;
  for (std::int64_t col = 1; col <= ds.colcount; ++col) out.AddHead(ds.GetHead(col), ds.GetType(col));
  out.bRowtag = ds.bRowtag;
  out.emptied = ds.emptied;
  // Added after the entries copied from `ds`, so reasons from an earlier pass are kept.
  if (!reason.empty() && !codes.empty()) out.emptied.push_back({codes, std::string(onlyHead), std::string(reason)});
  for (std::int64_t row = 1; row <= ds.rowcount; ++row) {
    std::string code(ds.Cell(row, 1));
    // The overview's label is turned back into "", the form in which CodesAcrossCurrencies returns
    // an empty journal code.
    if (code == "[LEEG]") code.clear();
    const bool mixed = codes.count(code) > 0;
    std::vector<std::string> cells;
    for (std::int64_t col = 1; col <= ds.colcount; ++col) {
      const bool amount = ds.GetType(col) == kTypeAmount && (onlyHead.empty() || ds.GetHead(col) == onlyHead);
      cells.emplace_back(mixed && amount ? std::string_view() : ds.Cell(row, col));
    }
    out.AddRow(std::move(cells));
    // Row tags count from 0, hence row - 1; a row beyond the stored tags gets an empty one, so
    // tags and rows stay in step.
    if (ds.bRowtag) out.sRowtag.push_back(ds.sRowtag.size() >= static_cast<size_t>(row) ? ds.sRowtag[static_cast<size_t>(row - 1)] : std::string_view());
  }
  return out;
}

// With `totalOnly` the key plays no part, as that text speaks of accounts only; otherwise any key
// but jrnID and custSupID gets the account wording.
std::string MixedCurrenciesNote(std::string_view key, const std::vector<std::string>& currencies, bool totalOnly) {
  const std::string list = CurrencyList(currencies);
  if (totalOnly)
    return "Let op: de kolommen van deze uitkomst zijn in verschillende valuta (" + list +
           "); \"Saldo\" telt ze niet op en is leeg gelaten waar een rekening in meer dan één valuta voorkomt.";
  const std::string what = key == "jrnID"       ? "dagboeken met dezelfde code"
                           : key == "custSupID" ? "relaties met dezelfde code"
                                                : "rekeningen met hetzelfde nummer";
  return "Let op: " + what + " uit administraties in verschillende valuta (" + list +
         ") zijn niet opgeteld: hun bedragen zijn leeg gelaten. Kies met het filter administraties in één valuta "
         "om ze te zien.";
}

}  // namespace sorvex::analysis

namespace sorvex::analysis {

// Chooses by key as MixedCurrenciesNote does, in the singular; a new key needs its wording in
// both.
std::string MixedCurrenciesCellReason(std::string_view key, const std::vector<std::string>& currencies) {
  const std::string what = key == "jrnID"       ? "dit dagboek"
                           : key == "custSupID" ? "deze relatie"
                                                : "deze rekening";
  return "Leeg gelaten: " + what + " komt voor in administraties in verschillende valuta (" + CurrencyList(currencies) +
         "); die bedragen worden niet bij elkaar opgeteld.";
}

}  // namespace sorvex::analysis
