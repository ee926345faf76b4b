#include "analysis/analysis_indexes.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <stdexcept>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "analysis/index_build.h"
#include "analysis/numbered_analyses.h"
#include "analysis/payroll_details.h"
#include "database/task_control.h"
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
    // Amounts by first digit: the lines of one digit in the order of their
    // amount, grouped without reading the others. The expression is the
    // one analysis 8 tests, written the same so that the index serves it.
    // Partial on that expression, so only a query that tests the digit can
    // use it: the lines of one amount keep the index they were found by.
    // The journal last, so the digit counts per journal read the index alone.
    {"Transactieregels", "ix_analysis_tr_first_digit_journal",
     "substr(CAST(abs(amnt) * 100 AS TEXT), 1, 1), amnt, companyIdent, fiscalYear, jrnID",
     "substr(CAST(abs(amnt) * 100 AS TEXT), 1, 1) IS NOT NULL"},
    // The lines of one day of either date (holidays, the lines of a date)
    // and the counts per day that the weekdays are summed from, with the
    // main filter's columns so a filtered count reads the index alone. The
    // expression is StoredDaySql's, written the same so that it serves.
    {"Transactieregels", "ix_analysis_tr_day",
     "(CASE WHEN substr(trDt, 11, 1) IN ('', 'T', ' ') THEN substr(trDt, 1, 10) END), companyIdent, fiscalYear"},
    {"Transactieregels", "ix_analysis_tr_effdate_day",
     "(CASE WHEN substr(effDate, 11, 1) IN ('', 'T', ' ') THEN substr(effDate, 1, 10) END), companyIdent, "
     "fiscalYear"},
    // The lines of one weekday of either date (the drill-down of the lines
    // per weekday): a seventh of the lines, found without reading them all,
    // still in the order of the lines.
    // The expression is the drill-down's: the weekday of the stored day
    // (StoredDaySql), so that a date with a time zone keeps its weekday.
    {"Transactieregels", "ix_analysis_tr_weekday_day",
     "strftime('%w', (CASE WHEN substr(trDt, 11, 1) IN ('', 'T', ' ') THEN substr(trDt, 1, 10) END))"},
    {"Transactieregels", "ix_analysis_tr_weekday_effdate_day",
     "strftime('%w', (CASE WHEN substr(effDate, 11, 1) IN ('', 'T', ' ') THEN substr(effDate, 1, 10) END))"},
    // Lines per risk score, and the lines of one score: the line number and
    // the flags in the index, so the lines of a score need no row of the
    // classification itself. In the order of score and amount, as before.
    {"RisicoclassificatieTR", "ix_analysis_risk_lines",
     "RiskScore, amnt, trRowID, flag_Z2, flag_Round, flag_jrnID, flag_sign, flag_words, flag_weekend, "
     "flag_holiday, flag_error, flag_amnt, flag_rare"},

    // Payroll: the wage lines of one component (the summary, its lines, net
    // pay) and of one employee (the payroll sheet), each with what its join
    // and sums read; the periods, details and premium bases of one income
    // relation, looked up from its lines and by the details matrix.
    {"werknemer", "ix_analysis_pay_employee", "Persnr, administratie"},
    {"looncomponent", "ix_analysis_pay_component", "IdLncmp, administratie, LncmpCd"},
    {"inkomstenverhoudingVast", "ix_analysis_pay_relation", "Persnr, inkVnr, administratie"},
    {"wknrLooncomponent", "ix_analysis_pay_line_component",
     "IdLncmp, administratie, Persnr, Prdnr, inkVnr, Bdr"},
    {"wknrLooncomponent", "ix_analysis_pay_line_employee", "Persnr, administratie, IdLncmp, Bdr"},
    {"wknrLooncomponent", "ix_analysis_pay_line_relation", "Persnr, inkVnr, administratie, Prdnr, IdLncmp, Bdr"},
    {"loontijdvak", "ix_analysis_pay_period", "Persnr, inkVnr, administratie, Prdnr"},
    {"VariabelDetailElement", "ix_analysis_pay_detail_relation", "Persnr, inkVnr, administratie"},
    // The premium burden: only the premium elements, in the order of their
    // names and per administration; partial on the premium burden's own
    // condition, written alike.
    {"VariabelDetailElement", "ix_analysis_pay_premiums_per_administration", "Element, administratie, Waarde",
     "Element LIKE 'Pr%'"},
    {"wknrGrondslagPremieloon", "ix_analysis_pay_base_relation", "Persnr, inkVnr, administratie"},

    // Point of sale: the lines of one transaction, cashier, register,
    // article group, article or hour in the order they are listed (the
    // overviews read the stored sums, svx_pos_sums).
    {"Kassatransactieregels", "ix_analysis_pos_transaction", "Trnr, lineDate, lineTime"},
    // All lines in the order they are listed, read without a sort.
    {"Kassatransactieregels", "ix_analysis_pos_lines", "lineDate, lineTime"},
    {"Kassatransactieregels", "ix_analysis_pos_employee", "empID, lineDate, lineTime"},
    // The location last: a till's row drilled (its code within one
    // location) tests it in the index, without reading each line.
    {"Kassatransactieregels", "ix_analysis_pos_register_location", "registerID, lineDate, lineTime, locationName"},
    {"Kassatransactieregels", "ix_analysis_pos_group", "artGroupID, lineDate, lineTime"},
    {"Kassatransactieregels", "ix_analysis_pos_article", "artID, lineDate, lineTime"},
    {"Kassatransactieregels", "ix_analysis_pos_hour", "SUBSTR(lineTime, 1, 2), lineDate, lineTime"},

    // Trips: the trips of one driver or vehicle.
    {"Ritten", "ix_analysis_trip_driver", "driverID, administratie"},
    {"Ritten", "ix_analysis_trip_vehicle", "vehicleID, administratie"},
};

// Indexes of earlier versions that one above replaces.
constexpr std::string_view kReplaced[] = {"ix_analysis_risk_score", "ix_analysis_pay_premiums", "ix_analysis_tr_first_digit",
                                          "ix_analysis_pos_register"};

// The sums in the order of the account index, so the analyses group them
// without a sort; the same expressions as the analyses over the lines.
constexpr const char* kSumsColumns = "accID, companyIdent, fiscalYear, periodNumber, jrnID";

void BuildLineSums(db::Connection& c) {
  db::Transaction tx(c);
  c.exec("DROP TABLE IF EXISTS svx_line_sums");
  c.exec(std::string("CREATE TABLE svx_line_sums AS SELECT ") + kSumsColumns +
         ", COUNT(amnt) AS n, exact_sum(CASE WHEN amntTp='D' THEN amnt ELSE 0 END) AS d, "
         "exact_sum(CASE WHEN amntTp='C' THEN amnt ELSE 0 END) AS c, "
         "exact_sum(CASE WHEN amntTp='D' THEN amnt ELSE amnt * -1 END) AS s, "
         "exact_sum(CASE WHEN amntTp='C' THEN -COALESCE(amnt,0) ELSE COALESCE(amnt,0) END) AS tb, "
         // The line statistics.
         "COUNT(CASE WHEN amntTp='D' THEN 1 END) AS dn, COUNT(CASE WHEN amntTp='C' THEN 1 END) AS cn, "
         "MIN(CASE WHEN amntTp='D' THEN amnt * -1 ELSE amnt END) AS mn, "
         "MAX(CASE WHEN amntTp='D' THEN amnt * -1 ELSE amnt END) AS mx, "
         "exact_sum(CASE WHEN amntTp='D' THEN amnt * -1 ELSE amnt END) AS st, "
         "COUNT(CASE WHEN custSupID <> '' THEN 1 END) AS cs, COUNT(CASE WHEN vatID <> '' THEN 1 END) AS vc, "
         // The filter window's pivots: the amounts as stored and signed, as
         // exact decimal texts (their totals come to the cent), and every line.
         "exact_subtotal(amnt) AS amnt_total, "
         "exact_subtotal(CASE WHEN amntTp='D' THEN amnt ELSE amnt * -1 END) AS saldo_total, COUNT(*) AS lines "
         "FROM Transactieregels GROUP BY " + kSumsColumns);
  // Both cover the sums: per account (and period), and per account and journal.
  c.exec(std::string("CREATE INDEX svx_line_sums_key ON svx_line_sums (") + kSumsColumns +
         ", n, d, c, s, tb, dn, cn, mn, mx, st, cs, vc, amnt_total, saldo_total, lines)");
  c.exec("CREATE INDEX svx_line_sums_journal ON svx_line_sums (accID, companyIdent, fiscalYear, jrnID, "
         "periodNumber, n, d, c, s, tb, amnt_total, saldo_total, lines)");
  // Any change of the lines that can move a sum empties the table.
  const char* events[] = {"INSERT", "DELETE",
                          "UPDATE OF accID, companyIdent, fiscalYear, periodNumber, jrnID, amnt, amntTp, custSupID, vatID"};
  const char* names[] = {"svx_line_sums_exact_insert", "svx_line_sums_exact_delete", "svx_line_sums_exact_update"};
  // The triggers of sums added in binary; their names told such sums current.
  c.exec("DROP TRIGGER IF EXISTS svx_line_sums_insert; DROP TRIGGER IF EXISTS svx_line_sums_delete; "
         "DROP TRIGGER IF EXISTS svx_line_sums_update");
  for (int i = 0; i < 3; ++i)
    c.exec(std::string("CREATE TRIGGER IF NOT EXISTS ") + names[i] + " AFTER " + events[i] +
           " ON Transactieregels BEGIN DELETE FROM svx_line_sums; END");
  tx.commit();
}

// Triggers <prefix>_insert, _delete and _update that empty `stored` when a
// row of `table` is added or removed, or changed in `columns` (any column
// when empty).
void EmptyOnChange(db::Connection& c, const std::string& stored, const std::string& table, const std::string& prefix,
                   const std::string& columns) {
  const std::string events[] = {"INSERT", "DELETE", columns.empty() ? "UPDATE" : "UPDATE OF " + columns};
  const char* suffixes[] = {"_insert", "_delete", "_update"};
  for (int i = 0; i < 3; ++i)
    c.exec("CREATE TRIGGER IF NOT EXISTS " + prefix + suffixes[i] + " AFTER " + events[i] + " ON " + table +
           " BEGIN DELETE FROM " + stored + "; END");
}

// The administrations (company and year) the lines belong to, one row
// each, from the line sums: a report finds which ones its filter keeps
// without reading the lines or their sums. A marker row (lines 0) tells a
// built table from one a change has emptied.
void BuildLineAdministrations(db::Connection& c) {
  db::Transaction tx(c);
  c.exec("DROP TABLE IF EXISTS svx_line_administrations");
  c.exec(std::string("CREATE TABLE svx_line_administrations AS SELECT companyIdent, fiscalYear, COUNT(*) AS lines FROM ") +
         (LineSumsCurrent(c) ? kLineSumsTable : "Transactieregels") + " GROUP BY companyIdent, fiscalYear");
  c.exec("INSERT INTO svx_line_administrations (lines) VALUES (0)");
  EmptyOnChange(c, "svx_line_administrations", "Transactieregels", "svx_line_administrations",
                "companyIdent, fiscalYear");
  tx.commit();
}

// The one-row flag sums an earlier version stored, with its triggers.
void DropOneRowRiskSums(db::Connection& c) {
  for (const char* suffix : {"_insert", "_delete", "_update"})
    c.exec(std::string("DROP TRIGGER IF EXISTS svx_risk_sums") + suffix);
  c.exec("DROP TABLE IF EXISTS svx_risk_sums");
}

// The sums of analyses 70 and 71 per administration and score, with
// triggers that empty them on any change of the classification or of the
// administration of a line; in the caller's transaction.
void StoreRiskSums(db::Connection& c, const RiskSumsAdder* sums = nullptr) {
  // The one-row sums of an earlier version, under their own name, go with
  // their triggers: read by that version, these rows would add up wrong.
  DropOneRowRiskSums(c);
  c.exec("DROP TABLE IF EXISTS svx_risk_admin_sums");
  if (sums) {
    // The columns as the build over the classification declares them.
    std::string columns = "companyIdent TEXT, fiscalYear TEXT, RiskScore INT, lines, total";
    for (size_t i = 0; i < RiskFlags().size(); ++i)
      columns += ", n" + std::to_string(i) + ", a" + std::to_string(i);
    c.exec("CREATE TABLE svx_risk_admin_sums (" + columns + ")");
    sums->WriteTo(c);
  } else {
    c.exec("CREATE TABLE svx_risk_admin_sums AS " + RiskFlagSums());
  }
  EmptyOnChange(c, "svx_risk_admin_sums", "RisicoclassificatieTR", "svx_risk_admin_sums", "");
  EmptyOnChange(c, "svx_risk_admin_sums", "Transactieregels", "svx_risk_admin_sums_tr", "companyIdent, fiscalYear");
}

void BuildRiskSums(db::Connection& c) {
  db::Transaction tx(c);
  StoreRiskSums(c);
  tx.commit();
}

// The lines of analysis 72 copied in its order, each score's side by side:
// its result is then one sweep over a range of rows instead of a lookup of
// every line and a sort. The index finds a score's first row. A marker row
// without a score tells a built copy from one a change has emptied, also
// when no classified line is left.
void StoreRiskLines(db::Connection& c) {
  c.exec("DROP TABLE IF EXISTS svx_risk_lines");
  c.exec("CREATE TABLE svx_risk_lines AS " + RiskLinesInOrder());
  c.exec("INSERT INTO svx_risk_lines (score) VALUES (NULL)");
  c.exec("CREATE INDEX svx_risk_lines_score ON svx_risk_lines (score)");
  EmptyOnChange(c, "svx_risk_lines", "RisicoclassificatieTR", "svx_risk_lines", "");
  EmptyOnChange(c, "svx_risk_lines", "Transactieregels", "svx_risk_lines_tr",
                "jrnID, periodNumber, Trnr, trDt, accID, amnt, amntTp, vatID, Trdesc, effDate, custSupID, docRef, "
                "\"desc\", sourceID, userID, companyIdent, fiscalYear");
}

void BuildRiskLines(db::Connection& c) {
  db::Transaction tx(c);
  StoreRiskLines(c);
  tx.commit();
}

// The groups of possible duplicates, in the order of the journal index the
// grouping reads. Most ledgers have none: a marker row without lines
// (aantal 0) tells a built table from one a change has emptied.
void BuildDuplicateGroups(db::Connection& c) {
  db::Transaction tx(c);
  c.exec("DROP TABLE IF EXISTS svx_line_duplicates");
  c.exec("CREATE TABLE svx_line_duplicates AS " + DuplicateLineGroups(""));
  c.exec("INSERT INTO svx_line_duplicates (aantal) VALUES (0)");
  EmptyOnChange(c, "svx_line_duplicates", "Transactieregels", "svx_line_duplicates",
                "companyIdent, fiscalYear, jrnID, trDt, amnt, amntTp, docRef, custSupID");
  tx.commit();
}

// The entries that do not balance, usually none, summed in the order of the
// entry index; a marker row without a saldo tells a built table from one a
// change has emptied.
void BuildUnbalancedEntries(db::Connection& c) {
  db::Transaction tx(c);
  c.exec("DROP TABLE IF EXISTS svx_unbalanced_entries");
  c.exec("CREATE TABLE svx_unbalanced_entries AS " + UnbalancedEntrySums(""));
  c.exec("INSERT INTO svx_unbalanced_entries (Saldo) VALUES (NULL)");
  EmptyOnChange(c, "svx_unbalanced_entries", "Transactieregels", "svx_unbalanced_entries",
                "companyIdent, fiscalYear, jrnID, Trnr, amnt, amntTp");
  tx.commit();
}

// The sums per relation, company and year of analysis 3, added up in the
// order of the relation index as the analysis did over the lines.
void BuildRelationSums(db::Connection& c) {
  db::Transaction tx(c);
  c.exec("DROP TABLE IF EXISTS svx_relation_sums");
  c.exec("CREATE TABLE svx_relation_sums AS " + RelationLineSums(""));
  c.exec("DROP TRIGGER IF EXISTS svx_relation_sums_insert; DROP TRIGGER IF EXISTS svx_relation_sums_delete; "
         "DROP TRIGGER IF EXISTS svx_relation_sums_update");
  EmptyOnChange(c, "svx_relation_sums", "Transactieregels", "svx_relation_sums_exact",
                "custSupID, companyIdent, fiscalYear, amnt, amntTp");
  tx.commit();
}

// The point-of-sale totals per key and per hour, with a marker row (kind M)
// that tells a built table from one a change of the lines has emptied. Its
// key names the rule the sums were made by: sums of an earlier version (sales
// taken as debit lines, hours of all administrations together, transactions
// counted by their identifier alone) are built anew.
constexpr const char* kPosSumsMark = "credit-sales-till-transactions";

void BuildPointOfSaleSums(db::Connection& c) {
  db::Transaction tx(c);
  c.exec("DROP TABLE IF EXISTS svx_pos_sums");
  c.exec("DROP TABLE IF EXISTS svx_pos_hours");
  c.exec("CREATE TABLE svx_pos_sums AS " + PointOfSaleSums());
  c.exec(std::string("INSERT INTO svx_pos_sums (kind, key) VALUES ('M', '") + kPosSumsMark + "')");
  c.exec("CREATE INDEX svx_pos_sums_key ON svx_pos_sums (kind, key, administratie, companyIdent, fiscalYear, place)");
  c.exec("CREATE TABLE svx_pos_hours AS " + PointOfSaleHours());
  EmptyOnChange(c, "svx_pos_sums", "Kassatransactieregels", "svx_pos_sums", "");
  EmptyOnChange(c, "svx_pos_hours", "Kassatransactieregels", "svx_pos_hours", "");
  tx.commit();
}

// The tables the wage-component summary and the payroll sheet read, with
// the columns they read: the sheet's columns are the component codes and its
// rows carry the employee's names, which anonymising changes.
constexpr std::pair<const char*, const char*> kPayrollComponentSources[] = {
    {"wknrLooncomponent", "IdLncmp, Persnr, Prdnr, inkVnr, Bdr, administratie"},
    {"looncomponent", "IdLncmp, LncmpCd, OmsLncmp, WzBlCd, BrutoNetto, LncmpTypeCd, administratie"},
    {"loontijdvak", "Persnr, Prdnr, inkVnr, administratie"},
    {"werknemer", "Persnr, SignNm, Voorl, administratie"},
    // Who each administration is, as its rows show it.
    {"Inhoudingsplichtige", "Lhnr, Nm, TwDlNm, administratie"},
    {"Algemeen", "Bljr, administratie"},
};

// Triggers of earlier versions watched too few columns: a database that has
// only those is built again.
constexpr const char* kPayrollTriggerPrefix = "svx_pay_read_";
constexpr const char* kOldPayrollTriggerPrefix = "svx_pay_built_";

// The summary and the payroll sheet as they are, in their order; a change
// of what they read empties svx_pay_built, and the analyses read the lines
// again.
void BuildPayrollComponents(db::Connection& c) {
  db::Transaction tx(c);
  for (const char* t : {"svx_pay_components", "svx_pay_built", "svx_pay_sheet", "svx_pay_sheet_codes"})
    c.exec(std::string("DROP TABLE IF EXISTS ") + t);
  c.exec("CREATE TABLE svx_pay_components AS " + PayrollComponentSummary());
  StorePayrollSheet(c);
  c.exec("CREATE TABLE svx_pay_built (n INTEGER)");
  c.exec("INSERT INTO svx_pay_built VALUES (1)");
  for (const auto& [table, columns] : kPayrollComponentSources) {
    for (const char* suffix : {"_insert", "_delete", "_update"})
      c.exec(std::string("DROP TRIGGER IF EXISTS ") + kOldPayrollTriggerPrefix + table + suffix);
    EmptyOnChange(c, "svx_pay_built", table, kPayrollTriggerPrefix + std::string(table), columns);
  }
  tx.commit();
}

bool TriggersPresent(db::Connection& c, const char* table, const char* prefix) {
  return c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? AND name IN (? || "
                    "'_insert', ? || '_delete', ? || '_update')",
                    table, prefix, prefix, prefix) == 3;
}

// Creates the missing indexes; the database's message of each one that
// cannot be made is added to failures, or thrown when failures is null.
// With a control, each step counts and a cancel stops before the next one.
// The results stored beside the lines, each built from its source table
// (and a second one where named) unless it is current.
struct StoredResult {
  const char* name;
  const char* source;
  const char* alsoNeeds;
  bool (*current)(db::Connection&);
  void (*build)(db::Connection&);
};
const StoredResult kStoredResults[] = {
    {kLineSumsTable, "Transactieregels", nullptr, LineSumsCurrent, BuildLineSums},
    {"svx_line_administrations", "Transactieregels", nullptr, LineAdministrationsCurrent, BuildLineAdministrations},
    {"svx_risk_admin_sums", "RisicoclassificatieTR", "Transactieregels", RiskSumsCurrent, BuildRiskSums},
    {"svx_relation_sums", "Transactieregels", nullptr, RelationSumsCurrent, BuildRelationSums},
    {"svx_unbalanced_entries", "Transactieregels", nullptr, UnbalancedEntriesCurrent, BuildUnbalancedEntries},
    {"svx_line_duplicates", "Transactieregels", nullptr, DuplicateGroupsCurrent, BuildDuplicateGroups},
    {"svx_risk_lines", "RisicoclassificatieTR", "Transactieregels", RiskLinesCurrent, BuildRiskLines},
    {"svx_pos_sums", "Kassatransactieregels", nullptr, PointOfSaleSumsCurrent, BuildPointOfSaleSums},
    {"svx_pay_components", "wknrLooncomponent", nullptr, PayrollComponentsCurrent, BuildPayrollComponents},
    {"svx_pay_details", "VariabelDetailElement", "inkomstenverhoudingVast", PayrollDetailsCurrent,
     StorePayrollDetails},
};

constexpr const char* kOutOfMemory = "niet genoeg werkgeheugen om dit deel op te bouwen";

bool MakeIndexes(db::Connection& c, std::vector<std::string>* failures, database::TaskControl* control = nullptr) {
  const auto step = [control] {
    if (!control) return;
    database::ThrowIfCancelled(*control);
    control->iUITVcount.fetch_add(1);
  };
  if (control) {
    control->iUITVcount = 0;
    // Every index, the stored sums, lines and groups, and the statistics.
    control->iUITVtotaal = static_cast<std::int64_t>(std::size(kIndexes) + std::size(kStoredResults)) + 1;
  }
  // A file that cannot be read at all is one failure, not one per index.
  c.queryInt("SELECT count(*) FROM sqlite_master");
  std::optional<database::IndexBuildSettings> settings;
  bool created = false;
  for (const auto& ix : kIndexes) {
    step();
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
  for (const StoredResult& r : kStoredResults) {
    step();
    try {
      if (!c.tableExists(r.source) || (r.alsoNeeds && !c.tableExists(r.alsoNeeds)) || r.current(c)) continue;
      if (!settings) settings.emplace(c);
      r.build(c);
      created = true;
    } catch (const db::Error& e) {
      if (!failures) throw;
      failures->push_back(std::string(r.name) + ": " + e.what());
    } catch (const std::bad_alloc&) {
      // Each result is one transaction: what failed is not there at all, the
      // data is untouched, and the analysis reads the tables instead.
      if (!failures) throw;
      failures->push_back(std::string(r.name) + ": " + kOutOfMemory);
    } catch (const std::length_error& e) {
      if (!failures) throw;
      failures->push_back(std::string(r.name) + ": " + e.what());
    }
  }
  for (std::string_view name : kReplaced) {
    try {
      if (c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?", name) > 0)
        c.exec("DROP INDEX " + std::string(name));
    } catch (const db::Error& e) {
      if (!failures) throw;
      failures->push_back(std::string(name) + ": " + e.what());
    }
  }
  // Statistics let the planner start from the small master tables; a
  // sampled analysis takes a fraction of a second on a million lines.
  step();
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

std::vector<std::string> TryCreateAnalysisIndexes(db::Connection& c, database::TaskControl* control) {
  std::vector<std::string> failures;
  MakeIndexes(c, &failures, control);
  return failures;
}

bool LineSumsCurrent(db::Connection& c) {
  if (!c.tableExists(kLineSumsTable)) return false;
  // A table of lines built anew (copied, dropped and renamed) has lost the
  // triggers that would have emptied the sums.
  // Sums stored by an earlier version, added in binary, carry its trigger
  // names: they are built again.
  if (!TriggersPresent(c, "Transactieregels", "svx_line_sums_exact")) return false;
  // Sums of an earlier version lack the pivots' columns (or hold them as
  // doubles, named "amount").
  for (const char* column : {"amnt_total", "saldo_total", "lines"})
    if (!c.columnExists(kLineSumsTable, column)) return false;
  // Emptied by a change of the lines; empty and current only without lines.
  if (c.queryInt("SELECT EXISTS (SELECT 1 FROM svx_line_sums)") != 0) return true;
  return c.queryInt("SELECT EXISTS (SELECT 1 FROM Transactieregels)") == 0;
}

bool LineAdministrationsCurrent(db::Connection& c) {
  return c.tableExists("svx_line_administrations") &&
         TriggersPresent(c, "Transactieregels", "svx_line_administrations") &&
         c.queryInt("SELECT EXISTS (SELECT 1 FROM svx_line_administrations)") != 0;
}

bool RiskSumsCurrent(db::Connection& c) {
  // Sums of an earlier version were one row for all administrations.
  if (!c.tableExists("svx_risk_admin_sums") || !TriggersPresent(c, "RisicoclassificatieTR", "svx_risk_admin_sums") ||
      !TriggersPresent(c, "Transactieregels", "svx_risk_admin_sums_tr"))
    return false;
  // Emptied by a change; empty and current only without a classified line.
  if (c.queryInt("SELECT EXISTS (SELECT 1 FROM svx_risk_admin_sums)") != 0) return true;
  return c.queryInt("SELECT EXISTS (SELECT 1 FROM RisicoclassificatieTR)") == 0;
}

bool RiskLinesCurrent(db::Connection& c) {
  return c.tableExists("svx_risk_lines") && TriggersPresent(c, "RisicoclassificatieTR", "svx_risk_lines") &&
         TriggersPresent(c, "Transactieregels", "svx_risk_lines_tr") &&
         c.queryInt("SELECT EXISTS (SELECT 1 FROM svx_risk_lines)") != 0;
}

bool RelationSumsCurrent(db::Connection& c) {
  if (!c.tableExists("svx_relation_sums") || !TriggersPresent(c, "Transactieregels", "svx_relation_sums_exact"))
    return false;
  // Emptied by a change; empty and current only without a line of a relation.
  if (c.queryInt("SELECT EXISTS (SELECT 1 FROM svx_relation_sums)") != 0) return true;
  return c.queryInt("SELECT EXISTS (SELECT 1 FROM Transactieregels WHERE custSupID IS NOT NULL)") == 0;
}

bool UnbalancedEntriesCurrent(db::Connection& c) {
  return c.tableExists("svx_unbalanced_entries") &&
         TriggersPresent(c, "Transactieregels", "svx_unbalanced_entries") &&
         c.queryInt("SELECT EXISTS (SELECT 1 FROM svx_unbalanced_entries)") != 0;
}

bool PayrollComponentsCurrent(db::Connection& c) {
  try {
    for (const char* t : {"svx_pay_components", "svx_pay_built", "svx_pay_sheet", "svx_pay_sheet_codes"})
      if (!c.tableExists(t)) return false;
    // Stored by an earlier version, without the administration's columns.
    for (const char* t : {"svx_pay_components", "svx_pay_sheet"})
      if (!c.columnExists(t, "fiscalYear")) return false;
    for (const auto& source : kPayrollComponentSources)
      if (!TriggersPresent(c, source.first, (kPayrollTriggerPrefix + std::string(source.first)).c_str())) return false;
    return c.queryInt("SELECT EXISTS (SELECT 1 FROM svx_pay_built)") != 0;
  } catch (const db::Error&) {
    return false;
  }
}

bool PointOfSaleSumsCurrent(db::Connection& c) {
  try {
    // Sums stored before they were kept per register location are built anew.
    return c.tableExists("svx_pos_sums") && c.columnExists("svx_pos_sums", "place") && c.tableExists("svx_pos_hours") &&
           c.columnExists("svx_pos_hours", "administratie") &&
           TriggersPresent(c, "Kassatransactieregels", "svx_pos_sums") &&
           TriggersPresent(c, "Kassatransactieregels", "svx_pos_hours") &&
           c.queryInt("SELECT EXISTS (SELECT 1 FROM svx_pos_sums WHERE kind = 'M' AND key = ?)", kPosSumsMark) != 0;
  } catch (const db::Error&) {
    return false;
  }
}

bool DuplicateGroupsCurrent(db::Connection& c) {
  return c.tableExists("svx_line_duplicates") && TriggersPresent(c, "Transactieregels", "svx_line_duplicates") &&
         c.queryInt("SELECT EXISTS (SELECT 1 FROM svx_line_duplicates)") != 0;
}

void DropRiskResults(db::Connection& c) {
  // Also the triggers on the lines: left behind, they would fail every
  // correction of a line once the copy they empty is gone.
  for (const char* prefix : {"svx_risk_admin_sums", "svx_risk_admin_sums_tr", "svx_risk_lines", "svx_risk_lines_tr"})
    for (const char* suffix : {"_insert", "_delete", "_update"})
      c.exec(std::string("DROP TRIGGER IF EXISTS ") + prefix + suffix);
  DropOneRowRiskSums(c);
  c.exec("DROP TABLE IF EXISTS svx_risk_admin_sums");
  c.exec("DROP TABLE IF EXISTS svx_risk_lines");
}

void RiskSumsAdder::Add(const std::optional<std::string_view>& company, const std::optional<std::string_view>& year,
                        std::int64_t score, double amount, const std::array<std::int64_t, 10>& flags) {
  Key key{company ? std::optional<std::string>(*company) : std::nullopt,
          year ? std::optional<std::string>(*year) : std::nullopt, score};
  Sums& s = sums_[std::move(key)];
  ++s.lines;
  s.total.Add(amount);
  for (size_t i = 0; i < flags.size(); ++i)
    if (flags[i] == 1) {
      ++s.n[i];
      s.amounts[i].Add(amount);
    }
}

void RiskSumsAdder::WriteTo(db::Connection& c) const {
  std::string marks = "?, ?, ?, ?, ?";
  for (size_t i = 0; i < 10; ++i) marks += ", ?, ?";
  db::Statement insert = c.prepare("INSERT INTO svx_risk_admin_sums VALUES (" + marks + ")");
  // The map's order is the build's: company, year and score, nulls first,
  // texts byte by byte.
  for (const auto& [key, s] : sums_) {
    insert.reset();
    const auto& [company, year, score] = key;
    insert.bind(1, company);
    insert.bind(2, year);
    insert.bind(3, score);
    insert.bind(4, s.lines);
    // As exact_subtotal gives them: the decimal text of a total of amounts.
    insert.bind(5, s.total.Text());
    for (size_t i = 0; i < 10; ++i) {
      const int at = 6 + 2 * static_cast<int>(i);
      if (s.n[i] == 0) {
        insert.bind(at, db::null);
        insert.bind(at + 1, db::null);
      } else {
        insert.bind(at, s.n[i]);
        insert.bind(at + 1, s.amounts[i].Text());
      }
    }
    insert.run();
  }
}

void StoreRiskResults(db::Connection& c, const std::function<void(int)>& step, const RiskSumsAdder* sums) {
  for (const IndexDef& ix : kIndexes)
    if (ix.table == "RisicoclassificatieTR")
      c.exec("CREATE INDEX IF NOT EXISTS " + std::string(ix.name) + " ON " + std::string(ix.table) + " (" +
             std::string(ix.columns) + ")");
  StoreRiskSums(c, sums);
  if (step) step(0);
  StoreRiskLines(c);
  if (step) step(1);
}

bool AnalysisIndexesMissing(db::Connection& c) {
  const auto hasIndex = [&c](std::string_view name) {
    return c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?", name) > 0;
  };
  for (const auto& ix : kIndexes)
    if (c.tableExists(ix.table) && !hasIndex(ix.name)) return true;
  for (const StoredResult& r : kStoredResults)
    if (c.tableExists(r.source) && (!r.alsoNeeds || c.tableExists(r.alsoNeeds)) && !r.current(c)) return true;
  for (std::string_view name : kReplaced)
    if (hasIndex(name)) return true;
  return false;
}

namespace {

// The file of the connection's main database; empty for one in memory.
std::filesystem::path FileOf(db::Connection& c) {
  const char* name = sqlite3_db_filename(c.handle(), "main");
  return name ? std::filesystem::path(name) : std::filesystem::path();
}

// Files whose build from here could not make everything (a read-only file,
// an older database that lacks a column): tried once per run; after that
// the analyses run without, instead of showing the wait every time.
struct IncompleteBuilds {
  std::mutex mu;
  std::set<std::string> files;
};

IncompleteBuilds& Incomplete() {
  static IncompleteBuilds i;
  return i;
}

std::string KeyOf(const std::filesystem::path& file) {
  std::error_code ec;
  const auto canonical = std::filesystem::weakly_canonical(file, ec);
  return ec ? file.string() : canonical.string();
}

bool TriedBefore(const std::string& key) {
  std::lock_guard lock(Incomplete().mu);
  return Incomplete().files.count(key) > 0;
}

// The check before every analysis is a hundred small statements: in one
// read they take the file's lock once instead of once each. Outside a
// transaction only (inside one, they are part of it already).
bool MissingInOneRead(db::Connection& c) {
  if (sqlite3_get_autocommit(c.handle()) == 0) return AnalysisIndexesMissing(c);
  db::Transaction read(c, false);
  const bool missing = AnalysisIndexesMissing(c);
  read.commit();
  return missing;
}

}  // namespace

bool EnsureAnalysisIndexes(db::Connection& c) noexcept {
  try {
    // The build after an import may still run: one copy, and never without.
    WaitForIndexBuild();
    // What is missing (a build stopped by closing the program, an older
    // database) is built by the background build too, so the window thread
    // shows the wait instead of building it itself. A connection inside a
    // transaction, or a database without a file, builds here.
    const std::filesystem::path file = FileOf(c);
    const bool buildHere = file.empty() || sqlite3_get_autocommit(c.handle()) == 0;
    if (!buildHere && MissingInOneRead(c)) {
      const std::string key = KeyOf(file);
      if (!TriedBefore(key)) {
        StartIndexBuild(file, [key](const std::vector<std::string>&) {
          std::lock_guard lock(Incomplete().mu);
          Incomplete().files.insert(key);
        });
        WaitForIndexBuild();
      }
    }
    // A read-only database, or an older one that lacks a column, still
    // answers, only slower.
    if (buildHere) TryCreateAnalysisIndexes(c);
  } catch (...) {
  }
  try {
    return c.tableExists("Transactieregels") && LineSumsCurrent(c);
  } catch (...) {
    return false;
  }
}

}  // namespace sorvex::analysis
