#include "analysis/analysis_indexes.h"
#include "analysis/numbered_analyses.h"
#include "core/module_state.h"

namespace sorvex::analysis {

namespace {

const std::string kT = "Transactieregels";

// One column of the first address of a kind that any company or year holds
// for the relation r.
std::string AddressColumn(std::string_view kind, std::string_view column, std::string_view head) {
  return "(SELECT " + db::quoteIdent(column) +
         " FROM Adressen a WHERE a.custSupID = r.custSupID AND a.ADRESsoort = '" + std::string(kind) +
         "' LIMIT 1) AS " + std::string(head);
}

// These lists read every loaded administration, whatever the filter keeps.
void NoteEveryAdministration(db::Connection& c) {
  if (!SeveralAdministrationsLoaded(c)) return;
  const std::string before = DeclaratiesADF::sExtraInfo.get();
  DeclaratiesADF::sExtraInfo = before + (before.empty() ? "" : "\n") + kEveryAdministrationNote;
}

}  // namespace

// 14: one row per relation code, with a bank account and both addresses.
Built RelationList(Context& cx) {
  NoteEveryAdministration(cx.db);
  Query q;
  q << "SELECT "
    << ColumnsOf("r", {"custSupID", "custSupName", "custSupTp", "contact", "telephone", "fax", "eMail",
                       "website", "commerceNr", "taxRegistrationCountry", "taxRegIdent", "relationshipID",
                       "custSupGrpID"})
    << ", b.bankAccNr AS bankAccNr, " << ColumnsOf("r", {"custCreditLimit", "supplierLimit"});
  for (const char* kind : {"S", "P"}) {
    const std::string prefix = kind[0] == 'S' ? "STREET" : "POSTAL";
    for (const char* column : {"streetname", "postalCode", "city", "country"})
      q << ", " << AddressColumn(kind, column, prefix + column);
  }
  q << ", " << ColumnsOf("r", {"companyIdent", "fiscalYear"})
    << " FROM Relaties r LEFT JOIN Bankrekeningen b ON "
    << SameAdministration("b", "r", "custSupID", "custSupID") << " GROUP BY r.custSupID";
  q.letters = "CSCSCCSSCSCCCCCCSCSCSCSCCC";
  return q;
}

// 15: bank account numbers that more than one relation row carries.
Built SharedBankAccounts(Context& cx) {
  NoteEveryAdministration(cx.db);
  Query q;
  q << "SELECT b.bankAccNr AS bankAccNr, COUNT(b.bankAccNr) AS Aantal FROM Relaties r "
       "LEFT JOIN Bankrekeningen b ON "
    << SameAdministration("b", "r", "custSupID", "custSupID")
    << " GROUP BY b.bankAccNr HAVING COUNT(b.bankAccNr) > 1";
  q.letters = "SI";
  return q;
}

// 16: the relations of one bank account number, in every company and year.
Built RelationsOfBankAccount(Context& cx) {
  Query q;
  q << "SELECT b.bankAccNr AS bankAccNr, r.custSupID AS custSupID, r.custSupName AS custSupName "
       "FROM Relaties r INNER JOIN Bankrekeningen b ON "
    << SameAdministration("b", "r", "custSupID", "custSupID") << " WHERE b.bankAccNr = ";
  q.bind(cx.in.bankAccNr);
  q.letters = "SCS";
  return q;
}

// 17: line statistics per company and account. The statistics amount is
// negative for debit lines.
Built LineStatistics(Context&) {
  const std::string stat = "CASE WHEN amntTp='D' THEN amnt * -1 ELSE amnt END";
  Query q;
  q << "SELECT a.companyIdent AS companyIdent, a.accID AS accID, g.accDesc AS accDesc, "
       "exact_sum(a.n) AS LinesCount, exact_sum(a.dn) AS DebetCount, exact_sum(a.cn) AS CreditCount, MIN(a.mn) AS MINamt, "
       "MAX(a.mx) AS MAXamt, exact_sum(a.st) / exact_sum(a.sn) AS AVGamt, exact_sum(a.cs) AS custSupIDCount, "
       "exact_sum(a.vc) AS vatIDCount FROM ";
  if (UsingStoredLineSums()) {
    // The same counts and sums, stored per period and journal.
    q << "(SELECT accID, companyIdent, fiscalYear, exact_sum(n) AS n, exact_sum(dn) AS dn, exact_sum(cn) AS cn, MIN(mn) AS mn, "
         "MAX(mx) AS mx, exact_sum(st) AS st, exact_sum(n) AS sn, exact_sum(cs) AS cs, exact_sum(vc) AS vc FROM svx_line_sums AS "
         "Transactieregels"
      << MainFilter(kT, FilterForm::Where) << " GROUP BY accID, companyIdent, fiscalYear)";
  } else {
    q << "(SELECT accID, companyIdent, fiscalYear, COUNT(amnt) AS n, "
       "COUNT(CASE WHEN amntTp='D' THEN 1 END) AS dn, COUNT(CASE WHEN amntTp='C' THEN 1 END) AS cn, MIN("
    << stat << ") AS mn, MAX(" << stat << ") AS mx, exact_sum(" << stat << ") AS st, COUNT(" << stat
    << ") AS sn, COUNT(CASE WHEN custSupID <> '' THEN 1 END) AS cs, "
       "COUNT(CASE WHEN vatID <> '' THEN 1 END) AS vc FROM Transactieregels"
      << MainFilter(kT, FilterForm::Where) << " GROUP BY accID, companyIdent, fiscalYear)";
  }
  q << " a INNER JOIN Grootboek g ON "
    << SameAdministration("g", "a", "accID", "accID") << " GROUP BY a.companyIdent, a.accID";
  q.letters = "CCSIIIRRRII";
  return q;
}

std::string UnbalancedEntrySums(std::string_view where) {
  return "SELECT companyIdent, fiscalYear, jrnID, Trnr, ROUND(exact_sum(" + SignedExpr(kT) +
         "), 2) AS Saldo FROM Transactieregels" + std::string(where) +
         " GROUP BY companyIdent, fiscalYear, jrnID, Trnr HAVING ROUND(exact_sum(" + SignedExpr(kT) +
         "), 2) <> 0 ORDER BY Trnr, jrnID, companyIdent, fiscalYear";
}

// 18: entries whose lines do not add up to zero (rounded to cents). The
// entry's date and description are looked up only for those few entries.
Built UnbalancedEntries(Context& cx) {
  auto firstOf = [](const char* column) {
    return std::string("(SELECT x.") + column +
           " FROM Transactieregels x WHERE x.Trnr IS u.Trnr AND x.jrnID IS u.jrnID AND "
           "x.companyIdent IS u.companyIdent AND x.fiscalYear IS u.fiscalYear LIMIT 1) AS " +
           column;
  };
  Query q;
  q << "SELECT u.companyIdent AS companyIdent, u.fiscalYear AS fiscalYear, u.jrnID AS jrnID, "
       "u.Trnr AS Trnr, "
    << firstOf("trDt") << ", " << firstOf("Trdesc") << ", u.Saldo AS Saldo FROM ";
  if (UsingStoredLineSums() && UnbalancedEntriesCurrent(cx.db)) {
    // Stored in their order; the filter keeps to an entry's company and
    // year, so it applies to the entries as to the lines. The marker row
    // has no saldo.
    q << "svx_unbalanced_entries u WHERE u.Saldo IS NOT NULL" << MainFilter("u", FilterForm::And)
      << " ORDER BY u.rowid";
  } else {
    q << "(" << UnbalancedEntrySums(MainFilter(kT, FilterForm::Where))
      << ") u ORDER BY u.Trnr, u.jrnID, u.companyIdent, u.fiscalYear";
  }
  q.letters = "CCCCDSR";
  return q;
}

// The order of the journal index that the grouping reads.
std::string DuplicateOrder(const std::string& qualifier) {
  std::string order;
  for (const char* column : {"jrnID", "companyIdent", "fiscalYear", "trDt", "amnt", "amntTp", "docRef", "custSupID"})
    order += (order.empty() ? "" : ", ") + qualifier + column;
  return order;
}

std::string DuplicateLineGroups(std::string_view where) {
  return "SELECT companyIdent, fiscalYear, jrnID, trDt, amnt, amntTp, docRef, custSupID, COUNT(*) AS aantal "
         "FROM Transactieregels" + std::string(where) +
         " GROUP BY companyIdent, fiscalYear, jrnID, trDt, amnt, amntTp, docRef, custSupID HAVING COUNT(*) > 1 "
         "ORDER BY " + DuplicateOrder("");
}

// 19: groups of lines alike in company, year, journal, date, amount, side,
// document and relation. The journal's description follows from its three
// keys, so the lines are grouped before the journals are joined.
Built PossibleDuplicates(Context& cx) {
  Query q;
  q << "SELECT u.companyIdent AS companyIdent, u.fiscalYear AS fiscalYear, u.jrnID AS jrnID, "
       "j.\"desc\" AS JrnDesc, u.trDt AS trDt, u.amnt AS amnt, u.amntTp AS amntTp, u.docRef AS docRef, "
       "u.custSupID AS custSupID, u.aantal AS aantal FROM ";
  if (UsingStoredLineSums() && DuplicateGroupsCurrent(cx.db)) {
    // The groups stored in their order: the filter keeps to their company
    // and year, so it applies to the groups as to the lines. The marker row
    // has no lines (aantal 0).
    q << "svx_line_duplicates u CROSS JOIN Dagboek j ON " << SameAdministration("j", "u", "jrnID", "jrnID")
      << " WHERE u.aantal > 1" << MainFilter("u", FilterForm::And) << " ORDER BY u.rowid";
  } else {
    q << "(" << DuplicateLineGroups(MainFilter(kT, FilterForm::Where)) << ") u INNER JOIN Dagboek j ON "
      << SameAdministration("j", "u", "jrnID", "jrnID") << " ORDER BY " << DuplicateOrder("u.");
  }
  q.letters = "CCCSDRCCCI";
  return q;
}

// 20: lines whose descriptions hold a search term (ignoring the case of
// plain letters).
Built SearchTermLines(Context& cx) {
  if (cx.in.Zoekterm.empty()) return std::nullopt;
  const std::string pattern = "%" + cx.in.Zoekterm + "%";
  Query q;
  q << "SELECT Transactieregels.rowid, " << ColumnsOf(kT, {"jrnID", "periodNumber", "trDt", "Trnr", "accID"})
    << ", g.accDesc AS accDesc, " << AmountColumns(kT) << ", "
    << ColumnsOf(kT, {"vatID", "Trdesc", "effDate", "custSupID", "docRef", "desc", "sourceID", "userID",
                      "companyIdent", "fiscalYear"})
    << " FROM Transactieregels LEFT JOIN Grootboek g ON " << SameAdministration("g", kT, "accID", "accID")
    << " WHERE (Transactieregels.Trdesc LIKE ";
  q.bind(pattern);
  q << " OR Transactieregels.\"desc\" LIKE ";
  q.bind(pattern);
  q << ")" << MainFilter(kT, FilterForm::And);
  q.letters = "CCDCCSRRRCSDCCSCCCC";
  q.rowKey = true;
  return q;
}

}  // namespace sorvex::analysis
