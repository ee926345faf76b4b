#include "analysis/analysis_indexes.h"

#include <optional>
#include <string>
#include <string_view>

#include "database/temp_storage.h"

namespace sorvex::analysis {

namespace {

struct IndexDef {
  std::string_view table;
  std::string_view name;
  std::string_view columns;
  std::string_view where = {};  // lines left out of the index
};

// Each covers the columns its analyses read, so they scan the index in its
// order instead of sorting a million lines.
constexpr IndexDef kIndexes[] = {
    // Sums per account, company, year, period and journal (trial balance,
    // pivots, comparisons, mapping overviews); ledger cards by account.
    // Line statistics read the relation and VAT code as well.
    {"Transactieregels", "ix_analysis_tr_account",
     "accID, companyIdent, fiscalYear, periodNumber, jrnID, amntTp, amnt, custSupID, vatID"},
    // Entries: the lines of one transaction number, unbalanced entries.
    {"Transactieregels", "ix_analysis_tr_entry", "Trnr, jrnID, companyIdent, fiscalYear, amntTp, amnt"},
    // Relations overview and the lines of one relation. Both ask only for
    // lines with a relation (IS NOT NULL, or = a code), so the lines without
    // one, often most of them, stay out of the sort.
    {"Transactieregels", "ix_analysis_tr_relation", "custSupID, companyIdent, fiscalYear, amntTp, amnt",
     "custSupID IS NOT NULL"},
    // The lines of one journal; possible duplicates, grouped in index order.
    {"Transactieregels", "ix_analysis_tr_journal",
     "jrnID, companyIdent, fiscalYear, trDt, amnt, amntTp, docRef, custSupID"},
    // The lines of one document.
    {"Transactieregels", "ix_analysis_tr_docref", "docRef"},
    // Lines per risk score, and the lines of one score.
    {"RisicoclassificatieTR", "ix_analysis_risk_score", "RiskScore, amnt"},
};

// Creates the missing indexes; the database's message of each one that
// cannot be made is added to failures, or thrown when failures is null.
bool MakeIndexes(db::Connection& c, std::vector<std::string>* failures) {
  // A file that cannot be read at all is one failure, not one per index.
  c.queryInt("SELECT count(*) FROM sqlite_master");
  std::optional<database::IndexBuildSettings> settings;
  bool created = false;
  for (const auto& ix : kIndexes) {
    try {
      if (!c.tableExists(ix.table)) continue;
      if (c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?", ix.name) > 0) continue;
      if (!settings) settings.emplace(c);
      c.exec("CREATE INDEX " + std::string(ix.name) + " ON " + std::string(ix.table) + " (" +
             std::string(ix.columns) + ")" + (ix.where.empty() ? "" : " WHERE " + std::string(ix.where)));
      created = true;
    } catch (const db::Error& e) {
      if (!failures) throw;
      failures->push_back(std::string(ix.name) + ": " + e.what());
    }
  }
  // Statistics let the planner start from the small master tables; a
  // sampled analysis takes a fraction of a second on a million lines.
  if (created) {
    try {
      c.exec("PRAGMA analysis_limit = 1000; ANALYZE");
    } catch (const db::Error& e) {
      if (!failures) throw;
      failures->push_back(std::string("ANALYZE: ") + e.what());
    }
  }
  return created;
}

}  // namespace

void CreateAnalysisIndexes(db::Connection& c) { MakeIndexes(c, nullptr); }

std::vector<std::string> TryCreateAnalysisIndexes(db::Connection& c) {
  std::vector<std::string> failures;
  MakeIndexes(c, &failures);
  return failures;
}

void EnsureAnalysisIndexes(db::Connection& c) noexcept {
  try {
    // A read-only database, or an older one that lacks a column, still
    // answers, only slower.
    TryCreateAnalysisIndexes(c);
  } catch (...) {
  }
}

}  // namespace sorvex::analysis
