/*
 * Builds an empty table from the column list of another one. The column names and a reduced type
 * word go into a CREATE TABLE text, with a uniqueness clause chosen by the name of the source. One
 * entry only returns that text; another runs it after dropping the target, and the last does so on
 * a connection it opens itself.
 */
#include "database/table_rebuild.h"

#include <vector>

#include "core/db.h"
#include "core/text.h"
#include "database/task_control.h"

namespace sorvex::database {

namespace {

// SQLite's affinity rules: INT first, then text, then floating point.
std::string_view TypeWord(std::string_view declared) {
  // The first match wins: VARCHAR(20) gives TEXT, DOUBLE gives REAL, and BIGINT gives no word, so
  // SQLite stores values there as they arrive.
  if (ContainsNoCase(declared, "INT")) return "";
  if (ContainsNoCase(declared, "CHAR") || ContainsNoCase(declared, "CLOB") || ContainsNoCase(declared, "TEXT"))
    return "TEXT";
  if (ContainsNoCase(declared, "REAL") || ContainsNoCase(declared, "FLOA") || ContainsNoCase(declared, "DOUB"))
    return "REAL";
  return "";
}

std::string_view UniqueClause(std::string_view source) {
  // Each clause starts with a comma because it follows the last column, inside the parentheses.
  if (EqualsNoCase(source, "Adressen")) return " ,UNIQUE(custSupID, companyIdent, fiscalYear, ADRESsoort)";
  if (EqualsNoCase(source, "Relaties")) return " ,UNIQUE(custSupID, companyIdent, fiscalYear)";
  if (EqualsNoCase(source, "Grootboek")) return " ,UNIQUE(accID, companyIdent, fiscalYear)";
  if (EqualsNoCase(source, "Dagboek")) return " ,UNIQUE(jrnID, companyIdent, fiscalYear)";
  return "";
}

}  // namespace

namespace {

std::string CreateStatement(const std::vector<db::ColumnInfo>& cols, std::string_view newName,
                            std::string_view source) {
  std::string sql = "CREATE TABLE " + db::quoteIdent(newName) + " (";
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i > 0) sql += ',';
    sql += db::quoteIdent(cols[i].name);
    sql += ' ';
    sql += TypeWord(cols[i].type);
  }
  sql += UniqueClause(source);
  sql += ')';
  return sql;
}

}  // namespace

std::string NewTableStatement(db::Connection& conn, std::string_view newName, std::string_view source) {
  return CreateStatement(conn.columns(source), newName, source);
}

void BuildNewTable(db::Connection& conn, std::string_view newName, std::string_view source) {
  // Columns first, so a source that is the new name itself keeps its columns.
  const auto cols = conn.columns(source);
  // Without a transaction of the caller the drop stands even when the CREATE after it fails.
  conn.exec("DROP TABLE IF EXISTS " + db::quoteIdent(newName) + ";");
  // A missing source has no columns: the statement is invalid and fails.
  conn.exec(CreateStatement(cols, newName, source));
}

}  // namespace sorvex::database

namespace DeclaratiesADF {

void BUILDnewTABLE(const std::string& newName, const std::string& source) {
  sorvex::db::Connection conn;
  if (!sorvex::database::OpenForTask(sorvex::database::WorkingDatabaseFile(), conn)) return;
  sorvex::database::BuildNewTable(conn, newName, source);
}

}  // namespace DeclaratiesADF
