#include <algorithm>

#include "analysis/analysis_indexes.h"
#include "analysis/holiday_countries.h"
#include "analysis/numbered_analyses.h"
#include "core/module_state.h"

namespace sorvex::analysis {

namespace {

const std::string kT = "Transactieregels";

// The currency each administration's header names, one row to an
// administration (a header read twice names it once).
constexpr const char* kHeaderCurrencies =
    "(SELECT companyIdent, fiscalYear, MAX(upper(trim(curCode))) AS cur FROM Algemeen "
    "WHERE trim(IFNULL(curCode, '')) <> '' GROUP BY companyIdent, fiscalYear)";

// The order in which "Explanation" names the flags set on a line.
constexpr std::string_view kExplanationOrder[] = {"flag_Z2",    "flag_Round",   "flag_jrnID", "flag_sign",
                                                  "flag_words", "flag_weekend", "flag_amnt",  "flag_rare",
                                                  "flag_error", "flag_holiday"};

std::string ExplanationExpr() {
  std::string parts;
  for (std::string_view column : kExplanationOrder) {
    const auto& flags = RiskFlags();
    const auto it = std::find_if(flags.begin(), flags.end(), [&](const RiskFlag& f) { return f.column == column; });
    if (!parts.empty()) parts += " || ";
    parts += "CASE WHEN r." + std::string(column) + " = 1 THEN '" + std::string(it->label) +
             ", ' ELSE '' END";
  }
  return "NULLIF(RTRIM(" + parts + ", ', '), '')";
}

// The columns of a risk line after the row key: the line's from
// Transactieregels, the score from `risk`, and the explanation.
std::string RiskLineColumns(const std::string& risk, const std::string& explanation) {
  return ColumnsOf(kT, {"jrnID", "periodNumber", "Trnr", "trDt", "accID"}) + ", g.accDesc AS accDesc, " +
         AmountColumns(kT) + ", " +
         ColumnsOf(kT, {"vatID", "Trdesc", "effDate", "custSupID", "docRef", "desc", "sourceID", "userID"}) + ", " +
         risk + ".RiskScore AS RiskScore, " + explanation + " AS Explanation, " +
         ColumnsOf(kT, {"companyIdent", "fiscalYear"});
}

// The order of 72 within a score. Lines of one entry follow the score index
// (a score before none, then amount and line), so the order is the same
// whether the lines come from the stored copy or from the classification.
constexpr const char* kRiskLineOrder =
    "Transactieregels.trDt, Transactieregels.jrnID, Transactieregels.Trnr, r.RiskScore IS NULL, r.amnt, r.trRowID";

// The risk lines of numbers 72 and 73, restricted by `condition`.
Query RiskLines(const std::string& condition) {
  Query q;
  q << "SELECT Transactieregels.rowid, " << RiskLineColumns("r", ExplanationExpr())
    << " FROM RisicoclassificatieTR r INNER JOIN Transactieregels ON Transactieregels.rowid = r.trRowID "
       "LEFT JOIN Grootboek g ON "
    << SameAdministration("g", kT, "accID", "accID") << " WHERE " << condition;
  return q;
}

void FinishRiskLines(Query& q) {
  q << MainFilter(kT, FilterForm::And)
    << " ORDER BY Transactieregels.trDt, Transactieregels.jrnID, Transactieregels.Trnr";
  q.letters = "CCCDCSRRRCSDCCSCCCSCC";
  q.rowKey = true;
}

}  // namespace

// 60: the supplied trial balance against the year's mutations, and the
// mutations of accounts it does not hold.
Built TrialBalanceVsMutations(Context&) {
  Query q;
  q << "WITH mut AS (SELECT accID, companyIdent, fiscalYear, ROUND(tb, 2) AS saldoMut FROM "
    << LineSums(MainFilter(kT, FilterForm::Where), LineDetail::Account, true) << ") "
       "SELECT k.accID AS accID, k.accDesc AS omschrijvingKoBa, g.accDesc AS omschrijvingGB, "
       "g.accTp AS accTp, k.AmtCurrent AS saldoKoBa, m.saldoMut AS saldoMut, "
       "ROUND(COALESCE(k.AmtCurrent,0) - COALESCE(m.saldoMut,0), 2) AS verschil, "
       "k.companyIdent AS companyIdent, k.fiscalYear AS fiscalYear "
       "FROM Kolommenbalans k LEFT JOIN mut m ON "
    << SameAdministration("m", "k", "accID", "accID") << " LEFT JOIN Grootboek g ON "
    << SameAdministration("g", "k", "accID", "accID") << MainFilter("k", FilterForm::Where)
    << " UNION ALL SELECT m.accID, NULL, g.accDesc, g.accTp, NULL, m.saldoMut, "
       "ROUND(0 - COALESCE(m.saldoMut,0), 2), g.companyIdent, g.fiscalYear FROM mut m "
       "LEFT JOIN Grootboek g ON "
    << SameAdministration("g", "m", "accID", "accID")
    << " WHERE NOT EXISTS (SELECT 1 FROM Kolommenbalans k WHERE "
    << SameAdministration("k", "m", "accID", "accID") << ") ORDER BY companyIdent, fiscalYear, accID";
  q.letters = "CSSCRRRCC";
  return q;
}

// 61: the previous-year column of the trial balance against the opening
// balance, the lines of one period.
Built PreviousYearVsOpening(Context& cx) {
  Query q;
  q << "WITH bb AS (SELECT accID, companyIdent, fiscalYear, ROUND(tb, 2) AS opening FROM "
    << LineSums(" WHERE periodNumber = ?" + MainFilter(kT, FilterForm::And), LineDetail::Account, true) << "), "
       "keys AS (SELECT accID, companyIdent, fiscalYear FROM bb UNION "
       "SELECT accID, companyIdent, fiscalYear FROM Kolommenbalans) "
       "SELECT x.accID AS accID, k.accDesc AS omschrijvingKoBa, g.accDesc AS omschrijvingGB, "
       "g.accTp AS accTp, k.AmtPrevious AS saldoKoBaPrev, b.opening AS \"Begin\", "
       "ROUND(COALESCE(k.AmtPrevious,0) - COALESCE(b.opening,0), 2) AS Verschil, "
       "x.companyIdent AS companyIdent, x.fiscalYear AS fiscalYear FROM keys x LEFT JOIN bb b ON "
    << SameAdministration("b", "x", "accID", "accID") << " LEFT JOIN Kolommenbalans k ON "
    << SameAdministration("k", "x", "accID", "accID") << " LEFT JOIN Grootboek g ON "
    << SameAdministration("g", "x", "accID", "accID") << MainFilter("x", FilterForm::Where)
    << " ORDER BY x.companyIdent, x.fiscalYear, x.accID";
  q.params.emplace_back(cx.in.period);
  q.letters = "CSSCRRRCC";
  return q;
}

// 62: the accounts under a mapping code (a prefix), their saldi spread over
// the journals booked on them.
Built MappingByJournal(Context& cx) {
  const std::string pattern = cx.in.sMappingnr + "%";
  const std::string mapped = " WHERE k.CUSTOMmap1 IS NOT NULL AND k.CUSTOMmap1 LIKE ?";
  // Only the lines of accounts the code can take are summed.
  const std::string lines = LineSums(
      " WHERE accID IN (SELECT accID FROM Kolommenbalans WHERE CUSTOMmap1 IS NOT NULL AND CUSTOMmap1 LIKE ?)",
      LineDetail::Journal);
  std::vector<std::optional<std::string>> journals;
  {
    db::Statement st = cx.db.prepare("SELECT DISTINCT a.jrnID FROM " + lines + " a INNER JOIN Kolommenbalans k ON " +
                                     SameAdministration("k", "a", "accID", "accID") +
                                     MainFilter("k", FilterForm::And) + mapped + " ORDER BY a.jrnID");
    st.bind(1, pattern);
    st.bind(2, pattern);
    while (st.step()) journals.push_back(st.getOptText(0));
  }
  Query q;
  q.letters = "CSC";
  q.heads = {std::nullopt, std::nullopt, std::nullopt};
  q << "SELECT a.accID AS accID, g.accDesc AS accDesc, g.accTp AS accTp";
  std::vector<std::string> heads;
  for (const auto& j : journals) heads.push_back(JournalHead(j.value_or("")));
  AppendPivotColumns(q, "jrnID", journals, heads);
  q << ", exact_sum(a.s) AS Saldo FROM " << lines;
  q.params.emplace_back(pattern);
  q << " a INNER JOIN Grootboek g ON "
    << SameAdministration("g", "a", "accID", "accID") << " INNER JOIN Kolommenbalans k ON "
    << SameAdministration("k", "a", "accID", "accID") << MainFilter("k", FilterForm::And)
    << " WHERE k.CUSTOMmap1 IS NOT NULL AND k.CUSTOMmap1 LIKE ";
  q.bind(pattern);
  q << " GROUP BY a.accID";
  q.letters += 'R';
  q.heads.emplace_back(std::nullopt);
  q.sumsOverAdministrations = true;
  return q;
}

namespace {

// The classification's sums per administration and score: stored, or read
// over the classification in one pass.
std::string RiskSumsSource(db::Connection& c) {
  if (UsingStoredLineSums() && RiskSumsCurrent(c)) return "svx_risk_admin_sums";
  return "(" + RiskFlagSums() + ")";
}

// The sums with the currency their administration's header names ("" for
// none), one row per administration and score.
std::string RiskSumsWithCurrency(db::Connection& c) {
  const bool currencies = c.tableExists("Algemeen") && c.columnExists("Algemeen", "curCode");
  return "(SELECT s.*, " + std::string(currencies ? "IFNULL(h.cur, '')" : "''") + " AS cur FROM " +
         RiskSumsSource(c) + " s" +
         (currencies ? std::string(" LEFT JOIN ") + kHeaderCurrencies +
                           " h ON h.companyIdent IS s.companyIdent AND h.fiscalYear IS s.fiscalYear"
                     : std::string()) +
         ")";
}

// The currencies of the classification: a total per currency (`columns`,
// "" for administrations whose header names none) where the headers name
// two currencies or more and the classified lines are of more than one; and
// the currencies other than the euro the classified lines are of. The
// headers alone answer when they name no currency but the euro.
struct ClassifiedCurrencies {
  std::vector<std::string> columns, foreign;
};

ClassifiedCurrencies CurrenciesOfClassification(db::Connection& c, const std::string& sums) {
  ClassifiedCurrencies out;
  if (!c.tableExists("Algemeen") || !c.columnExists("Algemeen", "curCode")) return out;
  std::vector<std::string> headers;
  {
    auto st = c.prepare(
        "SELECT DISTINCT upper(trim(curCode)) FROM Algemeen WHERE trim(IFNULL(curCode, '')) <> '' ORDER BY 1");
    while (st.step()) headers.push_back(st.getText(0));
  }
  if (headers.empty() || (headers.size() == 1 && headers[0] == "EUR")) return out;
  std::vector<std::string> classified;
  auto st = c.prepare("SELECT DISTINCT cur FROM " + sums + " ORDER BY cur");
  while (st.step()) classified.push_back(st.getText(0));
  for (const auto& cur : classified)
    if (!cur.empty() && cur != "EUR") out.foreign.push_back(cur);
  if (headers.size() > 1 && classified.size() > 1) out.columns = std::move(classified);
  return out;
}

// One "TotalABSamnt" per currency, so no figure adds two of them; `value`
// is the sum of each row to add.
void AppendCurrencyTotals(Query& q, const std::vector<std::string>& currencies, const std::string& value) {
  for (size_t i = 0; i < currencies.size(); ++i) {
    q << ", exact_sum_of_subtotals(CASE WHEN cur = ";
    q.bind(currencies[i]);
    q << " THEN " << value << " WHEN " << value << " IS NOT NULL THEN 0 END) AS t" << std::to_string(i + 1);
    q.letters += 'R';
    q.heads.emplace_back("TotalABSamnt " + (currencies[i].empty() ? std::string("zonder valuta") : currencies[i]));
  }
}

// What the summaries say: they count every loaded administration, the
// tests of amounts were those of an administration in euros also where an
// administration books in another currency, and which administrations were
// checked against the Dutch holidays without being Dutch.
void NoteRiskSummary(db::Connection& c, const std::vector<std::string>& foreign) {
  std::string note = SeveralAdministrationsLoaded(c) ? kRiskSummaryScopeNote : "";
  if (!foreign.empty()) {
    std::string list;
    for (const auto& f : foreign) list += (list.empty() ? "" : ", ") + f;
    note += std::string(note.empty() ? "" : "\n") + kRiskDutchEuroNote + list + ".";
  }
  // Each administration's holidays are its own country's where they are
  // known; the others are named.
  if (const std::string holidays = CalendarNote(HolidayAdministrations(c, "")); !holidays.empty())
    note += std::string(note.empty() ? "" : "\n") + holidays;
  if (note.empty()) return;
  const std::string before = DeclaratiesADF::sExtraInfo.get();
  DeclaratiesADF::sExtraInfo = before + (before.empty() ? "" : "\n") + note;
}

}  // namespace

// 70: classified lines per risk score (no score counts as 0), from the sums
// per administration and score.
Built RiskScoreSummary(Context& cx) {
  const std::string sums = RiskSumsWithCurrency(cx.db);
  const ClassifiedCurrencies found = CurrenciesOfClassification(cx.db, sums);
  NoteRiskSummary(cx.db, found.foreign);
  const std::vector<std::string>& currencies = found.columns;
  Query q;
  q.letters = "CI";
  q.heads = {std::nullopt, std::nullopt};
  q << "SELECT COALESCE(RiskScore,0) AS RiskScore, exact_sum(lines) AS LinesCount";
  if (currencies.size() > 1) {
    AppendCurrencyTotals(q, currencies, "total");
  } else {
    q << ", exact_sum_of_subtotals(total) AS TotalABSamnt";
    q.letters += 'R';
    q.heads.emplace_back(std::nullopt);
  }
  q << " FROM " << sums << " GROUP BY COALESCE(RiskScore,0) ORDER BY 1 DESC";
  return q;
}

std::string RiskFlagSums() {
  const auto& flags = RiskFlags();
  std::string sums;
  for (size_t i = 0; i < flags.size(); ++i) {
    const std::string col = "r." + std::string(flags[i].column), n = std::to_string(i);
    sums += ", exact_sum(CASE WHEN " + col + " = 1 THEN 1 END) AS n" + n + ", exact_subtotal(CASE WHEN " + col +
            " = 1 THEN COALESCE(r.amnt,0) END) AS a" + n;
  }
  return "SELECT t.companyIdent AS companyIdent, t.fiscalYear AS fiscalYear, r.RiskScore AS RiskScore, "
         "COUNT(*) AS lines, exact_subtotal(COALESCE(r.amnt,0)) AS total" +
         sums +
         " FROM RisicoclassificatieTR r LEFT JOIN Transactieregels t ON t.rowid = r.trRowID "
         "GROUP BY t.companyIdent, t.fiscalYear, r.RiskScore ORDER BY t.companyIdent, t.fiscalYear, r.RiskScore";
}

// 71: classified lines per risk flag, from the sums per administration and
// score.
Built RiskFlagSummary(Context& cx) {
  const auto& flags = RiskFlags();
  const std::string sums = RiskSumsWithCurrency(cx.db);
  const ClassifiedCurrencies found = CurrenciesOfClassification(cx.db, sums);
  NoteRiskSummary(cx.db, found.foreign);
  const std::vector<std::string>& currencies = found.columns;
  const bool perCurrency = currencies.size() > 1;
  const size_t totals = perCurrency ? currencies.size() : 1;
  Query q;
  // The few sums added up once: count and total(s) per flag.
  q << "WITH s AS (SELECT ";
  for (size_t f = 0; f < flags.size(); ++f) {
    const std::string n = std::to_string(f), value = "a" + n;
    q << (f ? ", " : "") << "exact_sum(n" << n << ") AS n" << n;
    for (size_t i = 0; i < totals; ++i) {
      if (perCurrency) {
        q << ", exact_sum_of_subtotals(CASE WHEN cur = ";
        q.bind(currencies[i]);
        q << " THEN " << value << " WHEN " << value << " IS NOT NULL THEN 0 END)";
      } else {
        q << ", exact_sum_of_subtotals(" << value << ")";
      }
      q << " AS a" << n << "_" << std::to_string(i + 1);
    }
  }
  q << " FROM " << sums << ") SELECT flag, Explanation, LinesCount";
  q.letters = "CSI";
  q.heads = {std::nullopt, std::nullopt, std::nullopt};
  for (size_t i = 0; i < totals; ++i) {
    q << ", t" << std::to_string(i + 1);
    q.letters += 'R';
    q.heads.emplace_back(perCurrency ? "TotalABSamnt " + (currencies[i].empty() ? std::string("zonder valuta")
                                                                                : currencies[i])
                                     : std::string("TotalABSamnt"));
  }
  q << " FROM (";
  for (size_t f = 0; f < flags.size(); ++f) {
    const std::string n = std::to_string(f);
    q << (f ? " UNION ALL " : "") << "SELECT '" << flags[f].column << "' AS flag, '" << flags[f].label
      << "' AS Explanation, n" << n << " AS LinesCount";
    for (size_t i = 0; i < totals; ++i)
      q << ", a" << n << "_" << std::to_string(i + 1) << " AS t" << std::to_string(i + 1);
    q << " FROM s";
  }
  q << ") WHERE LinesCount > 0 ORDER BY LinesCount DESC, flag";
  return q;
}

std::string RiskLinesInOrder() {
  return "SELECT COALESCE(r.RiskScore, 0) AS score, Transactieregels.rowid AS trRowID, " +
         ColumnsOf(kT, {"jrnID", "periodNumber", "Trnr", "trDt", "accID", "amnt", "amntTp", "vatID", "Trdesc",
                        "effDate", "custSupID", "docRef", "desc", "sourceID", "userID", "companyIdent",
                        "fiscalYear"}) +
         ", r.RiskScore AS RiskScore, " + ExplanationExpr() +
         " AS Explanation FROM RisicoclassificatieTR r INNER JOIN Transactieregels ON Transactieregels.rowid = "
         "r.trRowID ORDER BY score, " + kRiskLineOrder;
}


// 72: the lines of one risk score, tested as the summary groups them.
Built RiskScoreLines(Context& cx) {
  if (UsingStoredLineSums() && RiskLinesCurrent(cx.db)) {
    // The stored copy holds each score's lines side by side in their order:
    // a hundred thousand lines are read in one sweep, without a sort.
    Query q;
    q << "SELECT Transactieregels.trRowID, " << RiskLineColumns(kT, "Transactieregels.Explanation")
      << " FROM svx_risk_lines AS Transactieregels LEFT JOIN Grootboek g ON "
      << SameAdministration("g", kT, "accID", "accID") << " WHERE Transactieregels.score = ";
    q.bind(cx.in.iRiskScore);
    q << MainFilter(kT, FilterForm::And) << " ORDER BY Transactieregels.rowid";
    q.letters = "CCCDCSRRRCSDCCSCCCSCC";
    q.rowKey = true;
    return q;
  }
  // No score counts as 0; written so that the score index serves.
  Query q = RiskLines("(r.RiskScore = ");
  q.bind(cx.in.iRiskScore);
  q << " OR (r.RiskScore IS NULL AND ";
  q.bind(cx.in.iRiskScore);
  q << " = 0))" << MainFilter(kT, FilterForm::And) << " ORDER BY " << kRiskLineOrder;
  q.letters = "CCCDCSRRRCSDCCSCCCSCC";
  q.rowKey = true;
  return q;
}

// 73: the lines of one risk flag; only the ten flag columns are accepted.
Built RiskFlagLines(Context& cx) {
  const auto& flags = RiskFlags();
  const auto it =
      std::find_if(flags.begin(), flags.end(), [&](const RiskFlag& f) { return f.column == cx.in.sFlag; });
  if (it == flags.end()) return std::nullopt;
  Query q = RiskLines("r." + std::string(it->column) + " = 1");
  FinishRiskLines(q);
  return q;
}

}  // namespace sorvex::analysis
