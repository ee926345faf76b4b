/*
 * Totals the transaction lines by mapping level in three layouts: one total per code, a spread per
 * company and a spread per journal. DSanalyseMapping opens the database, switches the stored line
 * sums on or off and then has Overall or Spread build the statement. Both builders take their
 * amounts from LinesOnLevels, which sums the lines per account before joining the trial balance.
 * The order of calls matters, because the builders read the stored-sums switch while they write
 * their text, and the names in the result come from the attached settings database.
 */
#include <algorithm>
#include <set>

#include "analysis/administration_currencies.h"

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/numbered_analyses.h"
#include "core/module_state.h"
#include "core/text.h"

using namespace sorvex::analysis;

namespace {

const std::string kT = "Transactieregels";

// The name of a mapping level from the standard group of the settings database.
std::string MappingName(const std::string& level) {
  // `level` is spliced in as SQL text, so it must be an expression such as ml.mapLevel and not a
  // plain value.
  const std::string lookup =
      "FROM alg.Mappings m WHERE m.Mappinggroep = 'CasewareWP' AND m.Mappingnr = " + level;
  // EXISTS tells a missing mapping from one without a description: the first gives '[ONBEKEND]',
  // the second leaves the name NULL.
  return "CASE WHEN " + level + " = '[ONGEMAPT]' THEN '[ONGEMAPT]' WHEN EXISTS (SELECT 1 " + lookup +
         ") THEN (SELECT m.Omschrijving " + lookup + " LIMIT 1) ELSE '[ONBEKEND]' END";
}

// Codes first, the two markers last; each group in the byte order of its text.
std::string MappingOrder(const std::string& level) {
  // The CASE is needed because '[' sorts after digits and capitals but before small letters. Codes
  // compare as text, so 1.10 comes before 1.2.
  return " ORDER BY CASE WHEN " + level + " IN ('[ONBEKEND]', '[ONGEMAPT]') THEN 1 ELSE 0 END, " + level;
}

// The lines summed per account, company and year (and journal) joined with
// their trial-balance row, which gives the level.
std::string LinesOnLevels(std::int64_t level, const std::string& select, const std::string& groupBy,
                          LineDetail detail) {
  // The filter applies to the lines inside the sums and again to the trial-balance rows. The inner
  // join drops sums whose account has no trial-balance row. `groupBy` is appended straight after
  // mapLevel, so it is empty or starts with a comma.
  return "SELECT " + MapLevelSql(level) + " AS mapLevel, " + select + " FROM " +
         LineSums(MainFilter(kT, FilterForm::Where), detail) + " a INNER JOIN Kolommenbalans k ON " +
         SameAdministration("k", "a", "accID", "accID") + MainFilter("k", FilterForm::Where) +
         " GROUP BY mapLevel" + groupBy;
}

Query Overall(std::int64_t level) {
  Query q;
  // MapList comes from the trial balance and not from the lines, so a code whose accounts have no
  // lines under the filter still gets a row, with zeros from COALESCE.
  q << "WITH MapList AS (SELECT DISTINCT " << MapLevelSql(level) << " AS mapLevel FROM Kolommenbalans k"
    << MainFilter("k", FilterForm::Where) << "), Agg AS ("
    << LinesOnLevels(level,
                     "exact_sum(a.n) AS LinesCount, ROUND(exact_sum(a.d), 2) AS Debet, ROUND(exact_sum(a.c), 2) AS Credit", "",
                     LineDetail::Account)
    << ") SELECT ml.mapLevel AS Mapping, " << MappingName("ml.mapLevel")
    << " AS MappingNaam, COALESCE(a.LinesCount, 0) AS LinesCount, COALESCE(a.Debet, 0) AS Debet, "
       "COALESCE(a.Credit, 0) AS Credit, ROUND(COALESCE(a.Debet,0) - COALESCE(a.Credit,0), 2) AS Saldo "
       "FROM MapList ml LEFT JOIN Agg a ON a.mapLevel = ml.mapLevel"
    << MappingOrder("ml.mapLevel");
  // One letter per selected column, in the order of the SELECT; a column added there needs its
  // letter here.
  q.letters = "CSIRRR";
  return q;
}

// Overviews 2 (per entity) and 3 (per journal): one column per value of the
// line field that any line under the main filter holds.
Query Spread(sorvex::db::Connection& c, std::int64_t level, bool perJournal) {
  // The field is one of two literals, so it can be joined into the SQL text; the values found in
  // it are bound instead.
  const std::string field = perJournal ? "jrnID" : "companyIdent";
  std::vector<std::string> values, heads;
  {
    // The columns depend on the data, so this query must finish before the main statement can be
    // written. The stored sums carry the same field names, which lets the filter apply to either
    // source.
    sorvex::db::Statement st =
        c.prepare("SELECT DISTINCT " + field + " FROM " +
                  (UsingStoredLineSums() ? "svx_line_sums AS Transactieregels" : "Transactieregels") + " WHERE " +
                  field +
                  " IS NOT NULL AND TRIM(" + field + ") <> ''" + MainFilter(kT, FilterForm::And) +
                  " ORDER BY " + field);
    while (st.step()) {
      std::string v = sorvex::Trim(st.getTextView(0));
      if (v.empty()) continue;
      std::string head = v;
      if (perJournal) {
        head.clear();
        for (char ch : v) {
          if (ch == '"') continue;
          // Makes a plain column head: VRK-1.A becomes VRK_1_A. The codes A-1 and A.1 both become
          // A_1, which does not clash in the SQL because the aliases there are c1, c2 and so on.
          head += (ch == ' ' || ch == '-' || ch == '/' || ch == '.') ? '_' : ch;
        }
      }
      values.push_back(std::move(v));
      heads.push_back(std::move(head));
    }
  }
  Query q;
  q.letters = "CS";
  q.heads = {std::nullopt, std::nullopt};
  // Base holds one row per mapping level and field value, which the outer query turns into
  // columns. It starts from the lines, so unlike in Overall a code without lines gets no row.
  q << "WITH Base AS ("
    << LinesOnLevels(level, "a." + field + " AS grp, exact_sum(COALESCE(a.d,0) - COALESCE(a.c,0)) AS Saldo",
                     ", a." + field, perJournal ? LineDetail::Journal : LineDetail::Account)
    << ") SELECT b.mapLevel AS Mapping, " << MappingName("b.mapLevel") << " AS MappingNaam";
  for (size_t i = 0; i < values.size(); ++i) {
    q << ", ROUND(exact_sum(CASE WHEN b.grp = ";
    q.bind(values[i]);
    q << " THEN b.Saldo ELSE 0 END), 2) AS c" << std::to_string(i + 1);
    q.letters += 'R';
    q.heads.emplace_back(heads[i]);
  }
  // With no values at all a constant zero column takes their place, so the result keeps at least
  // one column between the name and Saldo.
  if (values.empty()) {
    q << (perJournal ? ", 0 AS GeenDagboek" : ", 0 AS GeenEntiteit");
    q.letters += 'R';
    q.heads.emplace_back(std::nullopt);
  }
  // Saldo adds the whole of Base, including lines with a blank or NULL field that fall in none of
  // the value columns, so it can differ from the sum of those columns.
  q << ", ROUND(exact_sum(b.Saldo), 2) AS Saldo FROM Base b GROUP BY b.mapLevel" << MappingOrder("b.mapLevel");
  q.letters += 'R';
  return q;
}

}  // namespace

Dataset ADFanalyse::DSanalyseMapping(std::int64_t overview) {
  if (overview < 1 || overview > 3) return Dataset{};
  try {
    sorvex::db::Connection c = OpenWorkingDatabase(fDatabase);
    // Must stay alive until the statement is built, since LineSums and Spread choose their source
    // by it. Its destructor puts the earlier setting back, also when something throws.
    const StoredLineSums sums(EnsureAnalysisIndexes(c));
    DeclaratiesADF::FilterUPDATE();
    const Query q = overview == 1 ? Overall(iMappingLevel) : Spread(c, iMappingLevel, overview == 3);
    // Needed before RunQuery, because the statement looks up names in alg.Mappings.
    AttachSettings(c);
    Dataset result = RunQuery(c, q);
    // Levels below 1 are shared as 1, matching BuildMapLevelExpr, which cuts the same way for
    // every level under 2.
    DeclaratiesADF::iShareMappingLevel.store(std::max<std::int64_t>(iMappingLevel, 1));
    // A mapping code adds the accounts of every administration the filter
    // keeps (per entity: the years of one company): said so, and never a
    // sum of two currencies.
    const std::vector<CoveredAdministration> covered = AdministrationsUnderFilter(c);
    const auto addNote = [](const std::string& note) {
      const std::string before = DeclaratiesADF::sExtraInfo.get();
      DeclaratiesADF::sExtraInfo = before + (before.empty() ? "" : "\n") + note;
    };
    if (covered.size() > 1) addNote(kMappingOverAdministrationsNote);
    if (const auto currencies = CurrenciesOf(covered); currencies.size() > 1) {
      std::set<std::string> every;
      // Rows count from 1 here, and column 1 is the mapping code, so the set ends up naming every
      // row of the result.
      for (std::int64_t r = 1; r <= result.rowcount; ++r) every.insert(std::string(result.Cell(r, 1)));
      result = WithoutMixedAmounts(result, every, overview == 2 ? "Saldo" : "");
      addNote("Let op: de gekozen administraties boeken in verschillende valuta (" + CurrencyList(currencies) + "); " +
              (overview == 2 ? "\"Saldo\" zou die optellen en is" : "de bedragen per mappingcode zouden die optellen en zijn") +
              " leeg gelaten. Kies met het filter administraties in één valuta.");
    }
    return result;
  } catch (const std::exception&) {
    return Dataset{};
  }
}
