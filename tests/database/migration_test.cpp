/*
 * Tests how a working database of an older layout is brought to the current one in numbered steps,
 * without losing a value. Most tests load an SQL fixture or a fresh table set into a temporary
 * file, run MigrateWorkingDatabase, and compare columns and rows before and after, or a dump of
 * the whole file. The steps reported as run tell which parts of the migration found work to do.
 * The last tests cover replacing a value across tables and the company code given to rows; those
 * that go through module globals set them first and reset them at the end.
 */
#include "database/migration.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "core/db.h"
#include "core/module_state.h"
#include "core/text.h"
#include "database/administration_identity.h"
#include "database/table_sets.h"
#include "support/db_dump.h"
#include "support/temp_dir.h"

using namespace sorvex;
using database::MigrateWorkingDatabase;

namespace {

using Row = std::map<std::string, std::string>;            // column (lower case) -> typed value
using Table = std::map<std::int64_t, Row>;                 // rowid -> row

// The type number in front keeps the integer 1 apart from the text 1, so a migration that changes
// the storage type of a value is noticed. A real null has no prefix and therefore differs from the
// text NULL.
std::string Typed(const db::Statement& st, int col) {
  if (st.isNull(col)) return "NULL";
  return std::to_string(st.columnType(col)) + ":" + st.getText(col);
}

// Keyed by rowid, so a row that was renumbered shows up as a difference. Result column 0 is that
// rowid, which is why the inner loop starts at 1. Names go to lower case because SQLite ignores
// case in column names.
Table Read(db::Connection& c, const std::string& table) {
  Table out;
  auto st = c.prepare("SELECT rowid, * FROM " + db::quoteIdent(table));
  while (st.step())
    for (int i = 1; i < st.columnCount(); ++i) out[st.getInt(0)][ToLowerUtf8(st.columnName(i))] = Typed(st, i);
  return out;
}

// A set leaves the column order out of the comparison: a column added by ALTER TABLE stands last,
// while a fresh table may have it elsewhere.
std::set<std::string> ColumnSet(db::Connection& c, const std::string& table) {
  std::set<std::string> out;
  for (const auto& col : c.columns(table)) out.insert(ToLowerUtf8(col.name));
  return out;
}

// The script runs in one transaction, so a fixture that fails halfway is not left partly loaded.
void LoadFixture(const std::filesystem::path& file, const std::string& name) {
  db::Connection c(file);
  db::Transaction tx(c);
  c.exec(test::ReadFile(std::filesystem::path(SORVEX_TEST_FIXTURES) / "database" / name));
  tx.commit();
}

// The tables whose rows must carry both the identifier and the year after migration. Algemeen is
// not listed, as it is where the test sets those values.
const char* const kIdentTables[] = {"Adressen", "Relaties", "Bankrekeningen", "Logboek", "Grootboek",
                                    "Basics", "BTWcodes", "Perioden", "Subadministratie", "Subadmregel",
                                    "Dagboek", "Transacties", "Transactieregels", "BTWdetails"};

}  // namespace

TEST(MigrationTest, OlderLayoutMigratesToTheCurrentOneWithEveryValueKept) {
  struct Case {
    const char* name;
    const char* setIdent;  // statement applied to Algemeen before migrating
    const char* ident;
    const char* year;
  };
  // An empty identifier or a missing header row gives the code 001, and a missing year becomes
  // empty text, not null. The apostrophes show that the values reach the statements as data and do
  // not end a quoted text early.
  const Case cases[] = {
      {"identifier and year", "", "ACME", "2019"},
      {"empty identifier, no year", "UPDATE Algemeen SET companyIdent = '', fiscalYear = NULL", "001", ""},
      {"apostrophes", "UPDATE Algemeen SET companyIdent = 'O''Neil & Co', fiscalYear = '2019''a'", "O'Neil & Co",
       "2019'a"},
      {"no header row", "DELETE FROM Algemeen", "001", ""},
  };
  // A database made in the current layout serves as the model for the column sets, so the expected
  // columns are not written out here.
  test::TempDir fresh;
  database::CreateTableSet(fresh / "data.sqlite", database::TableSetKind::Financial);
  db::Connection current(fresh / "data.sqlite");

  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    test::TempDir dir;
    const auto file = dir / "data.sqlite";
    LoadFixture(file, "fin_before_company_ident.sql");
    std::map<std::string, Table> before;
    {
      db::Connection c(file);
      if (*k.setIdent) c.exec(k.setIdent);
      // A table the old layout lacks gets no entry. The lookup further down then yields an empty
      // table for it, which means that a table added by the migration must have no rows.
      for (const auto& t : database::TableSet(database::TableSetKind::Financial))
        if (c.tableExists(t.name)) before[std::string(t.name)] = Read(c, std::string(t.name));
    }

    // Given in small letters here and in capitals elsewhere: the main type is matched without
    // regard to case.
    const auto report = MigrateWorkingDatabase(file, "fin");
    EXPECT_TRUE(report.opened);
    EXPECT_EQ(report.stepsRun, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    db::Connection c(file);
    for (const auto& t : database::TableSet(database::TableSetKind::Financial)) {
      const std::string name(t.name);
      SCOPED_TRACE(name);
      EXPECT_EQ(ColumnSet(c, name), ColumnSet(current, name));
      const auto after = Read(c, name);
      const auto& old = before[name];
      ASSERT_EQ(after.size(), old.size());
      for (const auto& [rowid, row] : old) {
        for (const auto& [col, value] : row) {
          // Two columns get a new name, and their old values are looked for under it. The names
          // are in lower case because Read made them so. Any other old column must still exist
          // under its own name, or at() throws and the test fails.
          auto target = col;
          if (col == "vatamntreal") target = "vatamnt";
          if (col == "curamntreal") target = "curamnt";
          EXPECT_EQ(after.at(rowid).at(target), value) << col;
        }
      }
    }
    for (const char* t : kIdentTables) {
      SCOPED_TRACE(t);
      // IS NOT counts a null as a difference, whereas <> would give null for such a row and pass
      // over it.
      EXPECT_EQ(c.queryInt(std::string("SELECT count(*) FROM ") + t + " WHERE companyIdent IS NOT ?1 OR fiscalYear IS NOT ?2",
                           k.ident, k.year),
                0);
    }
    // Columns added without a value stay empty.
    EXPECT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels WHERE Settdate IS NOT NULL OR vatAmntTp IS NOT NULL "
                         "OR amntOriginalSign IS NOT NULL OR offsetBankAccNr IS NOT NULL"),
              0);
    // Kolommenbalans had its columns already; its rows were not touched.
    EXPECT_EQ(Read(c, "Kolommenbalans"), before["Kolommenbalans"]);
    // The administration is recorded with the code its rows carry; one the
    // migration made up is marked so, and no writer gives it as the
    // company's identifier.
    if (c.queryInt("SELECT count(*) FROM Algemeen") > 0) {
      // For the first case this reads ACME|0, for a made-up code 001|1. The case without a header
      // row does not get here.
      EXPECT_EQ(c.queryText("SELECT companyIdent || '|' || codeMadeUp FROM Administraties").value_or(""),
                std::string(k.ident) + (std::string(k.ident) == "001" ? "|1" : "|0"));
      EXPECT_EQ(database::OwnCompanyIdent(c, k.ident, k.year), std::string(k.ident) == "001" ? "" : k.ident);
    }
  }
}

TEST(MigrationTest, UpToDateDatabaseIsUnchangedAndASecondRunChangesNothing) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  LoadFixture(file, "fin_before_company_ident.sql");
  MigrateWorkingDatabase(file, "FIN");
  // Taken after the first run, so that the second is measured against an already migrated file and
  // not against the fixture.
  const auto once = test::Dump(file);
  const auto report = MigrateWorkingDatabase(file, "FIN");
  EXPECT_TRUE(report.stepsRun.empty());
  EXPECT_EQ(test::Dump(file), once);

  test::TempDir dir2;
  const auto made = dir2 / "data.sqlite";
  // The second half starts from a database that was never old: it was made in the current layout
  // and filled, and must come through with no step run and the same dump.
  database::CreateTableSet(made, database::TableSetKind::Financial);
  {
    db::Connection c(made);
    c.exec("INSERT INTO Algemeen (companyIdent, fiscalYear) VALUES ('X', '2024')");
    c.exec("INSERT INTO Transactieregels (Trnr, amnt, vatAmnt) VALUES ('1', 10.5, 2.1)");
    // As a read leaves it: with the identity of what it read.
    database::RecordIdentities(c, "FIN", nullptr);
  }
  const auto dump = test::Dump(made);
  EXPECT_TRUE(MigrateWorkingDatabase(made, "FIN").stepsRun.empty());
  EXPECT_EQ(test::Dump(made), dump);
}

TEST(MigrationTest, StepIsSkippedWholeWhenItsGuardColumnExists) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  LoadFixture(file, "fin_before_company_ident.sql");
  {
    db::Connection c(file);
    // This column is the guard of step 1. With it in place the step is skipped for its other
    // tables too, so Relaties stays without an identifier, while steps 2 to 8 go on as usual.
    c.exec("ALTER TABLE Adressen ADD COLUMN companyIdent TEXT");
  }
  const auto report = MigrateWorkingDatabase(file, "FIN");
  EXPECT_EQ(report.stepsRun, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
  db::Connection c(file);
  EXPECT_FALSE(c.columnExists("Relaties", "companyIdent"));
  EXPECT_TRUE(c.columnExists("Relaties", "opBalDesc"));
  EXPECT_TRUE(c.columnExists("Basics", "fiscalYear"));
}

TEST(MigrationTest, ColumnThatExistsAlreadyKeepsItsValues) {
  // Adressen lacks the identifier, Relaties has its own per row: step 1 runs
  // and fills only where it added the column.
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  LoadFixture(file, "fin_before_company_ident.sql");
  {
    db::Connection c(file);
    c.exec("ALTER TABLE Relaties ADD COLUMN companyIdent TEXT");
    // Each row gets a value built from its own custSupID, so filling the column with the header's
    // identifier would be seen in the count below.
    c.exec("UPDATE Relaties SET companyIdent = 'OWN' || custSupID");
  }
  MigrateWorkingDatabase(file, "FIN");
  db::Connection c(file);
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Relaties WHERE companyIdent = 'OWN' || custSupID"), 2);
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Adressen WHERE companyIdent = 'ACME'"), 2);
}

TEST(MigrationTest, CancelledMigrationStopsBeforeTheNextStep) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  LoadFixture(file, "fin_before_company_ident.sql");
  database::TaskControl control;
  // Cancelled before the start, so not even the first step may run: the old column name must still
  // be there and the new identifier column must not.
  control.RequestCancel();
  const auto report = MigrateWorkingDatabase(file, "FIN", control);
  EXPECT_TRUE(report.cancelled);
  EXPECT_TRUE(report.stepsRun.empty());
  db::Connection c(file);
  EXPECT_TRUE(c.columnExists("Transactieregels", "vatAmntREAL"));
  EXPECT_FALSE(c.columnExists("Adressen", "companyIdent"));

  // A new control is used because the first carries the cancel request. The untouched file then
  // goes through all eight steps, and the progress count ends equal to its total.
  database::TaskControl again;
  const auto done = MigrateWorkingDatabase(file, "FIN", again);
  EXPECT_FALSE(done.cancelled);
  EXPECT_EQ(done.stepsRun.size(), 8u);
  EXPECT_EQ(again.iUITVcount.load(), 8);
  EXPECT_EQ(again.iUITVtotaal.load(), 8);
}

TEST(MigrationTest, OtherKindsGetTheMissingFinancialTablesOnly) {
  struct Case {
    database::TableSetKind kind;
    const char* mainType;
    std::vector<int> steps;
  };
  // Creating the missing financial tables is not reported as a step, hence the empty lists.
  // Payroll reports step 9 because the test takes away the column which that step adds.
  const Case cases[] = {
      {database::TableSetKind::PointOfSale, "POS", {}},
      {database::TableSetKind::Trips, "RIT", {}},
      {database::TableSetKind::Payroll, "SAL", {9}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.mainType);
    test::TempDir dir;
    const auto file = dir / "data.sqlite";
    database::CreateTableSet(file, k.kind);
    std::map<std::string, std::set<std::string>> before;
    {
      db::Connection c(file);
      // Dropped before the columns are recorded, so before describes the older layout and the
      // expected set has to get the column back by hand.
      if (k.kind == database::TableSetKind::Payroll) c.exec("ALTER TABLE wknrLooncomponent DROP COLUMN LnOverPrdnr");
      for (const auto& t : database::TableSet(k.kind)) before[std::string(t.name)] = ColumnSet(c, std::string(t.name));
    }
    const auto report = MigrateWorkingDatabase(file, k.mainType);
    EXPECT_EQ(report.stepsRun, k.steps);
    db::Connection c(file);
    for (const auto& t : database::TableSet(database::TableSetKind::Financial)) EXPECT_TRUE(c.tableExists(t.name)) << t.name;
    for (const auto& t : database::TableSet(k.kind)) {
      auto expected = before[std::string(t.name)];
      if (std::string(t.name) == "wknrLooncomponent") expected.insert("lnoverprdnr");
      EXPECT_EQ(ColumnSet(c, std::string(t.name)), expected) << t.name;
    }
  }
}

TEST(MigrationTest, MissingDatabaseIsCreatedWithTheFinancialSetAndNotMigrated) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  const auto report = MigrateWorkingDatabase(file, "FIN");
  EXPECT_TRUE(report.opened);
  EXPECT_TRUE(report.stepsRun.empty());
  db::Connection c(file);
  // Counts every table in the file, so one too many fails as well as one too few.
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 18);
}

TEST(MigrationTest, ReplaceInAllTablesChangesExactMatchesEverywhere) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  database::CreateTableSet(file, database::TableSetKind::Financial);
  {
    db::Connection c(file);
    c.exec("CREATE TABLE DatasetCacheJSON (cacheName TEXT, sourceFile TEXT, companyIdent TEXT, fiscalYear TEXT, "
           "createdAt TEXT, progversie TEXT, jsonData TEXT)");
    // A table name with a space and double quotes checks that names are quoted when the statements
    // are built, just as the apostrophe in the new value checks the value.
    c.exec(R"(CREATE TABLE "odd ""table""" (companyIdent TEXT))");
    for (const char* t : {"Grootboek", "Transactieregels", "DatasetCacheJSON", "\"odd \"\"table\"\"\""})
      c.exec(std::string("INSERT INTO ") + t + " (companyIdent) VALUES ('A'), ('a'), ('B'), ('A')");
  }
  database::TaskControl control;
  const auto outcome = database::ReplaceInAllTables(file, "companyIdent", "A", "X'Y", control);
  EXPECT_TRUE(outcome.ok());
  // Four tables with two rows of A each make 8. The row with the small a stays, since the match is
  // exact.
  EXPECT_EQ(outcome.count, 8);
  EXPECT_EQ(control.iUITVcount.load(), control.iUITVtotaal.load());
  // Progress is counted in tables, not in changed rows.
  EXPECT_EQ(control.iUITVtotaal.load(), 18);  // the 16 financial tables with the column and the two made here
  db::Connection c(file);
  for (const char* t : {"Grootboek", "Transactieregels", "DatasetCacheJSON", "\"odd \"\"table\"\"\""}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(c.queryInt(std::string("SELECT count(*) FROM ") + t + " WHERE companyIdent = 'X''Y'"), 2);
    EXPECT_EQ(c.queryInt(std::string("SELECT count(*) FROM ") + t + " WHERE companyIdent = 'a'"), 1);
    EXPECT_EQ(c.queryInt(std::string("SELECT count(*) FROM ") + t + " WHERE companyIdent = 'B'"), 1);
  }
}

TEST(MigrationTest, ModuleFunctionsWorkOnTheDataFolder) {
  test::TempDir dir;
  const auto saved = DECLenFUNCTIES::fappDATA;
  const auto savedType = DeclaratiesADF::sADFmainType.get();
  // The module functions take no path; they work on data.sqlite in this folder, so it must be set
  // before the first call.
  DECLenFUNCTIES::fappDATA = dir.path();
  EXPECT_FALSE(DeclaratiesADF::bBestaatKOLOM("Adressen", "companyIdent"));  // no database yet
  DeclaratiesADF::sADFmainType = std::string("FIN");
  // Takes the kind from sADFmainType. As the folder holds no database yet, this creates one with
  // the financial set, which the column checks below rely on.
  DeclaratiesADF::UPDATEadfDB();
  EXPECT_TRUE(DeclaratiesADF::bBestaatKOLOM("Adressen", "COMPANYIDENT"));
  EXPECT_FALSE(DeclaratiesADF::bBestaatKOLOM("Adressen", "vatAmnt"));
  // An unknown table is answered with false, the same as an unknown column.
  EXPECT_FALSE(DeclaratiesADF::bBestaatKOLOM("Nowhere", "companyIdent"));
  {
    db::Connection c(dir / "data.sqlite");
    c.exec("INSERT INTO Dagboek (jrnID, companyIdent) VALUES ('70', 'OLD')");
  }
  DeclaratiesADF::UPDATEinALLtables("companyIdent", "OLD", "NEW");
  {
    db::Connection c(dir / "data.sqlite");
    EXPECT_EQ(c.queryText("SELECT companyIdent FROM Dagboek"), "NEW");
  }
  DECLenFUNCTIES::fappDATA = saved;
  DeclaratiesADF::sADFmainType = savedType;
}

TEST(MigrationTest, CompanyIdentForAFileWithoutOne) {
  struct Case {
    bool multiple, parts;
    std::int64_t file;
    const char* expected;
  };
  // A numbered code is given just when several files are read and they are not parts of one whole;
  // the other combinations give ONB. The number is padded to three digits and not cut off: 3 gives
  // SVX003, 1000 gives SVX1000.
  const Case cases[] = {
      {true, false, 3, "SVX003"}, {true, false, 1000, "SVX1000"}, {true, false, 1, "SVX001"},
      {false, false, 3, "ONB"},   {true, true, 3, "ONB"},         {false, true, 1, "ONB"},
  };
  // These globals outlive the test, so their values are kept here and put back after the loop.
  const bool m = DeclaratiesADF::bOPTIONmultiple, p = DeclaratiesADF::bMultipleOpgedeeld;
  const auto f = DeclaratiesADF::iADFfileCurrent.load();
  for (const auto& k : cases) {
    DeclaratiesADF::bOPTIONmultiple = k.multiple;
    DeclaratiesADF::bMultipleOpgedeeld = k.parts;
    DeclaratiesADF::iADFfileCurrent = k.file;
    EXPECT_EQ(DeclaratiesADF::sGetcompanyIdent(), k.expected);
  }
  DeclaratiesADF::bOPTIONmultiple = m;
  DeclaratiesADF::bMultipleOpgedeeld = p;
  DeclaratiesADF::iADFfileCurrent = f;
}

// A file's own identifier is its rows' code whatever it looks like (one of
// the program's own form too); a file without one, or whose identifier
// another company of the read gives too, gets a made-up code for its rows,
// and only that code is noted as made up.
TEST(MigrationTest, RowsCarryTheFilesOwnIdentifierOrAMadeUpCode) {
  struct Case {
    const char* fileIdent;
    bool taken;
    const char* rows;  // while the second of several files is read
    bool madeUp;
  };
  // Spaces around an identifier are removed, and one of spaces alone counts as missing. With file
  // 2 current, a made-up code is SVX002. A file that itself gives SVX002 gets the same row code
  // but is not noted as made up, so the text of the code cannot tell the two apart.
  const Case cases[] = {
      {"K1", false, "K1", false},         {"  K1 ", false, "K1", false},      {"", false, "SVX002", true},
      {"ONB", false, "ONB", false},       {" SVX001 ", false, "SVX001", false}, {"SVX1000", false, "SVX1000", false},
      {"SVX002", false, "SVX002", false}, {"ONB1", false, "ONB1", false},     {"   ", false, "SVX002", true},
      {"1", true, "SVX002", true},
  };
  const bool m = DeclaratiesADF::bOPTIONmultiple, p = DeclaratiesADF::bMultipleOpgedeeld;
  const auto f = DeclaratiesADF::iADFfileCurrent.load();
  DeclaratiesADF::bOPTIONmultiple = true;
  DeclaratiesADF::bMultipleOpgedeeld = false;
  DeclaratiesADF::iADFfileCurrent = 2;
  for (const auto& k : cases) {
    DeclaratiesADF::bOwnIdentTaken = k.taken;
    // Called for its side effect: it empties the noted codes, so the call after RowCompanyCode
    // returns what this case added and nothing from an earlier one.
    sorvex::database::TakeMadeUpCodes();
    EXPECT_EQ(sorvex::database::RowCompanyCode(k.fileIdent), k.rows) << k.fileIdent;
    EXPECT_EQ(sorvex::database::TakeMadeUpCodes(),
              k.madeUp ? std::set<std::string>{k.rows} : std::set<std::string>{})
        << k.fileIdent;
  }
  DeclaratiesADF::bOwnIdentTaken = false;
  DeclaratiesADF::bOPTIONmultiple = m;
  DeclaratiesADF::bMultipleOpgedeeld = p;
  DeclaratiesADF::iADFfileCurrent = f;
}
