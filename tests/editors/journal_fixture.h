/*
 * Seeds a working database for editor tests with rows that often differ in one key part only, so
 * an edit that leaves the journal, company or year out of its condition shows up in a neighbouring
 * row. The constructor points the global data folder at a temporary one, creates the tables and
 * fills them; the destructor puts the old path back. In between, tests run an edit and read whole
 * tables back through new connections.
 */
#pragma once
// Ledger accounts and journals of two companies and two years with their
// transactions and lines, in a fresh working database that is the data folder's for as long
// as the fixture lives.
#include <filesystem>
#include <string>

#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/query_rows.h"
#include "support/temp_dir.h"

namespace sorvex::test {

class JournalFixture {
 public:
  JournalFixture() : old_(DECLenFUNCTIES::fappDATA) {
    DECLenFUNCTIES::fappDATA = dir_.path();
    if (database::CreateTableSet(data(), database::TableSetKind::Financial) != database::CreateOutcome::Complete)
      throw std::runtime_error("working database not created");
    db::Connection c(data());
    // KAS exists for A1 in 2023 and 2024 and for B'2 in 2023, so only journal, company and year
    // together name one row. The quotes in Kas 'oud' and B'2 go in as bound values; SQL pasted
    // together from them without escaping would break.
    const char* journals[][5] = {{"KAS", "Kas 'oud'", "C", "A1", "2023"}, {"KAS", "Kas", "C", "A1", "2024"},
                                 {"KAS", "Kas B", "C", "B'2", "2023"},    {"BNK", "Bank", "B", "A1", "2023"}};
    for (const auto& j : journals)
      c.execute("INSERT INTO Dagboek (jrnID, desc, jrnTp, companyIdent, fiscalYear) VALUES (?, ?, ?, ?, ?)", j[0],
                j[1], j[2], j[3], j[4]);
    c.execute("INSERT INTO Dagboek (jrnID, companyIdent, fiscalYear) VALUES ('MEM', 'A1', '2023')");
    const char* transactions[][4] = {{"1", "KAS", "A1", "2023"}, {"2", "KAS", "A1", "2023"},
                                     {"1", "KAS", "A1", "2024"}, {"3", "BNK", "A1", "2023"},
                                     {"1", "KAS", "B'2", "2023"}};
    for (const auto& t : transactions)
      c.execute("INSERT INTO Transacties (nr, jrnID, companyIdent, fiscalYear) VALUES (?, ?, ?, ?)", t[0], t[1], t[2],
                t[3]);
    const char* lines[][5] = {{"1", "KAS", "A1", "2023", "1000"},  {"1", "KAS", "A1", "2023", "8000"},
                              {"2", "KAS", "A1", "2023", "1000"},  {"2", "KAS", "A1", "2023", "8000"},
                              {"1", "KAS", "A1", "2024", "1000"},  {"1", "KAS", "A1", "2024", "8000"},
                              {"3", "BNK", "A1", "2023", "1100"},  {"3", "BNK", "A1", "2023", "1300"},
                              {"1", "KAS", "B'2", "2023", "1000"}, {"9", "ORPH", "A1", "2023", "4000"}};
    for (const auto& l : lines)
      c.execute("INSERT INTO Transactieregels (Trnr, jrnID, companyIdent, fiscalYear, accID) VALUES (?, ?, ?, ?, ?)",
                l[0], l[1], l[2], l[3], l[4]);
    const char* accounts[][5] = {{"1000", "Kas", "B", "A1", "2023"},  {"1100", "Bank 'x'", "b", "A1", "2023"},
                                 {"8000", "Omzet", "P", "A1", "2023"}, {"4000", "Huur", "p", "A1", "2023"},
                                 {"9999", "Vreemd", "X", "A1", "2023"}, {"1000", "Kas", "B", "A1", "2024"},
                                 {"1000", "Kas B", "B", "B'2", "2023"}};
    for (const auto& a : accounts)
      c.execute("INSERT INTO Grootboek (accID, accDesc, accTp, companyIdent, fiscalYear) VALUES (?, ?, ?, ?, ?)",
                a[0], a[1], a[2], a[3], a[4]);
    c.exec("INSERT INTO Grootboek (accID, companyIdent, fiscalYear) VALUES ('9998', 'A1', '2023')");
    // Without company or year in the condition, the three KAS rows get the offset account; BNK and
    // MEM do not.
    c.exec("UPDATE Dagboek SET offsetAccID = '1000' WHERE jrnID = 'KAS'");
    // A cache, so tests see whether an edit drops it.
    c.exec("CREATE TABLE DatasetCacheJSON (cacheName TEXT PRIMARY KEY, jsonData TEXT)");
  }
  ~JournalFixture() { DECLenFUNCTIES::fappDATA = old_; }

  std::filesystem::path data() const { return dir_ / "data.sqlite"; }
  Rows Table(const std::string& table) const {
    db::Connection c(data());
    // A table name cannot be a bound parameter, so it is joined into the SQL as given.
    return QueryRows(c, "SELECT * FROM " + table + " ORDER BY rowid");
  }
  bool CacheKept() const {
    db::Connection c(data());
    // Looks at the table only: a cache emptied of its rows but not dropped still counts as kept.
    return c.tableExists("DatasetCacheJSON");
  }

 private:
  TempDir dir_;
  std::filesystem::path old_;
};

}  // namespace sorvex::test
