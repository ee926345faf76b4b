#include "database/migration.h"

#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <system_error>

#include <sqlite3.h>

#include "core/db.h"
#include "core/module_state.h"
#include "core/text.h"
#include "database/administration_identity.h"
#include "database/administration_split.h"
#include "database/import_summary.h"
#include "database/table_sets.h"
#include "database/task_control.h"

namespace sorvex::database {

namespace {

// A statement that was interrupted by a cancel request ends the run.
void RethrowInterrupt(const db::Error& e) {
  if (e.code() == SQLITE_INTERRUPT) throw e;
}

// A statement of a step that the database refuses (the column is there
// already, the old column of a rename is absent) is passed over.
bool TryExec(db::Connection& conn, const std::string& sql) {
  try {
    conn.exec(sql);
    return true;
  } catch (const db::Error& e) {
    RethrowInterrupt(e);
    return false;
  }
}

// Adds the column and fills it in every row. Rows of a table that had the
// column already keep their values.
void AddAndSet(db::Connection& conn, const char* table, const char* column, const std::string& value) {
  if (!TryExec(conn, std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " TEXT")) return;
  try {
    conn.execute(std::string("UPDATE ") + table + " SET " + column + " = ?", value);
  } catch (const db::Error& e) {
    RethrowInterrupt(e);
  }
}

void Add(db::Connection& conn, const char* table, const char* columnDef) {
  TryExec(conn, std::string("ALTER TABLE ") + table + " ADD COLUMN " + columnDef);
}

void Rename(db::Connection& conn, const char* table, const char* from, const char* to) {
  TryExec(conn, std::string("ALTER TABLE ") + table + " RENAME COLUMN " + from + " TO " + to);
}

// Older layouts kept the VAT amount in vatAmntREAL: that column becomes
// vatAmnt with its values, instead of a new empty one beside it.
void AddVatAmount(db::Connection& conn, const char* table) {
  if (conn.columnExists(table, "vatAmntREAL")) {
    Rename(conn, table, "vatAmntREAL", "vatAmnt");
    if (conn.columnExists(table, "vatAmnt")) return;
  }
  Add(conn, table, "vatAmnt REAL");
}

template <typename Step>
void RunStep(db::Connection& conn, TaskControl& control, MigrationReport& report, int number,
             const char* guardTable, const char* guardColumn, bool inTransaction, Step&& step) {
  ThrowIfCancelled(control);
  ++control.iUITVcount;
  if (conn.columnExists(guardTable, guardColumn)) return;
  report.stepsRun.push_back(number);
  if (!inTransaction) {
    step();
    return;
  }
  db::Transaction tx(conn, false);
  step();
  tx.commit();
}

// The fiscal year step 1 gave the rows when it also gave them a code of its
// own ("001" for a database without a company identifier).
std::optional<std::string> MigrateFinancial(db::Connection& conn, TaskControl& control, MigrationReport& report) {
  std::optional<std::string> madeUp;
  std::string ident, year;
  {
    auto st = conn.prepare("SELECT * FROM Algemeen");
    int identCol = -1, yearCol = -1;
    for (int i = 0; i < st.columnCount(); ++i) {
      if (EqualsNoCase(st.columnName(i), "companyIdent")) identCol = i;
      if (EqualsNoCase(st.columnName(i), "fiscalYear")) yearCol = i;
    }
    if (identCol < 0 || yearCol < 0) throw db::Error(1, "Algemeen without companyIdent or fiscalYear");
    if (st.step()) {
      ident = st.getOptText(identCol).value_or("");
      year = st.getOptText(yearCol).value_or("");
    }
  }
  const bool identEmpty = ident.empty();
  if (identEmpty) ident = "001";

  RunStep(conn, control, report, 1, "Adressen", "companyIdent", true, [&] {
    if (identEmpty) madeUp = year;
    for (const char* t : {"Adressen", "Relaties", "Bankrekeningen", "Logboek", "Grootboek", "Basics", "BTWcodes",
                          "Perioden", "Subadministratie", "Subadmregel", "Dagboek", "Transacties", "Transactieregels",
                          "BTWdetails"})
      AddAndSet(conn, t, "companyIdent", ident);
    for (const char* t : {"Adressen", "Relaties", "Bankrekeningen", "Logboek", "Perioden", "Subadministratie",
                          "Subadmregel", "Dagboek", "Transacties", "Transactieregels", "BTWdetails", "Grootboek"})
      AddAndSet(conn, t, "fiscalYear", year);
  });
  RunStep(conn, control, report, 2, "BTWcodes", "fiscalYear", false, [&] {
    AddAndSet(conn, "Basics", "fiscalYear", year);
    AddAndSet(conn, "BTWcodes", "fiscalYear", year);
  });
  RunStep(conn, control, report, 3, "Transactieregels", "vatAmnt", true, [&] {
    AddVatAmount(conn, "Transactieregels");
    Add(conn, "Transactieregels", "vatAmntTp TEXT");
  });
  RunStep(conn, control, report, 4, "Algemeen", "sourceFileName", true, [&] { Add(conn, "Algemeen", "sourceFileName TEXT"); });
  RunStep(conn, control, report, 5, "Subadmregel", "vatAmnt", true, [&] {
    AddVatAmount(conn, "Subadmregel");
    Add(conn, "Subadmregel", "vatAmntTp TEXT");
    Rename(conn, "Transactieregels", "vatAmntREAL", "vatAmnt");
    Rename(conn, "Transactieregels", "curAmntREAL", "curAmnt");
    Rename(conn, "Subadmregel", "curAmntREAL", "curAmnt");
  });
  RunStep(conn, control, report, 6, "Algemeen", "RGSVersion", true, [&] {
    Add(conn, "Algemeen", "RGSVersion TEXT");
    Add(conn, "Algemeen", "Commercenr TEXT");
    Add(conn, "Relaties", "opBalDesc REAL");
    Add(conn, "Relaties", "opBalTp TEXT");
    Add(conn, "Relaties", "clBalDesc REAL");
    Add(conn, "Relaties", "clBalTp TEXT");
    Add(conn, "Transactieregels", "Settdate TEXT");
    Add(conn, "Transactieregels", "offsetBankAccNr TEXT");
  });
  RunStep(conn, control, report, 7, "Transactieregels", "amntOriginalSign", true,
          [&] { Add(conn, "Transactieregels", "amntOriginalSign TEXT"); });
  RunStep(conn, control, report, 8, "Grootboek", "CUSTOMmap1", true, [&] { Add(conn, "Grootboek", "CUSTOMmap1 TEXT"); });
  return madeUp;
}

// The previous versions stored the periods and transactions that two parts
// of a set both hold once for each part: the same row twice in one
// administration, which a read now never stores. Their wage and sales lines
// cannot be told from lines a file holds twice, so nothing is removed: the
// tables that show it are named to the user.
constexpr const char* kRepeatedPartsKey = "DelenDubbelOpgeslagen";
constexpr const char* kReadingsMissingKey = "KilometerstandenNietOpgeslagen";

std::string RepeatedPartRows(db::Connection& conn, TableSetKind kind) {
  const char* table = kind == TableSetKind::Payroll       ? "loontijdvak"
                      : kind == TableSetKind::PointOfSale ? "Kassatransacties"
                                                          : nullptr;
  if (!table || !conn.tableExists(table)) return {};
  std::string columns;
  for (const auto& col : conn.columns(table)) columns += (columns.empty() ? "" : ", ") + db::quoteIdent(col.name);
  if (columns.empty()) return {};
  const bool twice = conn.queryInt("SELECT EXISTS (SELECT 1 FROM " + db::quoteIdent(table) + " GROUP BY " + columns +
                                   " HAVING count(*) > 1)") != 0;
  return twice ? table : std::string();
}

std::string RepeatedPartsNotice(std::string_view table) {
  return "Deze werkdatabase is gemaakt met een eerdere versie van Sorvex, die wat twee delen van een set beide "
         "bevatten twee keer opsloeg (in " +
         std::string(table) +
         "): de overzichten tellen die perioden of transacties dubbel. Lees de auditfiles opnieuw in; er is niets "
         "van de gegevens verloren gegaan.";
}

}  // namespace

MigrationReport MigrateWorkingDatabase(const std::filesystem::path& file, std::optional<TableSetKind> kind,
                                       TaskControl& control) {
  MigrationReport report;
  const auto is = [&kind](TableSetKind k) { return kind == k; };
  // The payroll, point-of-sale and trip sets, whose rows carry their
  // administration.
  const bool numbered = kind && *kind != TableSetKind::Financial;
  control.iUITVcount = 0;
  control.iUITVtotaal = is(TableSetKind::Financial) ? 8
                        : is(TableSetKind::Payroll) ? 2
                        : is(TableSetKind::Trips)   ? 2
                        : kind                      ? 1
                                                    : 0;
  CreateTableSet(file, TableSetKind::Financial, false);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return report;
  db::Connection conn;
  if (!OpenForTask(file, conn)) return report;
  report.opened = true;
  // Written by an earlier version: its rows have no administration, or its
  // identities lack what this version records.
  bool earlier = false;
  try {
    earlier = conn.tableExists("Algemeen") &&
              (!conn.columnExists("Algemeen", "administratie") || !conn.tableExists(kIdentityTable) ||
               !conn.columnExists(kIdentityTable, "codeMadeUp"));
  } catch (const db::Error&) {
  }
  // A failure outside the passed-over statements ends the migration quietly:
  // the steps done stay, the step under way is rolled back.
  try {
    CancelScope scope(conn, control);
    std::optional<std::string> identMadeUp;
    if (is(TableSetKind::Financial)) {
      identMadeUp = MigrateFinancial(conn, control, report);
    } else if (is(TableSetKind::Payroll)) {
      RunStep(conn, control, report, 9, "wknrLooncomponent", "LnOverPrdnr", true,
              [&] { Add(conn, "wknrLooncomponent", "LnOverPrdnr TEXT"); });
    }
    // What the numbering found; the database remembers rows it could not
    // give back.
    const auto record = [&](const SplitOutcome& split) {
      report.administrations = split.administrations;
      const auto joined = [](const std::vector<std::string>& names) {
        std::string out;
        for (const auto& t : names) out += (out.empty() ? "" : ", ") + t;
        return out;
      };
      if (!split.doubtful.empty()) {
        SetGeneriek(conn, kDoubtfulRowsKey, joined(split.doubtful));
        report.mixedNow = true;
      }
      if (split.apart) return;
      SetGeneriek(conn, kMixedAdministrationsKey, joined(split.unsure));
      report.mixedNow = true;
    };
    // Every table of the other kinds tells the administration of its rows.
    // Rows read before without it are given back to the administration the
    // identity table says they were read into; where that cannot be told
    // for every table, all stay of the first and the database says so.
    if (numbered) {
      RunStep(conn, control, report, 10, "Algemeen", "administratie", true, [&] {
        for (const TableDef& t : TableSet(*kind))
          if (!EqualsNoCase(t.name, "Generiek") && conn.tableExists(t.name))
            Add(conn, std::string(t.name).c_str(), "administratie INTEGER DEFAULT 1");
        const SplitOutcome split = NumberOldAdministrations(conn, *kind);
        // Results stored before were made of the rows as they stood.
        conn.exec("DROP TABLE IF EXISTS DatasetCacheJSON");
        record(split);
      });
    }
    // The previous version's upgrade added the column with every row of the
    // first administration: numbered now as if it had not.
    if (numbered) {
      ThrowIfCancelled(control);
      if (NumberedAsOne(conn, *kind)) {
        report.stepsRun.push_back(12);
        db::Transaction tx(conn, false);
        const SplitOutcome split = NumberOldAdministrations(conn, *kind);
        conn.exec("DROP TABLE IF EXISTS DatasetCacheJSON");
        record(split);
        tx.commit();
      }
    }
    if (is(TableSetKind::Trips))
      RunStep(conn, control, report, 11, "Ritten", "vehicleOdoMeterCount", true, [&] {
        Add(conn, "Ritten", "vehicleOdoMeterCount REAL");
        // The earlier reader kept no reading of any trip: the list's
        // odometer columns stay empty until the files are read again.
        if (conn.columnExists("Ritten", "vehicleOdoMeterCountStart") &&
            conn.columnExists("Ritten", "vehicleOdoMeterCountEnd") &&
            conn.queryInt("SELECT EXISTS (SELECT 1 FROM Ritten) AND NOT EXISTS (SELECT 1 FROM Ritten WHERE "
                          "vehicleOdoMeterCountStart IS NOT NULL OR vehicleOdoMeterCountEnd IS NOT NULL)"))
          SetGeneriek(conn, kReadingsMissingKey, "1");
      });
    if (const std::string mixed = GetGeneriek(conn, kMixedAdministrationsKey); !mixed.empty()) {
      report.notice = MixedAdministrationsNotice(mixed);
      report.inseparable = InseparableMark(mixed);
    }
    if (const std::string doubtful = GetGeneriek(conn, kDoubtfulRowsKey); !doubtful.empty() && !report.inseparable)
      report.notice += (report.notice.empty() ? "" : " ") + DoubtfulRowsNotice(doubtful);
    if (earlier && kind) {
      ThrowIfCancelled(control);
      if (const std::string table = RepeatedPartRows(conn, *kind); !table.empty()) {
        SetGeneriek(conn, kRepeatedPartsKey, table);
        report.mixedNow = true;
      }
    }
    if (!GetGeneriek(conn, kReadingsMissingKey).empty())
      report.notice += std::string(report.notice.empty() ? "" : " ") +
                       "Deze werkdatabase is gemaakt met een eerdere versie van Sorvex, die de kilometerstanden van "
                       "de ritten niet opsloeg: de kolommen met de kilometerstand blijven leeg. Lees de auditfiles "
                       "opnieuw in om ze te zien.";
    if (const std::string repeated = GetGeneriek(conn, kRepeatedPartsKey); !repeated.empty())
      report.notice += (report.notice.empty() ? "" : " ") + RepeatedPartsNotice(repeated);
    // A database read before identities were kept gets them from its rows.
    if (!conn.tableExists(kIdentityTable) && conn.tableExists("Algemeen") &&
        conn.queryInt("SELECT EXISTS (SELECT 1 FROM Algemeen)")) {
      ThrowIfCancelled(control);
      db::Transaction tx(conn, false);
      RecordIdentities(conn, kind ? MainTypeCode(*kind) : std::string_view(), nullptr);
      // The code step 1 gave the rows of a company without an identifier is
      // the program's own (its header row keeps none), and recorded so.
      if (identMadeUp) {
        std::string sql = "UPDATE ";
        sql += db::quoteIdent(kIdentityTable);
        sql += " SET companyIdent = '001', fiscalYear = ?, ownIdent = '', codeMadeUp = 1 "
               "WHERE ifnull(companyIdent, '') = ''";
        conn.execute(sql, *identMadeUp);
      }
      tx.commit();
    }
  } catch (const db::Error&) {
  } catch (const TaskCancelled&) {
  }
  report.cancelled = control.CancelRequested();
  return report;
}

MigrationReport MigrateWorkingDatabase(const std::filesystem::path& file, std::optional<TableSetKind> kind) {
  TaskControl control;
  return MigrateWorkingDatabase(file, kind, control);
}

MigrationReport MigrateWorkingDatabase(const std::filesystem::path& file, std::string_view mainType,
                                       TaskControl& control) {
  return MigrateWorkingDatabase(file, TableSetForMainType(mainType), control);
}

MigrationReport MigrateWorkingDatabase(const std::filesystem::path& file, std::string_view mainType) {
  TaskControl control;
  return MigrateWorkingDatabase(file, TableSetForMainType(mainType), control);
}

TaskOutcome ReplaceInAllTables(const std::filesystem::path& file, std::string_view column, std::string_view oldValue,
                               std::string_view newValue, TaskControl& control) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return {TaskEnd::NotOpened, {}, 0};
  return RunOnDatabase(file, control, [&](db::Connection& conn) {
    std::vector<std::string> tables;
    {
      auto st = conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                             "ESCAPE '\\' ORDER BY rowid");
      while (st.step()) tables.push_back(st.getText(0));
    }
    std::vector<std::string> withColumn;
    for (const auto& t : tables)
      if (conn.columnExists(t, column)) withColumn.push_back(t);
    control.iUITVtotaal = static_cast<std::int64_t>(withColumn.size());
    if (withColumn.empty()) return TaskOutcome{};
    const auto col = db::quoteIdent(column);
    db::Transaction tx(conn);
    std::int64_t rows = 0;
    for (const auto& t : withColumn) {
      // A table that refuses the change keeps its rows; the others change.
      try {
        conn.execute("UPDATE " + db::quoteIdent(t) + " SET " + col + " = ?1 WHERE " + col + " = ?2", newValue,
                     oldValue);
        rows += conn.changes();
      } catch (const db::Error& e) {
        RethrowInterrupt(e);
      }
      ++control.iUITVcount;
    }
    ThrowIfCancelled(control);
    // A company identifier the user gave is the company's own.
    if (EqualsNoCase(column, "companyIdent")) TakeAsOwnIdentifier(conn, newValue);
    tx.commit();
    return TaskOutcome{TaskEnd::Completed, {}, rows};
  });
}

}  // namespace sorvex::database

namespace DeclaratiesADF {

void UPDATEadfDB() {
  sorvex::database::MigrateWorkingDatabase(sorvex::database::WorkingDatabaseFile(), sADFmainType.get());
}

bool bBestaatKOLOM(const std::string& table, const std::string& column) {
  sorvex::db::Connection conn;
  if (!sorvex::database::OpenForTask(sorvex::database::WorkingDatabaseFile(), conn)) return false;
  return conn.columnExists(table, column);
}

void UPDATEinALLtables(const std::string& column, const std::string& oldValue, const std::string& newValue) {
  sorvex::database::TaskControl control;
  sorvex::database::ReplaceInAllTables(sorvex::database::WorkingDatabaseFile(), column, oldValue, newValue, control);
}

std::string sGetcompanyIdent() {
  std::string code = "ONB";
  if (bOPTIONmultiple.load() && !bMultipleOpgedeeld.load()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "SVX%03lld", static_cast<long long>(iADFfileCurrent.load()));
    code = buf;
  }
  code = sorvex::database::FreeOfTheRead(code);
  sorvex::database::NoteMadeUpCode(code);
  return code;
}

}  // namespace DeclaratiesADF

namespace sorvex::database {

namespace {
std::mutex madeUpMutex;
std::set<std::string>& MadeUp() {
  static std::set<std::string> codes;
  return codes;
}
std::set<std::string>& IdentsOfTheRead() {
  static std::set<std::string> idents;
  return idents;
}
std::string Folded(std::string_view code) { return ToLowerUtf8(Trim(code)); }
std::string& CodeOfTheParts() {
  static std::string code;
  return code;
}
}  // namespace

void SetIdentifiersOfTheRead(std::vector<std::string> idents) {
  std::lock_guard lock(madeUpMutex);
  IdentsOfTheRead().clear();
  for (const auto& ident : idents)
    if (!Folded(ident).empty()) IdentsOfTheRead().insert(Folded(ident));
}

void ReserveForTheRead(const std::set<std::string>& codes) {
  std::lock_guard lock(madeUpMutex);
  for (const auto& code : codes) IdentsOfTheRead().insert(Folded(code));
}

std::string FreeOfTheRead(const std::string& code) {
  std::lock_guard lock(madeUpMutex);
  // Made-up codes are one per file; a suffix keeps them so.
  std::string candidate = code;
  for (int n = 1; IdentsOfTheRead().count(Folded(candidate)); ++n) candidate = code + "-" + std::to_string(n);
  return candidate;
}

void NoteMadeUpCode(const std::string& code) {
  std::lock_guard lock(madeUpMutex);
  MadeUp().insert(code);
}

std::set<std::string> TakeMadeUpCodes() {
  std::lock_guard lock(madeUpMutex);
  return std::exchange(MadeUp(), {});
}

std::string UniqueCompanyCode() {
  const auto n = DeclaratiesADF::iUniekeCompID.fetch_add(1);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(n));
  const std::string code = FreeOfTheRead(buf);
  NoteMadeUpCode(code);
  return code;
}

void SetCodeOfTheParts(std::string code) {
  std::lock_guard lock(madeUpMutex);
  CodeOfTheParts() = Trim(code);
}

std::string RowCompanyCode(std::string_view fileIdent) {
  const std::string_view own = TrimView(fileIdent);
  if (DeclaratiesADF::bOwnIdentTaken.load()) return DeclaratiesADF::sGetcompanyIdent();
  {
    // Parts of one administration are one company: every part's rows carry
    // the first part's identifier, however a later part writes it ("123",
    // "NL0123") or leaves it out.
    std::lock_guard lock(madeUpMutex);
    const std::string& parts = CodeOfTheParts();
    if (!parts.empty() && (own.empty() || NormalisedIdent(own) == NormalisedIdent(parts))) return parts;
  }
  if (own.empty()) return DeclaratiesADF::sGetcompanyIdent();
  return std::string(own);
}

}  // namespace sorvex::database
