#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <variant>

#include "analysis/administration_currencies.h"
#include "analysis/numbered_analyses.h"
#include "core/module_state.h"
#include "core/text.h"

namespace sorvex::analysis {

namespace {

const std::string kT = "Transactieregels";

// A period text as the course counts it: a whole number ("3", "012"), or
// a year-month period ("23-01", "2023-01") as year and month, so the months
// of such a file each get their own saldo, also where its year runs from
// one calendar year into the next.
std::string PeriodAsNumber(const std::string& x) {
  return "(CASE WHEN " + x + " GLOB '[0-9]*-[0-9]*' THEN CAST(substr(" + x + ", 1, instr(" + x + ", '-') - 1) AS " +
         "INTEGER) * 100 + CAST(substr(" + x + ", instr(" + x + ", '-') + 1) AS INTEGER) ELSE CAST(" + x +
         " AS INTEGER) END)";
}

// The course of the accounts under an RGS code: per period the saldo of all
// lines up to and including it. Each administration (company and year) the
// filter keeps has rows of its own: periods of two years or two companies
// never add up into one saldo.
Built Course(Context& cx, const char* rgsPrefix) {
  if (!RgsCodesComplete(cx.in.fDatabase)) {
    DeclaratiesADF::sExtraInfo.set(kMissingRgsWarning);
  }
  const bool several = AdministrationsUnderFilter(cx.db).size() > 1;
  Query q;
  q.letters = "CS";
  q.heads = {std::nullopt, std::nullopt};
  q << "SELECT a.accID AS accID, g.accDesc AS accDesc";
  for (size_t i = 0; i < cx.periods.size(); ++i) {
    // The period's value is bound once and read as the lines' periods are.
    q << ", exact_sum(CASE WHEN a.per <= (SELECT " << PeriodAsNumber("p") << " FROM (SELECT ";
    q.bind(cx.periods[i]);
    q << " AS p)) THEN a.s ELSE 0 END) AS c" << std::to_string(i + 1);
    q.letters += 'R';
    q.heads.emplace_back("P" + cx.periods[i]);
  }
  if (several) {
    q << ", a.companyIdent AS companyIdent, a.fiscalYear AS fiscalYear";
    q.letters += "CC";
    q.heads.insert(q.heads.end(), {std::nullopt, std::nullopt});
  }
  // Only the lines of the accounts under the code are summed; they are found
  // through the account index.
  q << " FROM (SELECT accID, companyIdent, fiscalYear, " << PeriodAsNumber("periodNumber") << " AS per, exact_sum(s) AS s "
       "FROM "
    << LineSums(" WHERE accID IN (SELECT accID FROM Grootboek WHERE leadReference GLOB '" +
                    std::string(rgsPrefix) + "*')" + MainFilter(kT, FilterForm::And),
                LineDetail::Period)
    << " GROUP BY accID, companyIdent, fiscalYear, per) a INNER JOIN Grootboek g ON "
    << SameAdministration("g", "a", "accID", "accID") << " WHERE g.leadReference GLOB '" << rgsPrefix
    << "*' GROUP BY a.accID, a.companyIdent, a.fiscalYear";
  if (several) q << " ORDER BY a.companyIdent, a.fiscalYear, a.accID";
  return q;
}

struct SubledgerChoice {
  std::string type;
  std::string selection;  // "bb", "year" or anything else for all lines
};

// The subledger dialog's answer: type, "|" and the choice. Without "|" the
// whole text is the type and every line is taken.
SubledgerChoice ReadSubledgerChoice() {
  const std::string share = DeclaratiesADF::sSHARE.get();
  const size_t bar = share.find('|');
  if (bar == std::string::npos) return {share, ""};
  std::string rest = share.substr(bar + 1);
  rest = rest.substr(0, rest.find('|'));
  return {share.substr(0, bar), ToLowerUtf8(rest)};
}

void AppendSubledgerSelection(Query& q, const SubledgerChoice& choice) {
  q << " WHERE s.sbType = ";
  q.bind(choice.type);
  if (choice.selection == "bb") q << " AND s.jrnID = '*BB*'";
  // A line without a journal is not an opening-balance line either.
  if (choice.selection == "year") q << " AND s.jrnID IS NOT '*BB*'";
  q << MainFilter("s", FilterForm::And);
}

// The currency each administration's header names, one row to an
// administration.
constexpr const char* kSubledgerHeaderCurrencies =
    "(SELECT companyIdent, fiscalYear, MAX(upper(trim(curCode))) AS cur FROM Algemeen WHERE "
    "trim(IFNULL(curCode, '')) <> '' GROUP BY companyIdent, fiscalYear)";

// True when the headers name two currencies or more: only then can a code
// add amounts of two.
bool HeadersNameCurrencies(db::Connection& c) {
  return c.tableExists("Algemeen") && c.columnExists("Algemeen", "curCode") &&
         c.queryInt(std::string("SELECT COUNT(*) FROM (SELECT DISTINCT cur FROM ") + kSubledgerHeaderCurrencies +
                    " LIMIT 2)") > 1;
}

// A relation code of the saldo adds its subledger lines of every
// administration the filter keeps: said when that adds more than one, and
// its amounts left empty where they are of two currencies. Read from the
// two check columns of the saldo's own rows: whether the code's lines are of
// more than one administration, and the currencies of their headers.
void NoteSubledgerAcrossAdministrations(Query& q, const Dataset& rows) {
  const std::int64_t several = rows.colcount - 1, currencies = rows.colcount;
  bool spans = false;
  std::set<std::string> named;
  for (std::int64_t r = 1; r <= rows.rowcount; ++r) {
    if (rows.Cell(r, several) == "1") spans = true;
    const std::string list(rows.Cell(r, currencies));
    if (list.find(',') == std::string::npos) continue;
    q.refusedCodes.insert(std::string(rows.Cell(r, 1)));
    for (size_t start = 0; start <= list.size();) {
      const size_t comma = std::min(list.find(',', start), list.size());
      if (comma > start) named.insert(list.substr(start, comma - start));
      start = comma + 1;
    }
  }
  if (spans) q.note = kMergedRelationsNote;
  if (!q.refusedCodes.empty()) {
    q.refusedNote = MixedCurrenciesNote("custSupID", {named.begin(), named.end()}, false);
    q.refusedReason = MixedCurrenciesCellReason("custSupID", {named.begin(), named.end()});
  }
}

}  // namespace

// 25: the ledger cards of several accounts joined by "|".
Built LedgerCards(Context& cx) {
  nlohmann::json codes = nlohmann::json::array();
  const std::string& list = cx.in.accID;
  size_t start = 0;
  while (true) {
    const size_t bar = list.find('|', start);
    codes.push_back(list.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  Query q;
  q << "SELECT Transactieregels.rowid, " << ColumnsOf(kT, {"accID"}) << ", g.accDesc AS accDesc, "
    << ColumnsOf(kT, {"jrnID", "periodNumber", "trDt", "Trnr"}) << ", " << AmountColumns(kT) << ", "
    << ColumnsOf(kT, {"vatID", "Trdesc", "effDate", "custSupID", "docRef", "desc", "sourceID", "userID",
                      "companyIdent", "fiscalYear"})
    << " FROM Transactieregels INNER JOIN Grootboek g ON " << SameAdministration("g", kT, "accID", "accID")
    // One bound list, however many accounts are selected.
    << " WHERE Transactieregels.accID IN (SELECT value FROM json_each(";
  q.bind(codes.dump());
  q << "))" << MainFilter(kT, FilterForm::And);
  q.letters = "CCCCDCRRRCSDCCSCCCC";
  q.rowKey = true;
  return q;
}

// 30: cash accounts.
Built CashCourse(Context& cx) { return Course(cx, "BLimKas"); }

// 31: bank accounts.
Built BankCourse(Context& cx) { return Course(cx, "BLimBan"); }

// 50: subledger saldo per relation; the choice goes on to the viewer, which
// hands it back for the drill-down to the lines (51).
Built SubledgerSaldo(Context& cx) {
  const SubledgerChoice choice = ReadSubledgerChoice();
  DeclaratiesADF::sVALUE = DeclaratiesADF::sSHARE.get();
  Query q;
  q << "SELECT s.custSupID AS custSupID, r.custSupName AS custSupName, r.custSupTp AS custSupTp, "
       "COUNT(s.amnt) AS LinesCount, exact_sum("
    << DebitExpr("s") << ") AS Debet, exact_sum(" << CreditExpr("s") << ") AS Credit, exact_sum(" << SignedExpr("s")
    << ") AS Saldo, ";
  // The checks of the note, in the same pass.
  const bool currencies = HeadersNameCurrencies(cx.db);
  const std::string admin = "IFNULL(s.companyIdent, '') || char(1) || IFNULL(s.fiscalYear, '')";
  q << "MIN(" << admin << ") <> MAX(" << admin << ") AS svx_several, "
    << (currencies ? "group_concat(DISTINCT h.cur)" : "NULL")
    << " AS svx_currencies FROM Subadmregel s INNER JOIN Relaties r ON "
    << SameAdministration("r", "s", "custSupID", "custSupID");
  if (currencies)
    q << " LEFT JOIN " << kSubledgerHeaderCurrencies
      << " h ON h.companyIdent IS s.companyIdent AND h.fiscalYear IS s.fiscalYear";
  AppendSubledgerSelection(q, choice);
  q << " GROUP BY s.custSupID";
  q.letters = "CSCIRRR";
  q.checkColumns = 2;
  q.checkRows = NoteSubledgerAcrossAdministrations;
  return q;
}

// 51: subledger lines, optionally of one relation.
Built SubledgerLines(Context& cx) {
  const SubledgerChoice choice = ReadSubledgerChoice();
  Query q;
  q << "SELECT " << ColumnsOf("s", {"sbType", "custSupID"}) << ", r.custSupName AS custSupName, "
    << ColumnsOf("s", {"invRef", "invPurSalTp", "invTp", "invDt", "invDueDt"}) << ", " << AmountColumns("s")
    << ", "
    << ColumnsOf("s", {"jrnID", "nr", "trNr", "trLineNr", "desc", "docRef", "recRef", "matchKeyID", "mutTp",
                       "costID", "prodID", "projID", "artGrpID", "qntityID", "qntity", "curCode", "curAmnt",
                       "vatID", "vatPerc", "companyIdent", "fiscalYear"})
    << " FROM Subadmregel s INNER JOIN Relaties r ON "
    << SameAdministration("r", "s", "custSupID", "custSupID");
  AppendSubledgerSelection(q, choice);
  if (!cx.in.custSupID.empty()) {
    q << " AND s.custSupID = ";
    q.bind(cx.in.custSupID);
  }
  q.letters = "CCSCCCDDRRRCCCCSCCCCCCCCCCCCCCCC";
  return q;
}

// 52: the subledgers with their totals.
Built SubledgerSummary(Context&) {
  Query q;
  q << "SELECT " << ColumnsOf("s", {"sbType", "sbSoort", "sbDesc", "linesCount", "totalDebit", "totalCredit"})
    << ", s.totalDebit - s.totalCredit AS Saldo, " << ColumnsOf("s", {"companyIdent", "fiscalYear"})
    << " FROM Subadministratie s" << MainFilter("s", FilterForm::Where);
  q.letters = "CCSIRRRCC";
  return q;
}

}  // namespace sorvex::analysis
