/*
 * Finds the builder function for an analysis number and supplies SQL pieces that the builders
 * share. The central piece is LineSums, which totals the lines per account, company and year,
 * either from the lines or from the stored sums. A per-thread switch, set and restored by
 * StoredLineSums, makes that choice at the moment the text is written. AccountPivot builds on it:
 * DetailFor picks the grouping the key needs, and AppendPivotColumns turns the key's values into
 * columns.
 */
#include "analysis/numbered_analyses.h"

#include <map>

namespace sorvex::analysis {

Builder FindAnalysis(std::int64_t number) {
  static const std::map<std::int64_t, Builder> kAnalyses = {
      {1, TrialBalance},
      {2, JournalOverview},
      {3, RelationOverview},
      {4, AccountsByJournal},
      {5, LedgerCard},
      {6, EntryLines},
      {7, PeriodBalance},
      {8, AmountsByFirstDigit},
      {9, LinesBySelector},
      {10, BalancePerYear},
      {11, BalancePerEntity},
      {12, ExtendedTrialBalance},
      {13, JournalLines},
      {14, RelationList},
      {15, SharedBankAccounts},
      {16, RelationsOfBankAccount},
      {17, LineStatistics},
      {18, UnbalancedEntries},
      {19, PossibleDuplicates},
      {20, SearchTermLines},
      {25, LedgerCards},
      {30, CashCourse},
      {31, BankCourse},
      {50, SubledgerSaldo},
      {51, SubledgerLines},
      {52, SubledgerSummary},
      {60, TrialBalanceVsMutations},
      {61, PreviousYearVsOpening},
      {62, MappingByJournal},
      {70, RiskScoreSummary},
      {71, RiskFlagSummary},
      {72, RiskScoreLines},
      {73, RiskFlagLines},
  };
  // Numbers in the gaps, such as 21 to 24, give nullptr, so a caller must test the result before
  // calling it.
  const auto it = kAnalyses.find(number);
  return it == kAnalyses.end() ? nullptr : it->second;
}

bool UsesPeriodList(std::int64_t number) { return number == 7 || number == 30 || number == 31; }

namespace {
// Per thread, so a guard on one thread does not change the SQL that another is building.
thread_local bool useStoredSums = false;
}  // namespace

bool UsingStoredLineSums() { return useStoredSums; }

// The old value is saved before it is overwritten, so guards can nest: a false guard inside a true
// one gives back true when it ends.
StoredLineSums::StoredLineSums(bool current) : before_(useStoredSums) { useStoredSums = current; }
StoredLineSums::~StoredLineSums() { useStoredSums = before_; }

// The result is a bracketed subquery without an alias; the caller adds one, such as " a".
std::string LineSums(std::string_view where, LineDetail detail, bool trialBalanceAmount) {
  if (useStoredSums) {
    // The stored rows are named as the lines, so `where` applies unchanged.
    const std::string sums = std::string("exact_sum(n) AS n, exact_sum(d) AS d, exact_sum(c) AS c, exact_sum(s) AS s") +
                             (trialBalanceAmount ? ", exact_sum(tb) AS tb" : "");
    // Stored rows are finer than the result, so their counts are added up and not counted again:
    // two rows with n 3 and 2 make 5 lines.
    std::string keys = "accID, companyIdent, fiscalYear";
    if (detail == LineDetail::Period) keys += ", periodNumber";
    if (detail == LineDetail::Journal) keys += ", jrnID";
    return "(SELECT " + keys + ", " + sums + " FROM svx_line_sums AS Transactieregels" + std::string(where) +
           " GROUP BY " + keys + ")";
  }
  const std::string t = "Transactieregels";
  // COUNT(amnt) passes over lines whose amount is NULL.
  std::string sums = "COUNT(amnt) AS n, exact_sum(" + DebitExpr(t) + ") AS d, exact_sum(" + CreditExpr(t) + ") AS c, exact_sum(" +
                     SignedExpr(t) + ") AS s";
  // In tb a line with amntTp NULL or unknown adds like a debit: D 100, C 30 and X 5 give 75.
  if (trialBalanceAmount)
    sums += ", exact_sum(CASE WHEN amntTp='C' THEN -COALESCE(amnt,0) ELSE COALESCE(amnt,0) END) AS tb";
  const std::string keys = "accID, companyIdent, fiscalYear";
  switch (detail) {
    case LineDetail::Account:
      return "(SELECT " + keys + ", " + sums + " FROM Transactieregels" + std::string(where) + " GROUP BY " + keys +
             ")";
    case LineDetail::Period:
      return "(SELECT " + keys + ", periodNumber, " + sums + " FROM Transactieregels" + std::string(where) +
             " GROUP BY " + keys + ", periodNumber)";
    case LineDetail::Journal:
    // The inner step counts lines and the outer adds those counts: a journal with 4 lines in
    // period 1 and 6 in period 2 gets n = 10.
    default:
      // Grouped in the order of the account index first (the period comes
      // before the journal there), then per journal over the few sums.
      return "(SELECT " + keys + ", jrnID, exact_sum(n) AS n, exact_sum(d) AS d, exact_sum(c) AS c, exact_sum(s) AS s" +
             std::string(trialBalanceAmount ? ", exact_sum(tb) AS tb" : "") + " FROM (SELECT " + keys +
             ", periodNumber, jrnID, " + sums + " FROM Transactieregels" + std::string(where) + " GROUP BY " + keys +
             ", periodNumber, jrnID) GROUP BY " + keys + ", jrnID)";
  }
}

void AppendPivotColumns(Query& q, std::string_view key, const std::vector<std::optional<std::string>>& values,
                        const std::vector<std::string>& heads) {
  // `heads` is read at the same index as `values` without a check, so it needs at least as many
  // entries. The letter and head are added along with the SQL column to keep the three in step.
  for (size_t i = 0; i < values.size(); ++i) {
    // The column of an empty value or of none takes the lines without a
    // value (NULL) and those with an empty one.
    q << ", exact_sum(CASE WHEN ";
    if (values[i] && !values[i]->empty()) {
      // `key` goes into the text unquoted and must be a column that the subquery a really has; the
      // value itself is bound.
      q << "a." << key << " = ";
      q.bind(*values[i]);
    } else {
      q << "IFNULL(a." << key << ", '') = ''";
    }
    q << " THEN a.s ELSE 0 END) AS c" << std::to_string(i + 1);
    q.letters += 'R';
    q.heads.push_back(heads[i]);
  }
}

// Company and year are part of the grouping at every detail, so pivots on them need no extra key.
// Without the matching detail, a.jrnID or a.periodNumber would not exist in the sums.
LineDetail DetailFor(std::string_view key) {
  if (key == "jrnID") return LineDetail::Journal;
  if (key == "periodNumber") return LineDetail::Period;
  return LineDetail::Account;
}

Query AccountPivot(std::string_view key, const std::vector<std::optional<std::string>>& values,
                   const std::vector<std::string>& heads, std::string_view where) {
  Query q;
  q.letters = "CSC";
  q.heads = {std::nullopt, std::nullopt, std::nullopt};
  q << "SELECT a.accID AS accID, g.accDesc AS accDesc, g.accTp AS accTp";
  AppendPivotColumns(q, key, values, heads);
  // Saldo adds all sums of the account, so lines whose key value is missing from `values` count
  // here and in no other column. Grouping by accID alone merges the same code from several
  // administrations into one row.
  q << ", exact_sum(a.s) AS Saldo FROM " << LineSums(where, DetailFor(key)) << " a INNER JOIN Grootboek g ON "
    << SameAdministration("g", "a", "accID", "accID") << " GROUP BY a.accID";
  q.letters += 'R';
  q.heads.push_back(std::nullopt);
  // Columns per company or year keep administrations apart; per journal or
  // period they do not.
  q.sumsOverAdministrations = key != "companyIdent" && key != "fiscalYear";
  return q;
}

// IS also matches NULL with NULL, where = would not. The left join keeps rows without an
// administration, with NULL in the adm columns.
std::string AdministrationJoin(std::string_view administrations, std::string_view table) {
  return " LEFT JOIN " + std::string(administrations) + " adm ON adm.administratie IS " + std::string(table) +
         ".administratie";
}

std::string ColumnsOf(std::string_view qualifier, std::initializer_list<std::string_view> names) {
  std::string out;
  for (std::string_view n : names) {
    if (!out.empty()) out += ", ";
    // Quoting matters for names such as desc, which is an SQL keyword. The qualifier is not
    // quoted, so it must be a plain name.
    out += std::string(qualifier) + "." + db::quoteIdent(n) + " AS " + db::quoteIdent(n);
  }
  return out;
}

// Removes every asterisk, wherever it stands: *VRK* gives VRK, and a code of asterisks alone gives
// an empty head.
std::string JournalHead(std::string_view code) {
  std::string out;
  for (char ch : code)
    if (ch != '*') out += ch;
  return out;
}

// The order is part of the contract: RiskFlagSums numbers its columns n0, a0, n1 by position in
// this list.
const std::vector<RiskFlag>& RiskFlags() {
  static const std::vector<RiskFlag> kFlags = {
      {"flag_Z2", "Z-score"},        {"flag_Round", "Round amount"},
      {"flag_jrnID", "Manual booking"}, {"flag_sign", "Sign anomaly"},
      {"flag_words", "Keywords"},    {"flag_weekend", "Weekend"},
      {"flag_holiday", "Holiday"},   {"flag_error", "Error"},
      {"flag_amnt", "Amnt size"},    {"flag_rare", "Rare use AccID"},
  };
  return kFlags;
}

}  // namespace sorvex::analysis
