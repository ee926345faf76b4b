#pragma once
// The numbered analyses: each builds its statement for the runner, or none
// when its inputs leave nothing to ask. Preparatory queries (the journals,
// years or companies that become columns) run on the same connection.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_runner.h"

namespace sorvex::analysis {

struct Context {
  const ADFanalyse& in;
  db::Connection& db;
  std::vector<std::string> periods;  // the period list, for the numbers that use it
};

using Built = std::optional<Query>;

// The row a drill-down was opened from: the lines of its company, year,
// period and journal only, as far as it has them.
void OfTheRow(Query& q, const ADFanalyse& in);

// The analysis of a number, or nullptr when the number has none.
using Builder = Built (*)(Context&);
Builder FindAnalysis(std::int64_t number);
// Whether the number's statement needs the period list.
bool UsesPeriodList(std::int64_t number);

// 1: trial balance.
Built TrialBalance(Context& cx);
// 2 to 8: journal, relation and account overviews.
Built JournalOverview(Context& cx);
Built RelationOverview(Context& cx);
Built AccountsByJournal(Context& cx);
Built LedgerCard(Context& cx);
Built EntryLines(Context& cx);
Built PeriodBalance(Context& cx);
Built AmountsByFirstDigit(Context& cx);
// 9 to 13: filtered lines and balances over years, entities and periods.
Built LinesBySelector(Context& cx);
Built BalancePerYear(Context& cx);
Built BalancePerEntity(Context& cx);
Built ExtendedTrialBalance(Context& cx);
Built JournalLines(Context& cx);
// 14 to 20: lists, statistics and integrity checks.
Built RelationList(Context& cx);
Built SharedBankAccounts(Context& cx);
Built RelationsOfBankAccount(Context& cx);
Built LineStatistics(Context& cx);
Built UnbalancedEntries(Context& cx);
Built PossibleDuplicates(Context& cx);
Built SearchTermLines(Context& cx);
// 25, 30, 31, 50 to 52: cards, cash and bank course, subledgers.
Built LedgerCards(Context& cx);
Built CashCourse(Context& cx);
Built BankCourse(Context& cx);
Built SubledgerSaldo(Context& cx);
Built SubledgerLines(Context& cx);
Built SubledgerSummary(Context& cx);
// 60 to 62, 70 to 73: trial-balance comparisons and risk summaries.
Built TrialBalanceVsMutations(Context& cx);
Built PreviousYearVsOpening(Context& cx);
Built MappingByJournal(Context& cx);
Built RiskScoreSummary(Context& cx);
Built RiskFlagSummary(Context& cx);
Built RiskScoreLines(Context& cx);
Built RiskFlagLines(Context& cx);

// ---- SQL pieces shared by the analyses ----

// The lines summed per account, company and year (and period or journal):
// accID, companyIdent, fiscalYear, [periodNumber | jrnID,] n (lines with an
// amount), d, c, s (debit, credit and signed sums) and, when asked, tb (the
// trial-balance sum, in which any marker but "C" adds). Aggregates over lines
// start from these sums: a million lines are read once, in the order of the
// account index, and the joins with the master tables meet only the sums.
// `where` is a whole " WHERE ..." text (or empty) on Transactieregels.
enum class LineDetail { Account, Period, Journal };
std::string LineSums(std::string_view where, LineDetail detail = LineDetail::Account,
                     bool trialBalanceAmount = false);

// While one lives, LineSums on this thread reads the stored line sums (see
// EnsureAnalysisIndexes) instead of the lines, when `current` says they hold
// the connection's current lines. The same sums, a thousandth of the rows.
bool UsingStoredLineSums();
// The point-of-sale lines summed per cashier, register, location (without
// regard to case), article and relation (kind E, R, L, A, C, key), with
// their administration, company and year: items, ex, bij, af and incl, the
// totals of the point-of-sale overviews; stored as svx_pos_sums.
std::string PointOfSaleSums();
// The turnover per hour as analysis 20 gives it; stored as svx_pos_hours.
std::string PointOfSaleHours();
// The wage-component summary as payroll analysis 4 gives it, in its order;
// stored as svx_pay_components.
std::string PayrollComponentSummary();
// One row per payroll administration: administratie, companyIdent (the
// employer's payroll tax number, else its name) and fiscalYear (its payroll
// year), as a table expression to join on administratie.
std::string PayrollAdministrations();
// Stores the payroll sheet (analysis 1) as it is, in its order, as
// svx_pay_sheet, and its wage-component codes in the order of its columns as
// svx_pay_sheet_codes (code).
void StorePayrollSheet(db::Connection& c);
// The sums of analyses 70 and 71 over the classification, one row per
// administration of the lines (companyIdent, fiscalYear) and stored score
// (RiskScore): lines, total, then n0, a0, n1, ... (count and amount per flag,
// in the order of RiskFlags); the amounts as exact subtotals.
std::string RiskFlagSums();
// Every classified line with the columns analysis 72 shows, its explanation
// and its score for selecting (no score as 0), in the order in which 72 lists
// the lines of a score; stored as svx_risk_lines (analysis_indexes.h).
std::string RiskLinesInOrder();
// The groups of analysis 19: lines alike in company, year, journal, date,
// amount, side, document and relation, more than one to a group (aantal).
// `where` is a whole " WHERE ..." text (or empty) on Transactieregels.
std::string DuplicateLineGroups(std::string_view where);
// The entries of analysis 18 whose lines do not add up to zero (rounded to
// cents): companyIdent, fiscalYear, jrnID, Trnr and Saldo, in the order of
// the entry index. `where` is a whole " WHERE ..." text (or empty).
std::string UnbalancedEntrySums(std::string_view where);
// The lines with a relation summed per relation, company and year:
// custSupID, companyIdent, fiscalYear, n, d, c, s (as LineSums). `where` is
// a whole " AND ..." text (or empty) on Transactieregels.
std::string RelationLineSums(std::string_view where);
class StoredLineSums {
 public:
  explicit StoredLineSums(bool current);
  ~StoredLineSums();
  StoredLineSums(const StoredLineSums&) = delete;
  StoredLineSums& operator=(const StoredLineSums&) = delete;

 private:
  bool before_;
};

// One row per account code with accID, accDesc and accTp, then one column of
// signed sums per value of a line field (the key: jrnID, periodNumber,
// fiscalYear or companyIdent), headed as given, then "Saldo". The values are
// bound; the columns get neutral aliases.
Query AccountPivot(std::string_view key, const std::vector<std::optional<std::string>>& values,
                   const std::vector<std::string>& heads, std::string_view where);
// Appends one column per value: the signed sums (a.s) of the rows whose
// a.<key> is the value (bound), with a neutral alias and the head given.
void AppendPivotColumns(Query& q, std::string_view key, const std::vector<std::optional<std::string>>& values,
                        const std::vector<std::string>& heads);
// The line detail a pivot on `key` needs.
LineDetail DetailFor(std::string_view key);

// The rows of `table` joined to their administration's row as adm:
// `administrations` is a table expression of administratie, companyIdent
// and fiscalYear, one row to an administration. kAdministrationColumns are
// the columns by which such rows show whose they are.
std::string AdministrationJoin(std::string_view administrations, std::string_view table);
inline constexpr const char* kAdministrationColumns =
    ", adm.companyIdent AS companyIdent, adm.fiscalYear AS fiscalYear";

// "q.a AS a, q.b AS b, ..." with every name quoted.
std::string ColumnsOf(std::string_view qualifier, std::initializer_list<std::string_view> names);

// The mapping level of the trial-balance row k: "[ONBEKEND]" for a NULL
// code, "[ONGEMAPT]" for a blank one, else the code cut at the level. The
// overviews total by it and the drill-down selects by it.
std::string MapLevelSql(std::int64_t level);

// The column head of a journal: its code without "*".
std::string JournalHead(std::string_view code);

// The ten risk flag columns of RisicoclassificatieTR with their labels.
struct RiskFlag {
  std::string_view column;
  std::string_view label;
};
const std::vector<RiskFlag>& RiskFlags();

}  // namespace sorvex::analysis
