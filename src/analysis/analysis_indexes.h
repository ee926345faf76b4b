#pragma once
// The indexes the ledger analyses need on a financial working database.
// The import creates them after its bulk load (an index built once over the
// loaded rows is far cheaper than one kept up to date row by row); the
// analyses make sure of them before they run, so a database loaded without
// them is indexed on its first analysis.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/db.h"
#include "core/number_text.h"

namespace sorvex::database {
class TaskControl;
}

namespace sorvex::analysis {

// Creates the missing indexes. Throws db::Error when one cannot be made.
void CreateAnalysisIndexes(db::Connection& c);

// As CreateAnalysisIndexes, but an index that cannot be made is skipped:
// returns the database's message of each failure ("index: message").
// Throws db::Error when the database cannot be read at all. A control counts
// the steps (iUITVcount of iUITVtotaal); once it is cancelled the next step
// throws database::TaskCancelled.
std::vector<std::string> TryCreateAnalysisIndexes(db::Connection& c, database::TaskControl* control = nullptr);

// True when an index or a stored result that CreateAnalysisIndexes makes is
// missing or not current. Reads only.
bool AnalysisIndexesMissing(db::Connection& c);

// As CreateAnalysisIndexes on a financial database, after waiting for a
// background build (index_build.h) that still runs; nothing on a database of
// another kind, and a database that cannot be written is left as it is.
// What is missing is built by the background build while the caller waits
// (the window shows the wait), not on the caller's thread.
// Returns true when the line sums (kLineSumsTable) are current, so the
// analyses may read them instead of the lines.
bool EnsureAnalysisIndexes(db::Connection& c) noexcept;

// The lines summed per account, company, year, period and journal: the
// count of amounts (n), debit (d), credit (c), signed (s) and trial-balance
// (tb) sums, the amounts as stored and signed as exact decimal texts (amnt_total, saldo_total) and the count of lines (lines). Built with the indexes; emptied by triggers as soon as a line
// is added, removed or changed in one of these columns, and built again by
// the next analysis.
inline constexpr const char* kLineSumsTable = "svx_line_sums";

// Before the classification is written anew, in the caller's transaction:
// the results stored over it and the triggers that keep them, so that its
// rows are written without a trigger each.
void DropRiskResults(db::Connection& c);
// The sums of svx_risk_admin_sums added up while the classification writes its
// rows, so that they are stored without reading the lines once more.
class RiskSumsAdder {
 public:
  // One classified line: its administration (null where the line has none),
  // its score, its amount and its flags in the order of RiskFlags.
  void Add(const std::optional<std::string_view>& company, const std::optional<std::string_view>& year,
           std::int64_t score, double amount, const std::array<std::int64_t, 10>& flags);
  // Writes the rows into an empty svx_risk_admin_sums, as the build over the
  // classification gives them and in its order.
  void WriteTo(db::Connection& c) const;

 private:
  struct Sums {
    std::int64_t lines = 0;
    ExactSum total;
    std::array<std::int64_t, 10> n{};
    std::array<ExactSum, 10> amounts{};
  };
  using Key = std::tuple<std::optional<std::string>, std::optional<std::string>, std::int64_t>;
  std::map<Key, Sums> sums_;
};

// After it is written, in the same transaction: its index and the results
// stored over it (svx_risk_admin_sums, svx_risk_lines) as the index build makes
// them, so the first summary finds them current; `step` after each stored
// result (0 the sums, 1 the lines). With `sums`, the sums are those added up
// while the rows were written. Throws db::Error.
void StoreRiskResults(db::Connection& c, const std::function<void(int)>& step, const RiskSumsAdder* sums = nullptr);

// True when the line sums exist and hold the current lines.
bool LineSumsCurrent(db::Connection& c);
// Likewise the administrations the lines belong to
// (svx_line_administrations: companyIdent, fiscalYear and a count, with one
// marker row of count 0).
bool LineAdministrationsCurrent(db::Connection& c);
// Likewise the sums per administration, score and risk flag (svx_risk_admin_sums)
// of the classification.
bool RiskSumsCurrent(db::Connection& c);
// Likewise the classified lines in the order of analysis 72
// (svx_risk_lines, see RiskLinesInOrder, with one marker row without a
// score), emptied by any change of the classification and by a change of
// the lines in a column they copy.
bool RiskLinesCurrent(db::Connection& c);
// Likewise the groups of alike lines of analysis 19 (svx_line_duplicates,
// see DuplicateLineGroups), with one marker row that says they were built.
bool DuplicateGroupsCurrent(db::Connection& c);
// Likewise the unbalanced entries of analysis 18 (svx_unbalanced_entries,
// see UnbalancedEntrySums), with one marker row without a saldo.
bool UnbalancedEntriesCurrent(db::Connection& c);
// Likewise the point-of-sale totals per cashier, register, location,
// article and relation and per hour (svx_pos_sums, svx_pos_hours; see
// PointOfSaleSums), with one marker row of kind M. False on a failure.
bool PointOfSaleSumsCurrent(db::Connection& c);
// Likewise the payroll's wage-component summary (svx_pay_components, with
// svx_pay_built holding one row while it is current). False on a failure.
bool PayrollComponentsCurrent(db::Connection& c);
// Likewise the sums per relation of analysis 3 (svx_relation_sums, see
// RelationLineSums).
bool RelationSumsCurrent(db::Connection& c);

}  // namespace sorvex::analysis
