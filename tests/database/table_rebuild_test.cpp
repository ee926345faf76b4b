/*
 * Checks that BuildNewTable drops a target table and makes it again, empty, from the columns of a
 * source table. The tests create a financial database in a temporary folder, rebuild a table from
 * it and then read the result back through the schema and through inserts. The last test goes
 * through the module function, which finds the database by a global data folder instead of an open
 * connection.
 */
#include "database/table_rebuild.h"

#include <gtest/gtest.h>

#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/temp_dir.h"

using namespace sorvex;

namespace {

// The constructor body runs after both members are set, so file is ready there. Keep dir above
// file, because file is built from it.
struct Db {
  Db() { database::CreateTableSet(file, database::TableSetKind::Financial); }
  test::TempDir dir;
  std::filesystem::path file = dir / "data.sqlite";
};

}  // namespace

TEST(TableRebuildTest, TransactionLinesGiveAnEmptyTableWithTheSameColumnsAndTypes) {
  Db d;
  db::Connection c(d.file);
  // This row shows two things at the end: it is not copied to the new table, and it stays in the
  // source.
  c.exec("INSERT INTO Transactieregels (Trnr, amnt) VALUES ('1', 5)");
  database::BuildNewTable(c, "NewTRAN", "Transactieregels");
  const auto src = c.columns("Transactieregels");
  const auto made = c.columns("NewTRAN");
  ASSERT_EQ(made.size(), src.size());
  for (size_t i = 0; i < src.size(); ++i) {
    EXPECT_EQ(made[i].name, src[i].name);
    EXPECT_EQ(made[i].type, src[i].type);  // every column is TEXT or REAL
  }
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM NewTRAN"), 0);
  EXPECT_EQ(c.queryText("SELECT sql FROM sqlite_master WHERE name = 'NewTRAN'")->find("UNIQUE"), std::string::npos);
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels"), 1);
}

TEST(TableRebuildTest, MasterTablesKeepTheirUniquenessRule) {
  struct Case {
    const char* source;
    const char* insert;  // the same row twice must be refused
  };
  // The lower-case grootboek shows that the source name is matched without regard to case.
  const Case cases[] = {
      {"Grootboek", "INSERT INTO t (accID, companyIdent, fiscalYear) VALUES ('1000', 'A', '2023')"},
      {"grootboek", "INSERT INTO t (accID, companyIdent, fiscalYear) VALUES ('1000', 'A', '2023')"},
      {"Relaties", "INSERT INTO t (custSupID, companyIdent, fiscalYear) VALUES ('R1', 'A', '2023')"},
      {"Dagboek", "INSERT INTO t (jrnID, companyIdent, fiscalYear) VALUES ('70', 'A', '2023')"},
      {"Adressen", "INSERT INTO t (custSupID, companyIdent, fiscalYear, ADRESsoort) VALUES ('R1', 'A', '2023', 'S')"},
  };
  Db d;
  db::Connection c(d.file);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.source);
    // The same target is rebuilt each round, so the row of the previous case is gone before the
    // next insert.
    database::BuildNewTable(c, "t", k.source);
    c.exec(k.insert);
    EXPECT_THROW(c.exec(k.insert), db::Error);
  }
  // Transacties is the counterexample: its copy has no uniqueness rule, so the same row goes in
  // twice.
  database::BuildNewTable(c, "t", "Transacties");
  c.exec("INSERT INTO t (nr) VALUES ('1')");
  EXPECT_NO_THROW(c.exec("INSERT INTO t (nr) VALUES ('1')"));
}

TEST(TableRebuildTest, OtherTypesGetNoTypeAndNamesAreQuoted) {
  Db d;
  db::Connection c(d.file);
  c.exec(R"(CREATE TABLE "odd ""name""" ("a""b" INTEGER, "select" VARCHAR(10), c DOUBLE, d, e NUMERIC))");
  database::BuildNewTable(c, "copy", "odd \"name\"");
  // VARCHAR(10) becomes TEXT and DOUBLE becomes REAL. INTEGER, NUMERIC and a missing type leave
  // just the space after the name, and an embedded quote stays doubled.
  EXPECT_EQ(*c.queryText("SELECT sql FROM sqlite_master WHERE name = 'copy'"),
            R"(CREATE TABLE "copy" ("a""b" ,"select" TEXT,"c" REAL,"d" ,"e" ))");
}

TEST(TableRebuildTest, SecondCallLeavesOneEmptyTable) {
  Db d;
  db::Connection c(d.file);
  database::BuildNewTable(c, "NewTRAN", "Transactieregels");
  c.exec("INSERT INTO NewTRAN (Trnr) VALUES ('x')");
  database::BuildNewTable(c, "NewTRAN", "Transactieregels");
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM NewTRAN"), 0);
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'NewTRAN'"), 1);
}

TEST(TableRebuildTest, MissingSourceFailsAfterTheDrop) {
  Db d;
  db::Connection c(d.file);
  // The old target must exist beforehand, otherwise its absence at the end would prove nothing.
  c.exec("CREATE TABLE NewTRAN (x)");
  EXPECT_THROW(database::BuildNewTable(c, "NewTRAN", "Nowhere"), db::Error);
  EXPECT_FALSE(c.tableExists("NewTRAN"));
}

TEST(TableRebuildTest, ModuleFunctionWorksOnTheDataFolderAndIgnoresAMissingDatabase) {
  Db d;
  // The data folder is global state shared with other tests, so it is put back before the checks.
  const auto saved = DECLenFUNCTIES::fappDATA;
  DECLenFUNCTIES::fappDATA = d.dir.path();
  DeclaratiesADF::BUILDnewTABLE("TIJDELIJK", "Algemeen");
  test::TempDir empty;
  DECLenFUNCTIES::fappDATA = empty.path();
  EXPECT_NO_THROW(DeclaratiesADF::BUILDnewTABLE("TIJDELIJK", "Algemeen"));
  DECLenFUNCTIES::fappDATA = saved;
  EXPECT_FALSE(std::filesystem::exists(empty / "data.sqlite"));
  db::Connection c(d.file);
  EXPECT_EQ(c.columns("TIJDELIJK").size(), c.columns("Algemeen").size());
}
