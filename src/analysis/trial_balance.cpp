#include "analysis/numbered_analyses.h"

namespace sorvex::analysis {

// The sums are taken per account, company and year first and joined with
// the ledger on all three keys, so an account code of several companies or
// years forms one row without counting a line twice. A line whose account
// the ledger lacks stays in its account's row, without a name: the totals
// are those of every stored line. A total of more digits than its number's
// text keeps comes as its exact text.
Built TrialBalance(Context&) {
  Query q;
  q << "SELECT a.accID AS accID, g.accDesc AS accDesc, g.accTp AS accTp, g.leadReference AS RGScode, "
       "exact_sum(a.n) AS LinesCount, exact_total(a.d) AS Debet, exact_total(a.c) AS Credit, exact_total(a.s) AS Saldo FROM "
    << LineSums(MainFilter("Transactieregels", FilterForm::Where)) << " a LEFT JOIN Grootboek g ON "
    << SameAdministration("g", "a", "accID", "accID") << " GROUP BY a.accID";
  q.letters = "CSCCIRRR";
  q.sumsOverAdministrations = true;
  return q;
}

}  // namespace sorvex::analysis
