/*
 * Checks that CreateTableSet brings a database file up to one of four table sets without touching
 * tables that are already there. The parameterized tests compare the schema SQLite stored with
 * golden files, for a new database and for one with a table missing. The other tests cover
 * databases that already hold foreign or older tables, the optional emptying of the risk table, a
 * path that cannot be created, and the constraints of single sets. Most of them create the set
 * first and then open their own connection to look at the result.
 */
#include "database/table_sets.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "core/db.h"
#include "core/user_notifier.h"
#include "support/temp_dir.h"

using namespace sorvex;
using database::CreateOutcome;
using database::TableSetKind;

namespace {

using Schema = std::vector<std::pair<std::string, std::string>>;

// Golden files: one "name<TAB>CREATE statement" line per table, in creation order.
Schema Golden(const std::string& name) {
  // A line is split at its first tab. Without a tab, npos + 1 wraps to 0 and the whole line
  // becomes both name and statement, so the comparison fails visibly.
  const auto text = test::ReadFile(std::filesystem::path(SORVEX_TEST_FIXTURES) / "database" / name);
  Schema out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const auto tab = line.find('\t');
    out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return out;
}

// Reads the schema in the form Golden returns, so the two can be compared directly. SQLite's own
// tables are left out, and ordering by rowid gives creation order, because a new entry gets a
// number above the existing ones.
Schema Tables(const std::filesystem::path& file) {
  db::Connection c(file, db::OpenMode::ReadOnly);
  auto st = c.prepare(
      "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
  Schema out;
  while (st.step()) out.emplace_back(st.getText(0), st.getText(1));
  return out;
}

// The table count is stated apart from the golden file, so a line lost from that file is noticed
// even if the code lost the same table.
struct KindCase {
  TableSetKind kind;
  const char* golden;
  size_t tables;
};

class TableSetGolden : public ::testing::TestWithParam<KindCase> {};

}  // namespace

TEST_P(TableSetGolden, NewDatabaseHoldsExactlyTheSetInOrder) {
  test::TempDir dir;
  const auto file = dir / "sub" / "data.sqlite";  // the missing folder is created too
  EXPECT_EQ(database::CreateTableSet(file, GetParam().kind), CreateOutcome::Complete);
  const auto golden = Golden(GetParam().golden);
  EXPECT_EQ(golden.size(), GetParam().tables);
  // Names, order and the exact text of the CREATE statements must match, so even a change of
  // spacing in a statement needs a new golden file.
  EXPECT_EQ(Tables(file), golden);
  db::Connection c(file);
  // SQLite keeps this setting per connection; 0 means that foreign keys are declared but not
  // enforced on a connection opened this way.
  EXPECT_EQ(c.queryInt("PRAGMA foreign_keys"), 0);
}

TEST_P(TableSetGolden, MissingTableIsTheOnlyOneCreatedAndRowsStay) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, GetParam().kind), CreateOutcome::Complete);
  const auto golden = Golden(GetParam().golden);
  // The middle table is taken: index 9 for sets of 18 or 19 tables, index 6 for 12. It must not be
  // Generiek, which holds the row that has to survive.
  const auto& dropped = golden[golden.size() / 2].first;
  {
    db::Connection c(file);
    c.execute("INSERT INTO Generiek (veld, info) VALUES (?, ?)", "Type", "keep");
    c.exec("DROP TABLE " + db::quoteIdent(dropped));
  }
  EXPECT_EQ(database::CreateTableSet(file, GetParam().kind), CreateOutcome::Complete);
  auto tables = Tables(file);
  ASSERT_EQ(tables.size(), golden.size());
  // A table that is created again goes to the end of the schema, so the dropped one being last
  // shows that it was made in this run.
  EXPECT_EQ(tables.back().first, dropped);  // only that one is new
  db::Connection c(file);
  EXPECT_EQ(c.queryText("SELECT info FROM Generiek WHERE veld = 'Type'").value_or(""), "keep");
  // A second run on a complete database changes nothing.
  EXPECT_EQ(database::CreateTableSet(file, GetParam().kind), CreateOutcome::Complete);
  // The order is compared too, so a table that was dropped and made again would show up even with
  // the same definition.
  EXPECT_EQ(Tables(file), tables);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TableSetGolden,
                         ::testing::Values(KindCase{TableSetKind::Financial, "schema_fin.tsv", 18},
                                           KindCase{TableSetKind::Payroll, "schema_sal.tsv", 19},
                                           KindCase{TableSetKind::PointOfSale, "schema_pos.tsv", 19},
                                           KindCase{TableSetKind::Trips, "schema_rit.tsv", 12}),
                         [](const auto& info) {
                           // The prefix schema_ is seven characters long, so schema_fin.tsv gives
                           // fin. GoogleTest needs these suffixes to be unique and alphanumeric,
                           // which rules out the full file name.
                           std::string n = info.param.golden;
                           return n.substr(7, 3);
                         });

TEST(TableSets, ExistingTablesAreNeverAlteredAndNamesMatchIgnoringCase) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  {
    db::Connection c(file);
    c.exec("CREATE TABLE kolommenBALANS (old TEXT)");  // an older layout under another case
    c.exec("CREATE TABLE DatasetCacheJSON (report TEXT)");
    c.exec("CREATE TABLE werknemer (SofiNr TEXT)");  // another set's table is left alone
  }
  ASSERT_EQ(database::CreateTableSet(file, TableSetKind::Financial), CreateOutcome::Complete);
  db::Connection c(file);
  // The old one-column layout is still there, so a matching name is enough for a table to count as
  // present.
  EXPECT_EQ(c.queryText("SELECT sql FROM sqlite_master WHERE name = 'kolommenBALANS'").value_or(""),
            "CREATE TABLE kolommenBALANS (old TEXT)");
  // Three tables existed and the total is 20, so 17 were added: kolommenBALANS stands in for one
  // of the 18, and the other two are extra.
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 18 + 2);
}

TEST(TableSets, PayrollCountsSharedNamesOfTheFinancialSetAsPresent) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, TableSetKind::Financial), CreateOutcome::Complete);
  ASSERT_EQ(database::CreateTableSet(file, TableSetKind::Payroll), CreateOutcome::Complete);
  db::Connection c(file);
  // Generiek, Algemeen, Basics and adressen (as Adressen) exist already: 19 - 4 new tables.
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 18 + 15);
  // Algemeen keeps the layout of the set that came first; the payroll column is not added to it.
  EXPECT_FALSE(c.columnExists("Algemeen", "BrCd"));
}

TEST(TableSets, DropRiskEmptiesOnlyTheRiskTable) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, TableSetKind::Financial), CreateOutcome::Complete);
  {
    db::Connection c(file);
    // The Grootboek row next to it is the control: it has to survive the call that empties the
    // risk table.
    c.execute("INSERT INTO RisicoclassificatieTR (trRowID, RiskScore) VALUES (?, ?)", 1, 5);
    c.execute("INSERT INTO Grootboek (accID) VALUES (?)", "1000");
  }
  // An explicit false must keep the risk row, so the later loss can only come from the true flag.
  ASSERT_EQ(database::CreateTableSet(file, TableSetKind::Financial, false), CreateOutcome::Complete);
  {
    db::Connection c(file);
    EXPECT_EQ(c.queryInt("SELECT count(*) FROM RisicoclassificatieTR"), 1);
  }
  ASSERT_EQ(database::CreateTableSet(file, TableSetKind::Financial, true), CreateOutcome::Complete);
  db::Connection c(file);
  // The count also needs the table to exist, so the risk table must be back after the call and not
  // just dropped.
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM RisicoclassificatieTR"), 0);
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Grootboek"), 1);
}

TEST(TableSets, UncreatableFileTellsTheUser) {
  test::TempDir dir;
  // A plain file stands where the folder should be, so neither the folder nor the database in it
  // can be created.
  test::WriteFile(dir / "plain", "x");
  auto rec = std::make_shared<RecordingNotifier>();
  SetNotifier(rec);
  EXPECT_EQ(database::CreateTableSet(dir / "plain" / "data.sqlite", TableSetKind::Financial),
            CreateOutcome::NotCreated);
  // The notifier is global, so it is reset before the assertions; a failing ASSERT leaves the test
  // at once and would otherwise keep the recorder installed.
  SetNotifier(nullptr);
  ASSERT_EQ(rec->messages.size(), 1u);
  // With start position 0, rfind can only match at the beginning, so this tests the prefix and
  // leaves the error text after it free.
  EXPECT_EQ(rec->messages[0].rfind("Fout met aanmaken database. Fout : ", 0), 0u);
}

TEST(TableSets, TripSetTakesRowsWithoutParentsButKeepsItsKeys) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, TableSetKind::Trips), CreateOutcome::Complete);
  db::Connection c(file);
  // No vehicle or driver has been inserted, so this row is accepted only because foreign keys are
  // not enforced.
  c.execute("INSERT INTO Ritten (tripID, vehicleID, driverID) VALUES (?, ?, ?)", "T1", "unknown", "D1");
  // Vehicle and driver differ from the first row, so it is the repeated tripID that is refused.
  EXPECT_THROW(c.execute("INSERT INTO Ritten (tripID, vehicleID, driverID) VALUES (?, ?, ?)", "T1", "V", "D"),
               db::Error);
  // The tripID is new here; the row is refused because vehicleID is left out.
  EXPECT_THROW(c.execute("INSERT INTO Ritten (tripID, driverID) VALUES (?, ?)", "T2", "D"), db::Error);
}

TEST(TableSets, PointOfSaleKeepsSecondCompanyAndReaderColumns) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, TableSetKind::PointOfSale), CreateOutcome::Complete);
  db::Connection c(file);
  c.execute("INSERT INTO Grootboek (accID, companyIdent, fiscalYear) VALUES (?, ?, ?)", "8000", "A", "2024");
  // The account and year are the same and only the company differs, so companyIdent has to be part
  // of the key. The third insert repeats all three values and is refused.
  c.execute("INSERT INTO Grootboek (accID, companyIdent, fiscalYear) VALUES (?, ?, ?)", "8000", "B", "2024");
  EXPECT_THROW(
      c.execute("INSERT INTO Grootboek (accID, companyIdent, fiscalYear) VALUES (?, ?, ?)", "8000", "B", "2024"),
      db::Error);
  // The limits are bound as text, as a reader would deliver them, and must come back as numbers.
  c.execute(
      "INSERT INTO Relaties (custSupID, relationshipID, custSupGrpID, custCreditLimit, supplierLimit) "
      "VALUES (?, ?, ?, ?, ?)",
      "R1", "rel", "grp", "100.5", "20");
  EXPECT_DOUBLE_EQ(c.queryDouble("SELECT custCreditLimit FROM Relaties"), 100.5);
  c.execute("INSERT INTO Kassatransactieregels (Trnr, curCode, curAmnt) VALUES (?, ?, ?)", "1", "EUR", "12.50");
  EXPECT_DOUBLE_EQ(c.queryDouble("SELECT curAmnt FROM Kassatransactieregels"), 12.5);
}

TEST(TableSets, MainTypeNamesTheSet) {
  EXPECT_EQ(database::TableSetForMainType("fin"), TableSetKind::Financial);
  EXPECT_EQ(database::TableSetForMainType("SAL"), TableSetKind::Payroll);
  EXPECT_EQ(database::TableSetForMainType("Pos"), TableSetKind::PointOfSale);
  EXPECT_EQ(database::TableSetForMainType("RIT"), TableSetKind::Trips);
  // An unknown type gives no value instead of falling back to one of the sets.
  EXPECT_FALSE(database::TableSetForMainType("00").has_value());
}
