#include "analysis/analysis_indexes.h"

#include <string_view>

namespace sorvex::analysis {

namespace {

struct IndexDef {
  std::string_view table;
  std::string_view name;
  std::string_view columns;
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
    // Relations overview and the lines of one relation.
    {"Transactieregels", "ix_analysis_tr_relation", "custSupID, companyIdent, fiscalYear, amntTp, amnt"},
    // The lines of one journal; possible duplicates, grouped in index order.
    {"Transactieregels", "ix_analysis_tr_journal",
     "jrnID, companyIdent, fiscalYear, trDt, amnt, amntTp, docRef, custSupID"},
    // The lines of one document.
    {"Transactieregels", "ix_analysis_tr_docref", "docRef"},
    // Lines per risk score, and the lines of one score.
    {"RisicoclassificatieTR", "ix_analysis_risk_score", "RiskScore, amnt"},
};

bool MakeIndexes(db::Connection& c, bool stopOnFailure) {
  bool created = false;
  for (const auto& ix : kIndexes) {
    try {
      if (!c.tableExists(ix.table)) continue;
      if (c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?", ix.name) > 0) continue;
      c.exec("CREATE INDEX " + std::string(ix.name) + " ON " + std::string(ix.table) + " (" +
             std::string(ix.columns) + ")");
      created = true;
    } catch (const db::Error&) {
      if (stopOnFailure) throw;
    }
  }
  // Statistics let the planner start from the small master tables; a
  // sampled analysis takes a fraction of a second on a million lines.
  if (created) c.exec("PRAGMA analysis_limit = 1000; ANALYZE");
  return created;
}

}  // namespace

void CreateAnalysisIndexes(db::Connection& c) { MakeIndexes(c, true); }

void EnsureAnalysisIndexes(db::Connection& c) noexcept {
  try {
    // A read-only database, or an older one that lacks a column, still
    // answers, only slower.
    MakeIndexes(c, false);
  } catch (...) {
  }
}

}  // namespace sorvex::analysis
