/*
 * Runs one numbered analysis on the working database and builds the table the caller receives. The
 * number selects a builder, which turns the object's properties into a query; the fields of that
 * query then decide which steps follow its run: row checks, cutting helper columns, and treating
 * amounts that may not be added together. Remarks for the user do not travel in the table but are
 * appended to the shared sExtraInfo.
 */
#include "analysis/adf_analyse.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/administration_currencies.h"
#include "analysis/analysis_runner.h"
#include "analysis/analysis_indexes.h"
#include "analysis/numbered_analyses.h"
#include "core/module_state.h"

using namespace sorvex::analysis;

namespace {

// The table without its last `n` columns (read by the analysis, not shown).
Dataset WithoutLastColumns(const Dataset& ds, int n) {
  // Five columns with n = 2 keep three; an n above the column count keeps none instead of going
  // negative.
  const std::int64_t keep = std::max<std::int64_t>(ds.colcount - n, 0);
  Dataset out;
  for (std::int64_t col = 1; col <= keep; ++col) out.AddHead(ds.GetHead(col), ds.GetType(col));
  out.bRowtag = ds.bRowtag;
  for (std::int64_t row = 1; row <= ds.rowcount; ++row) {
    std::vector<std::string> cells;
    cells.reserve(static_cast<size_t>(keep));
    for (std::int64_t col = 1; col <= keep; ++col) cells.emplace_back(ds.Cell(row, col));
    out.AddRow(std::move(cells));
    // Tags are matched by position, row 1 with index 0. A row beyond the end of the tag list gets
    // an empty tag, so the copy has one tag per row.
    if (ds.bRowtag) out.sRowtag.push_back(static_cast<size_t>(row) <= ds.sRowtag.size() ? ds.sRowtag[static_cast<size_t>(row - 1)] : std::string_view());
  }
  return out;
}

}  // namespace

Dataset ADFanalyse::DSanalyse(std::int64_t number) {
  const Builder build = FindAnalysis(number);
  if (!build) return Dataset{};
  try {
    sorvex::db::Connection c = OpenWorkingDatabase(fDatabase);
    // Not used by name again, but it must stay a named object: it lives until the try block ends,
    // across the builder and the query, and is destroyed before the connection.
    const StoredLineSums sums(EnsureAnalysisIndexes(c));
    Context cx{*this, c, {}};
    if (UsesPeriodList(number)) cx.periods = PeriodList(c);
    DeclaratiesADF::FilterUPDATE();
    Built q = build(cx);
    if (!q) return Dataset{};
    if (q->attachSettings) AttachSettings(c);
    Dataset result = RunListQuery(c, fDatabase, *q, nullptr);
    // The check reads the trailing columns, so it has to run before they are cut. They are cut
    // even when no check is set.
    if (q->checkColumns > 0) {
      if (q->checkRows) q->checkRows(*q, result);
      result = WithoutLastColumns(result, q->checkColumns);
    }
    const auto addNote = [](const std::string& note) {
      const std::string before = DeclaratiesADF::sExtraInfo.get();
      DeclaratiesADF::sExtraInfo = before + (before.empty() ? "" : "\n") + note;
    };
    if (!q->note.empty()) addNote(q->note);
    if (!q->refusedCodes.empty()) {
      result = WithoutMixedAmounts(result, q->refusedCodes, {}, q->refusedReason);
      addNote(q->refusedNote);
    }
    // The database is asked only when the analysis sets the flag. The query's own spanNote takes
    // precedence over the standard note for its key.
    if (q->sumsOverAdministrations && CodesSpanAdministrations(c, q->mergedKey)) {
      const char* note = q->mergedKey == "jrnID"       ? kMergedJournalsNote
                         : q->mergedKey == "custSupID" ? kMergedRelationsNote
                                                       : kMergedAdministrationsNote;
      addNote(q->spanNote.empty() ? std::string(note) : q->spanNote);
      // Amounts of different currencies never make one figure.
      const MixedCodes mixed = CodesAcrossCurrencies(c, q->mergedKey);
      if (!mixed.codes.empty()) {
        result = WithoutMixedAmounts(result, mixed.codes, q->onlyTotalAdds ? "Saldo" : "",
                                     MixedCurrenciesCellReason(q->mergedKey, mixed.currencies));
        addNote(MixedCurrenciesNote(q->mergedKey, mixed.currencies, q->onlyTotalAdds));
      }
    }
    return result;
  } catch (const std::exception&) {
    // An analysis that cannot run (no database, another kind of data, a
    // failing statement) answers an empty table; the caller shows it as such.
    return Dataset{};
  }
}

// Column trDt with weekday 0 gives "W|trDt|0". The leading W or D tells the two kinds of selector
// apart, as both are stored in dayofweek.
std::string ADFanalyse::WeekdaySelector(std::string_view dateColumn, std::string_view weekday) {
  return "W|" + std::string(dateColumn) + "|" + std::string(weekday);
}

std::string ADFanalyse::DateSelector(std::string_view dateColumn, std::string_view date) {
  return "D|" + std::string(dateColumn) + "|" + std::string(date);
}

std::string ADFanalyse::Repeat(const std::string& text, std::int64_t count) {
  return RepeatText(text, count);
}

bool ADFanalyse::bRGScompleetCHECK() const { return RgsCodesComplete(fDatabase); }
