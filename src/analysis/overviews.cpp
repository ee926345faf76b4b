#include "analysis/analysis_indexes.h"
#include "analysis/numbered_analyses.h"

namespace sorvex::analysis {

namespace {

const std::string kT = "Transactieregels";

}  // namespace

// 2: one row per journal code; lines of journals missing in Dagboek stay in.
Built JournalOverview(Context&) {
  Query q;
  // Lines with an empty journal code and lines without one are one row.
  q << "SELECT CASE WHEN IFNULL(a.jrnID,'') = '' THEN '[LEEG]' ELSE a.jrnID END AS jrnID, "
       "IFNULL(j.\"desc\",'Geen dagboek gekoppeld') AS \"desc\", "
       "IFNULL(j.jrnTp,'') AS jrnTp, exact_sum(a.n) AS LinesCount, exact_total(a.d) AS Debet, exact_total(a.c) AS Credit, "
       "exact_total(a.s) AS Saldo, IFNULL(j.bankAccNr,'') AS bankAccNr FROM "
    << "(SELECT jrnID, companyIdent, fiscalYear, exact_sum(n) AS n, exact_sum(d) AS d, exact_sum(c) AS c, exact_sum(s) AS s FROM "
    << LineSums(MainFilter(kT, FilterForm::Where), LineDetail::Journal)
    << " GROUP BY jrnID, companyIdent, fiscalYear) a LEFT JOIN Dagboek j ON "
    << SameAdministration("j", "a", "jrnID", "jrnID") << " GROUP BY 1";
  q.letters = "CSCIRRRS";
  q.sumsOverAdministrations = true;
  q.mergedKey = "jrnID";
  return q;
}

std::string RelationLineSums(std::string_view where) {
  return "SELECT custSupID, companyIdent, fiscalYear, COUNT(amnt) AS n, exact_sum(" + DebitExpr(kT) + ") AS d, exact_sum(" +
         CreditExpr(kT) + ") AS c, exact_sum(" + SignedExpr(kT) +
         ") AS s FROM Transactieregels WHERE custSupID IS NOT NULL" + std::string(where) +
         " GROUP BY custSupID, companyIdent, fiscalYear";
}

// 3: one row per relation code with lines. The stored sums are those of the
// lines per relation, company and year, which the filter keeps or drops
// whole.
Built RelationOverview(Context& cx) {
  Query q;
  q << "SELECT a.custSupID AS custSupID, r.custSupName AS custSupName, r.custSupTp AS custSupTp, "
       "exact_sum(a.n) AS LinesCount, exact_total(a.d) AS Debet, exact_total(a.c) AS Credit, exact_total(a.s) AS Saldo FROM ";
  // The sums first, in the order they were added up, as over the lines.
  if (UsingStoredLineSums() && RelationSumsCurrent(cx.db))
    q << "(SELECT * FROM svx_relation_sums AS Transactieregels" << MainFilter(kT, FilterForm::Where)
      << ") a CROSS JOIN";
  else
    q << "(" << RelationLineSums(MainFilter(kT, FilterForm::And)) << ") a INNER JOIN";
  q << " Relaties r ON " << SameAdministration("r", "a", "custSupID", "custSupID") << " GROUP BY a.custSupID";
  q.letters = "CSCIRRR";
  q.sumsOverAdministrations = true;
  q.mergedKey = "custSupID";
  return q;
}

// 4: account saldi spread over the journals of Dagboek.
Built AccountsByJournal(Context& cx) {
  std::vector<std::optional<std::string>> journals;
  std::vector<std::string> heads;
  db::Statement st = cx.db.prepare("SELECT DISTINCT jrnID FROM Dagboek");
  while (st.step()) {
    journals.push_back(st.getOptText(0));
    heads.push_back(JournalHead(journals.back().value_or("")));
  }
  return AccountPivot("jrnID", journals, heads, MainFilter(kT, FilterForm::Where));
}

// The row a drill-down was opened from: the lines of its company, year,
// period and journal only, as far as it has them.
void OfTheRow(Query& q, const ADFanalyse& in) {
  if (in.rowCompany) {
    q << " AND IFNULL(Transactieregels.companyIdent, '') = ";
    q.bind(*in.rowCompany);
  }
  if (in.rowYear) {
    q << " AND IFNULL(Transactieregels.fiscalYear, '') = ";
    q.bind(*in.rowYear);
  }
  if (in.rowPeriod) {
    q << " AND IFNULL(CAST(" << ShownPeriodExpr("Transactieregels.periodNumber") << " AS TEXT), '') = ";
    q.bind(*in.rowPeriod);
  }
  if (in.rowJournal) {
    q << " AND IFNULL(Transactieregels.jrnID, '') = ";
    q.bind(*in.rowJournal);
  }
}

// 5: the ledger card of one account, optionally of one period, journal or year.
Built LedgerCard(Context& cx) {
  Query q;
  q << "SELECT rowid, " << ColumnsOf(kT, {"jrnID", "periodNumber", "trDt", "Trnr"}) << ", "
    << AmountColumns(kT) << ", "
    << ColumnsOf(kT, {"vatID", "Trdesc", "effDate", "custSupID", "docRef", "desc", "sourceID", "userID",
                      "companyIdent", "fiscalYear"})
    << " FROM Transactieregels WHERE accID = ";
  q.bind(cx.in.accID);
  if (!cx.in.period.empty()) {
    q << " AND periodNumber = ";
    q.bind(cx.in.period);
  } else if (cx.in.withoutPeriod) {
    q << " AND IFNULL(periodNumber, '') = ''";
  }
  if (!cx.in.jrnID.empty()) {
    q << " AND jrnID = ";
    q.bind(cx.in.jrnID);
  }
  if (!cx.in.FiscalYear.empty()) {
    q << " AND fiscalYear = ";
    q.bind(cx.in.FiscalYear);
  }
  OfTheRow(q, cx.in);
  q << MainFilter(kT, FilterForm::And);
  q.letters = "CCDCRRRCSDCCSCCCC";
  q.rowKey = true;
  return q;
}

// 6: the lines of one transaction number or, when set, one document reference.
Built EntryLines(Context& cx) {
  const bool byDocument = !cx.in.docRef.empty();
  if (!byDocument && cx.in.Trnr.empty()) return std::nullopt;
  Query q;
  q << "SELECT Transactieregels.rowid, " << ColumnsOf(kT, {"jrnID", "periodNumber", "trDt", "accID"})
    << ", g.accDesc AS accDesc, " << AmountColumns(kT) << ", "
    << ColumnsOf(kT, {"vatID", "Trdesc", "effDate", "custSupID", byDocument ? "Trnr" : "docRef", "desc",
                      "sourceID", "userID", "companyIdent", "fiscalYear"})
    // Left join on all three keys: each line once, also when its account is
    // missing from the ledger.
    << " FROM Transactieregels LEFT JOIN Grootboek g ON "
    << SameAdministration("g", kT, "accID", "accID") << " WHERE Transactieregels."
    << (byDocument ? "docRef" : "Trnr") << " = ";
  q.bind(byDocument ? cx.in.docRef : cx.in.Trnr);
  OfTheRow(q, cx.in);
  q << MainFilter(kT, FilterForm::And);
  q.letters = "CCDCSRRRCSDCCSCCCC";
  q.rowKey = true;
  return q;
}

// 7: account saldi spread over the periods of the period list.
Built PeriodBalance(Context& cx) {
  std::vector<std::optional<std::string>> periods;
  std::vector<std::string> heads;
  for (const auto& p : cx.periods) {
    periods.emplace_back(p);
    heads.push_back("P" + p);
  }
  return AccountPivot("periodNumber", periods, heads, MainFilter(kT, FilterForm::Where));
}

// 8: amounts whose value times 100 begins with a digit, with their frequency.
// The digit's expression is that of an analysis index (analysis_indexes.cpp).
// Amounts of one frequency follow from high to low, as the sort used to leave
// them; said outright, so no plan can change it.
Built AmountsByFirstDigit(Context& cx) {
  Query q;
  q << "SELECT amnt AS amnt, COUNT(*) AS LinesCount FROM Transactieregels "
       "WHERE substr(CAST(abs(amnt) * 100 AS TEXT), 1, 1) = ";
  q.bind(std::to_string(cx.in.getal));
  q << MainFilter(kT, FilterForm::And) << " GROUP BY amnt ORDER BY LinesCount DESC, amnt DESC";
  q.letters = "SI";
  return q;
}

}  // namespace sorvex::analysis
