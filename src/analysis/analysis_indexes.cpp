#include "analysis/analysis_indexes.h"

#include <string_view>

namespace sorvex::analysis {

namespace {

struct IndexDef {
  std::string_view table;
  std::string_view sql;
};

// Each covers the columns its analyses read, so they scan the index in its
// order instead of sorting a million lines.
constexpr IndexDef kIndexes[] = {
    // Sums per account, company, year, period and journal (trial balance,
    // pivots, comparisons, mapping overviews); ledger cards by account.
    {"Transactieregels",
     "CREATE INDEX IF NOT EXISTS ix_analysis_tr_account ON Transactieregels "
     "(accID, companyIdent, fiscalYear, periodNumber, jrnID, amntTp, amnt)"},
    // Entries: the lines of one transaction number, unbalanced entries.
    {"Transactieregels",
     "CREATE INDEX IF NOT EXISTS ix_analysis_tr_entry ON Transactieregels "
     "(Trnr, jrnID, companyIdent, fiscalYear, amntTp, amnt)"},
    // Relations overview and the lines of one relation.
    {"Transactieregels",
     "CREATE INDEX IF NOT EXISTS ix_analysis_tr_relation ON Transactieregels "
     "(custSupID, companyIdent, fiscalYear, amntTp, amnt)"},
    {"Transactieregels",
     "CREATE INDEX IF NOT EXISTS ix_analysis_tr_journal ON Transactieregels (jrnID)"},
    {"Transactieregels",
     "CREATE INDEX IF NOT EXISTS ix_analysis_tr_docref ON Transactieregels (docRef)"},
    {"RisicoclassificatieTR",
     "CREATE INDEX IF NOT EXISTS ix_analysis_risk_score ON RisicoclassificatieTR (RiskScore)"},
};

}  // namespace

void CreateAnalysisIndexes(db::Connection& c) {
  for (const auto& ix : kIndexes) {
    if (c.tableExists(ix.table)) c.exec(ix.sql);
  }
}

void EnsureAnalysisIndexes(db::Connection& c) noexcept {
  for (const auto& ix : kIndexes) {
    try {
      if (c.tableExists(ix.table)) c.exec(ix.sql);
    } catch (...) {
      // A read-only database, or an older one that lacks a column, still
      // answers, only slower.
    }
  }
}

}  // namespace sorvex::analysis
