#include <algorithm>
#include <set>

#include "analysis/administration_currencies.h"

#include "analysis/numbered_analyses.h"
#include "database/stored_day_sql.h"

namespace sorvex::analysis {

namespace {

const std::string kT = "Transactieregels";

// The columns of the line list of number 9 after the row key.
std::string SelectorColumns() {
  return ColumnsOf(kT, {"jrnID", "periodNumber", "Trnr", "trDt", "accID"}) + ", g.accDesc AS accDesc, " +
         AmountColumns(kT) + ", " +
         ColumnsOf(kT, {"vatID", "Trdesc", "effDate", "custSupID", "docRef", "desc", "sourceID", "userID",
                        "companyIdent", "fiscalYear"});
}

// `dayofweek` as made by ADFanalyse::WeekdaySelector or DateSelector: the
// date column comes from a fixed list, the weekday or date is bound.
bool AppendDateCondition(Query& q, const std::string& selector) {
  const size_t a = selector.find('|');
  const size_t b = a == std::string::npos ? a : selector.find('|', a + 1);
  if (b == std::string::npos) return false;
  const std::string kind = selector.substr(0, a);
  const std::string column = selector.substr(a + 1, b - a - 1);
  const std::string value = selector.substr(b + 1);
  if (column != "trDt" && column != "effDate") return false;
  if (kind == "W")
    q << "strftime('%w', " << sorvex::database::StoredDaySql("Transactieregels." + column) << ") = ";
  else if (kind == "D")
    q << sorvex::database::StoredDaySql("Transactieregels." + column) << " = ";
  else
    return false;
  q.bind(value);
  return true;
}

// The level at which a drill-down cuts mapping codes: the overview's own,
// or, when the caller does not know it, the level the code itself shows.
std::int64_t DrillLevel(const ADFanalyse& in) {
  if (in.iMappingLevel > 0) return in.iMappingLevel;
  return 1 + std::count(in.sMappingnr.begin(), in.sMappingnr.end(), '.');
}

Built LinesByMapping(Context& cx) {
  Query q;
  q << "SELECT Transactieregels.rowid, " << SelectorColumns()
    << " FROM Transactieregels INNER JOIN Kolommenbalans k ON "
    << SameAdministration("k", kT, "accID", "accID") << MainFilter("k", FilterForm::And)
    // The ledger only names the account: a line of the overview's row is
    // listed even when its account is missing there.
    << " LEFT JOIN Grootboek g ON " << SameAdministration("g", kT, "accID", "accID") << " WHERE ("
    << MapLevelSql(DrillLevel(cx.in)) << ") = ";
  q.bind(cx.in.sMappingnr);
  q << " ORDER BY Transactieregels.trDt, Transactieregels.Trnr";
  q.letters = "CCCDCSRRRCSDCCSCCCC";
  q.rowKey = true;
  return q;
}

// One column per administration (company and year) the filter keeps, so a
// year of two companies or a company of two years never shares a cell;
// headed by the year (per year) or the company (per company), with the
// other of the two where the filter keeps more than one of it.
Built BalancePer(Context& cx, bool perYear) {
  const std::vector<CoveredAdministration> administrations = AdministrationsUnderFilter(cx.db, perYear);
  std::set<std::optional<std::string>> companies, years;
  for (const auto& a : administrations) {
    companies.insert(a.company);
    years.insert(a.year);
  }
  Query q;
  q.letters = "CSC";
  q.heads = {std::nullopt, std::nullopt, std::nullopt};
  q << "SELECT a.accID AS accID, g.accDesc AS accDesc, g.accTp AS accTp";
  for (size_t i = 0; i < administrations.size(); ++i) {
    const auto& a = administrations[i];
    q << ", exact_total(CASE WHEN a.companyIdent IS ";
    a.company ? q.bind(*a.company) : q.bind(db::Null{});
    q << " AND a.fiscalYear IS ";
    a.year ? q.bind(*a.year) : q.bind(db::Null{});
    q << " THEN a.s ELSE 0 END) AS c" << std::to_string(i + 1);
    q.letters += 'R';
    const std::string company = a.company.value_or(""), year = a.year.value_or("");
    std::string head = perYear ? year : company;
    if (perYear ? companies.size() > 1 : years.size() > 1) head += " " + (perYear ? company : year);
    q.heads.push_back(head);
  }
  q << ", exact_total(a.s) AS Saldo FROM " << LineSums(MainFilter(kT, FilterForm::Where))
    << " a INNER JOIN Grootboek g ON " << SameAdministration("g", "a", "accID", "accID") << " GROUP BY a.accID";
  q.letters += 'R';
  q.heads.push_back(std::nullopt);
  // Only "Saldo" adds the columns up: it says so, and leaves a sum of two
  // currencies out.
  q.sumsOverAdministrations = true;
  q.onlyTotalAdds = true;
  q.spanNote = kTotalOverAdministrationsNote;
  return q;
}

}  // namespace

// 9: the lines of one amount, relation, weekday or date, RGS code or mapping code.
Built LinesBySelector(Context& cx) {
  const ADFanalyse& in = cx.in;
  if (!in.sMappingnr.empty()) return LinesByMapping(cx);
  if (in.amnt.empty() && in.custSupID.empty() && in.dayofweek.empty() && in.rgsCode.empty())
    return std::nullopt;
  Query q;
  // All three keys: a line is listed once whatever is loaded beside it. The
  // RGS form needs the account's code; the others only its name.
  q << " FROM Transactieregels " << (in.rgsCode.empty() ? "LEFT" : "INNER") << " JOIN Grootboek g ON "
    << SameAdministration("g", kT, "accID", "accID") << " WHERE 1";
  if (!in.amnt.empty()) {
    q << " AND Transactieregels.amnt = ";
    q.bind(in.amnt);
  }
  if (!in.custSupID.empty()) {
    q << " AND Transactieregels.custSupID = ";
    q.bind(in.custSupID);
  }
  if (!in.dayofweek.empty()) {
    q << " AND ";
    if (!AppendDateCondition(q, in.dayofweek)) return std::nullopt;
  }
  if (in.rgsCode == "E") {
    // The RGS statement puts a NULL and an empty code both under "[Leeg]".
    q << " AND (g.leadReference IS NULL OR g.leadReference = '')";
  } else if (!in.rgsCode.empty()) {
    q << " AND g.leadReference GLOB ";
    q.bind(in.rgsCode + "*");
  }
  // A holiday row of one administration (holidays per country).
  OfTheRow(q, in);
  q << MainFilter(kT, FilterForm::And);
  const std::string tail = std::move(q.sql);
  q.sql = "SELECT Transactieregels.rowid, " + SelectorColumns() + tail;
  // A large list (all lines of a weekday): the keys of its lines and of
  // their accounts first, the cells as they are shown.
  q.keysSql = "SELECT Transactieregels.rowid, g.rowid" + tail;
  q.rowSql = "SELECT " + SelectorColumns() +
             " FROM Transactieregels LEFT JOIN Grootboek g ON g.rowid = ?2 WHERE Transactieregels.rowid = ?1";
  q.keysPerRow = 2;
  q.letters = "CCCDCSRRRCSDCCSCCCC";
  q.rowKey = true;
  return q;
}

// 10: account saldi per fiscal year.
Built BalancePerYear(Context& cx) { return BalancePer(cx, true); }

// 11: account saldi per company.
Built BalancePerEntity(Context& cx) { return BalancePer(cx, false); }

// 12: per company, account, year and period, split into profit-and-loss and
// balance-sheet columns.
Built ExtendedTrialBalance(Context&) {
  Query q;
  q << "SELECT a.companyIdent AS companyIdent, a.fiscalYear AS fiscalYear, a.per AS Period, "
       "a.accID AS accID, g.accDesc AS accDesc, g.accTp AS accTp, a.n AS LinesCount, a.d AS Debet, "
       "a.c AS Credit, a.s AS Saldo, "
       "CASE WHEN g.accTp='P' THEN a.d ELSE 0 END AS WVdebet, "
       "CASE WHEN g.accTp='P' THEN a.c ELSE 0 END AS WVcredit, "
       "CASE WHEN g.accTp='P' THEN a.s ELSE 0 END AS WVsaldo, "
       "CASE WHEN g.accTp='B' THEN a.d ELSE 0 END AS BALdebet, "
       "CASE WHEN g.accTp='B' THEN a.c ELSE 0 END AS BALcredit, "
       "CASE WHEN g.accTp='B' THEN a.s ELSE 0 END AS BALsaldo "
       // A whole number counts as its value ("01" is period 1); a period of
       // another form ("23-01", year and month) is its own, never the year.
       "FROM (SELECT accID, companyIdent, fiscalYear, "
    << ShownPeriodExpr("periodNumber")
    << " AS per, exact_sum(n) AS n, exact_sum(d) AS d, exact_sum(c) AS c, exact_sum(s) AS s FROM "
    << LineSums(MainFilter(kT, FilterForm::Where), LineDetail::Period)
    << " GROUP BY accID, companyIdent, fiscalYear, per) a INNER JOIN Grootboek g ON "
    << SameAdministration("g", "a", "accID", "accID");
  q.letters = "CCCCSCIRRRRRRRRR";
  return q;
}

// 13: the lines of one journal.
Built JournalLines(Context& cx) {
  const std::string columns =
      ColumnsOf(kT, {"accID", "periodNumber", "trDt", "Trnr"}) + ", " + AmountColumns(kT) + ", " +
      ColumnsOf(kT, {"vatID", "Trdesc", "effDate", "custSupID", "docRef", "desc", "sourceID", "userID",
                     "companyIdent", "fiscalYear"});
  Query q;  // the part after the select list
  q << " FROM Transactieregels WHERE ";
  // The journal overview's row of lines without a journal code.
  if (cx.in.jrnID == "[LEEG]" || cx.in.jrnID.empty()) {
    q << "IFNULL(jrnID, '') = ''";
  } else {
    q << "jrnID = ";
    q.bind(cx.in.jrnID);
  }
  q << MainFilter(kT, FilterForm::And);
  const std::string tail = std::move(q.sql);
  q.sql = "SELECT rowid, " + columns + tail;
  // A journal of many lines: their rowids from the journal index alone,
  // the cells as they are shown.
  q.keysSql = "SELECT rowid" + tail;
  q.rowSql = "SELECT " + columns + " FROM Transactieregels WHERE rowid = ?1";
  q.letters = "CCDCRRRCSDCCSCCCC";
  q.rowKey = true;
  return q;
}

}  // namespace sorvex::analysis
